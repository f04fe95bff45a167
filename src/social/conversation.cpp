#include "social/conversation.hpp"

#include "app/session_posts.hpp"
#include "core/realtime/chat.hpp"
#include "social/chat_messages.hpp"
#include "social/interface/chat_message_item.hpp"
#include "social/interface/friend_item.hpp"
#include "ui/qt_text.hpp"

#include <algorithm>

namespace halvenport::social {

namespace asio = boost::asio;

namespace {

asio::awaitable<void> load_task(std::shared_ptr<const Session> session, std::string peer_id, ConversationLog log,
                                std::function<void(std::optional<QList<social::ChatMessageItem>>)> apply) {
    auto history = co_await core::chat::fetch_chat_history(session->short_client(), peer_id);
    std::optional<QList<social::ChatMessageItem>> rows;
    if (history)
        rows = chat_messages::history_rows(*history);
    else
        log.logger.warn("{}: {}", log.history_failed, history.error().message());
    post_while_current(no_owner, std::move(session),
                       [apply = std::move(apply), rows = std::move(rows)]() mutable { apply(std::move(rows)); });
}

asio::awaitable<void> send_task(std::shared_ptr<ui::Toasts> toasts, std::shared_ptr<const Session> session,
                                std::string peer_id, std::string content, ConversationLog log) {
    auto sent = co_await core::chat::post_chat_message(session->short_client(), std::move(peer_id), std::move(content));
    if (sent) co_return;
    const std::string error = sent.error().message();
    log.logger.error("{}: {}", log.send_failed, error);
    // The row stays; without a word the message would look delivered.
    post_while_current(std::move(toasts), std::move(session),
                       [error](ui::Toasts& shown) { shown.show(chat_messages::send_failure_toast(error)); });
}

// The registry's key for a user id: ids that differ only in surrounding white space or ASCII case
// name the same friend.
QString peer_key(const QString& peer_id) {
    std::string key = peer_id.trimmed().toStdString();
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ui::qtext(key);
}

}  // namespace

void Conversation::start_history() {
    m_rows.clear();
    emit history_started();
}

void Conversation::set_history(std::optional<QList<social::ChatMessageItem>> rows) {
    const bool loaded = rows.has_value();
    if (rows) m_rows.set_rows(std::move(*rows));
    emit history_loaded(loaded);
}

void Conversation::add_sent(const social::ChatMessageItem& row) {
    m_rows.append(row);
    emit message_added(row, true);
}

void Conversation::receive(const social::ChatMessageItem& row) {
    m_rows.append(row);
    emit message_added(row, false);
}

void Conversation::watch(QObject& view, std::function<bool()> on_screen) {
    unwatch(view);
    m_watchers.emplace_back(&view, std::move(on_screen));
}

void Conversation::unwatch(QObject& view) {
    std::erase_if(m_watchers, [&](const auto& watcher) { return watcher.first.isNull() || watcher.first == &view; });
}

bool Conversation::on_screen() const {
    return std::ranges::any_of(m_watchers, [](const auto& watcher) { return watcher.first && watcher.second(); });
}

SessionConversation::SessionConversation(SocialLinks links, std::weak_ptr<const Session> session, QString peer_id)
    : Conversation(std::move(peer_id)), m_links(std::move(links)), m_session(std::move(session)) {}

void SessionConversation::fetch(ConversationLog log,
                                std::function<void(std::optional<QList<social::ChatMessageItem>>)> apply) {
    auto session = m_session.lock();
    if (!session) return;
    m_links.runtime->spawn(load_task(std::move(session), peer_id().toStdString(), std::move(log), std::move(apply)));
}

void SessionConversation::load(ConversationLog log) {
    start_history();
    fetch(std::move(log),
          [self = QPointer<SessionConversation>(this)](std::optional<QList<social::ChatMessageItem>> rows) {
              if (self) self->set_history(std::move(rows));
          });
}

bool SessionConversation::send(const QString& typed, std::shared_ptr<ui::Toasts> toasts, ConversationLog log) {
    auto own = chat_messages::own_message(*m_links.sessions, *m_links.config, typed);
    if (!own) return false;
    m_links.runtime->spawn(send_task(std::move(toasts), std::move(own->session), peer_id().toStdString(),
                                     std::move(own->content), std::move(log)));
    add_sent(own->row);
    return true;
}

void SessionConversation::mark_read(ConversationLog log, std::function<void()> read) {
    fetch(std::move(log), [read = std::move(read)](std::optional<QList<social::ChatMessageItem>> rows) {
        if (rows && read) read();
    });
}

SessionConversation& Conversations::get(const SocialLinks& links, const QString& peer_id) {
    std::shared_ptr<const Session> session = links.sessions->current();
    // Signed out, the views keep the rows they show (nothing loads or sends then); the next session
    // starts from none.
    if (session && (session.get() != m_key || m_session.expired())) {
        m_conversations.clear();
        m_key = session.get();
        m_session = session;
    }
    std::unique_ptr<SessionConversation>& slot = m_conversations[peer_key(peer_id)];
    if (!slot) slot = std::make_unique<SessionConversation>(links, session, peer_id);
    return *slot;
}

SessionConversation* Conversations::find(const Session* session, const QString& peer_id) const {
    if (session == nullptr || session != m_key || m_session.expired()) return nullptr;
    const auto found = m_conversations.find(peer_key(peer_id));
    return found == m_conversations.end() ? nullptr : found->second.get();
}

std::optional<int> unread_count(const ui::GadgetListModel<social::FriendItem>& rows, const QString& peer_id) {
    const auto found = std::ranges::find(rows.rows(), peer_id, &social::FriendItem::user_id);
    if (found == rows.rows().end()) return std::nullopt;
    return found->unread_count;
}

void set_unread_count(ui::GadgetListModel<social::FriendItem>& rows, const QString& peer_id, int count) {
    for (int index = 0; index < rows.size(); ++index) {
        if (rows.row(index).user_id != peer_id || rows.row(index).unread_count == count) continue;
        social::FriendItem changed = rows.row(index);
        changed.unread_count = count;
        rows.set_row(index, std::move(changed));
    }
}

void clear_unread_count(ui::GadgetListModel<social::FriendItem>& rows, const QString& peer_id) {
    set_unread_count(rows, peer_id, 0);
}

}  // namespace halvenport::social

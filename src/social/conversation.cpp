#include "social/conversation.hpp"

#include "app/session_posts.hpp"
#include "core/realtime/chat.hpp"
#include "social/chat_messages.hpp"
#include "social/interface/chat_message_item.hpp"
#include "social/interface/friend_item.hpp"
#include "ui/qt_text.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace halvenport::social {

namespace asio = boost::asio;

namespace {

asio::awaitable<void> load_task(std::shared_ptr<const app::Session> session, std::string peer_id, ConversationLog log,
                                std::function<void(std::optional<QList<social::ChatMessageItem>>)> apply) {
    auto history = co_await core::realtime::chat::fetch_chat_history(session->short_client(), peer_id);
    std::optional<QList<social::ChatMessageItem>> rows;
    if (history)
        rows = chat_messages::history_rows(*history);
    else
        log.logger.warn("{}: {}", log.history_failed, history.error().message());
    post_while_current(app::no_owner, std::move(session),
                       [apply = std::move(apply), rows = std::move(rows)]() mutable { apply(std::move(rows)); });
}

asio::awaitable<void> send_task(std::shared_ptr<ui::Toasts> toasts, std::shared_ptr<const app::Session> session,
                                std::string peer_id, std::string content, ConversationLog log) {
    auto sent = co_await core::realtime::chat::post_chat_message(session->short_client(), std::move(peer_id),
                                                                 std::move(content));
    if (sent) co_return;
    const std::string error = sent.error().message();
    log.logger.error("{}: {}", log.send_failed, error);
    // The row stays; without a word the message would look delivered.
    app::post_while_current(std::move(toasts), std::move(session),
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

void Conversation::set_unread_count(int count) {
    if (m_unread_count == count) return;
    m_unread_count = count;
    emit unread_changed(count);
}

void Conversation::count_unread() {
    if (m_unread_count < std::numeric_limits<int>::max()) set_unread_count(m_unread_count + 1);
}

SessionConversation::SessionConversation(SocialLinks links, std::weak_ptr<const app::Session> session, QString peer_id)
    : Conversation(std::move(peer_id)), m_links(std::move(links)), m_session(std::move(session)) {}

void SessionConversation::fetch(ConversationLog log,
                                std::function<void(std::optional<QList<social::ChatMessageItem>>)> apply) {
    auto session = m_session.lock();
    if (!session) return;
    m_links.runtime->spawn(load_task(std::move(session), peer_id().toStdString(), std::move(log), std::move(apply)));
}

void SessionConversation::load(ConversationLog log) {
    mark_read();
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

void SessionConversation::confirm_read(ConversationLog log) {
    fetch(std::move(log),
          [self = QPointer<SessionConversation>(this)](std::optional<QList<social::ChatMessageItem>> rows) {
              if (rows && self) self->mark_read();
          });
}

std::shared_ptr<const app::Session> Conversations::follow_session(const SocialLinks& links) {
    std::shared_ptr<const app::Session> session = links.sessions->current();
    // Signed out, the views keep the rows they show (nothing loads or sends then); the next session
    // starts from none, but for the unread counts: the friend lists show them until that session's
    // own list seeds them.
    if (session && (session.get() != m_key || m_session.expired())) {
        std::vector<std::pair<QString, int>> unread;
        for (const auto& [key, conversation] : m_conversations)
            if (conversation->unread_count() != 0)
                unread.emplace_back(conversation->peer_id(), conversation->unread_count());
        m_conversations.clear();
        m_key = session.get();
        m_session = session;
        for (const auto& [peer_id, count] : unread) get(links, peer_id).set_unread_count(count);
    }
    return session;
}

SessionConversation& Conversations::get(const SocialLinks& links, const QString& peer_id) {
    std::shared_ptr<const app::Session> session = follow_session(links);
    std::unique_ptr<SessionConversation>& slot = m_conversations[peer_key(peer_id)];
    if (slot) return *slot;
    slot = std::make_unique<SessionConversation>(links, session, peer_id);
    SessionConversation* made = slot.get();
    connect(made, &Conversation::unread_changed, this,
            [this, made](int count) { emit unread_changed(made->peer_id(), count); });
    return *made;
}

SessionConversation* Conversations::find(const app::Session* session, const QString& peer_id) const {
    if (session == nullptr || session != m_key || m_session.expired()) return nullptr;
    const auto found = m_conversations.find(peer_key(peer_id));
    return found == m_conversations.end() ? nullptr : found->second.get();
}

void Conversations::seed_unread_counts(const SocialLinks& links, const QList<social::FriendItem>& rows) {
    follow_session(links);
    std::map<QString, int> counts;
    for (const social::FriendItem& row : rows) {
        // A friend with unread messages has a conversation to count them in.
        if (counts.try_emplace(peer_key(row.user_id), row.unread_count).second && row.unread_count != 0)
            get(links, row.user_id);
    }
    for (const auto& [key, conversation] : m_conversations) {
        const auto listed = counts.find(key);
        conversation->set_unread_count(listed == counts.end() ? 0 : listed->second);
    }
}

void Conversations::clear_unread_counts() {
    for (const auto& [key, conversation] : m_conversations) conversation->set_unread_count(0);
}

void Conversations::show_unread_counts_in(ui::GadgetListModel<social::FriendItem>& rows) {
    connect(this, &Conversations::unread_changed, &rows,
            [&rows](const QString& peer_id, int count) { show_unread_count(rows, peer_id, count); });
}

void show_unread_count(ui::GadgetListModel<social::FriendItem>& rows, const QString& peer_id, int count) {
    for (int index = 0; index < rows.size(); ++index) {
        if (rows.row(index).user_id != peer_id || rows.row(index).unread_count == count) continue;
        social::FriendItem changed = rows.row(index);
        changed.unread_count = count;
        rows.set_row(index, std::move(changed));
    }
}

}  // namespace halvenport::social

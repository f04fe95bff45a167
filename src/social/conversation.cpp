#include "social/conversation.hpp"

#include "app/session_posts.hpp"
#include "base/module_logger.hpp"
#include "core/realtime/chat.hpp"
#include "json/date_time.hpp"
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

// How a send ended, on the UI thread: taken under `server_id`, or failed, or not confirmed.
struct SendOutcome {
    QString state;  // "" taken, "failed", "unconfirmed"
    QString server_id;
    std::string error;
};

asio::awaitable<void> send_task(std::shared_ptr<const app::Session> session, std::string peer_id, std::string content,
                                ConversationLog log, std::function<void(SendOutcome)> apply) {
    auto sent = co_await core::realtime::chat::send_chat_message(session->short_client(), std::move(peer_id),
                                                                 std::move(content));
    SendOutcome outcome;
    if (sent) {
        outcome.server_id = ui::qtext(sent->id);
    } else {
        outcome.error = sent.error().error.message();
        outcome.state = sent.error().unconfirmed ? QStringLiteral("unconfirmed") : QStringLiteral("failed");
        log.logger.error("{}: {}", log.send_failed, outcome.error);
    }
    post_while_current(
        app::no_owner, std::move(session),
        [apply = std::move(apply), outcome = std::move(outcome)]() mutable { apply(std::move(outcome)); });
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

ConversationLog reread_log() {
    // The log target keeps the name earlier versions wrote, which log filters and reports name.
    return {base::module_logger<"halvenport::handlers::friends">(), "Erro ao buscar histórico de mensagens",
            "Falha ao enviar mensagem de chat"};
}

void Conversation::start_history() {
    // A message that did not go out stays in view with its mark until it is sent or found delivered.
    QList<social::ChatMessageItem> kept;
    for (const social::ChatMessageItem& row : m_rows.rows())
        if (!row.local_id.isEmpty()) kept.push_back(row);
    if (kept.isEmpty())
        m_rows.clear();
    else
        m_rows.set_rows(std::move(kept));
    emit history_started();
}

void Conversation::set_history(std::optional<QList<social::ChatMessageItem>> rows) {
    const bool loaded = rows.has_value();
    if (rows) merge_history(std::move(*rows));
    emit history_loaded(loaded);
}

void Conversation::merge_history(QList<social::ChatMessageItem> rows) {
    QSet<QString> in_history;
    // The user's messages the server holds that no row has shown: what an unanswered send became.
    std::vector<qsizetype> fresh_own;
    for (qsizetype index = 0; index < rows.size(); ++index) {
        in_history.insert(rows[index].id);
        if (rows[index].is_me && !m_known_ids.contains(rows[index].id)) fresh_own.push_back(index);
    }
    for (const social::ChatMessageItem& row : m_rows.rows()) {
        if (!row.local_id.isEmpty()) {
            const auto same = std::ranges::find_if(fresh_own, [&](qsizetype index) {
                return index >= 0 && rows[index].content == row.content && stored_since(rows[index], row.local_id);
            });
            if (same != fresh_own.end()) {
                *same = -1;
                m_send_started.erase(row.local_id);
                continue;
            }
            rows.push_back(row);
        } else if (!row.id.isEmpty() && !in_history.contains(row.id)) {
            rows.push_back(row);
        }
    }
    for (const social::ChatMessageItem& row : rows)
        if (!row.id.isEmpty()) m_known_ids.insert(row.id);
    if (rows != m_rows.rows()) m_rows.set_rows(std::move(rows));
}

bool Conversation::stored_since(const social::ChatMessageItem& stored, const QString& local_id) const {
    const auto started = m_send_started.find(local_id);
    if (started == m_send_started.end()) return true;
    // A stamp that cannot be read cannot tell: taking another message for this one would hide that this
    // one never went, so it is not taken.
    const auto stamp = json::parse_rfc3339(stored.created_at.toStdString());
    return stamp && stamp->seconds >= started->second;
}

std::optional<social::ChatMessageItem> Conversation::unsent(const QString& local_id) const {
    for (const social::ChatMessageItem& row : m_rows.rows())
        if (!local_id.isEmpty() && row.local_id == local_id) return row;
    return std::nullopt;
}

void Conversation::set_send_state(const QString& local_id, const QString& state, const QString& server_id) {
    for (int index = 0; index < m_rows.size(); ++index) {
        if (local_id.isEmpty() || m_rows.row(index).local_id != local_id) continue;
        social::ChatMessageItem row = m_rows.row(index);
        if (!server_id.isEmpty() && m_known_ids.contains(server_id)) {
            // A history found it first and shows it already.
            m_send_started.erase(local_id);
            m_rows.remove(index);
            return;
        }
        row.send_state = state;
        if (state.isEmpty()) {
            m_send_started.erase(local_id);
            row.id = server_id;
            row.local_id.clear();
            if (!server_id.isEmpty()) m_known_ids.insert(server_id);
        }
        m_rows.set_row(index, std::move(row));
        return;
    }
}

void Conversation::add_sent(const social::ChatMessageItem& row) {
    if (!row.local_id.isEmpty())
        m_send_started.emplace(row.local_id,
                               std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
    m_rows.append(row);
    emit message_added(row, true);
}

void Conversation::receive(const social::ChatMessageItem& row) {
    if (!row.id.isEmpty()) m_known_ids.insert(row.id);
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
    own->row.local_id = QStringLiteral("local-%1").arg(++m_sent);
    own->row.send_state = QStringLiteral("sending");
    post(own->row.local_id, std::move(own->session), std::move(own->content), std::move(toasts), std::move(log));
    add_sent(own->row);
    return true;
}

void SessionConversation::post(const QString& local_id, std::shared_ptr<const app::Session> session,
                               std::string content, std::shared_ptr<ui::Toasts> toasts, ConversationLog log) {
    auto apply = [self = QPointer<SessionConversation>(this), local_id,
                  toasts = std::move(toasts)](SendOutcome outcome) {
        if (!self) return;
        self->set_send_state(local_id, outcome.state, outcome.server_id);
        // The row keeps the mark; the toast, in the window that sent it, says why.
        if (toasts && outcome.state == QLatin1String("failed"))
            toasts->show(chat_messages::send_failure_toast(outcome.error));
        else if (toasts && outcome.state == QLatin1String("unconfirmed"))
            toasts->show(chat_messages::send_unconfirmed_toast(outcome.error));
    };
    m_links.runtime->spawn(
        send_task(std::move(session), peer_id().toStdString(), std::move(content), std::move(log), std::move(apply)));
}

bool SessionConversation::resend(const QString& local_id, std::shared_ptr<ui::Toasts> toasts, ConversationLog log) {
    const std::optional<social::ChatMessageItem> row = unsent(local_id);
    if (!row || row->send_state == QLatin1String("sending")) return false;
    auto session = m_session.lock();
    if (!session || !session->scope().live()) return false;
    const bool unconfirmed = row->send_state == QLatin1String("unconfirmed");
    set_send_state(local_id, QStringLiteral("sending"));
    // The server may hold it already: the history is read first, and only a message it lacks goes again.
    fetch(log, [self = QPointer<SessionConversation>(this), local_id, unconfirmed, session, toasts,
                log](std::optional<QList<social::ChatMessageItem>> rows) mutable {
        if (!self) return;
        if (rows) self->merge_history(std::move(*rows));
        const std::optional<social::ChatMessageItem> still = self->unsent(local_id);
        if (!still) return;
        // Unread, the history cannot tell whether the server has it: sending it blind could double it.
        if (!rows && unconfirmed) {
            self->set_send_state(local_id, QStringLiteral("unconfirmed"));
            return;
        }
        self->post(local_id, std::move(session), still->content.toStdString(), std::move(toasts), std::move(log));
    });
    return true;
}

void SessionConversation::confirm_read(ConversationLog log) {
    // Only what the window now shows is read: the history's rows are merged in first.
    fetch(std::move(log),
          [self = QPointer<SessionConversation>(this)](std::optional<QList<social::ChatMessageItem>> rows) {
              if (!rows || !self) return;
              self->merge_history(std::move(*rows));
              self->mark_read();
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
        const int count = listed == counts.end() ? 0 : listed->second;
        conversation->set_unread_count(count);
        // Unread messages in a conversation on screen are rows it lacks: fetched, shown, then read.
        if (count != 0 && conversation->on_screen()) conversation->confirm_read(reread_log());
    }
}

void Conversations::catch_up() {
    for (const auto& [key, conversation] : m_conversations)
        if (conversation->on_screen()) conversation->confirm_read(reread_log());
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

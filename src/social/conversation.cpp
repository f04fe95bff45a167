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

// How a send ended, on the UI thread: taken under `server_id`, or failed, or not confirmed; when it left
// and when its answer came, on our clock, and the server's stamp of a message it took.
struct SendOutcome {
    QString state;  // "" taken, "failed", "unconfirmed"
    QString server_id;
    std::string error;
    ServerClock::Time left;
    ServerClock::Time answered;
    std::string stamp;
};

ServerClock::Time clock_now() {
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

asio::awaitable<void> send_task(std::shared_ptr<const app::Session> session, std::string peer_id, std::string content,
                                ConversationLog log, std::function<void(SendOutcome)> apply) {
    SendOutcome outcome;
    outcome.left = clock_now();
    auto sent = co_await core::realtime::chat::send_chat_message(session->short_client(), std::move(peer_id),
                                                                 std::move(content));
    outcome.answered = clock_now();
    if (sent) {
        outcome.server_id = ui::qtext(sent->id);
        outcome.stamp = sent->created_at;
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
    const std::map<QString, qsizetype> taken = taken_rows(rows, fresh_own);
    std::vector<QString> found;
    for (const social::ChatMessageItem& row : m_rows.rows()) {
        if (!row.local_id.isEmpty()) {
            if (taken.contains(row.local_id)) {
                found.push_back(row.local_id);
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
    for (const QString& local_id : found) settle_delivered(local_id);
}

std::map<QString, qsizetype> Conversation::taken_rows(const QList<social::ChatMessageItem>& rows,
                                                      const std::vector<qsizetype>& fresh) const {
    // How many waiting messages each history row may be, and the one row each waiting message can only be.
    std::map<qsizetype, int> claims;
    std::vector<std::pair<QString, qsizetype>> sole;
    for (const social::ChatMessageItem& waiting : m_rows.rows()) {
        if (waiting.local_id.isEmpty()) continue;
        std::optional<qsizetype> only;
        bool clear = true;
        for (const qsizetype index : fresh) {
            if (rows[index].content != waiting.content) continue;
            const Place place = place_of(rows[index], waiting.local_id);
            if (place == Place::outside) continue;
            ++claims[index];
            if (place == Place::unsure || only) clear = false;
            only = index;
        }
        if (clear && only) sole.emplace_back(waiting.local_id, *only);
    }
    std::map<QString, qsizetype> taken;
    for (const auto& [local_id, index] : sole)
        if (claims[index] == 1) taken.emplace(local_id, index);
    return taken;
}

Conversation::Place Conversation::place_of(const social::ChatMessageItem& stored, const QString& local_id) const {
    // A server stores a message as it takes the request in: one stamped later than this after the send
    // left is another client's as likely as ours.
    constexpr std::chrono::nanoseconds stored_within = std::chrono::seconds(1);
    // Known no better than this, the server's clock cannot tell a message sent just before ours from ours.
    constexpr std::chrono::nanoseconds clock_needed = std::chrono::milliseconds(500);
    const auto sends = m_attempts.find(local_id);
    const auto stamp = read_server_stamp(stored.created_at.toStdString());
    if (sends == m_attempts.end() || !m_clock || !stamp) return Place::unsure;
    const ServerClock::Time first = stamp->at;
    const ServerClock::Time last = stamp->at + stamp->precision;
    Place place = Place::outside;
    for (const ServerClock::Time left : sends->second) {
        const auto span = m_clock->server_time(left);
        if (!span || span->latest - span->earliest > clock_needed) return Place::unsure;
        const ServerClock::Time from = span->earliest;
        const ServerClock::Time to = span->latest + stored_within;
        if (first >= from && last <= to)
            place = Place::inside;
        else if (last > from && first < to)
            return Place::unsure;
    }
    return place;
}

void Conversation::note_attempt(const QString& local_id, ServerClock::Time left) {
    if (!local_id.isEmpty() && unsent(local_id)) m_attempts[local_id].push_back(left);
}

void Conversation::settle_delivered(const QString& local_id) {
    m_attempts.erase(local_id);
    delivered(local_id);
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
            m_rows.remove(index);
            settle_delivered(local_id);
            return;
        }
        row.send_state = state;
        const bool taken = state.isEmpty();
        if (taken) {
            row.id = server_id;
            row.local_id.clear();
            if (!server_id.isEmpty()) m_known_ids.insert(server_id);
        }
        m_rows.set_row(index, std::move(row));
        if (taken) settle_delivered(local_id);
        return;
    }
}

void Conversation::add_sent(const social::ChatMessageItem& row) {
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

SessionConversation::SessionConversation(SocialLinks links, std::weak_ptr<const app::Session> session, QString peer_id,
                                         std::shared_ptr<ServerClock> clock)
    : Conversation(std::move(peer_id)),
      m_links(std::move(links)),
      m_session(std::move(session)),
      m_clock(clock ? std::move(clock) : std::make_shared<ServerClock>()) {
    follow_server_clock(m_clock);
}

bool SessionConversation::fetch(ConversationLog log,
                                std::function<void(std::optional<QList<social::ChatMessageItem>>)> apply) {
    auto session = m_session.lock();
    if (!session) return false;
    m_links.runtime->spawn(load_task(std::move(session), peer_id().toStdString(), std::move(log), std::move(apply)));
    return true;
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
        self->note_attempt(local_id, outcome.left);
        if (const auto stamp = read_server_stamp(outcome.stamp))
            self->m_clock->learn(stamp->at, stamp->precision, outcome.left, outcome.answered);
        self->set_send_state(local_id, outcome.state, outcome.server_id);
        // The row keeps the mark; the toast, in the window that sent it, says why.
        if (toasts && outcome.state == QLatin1String("failed")) {
            toasts->show(chat_messages::send_failure_toast(outcome.error));
        } else if (toasts && outcome.state == QLatin1String("unconfirmed")) {
            ui::Toast told = chat_messages::send_unconfirmed_toast(outcome.error);
            toasts->show(told);
            self->m_unconfirmed_told.insert_or_assign(local_id, std::pair(toasts, std::move(told)));
        }
    };
    m_links.runtime->spawn(
        send_task(std::move(session), peer_id().toStdString(), std::move(content), std::move(log), std::move(apply)));
}

void SessionConversation::delivered(const QString& local_id) {
    // What the toast feared did not happen: it goes.
    const auto told = m_unconfirmed_told.find(local_id);
    if (told == m_unconfirmed_told.end()) return;
    const auto [toasts, toast] = std::move(told->second);
    m_unconfirmed_told.erase(told);
    if (toasts) toasts->withdraw(toast);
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
    // One fetch at a time: a second one answering late would read what arrived after the view went
    // off screen.
    if (m_confirming) {
        m_confirm_again = true;
        return;
    }
    m_confirming = fetch(
        log, [self = QPointer<SessionConversation>(this), log](std::optional<QList<social::ChatMessageItem>> rows) {
            if (!self) return;
            self->m_confirming = false;
            const bool again = std::exchange(self->m_confirm_again, false);
            if (rows) self->merge_history(std::move(*rows));
            // Only what a view shows now is read: hidden since the fetch left, what came stays unread.
            if (!rows || !self->on_screen()) return;
            // The backend reads what it holds when it answers: a message this answer may predate is fetched
            // for again before anything counts as read.
            if (again)
                self->confirm_read(log);
            else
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
        // Read anew from the next session's own replies.
        m_clock = std::make_shared<ServerClock>();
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
    slot = std::make_unique<SessionConversation>(links, session, peer_id, m_clock);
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

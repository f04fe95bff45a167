/*
 * Builds what a conversation shows: the peer's details, the message rows and the toasts for a
 * failed send. History, pushed and own messages each have their own entry point, but all pass
 * through one row maker, which applies the length limit. Own messages are checked before a row is
 * made, so a refused text yields neither a session nor a row. Friends and the signed-in user are
 * copied out of shared state, and the rows are built from those copies.
 */
#include "social/chat_messages.hpp"

#include "core/realtime/chat.hpp"

#include "social/interface/chat_message_item.hpp"
#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"

#include <algorithm>

namespace halvenport::social::chat_messages {

using ui::qtext;

namespace {

// A text longer than a message may be (sent by another client) is shown to the limit and marked cut.
// The realtime link hands on more than the limit, so the live row and the history's read the same.
QString shown_content(QString content) {
    // `end` counts UTF-16 units while `kept` counts code points. An emoji stored as a surrogate
    // pair moves `end` by 2 and `kept` by 1, so the cut never splits a pair; an unpaired surrogate
    // counts as one.
    qsizetype end = 0;
    for (std::size_t kept = 0; end < content.size() && kept < core::realtime::chat::kMaxMessageChars; ++kept) {
        const bool pair =
            content[end].isHighSurrogate() && end + 1 < content.size() && content[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    // A text of exactly the limit ends here unmarked. One code point more is cut and gets the
    // mark, which comes on top of the limit.
    if (end >= content.size()) return content;
    content.truncate(end);
    return content + QString::fromUtf8(kCutMark.data(), static_cast<qsizetype>(kCutMark.size()));
}

// Every row of a conversation is made here, whichever view shows it.
social::ChatMessageItem message_row(QString content, QString id, QString sender_id, QString sender_letter,
                                    QString sender_name, QString time, bool is_me) {
    social::ChatMessageItem item;
    item.content = shown_content(std::move(content));
    item.id = std::move(id);
    item.sender_id = std::move(sender_id);
    item.sender_letter = std::move(sender_letter);
    item.sender_name = std::move(sender_name);
    item.time = std::move(time);
    item.is_me = is_me;
    return item;
}

QString stamp_time(const std::string& created_at) {
    // In a stamp shaped YYYY-MM-DDTHH:MM the clock starts at offset 11 and takes 5 characters,
    // hence the minimum of 16. The digits are taken as they stand, with no time zone conversion,
    // and a shorter stamp gives an empty time.
    if (created_at.size() < 16) return {};
    return QString::fromUtf8(created_at.data() + 11, 5);
}

}  // namespace

ChatPeer find_chat_peer(core::state::Locked<core::realtime::SocialState>& social, const std::string& user_id) {
    // The entry is returned by value, so nothing below refers to the friends list after the `with`
    // call ends.
    std::optional<api::FriendEntry> entry =
        social.with([&](core::realtime::SocialState& state) -> std::optional<api::FriendEntry> {
            const auto found = std::ranges::find(state.friends, user_id, &api::FriendEntry::user_id);
            if (found == state.friends.end()) return std::nullopt;
            return *found;
        });
    // These defaults are the whole answer for someone not in the friends list; such a peer carries
    // the id asked for and no username.
    ChatPeer peer{.user_id = qtext(user_id),
                  .name = QStringLiteral("Amigo"),
                  .letter = QStringLiteral("U"),
                  .status = QStringLiteral("offline")};
    if (!entry) return peer;
    peer.username = qtext(entry->username);
    peer.name = qtext(entry->display_name.empty() ? entry->username : entry->display_name);
    // Taken from the name chosen just above, so it follows the username when the display name is
    // empty.
    peer.letter = ui::avatar_letter(peer.name);
    peer.status = qtext(entry->status);
    peer.game_id = qtext(entry->current_game_id.value_or(""));
    peer.account_id = entry->account_id.value_or(0);
    return peer;
}

std::optional<OwnMessage> own_message(const app::SessionSource& sessions, const core::state::ConfigFile& config,
                                      const QString& typed) {
    const QString content = typed.trimmed();
    // A text of nothing but whitespace gives no message, and the session is not even asked for.
    if (content.isEmpty()) return std::nullopt;
    // The composers hold to the limit; a longer text from elsewhere is not sent cut.
    if (static_cast<std::size_t>(content.toUcs4().size()) > core::realtime::chat::kMaxMessageChars) return std::nullopt;
    auto session = sessions.current();
    if (!session) return std::nullopt;
    const auto user = config.read([](const core::state::config::LauncherConfig& c) { return c.auth_user; });
    // The check above counts code points just as shown_content does, so a text that gets this far
    // is shown whole in its row.
    return OwnMessage{std::move(session), content.toStdString(), own_row(content, user, ui::local_time_hhmm())};
}

QList<social::ChatMessageItem> history_rows(const std::vector<api::ChatMessageDto>& messages) {
    QList<social::ChatMessageItem> rows;
    rows.reserve(static_cast<qsizetype>(messages.size()));
    for (const auto& message : messages) rows.push_back(history_row(message));
    return rows;
}

social::ChatMessageItem history_row(const api::ChatMessageDto& message) {
    social::ChatMessageItem row = message_row(qtext(message.content), qtext(message.id), qtext(message.sender_id),
                                              qtext(message.sender_avatar_letter), qtext(message.sender_display_name),
                                              stamp_time(message.created_at), message.is_me);
    // Set on history rows alone: pushed and own rows carry a display time but leave this field at
    // its default.
    row.created_at = qtext(message.created_at);
    return row;
}

social::ChatMessageItem pushed_row(const core::realtime::ws::DirectMessage& message, const QString& time) {
    // Pushed messages are always marked as the other side's, and the caller supplies the time to
    // show.
    return message_row(qtext(message.content), qtext(message.id), qtext(message.sender_id),
                       qtext(message.sender_avatar_letter), qtext(message.sender_display_name), time, false);
}

// The row has no message id or sender id. The name falls back from a non-empty display name to the
// username, and to "Você" when no user is stored.
social::ChatMessageItem own_row(const QString& text, const std::optional<api::AuthUserInfo>& user, const QString& now) {
    QString name = QStringLiteral("Você");
    if (user) {
        name = user->display_name && !user->display_name->empty() ? qtext(*user->display_name) : qtext(user->username);
    }
    // A stored user can still have an empty username; the letter is then a fixed "V" while the
    // name stays empty.
    return message_row(text.trimmed(), {}, {}, name.isEmpty() ? QStringLiteral("V") : ui::avatar_letter(name), name,
                       now, true);
}

ui::Toast send_failure_toast(const std::string& error) {
    return ui::Toast{"error", "!", "ERRO NO ENVIO", "Não foi possível entregar a mensagem.", error, {}, {}};
}

// A warning rather than an error, because the message may have arrived and sending it again could
// duplicate it.
ui::Toast send_unconfirmed_toast(const std::string& error) {
    return ui::Toast{
        "warning", "!", "ENVIO NÃO CONFIRMADO", "O servidor não respondeu; a mensagem pode ter sido entregue.", error,
        {},        {}};
}

}  // namespace halvenport::social::chat_messages

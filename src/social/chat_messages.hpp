#pragma once

// What every view of a one-to-one conversation shares (the chat window and the main window's friends
// panel): who the partner is, every row of a conversation (a loaded history, a message a friend sent
// on the realtime connection, one the user has just typed) and the toast of a message that did not go
// out.

#include "api/records/social_records.hpp"
#include "app/session.hpp"
#include "core/realtime/realtime_messages.hpp"
#include "core/realtime/social.hpp"
#include "core/state/config_file.hpp"
#include "core/state/shared.hpp"
#include "social/interface/chat_message_item.hpp"
#include "ui/toasts.hpp"

#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::social::chat_messages {

// The partner as the friend list knows them; someone missing from it is "Amigo", offline.
struct ChatPeer {
    QString user_id;
    QString username;  // empty when not in the friend list
    QString name;      // the display name, else the user name
    QString letter;    // the name's first character, a-z upper-cased; "U" for an empty name
    QString status;
    QString game_id;  // empty when not playing
    int account_id = 0;
};

// The first entry of the friend list with exactly this user id.
ChatPeer find_chat_peer(core::state::Locked<core::realtime::SocialState>& social, const std::string& user_id);

// A message the user has just typed, ready to show and to send.
struct OwnMessage {
    std::shared_ptr<const app::Session> session;
    std::string content;  // trimmed of white space at both ends
    social::ChatMessageItem row;
};

// Nothing when the text is only white space, longer than a message may be, or nobody is signed in:
// then nothing is shown or sent.
std::optional<OwnMessage> own_message(const app::SessionSource& sessions, const core::state::ConfigFile& config,
                                      const QString& typed);

// What ends a message's text that was longer than a message may be, after its first
// core::realtime::chat::kMaxMessageChars characters; every row below is cut so.
inline constexpr std::string_view kCutMark = "… [mensagem cortada]";

// A message of a loaded conversation: time = the hour and minute of the ISO stamp, or "".
social::ChatMessageItem history_row(const api::ChatMessageDto& message);
// The rows of a loaded conversation, in the backend's order.
QList<social::ChatMessageItem> history_rows(const std::vector<api::ChatMessageDto>& messages);

// The row of a message a friend sent on the realtime connection, shown at `time` ("HH:MM").
social::ChatMessageItem pushed_row(const core::realtime::ws::DirectMessage& message, const QString& time);

// The message the user has just sent, trimmed, shown at once under the user's name ("Você" signed
// out) at `now`.
social::ChatMessageItem own_row(const QString& text, const std::optional<api::AuthUserInfo>& user, const QString& now);

// The main window's toast for a message the backend did not take; `error` is the request's text.
ui::Toast send_failure_toast(const std::string& error);
// The toast for a message whose answer did not come: the server may have it, so it is not called failed.
ui::Toast send_unconfirmed_toast(const std::string& error);

}  // namespace halvenport::social::chat_messages

#pragma once

// The rows and texts the overlay host puts into its windows, built from the SDK's records. Pure
// functions; the clock is an argument.

#include "core/state/catalogue.hpp"
#include "orvek/records.hpp"
#include "profile/interface/profile_comment_item.hpp"
#include "social/interface/chat_message_item.hpp"
#include "social/interface/friend_item.hpp"

#include <QList>
#include <QString>

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::overlay {

// The first character upper-cased by the Unicode rules (possibly several characters); "?" when empty.
QString uppercase_initial(std::string_view text);

// An age as the overlay shows it: "agora", "há N min", "há N h", "há N d" (never a date); a stamp that
// is not RFC 3339 comes back unchanged.
QString relative_time_text(std::string_view created_at, std::chrono::system_clock::time_point now);

// "hh:mm" of an RFC 3339 stamp as written (no time-zone conversion); "" when the stamp is too short.
QString chat_time_text(std::string_view created_at);

// A mutual friend of a profile: the letter of the user name, friendship "accepted", no avatar.
social::FriendItem sdk_friend_to_item(const orvek::SdkFriend& entry);

// A row of the overlay's friends window, with the unread count of that friend; its game is named
// through `catalogue` (none names it by its id).
social::FriendItem overlay_friend_item(const orvek::SdkFriend& entry, int unread_count,
                                       const core::state::Catalogue* catalogue);

// The friends sorted in-game, online, away, then the rest; by lower-cased display name inside a group.
std::vector<orvek::SdkFriend> sorted_friends(std::vector<orvek::SdkFriend> friends);

social::ChatMessageItem sdk_chat_message_to_item(const orvek::SdkChatMessage& message);

QList<profile::ProfileCommentItem> overlay_comment_rows(const std::vector<orvek::SdkProfileComment>& comments,
                                                        std::chrono::system_clock::time_point now);

}  // namespace halvenport::overlay

#pragma once

// An interface header: the friend rows built from the backend's records; the profile builds its friend
// tiles with them.

#include "api/records.hpp"
#include "core/state/catalogue.hpp"
#include "social/interface/friend_item.hpp"

#include <QList>

#include <span>

namespace halvenport::social {

// The friend's game is named through `catalogue` (none names it by its id).
FriendItem friend_entry_to_item(const api::FriendEntry& entry, const core::state::Catalogue* catalogue);
FriendItem profile_friend_to_item(const api::FullProfileFriend& entry);
// One row per entry, in order, each with the count of the first unread record of its user (0 when none).
QList<FriendItem> build_friend_items(std::span<const api::FriendEntry> entries,
                                     std::span<const api::UnreadChatCountDto> unread,
                                     const core::state::Catalogue* catalogue);
// The presence of a friend's row: its status, its game (named through `catalogue`) and its presence text.
void set_row_presence(FriendItem& row, const std::string& status, const std::optional<std::string>& game_id,
                      const std::optional<std::string>& rich_presence, const core::state::Catalogue* catalogue);
// The rows whose friendship_status is exactly "accepted", in order.
QList<FriendItem> accepted_friend_items(const QList<FriendItem>& rows);

}  // namespace halvenport::social

#pragma once

// The friends list the realtime events are judged against, and the judgement itself: messages from
// other users are trusted only when those users are accepted friends.

#include "api/records/social_records.hpp"
#include "core/realtime/realtime_messages.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::core::realtime {

struct SocialState {
    // As last fetched by the friends sync (requests and blocked entries included); presence updates
    // change entries in place.
    std::vector<api::FriendEntry> friends;
    // A list was stored at least once in this process; never cleared.
    bool loaded = false;
};

// A row or entry belongs to the user given by id (non-empty, exact bytes) or by user name (non-empty,
// equal ignoring ASCII case).
bool matches_user(std::string_view user_id, std::string_view username, std::string_view row_user_id,
                  std::string_view row_username);

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// An accepted friend with exactly this (non-empty) id.
bool is_friend(const std::vector<api::FriendEntry>& friends, std::string_view user_id);

// A join address a game invitation may carry: 1 to 255 ASCII letters, digits and - . : [ ] _, not
// starting with "-" (it ends up on a game's command line).
bool is_valid_connect_string(std::string_view address);

// Why a received message must be dropped, or nothing when it may be used.
std::optional<std::string_view> notification_drop_reason(const WsServerNotification& message,
                                                         std::string_view own_user_id,
                                                         const std::vector<api::FriendEntry>& friends);

// A friend's status and game before a presence update.
struct PreviousPresence {
    std::string status;
    std::optional<std::string> game_id;
};

// Applies the update to every matching entry; the first match's earlier status and game, if any.
std::optional<PreviousPresence> apply_presence_update(std::vector<api::FriendEntry>& friends,
                                                      const ws::PresenceUpdate& update);

// Whether an "in_game" update is a new start, given the friend's earlier state.
bool friend_started_playing(const PreviousPresence& previous, const std::optional<std::string>& new_game);

}  // namespace halvenport::core::realtime

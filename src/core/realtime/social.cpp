/*
 * Judges messages from other users against the friends list and folds presence changes into it.
 * notification_drop_reason picks a rule by message kind and returns a short label for a message to
 * drop, with is_friend and is_valid_connect_string doing the tests. apply_presence_update rewrites
 * matching entries and hands back the earlier state, which friend_started_playing compares with
 * the new game. All state belongs to the caller, and nothing here takes a lock.
 */
#include "core/realtime/social.hpp"

#include <algorithm>

namespace halvenport::core::realtime {

namespace {

// Only the 26 ASCII capitals change, whatever the locale: 'C' is 67 - 65 + 97 = 99, 'c'. Bytes of
// multi-byte characters pass through and so must match exactly.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_address_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == ':' || c == '[' || c == ']' || c == '_';
}

}  // namespace

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool matches_user(std::string_view user_id, std::string_view username, std::string_view row_user_id,
                  std::string_view row_username) {
    // Differing ids do not end the test: the user name can still make the match.
    if (!user_id.empty() && user_id == row_user_id) return true;
    return !username.empty() && equals_ignoring_ascii_case(username, row_username);
}

bool is_friend(const std::vector<api::FriendEntry>& friends, std::string_view user_id) {
    if (user_id.empty()) return false;
    return std::ranges::any_of(friends, [&](const api::FriendEntry& entry) {
        return entry.user_id == user_id && entry.friendship_status == "accepted";
    });
}

bool is_valid_connect_string(std::string_view address) {
    if (address.empty() || address.size() > 255 || address.front() == '-') return false;
    return std::ranges::all_of(address, [](char c) { return is_address_char(static_cast<unsigned char>(c)); });
}

std::optional<std::string_view> notification_drop_reason(const WsServerNotification& message,
                                                         std::string_view own_user_id,
                                                         const std::vector<api::FriendEntry>& friends) {
    // The user's own id passes for presence and direct messages only; invites, typing and signals
    // need an accepted friend.
    const auto self_or_friend = [&](std::string_view id) { return id == own_user_id || is_friend(friends, id); };
    if (const auto* invite = message.get_if<ws::GameInvite>()) {
        if (!is_friend(friends, invite->from_user_id)) return "game invite";
        if (!is_valid_connect_string(invite->connect_string)) return "game invite with invalid address";
        return std::nullopt;
    }
    if (const auto* update = message.get_if<ws::PresenceUpdate>())
        return self_or_friend(update->user_id) ? std::nullopt : std::optional<std::string_view>("presence");
    if (const auto* direct = message.get_if<ws::DirectMessage>())
        return self_or_friend(direct->sender_id) ? std::nullopt : std::optional<std::string_view>("direct message");
    if (const auto* typing = message.get_if<ws::UserTyping>())
        return is_friend(friends, typing->from_user_id) ? std::nullopt : std::optional<std::string_view>("typing");
    if (const auto* signal = message.get_if<ws::P2pSignal>())
        return is_friend(friends, signal->from_user_id) ? std::nullopt : std::optional<std::string_view>("p2p signal");
    return std::nullopt;
}

std::optional<PreviousPresence> apply_presence_update(std::vector<api::FriendEntry>& friends,
                                                      const ws::PresenceUpdate& update) {
    std::optional<PreviousPresence> previous;
    for (auto& entry : friends) {
        if (!matches_user(update.user_id, update.username, entry.user_id, entry.username)) continue;
        // Taken before the assignments below overwrite the entry. Later matches are updated too
        // but leave this value alone.
        if (!previous) previous = PreviousPresence{entry.status, entry.current_game_id};
        entry.status = update.status;
        entry.current_game_id = update.current_game_id;
        entry.rich_presence = update.rich_presence;
    }
    return previous;
}

// The new status is not looked at, so ask only about an "in_game" update. From "in_game" with game
// "a", a repeated "a" gives false, while "b" or no game gives true.
bool friend_started_playing(const PreviousPresence& previous, const std::optional<std::string>& new_game) {
    if (previous.status != "in_game") return true;
    if (!previous.game_id && !new_game) return false;
    return previous.game_id != new_game;
}

}  // namespace halvenport::core::realtime

#pragma once

// The records the launcher sends to games inside its messages. The launcher only writes them and the
// library only reads them; both sides share these definitions. Every key is always written (an absent
// optional as null); a record may also be read from an array of its values in key order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvek {

// The signed-in user, as a game learns it when its connection is accepted.
struct SdkUser {
    std::string id;
    std::string username;
    std::string display_name;

    friend bool operator==(const SdkUser&, const SdkUser&) = default;
};

// A friend of the signed-in user, or an entry of a profile's friend lists.
struct SdkFriend {
    std::string user_id;
    std::string username;
    std::string display_name;
    std::string status;  // online, away, busy, in_game, invisible or offline
    std::optional<std::string> game_id;
    std::optional<std::string> rich_presence;
    std::string friendship;  // "accepted" in a profile's lists

    friend bool operator==(const SdkFriend&, const SdkFriend&) = default;
};

struct SdkChatMessage {
    std::string id;
    std::string sender_id;
    std::string sender_display_name;
    std::string recipient_id;
    std::string content;
    bool is_me = false;
    std::string created_at;  // as the backend wrote it

    friend bool operator==(const SdkChatMessage&, const SdkChatMessage&) = default;
};

struct SdkProfileComment {
    std::string id;
    std::string author_id;
    std::string author_username;
    std::string author_display_name;
    std::string content;
    std::string created_at;
    bool can_delete = false;

    friend bool operator==(const SdkProfileComment&, const SdkProfileComment&) = default;
};

// A user's public profile as the signed-in user sees it. Missing texts of the backend's profile are
// empty here, not absent.
struct SdkProfile {
    std::string user_id;
    std::optional<std::int32_t> account_id;
    std::string username;
    std::string display_name;
    std::string avatar_url;
    std::string bio;
    std::string country;
    std::string status;
    std::optional<std::string> current_game_id;
    std::optional<std::string> rich_presence;
    bool is_own_profile = false;
    std::uint64_t friends_count = 0;  // as the backend counts them, apart from `friends`
    std::vector<SdkFriend> mutual_friends;
    std::vector<SdkFriend> friends;
    std::vector<SdkProfileComment> comments;

    friend bool operator==(const SdkProfile&, const SdkProfile&) = default;
};

struct SdkAchievement {
    std::string api_name;
    std::string display_name;
    std::string description;
    std::string icon_url;

    friend bool operator==(const SdkAchievement&, const SdkAchievement&) = default;
};

}  // namespace orvek

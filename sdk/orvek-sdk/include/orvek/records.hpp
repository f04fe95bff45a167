#pragma once

// The records the launcher sends to games inside its messages. The launcher only writes them and the
// library only reads them; both sides share these definitions. Every key is always written (an absent
// optional as null); a record may also be read from an array of its values in key order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace orvek {

namespace json = halvenport::json;

// The signed-in user, as a game learns it when its connection is accepted.
struct SdkUser {
    std::string id;
    std::string username;
    std::string display_name;

    friend bool operator==(const SdkUser&, const SdkUser&) = default;
    static constexpr auto json_fields() {
        using R = SdkUser;
        return json::record<R>("SdkUser", json::required("id", &R::id), json::required("username", &R::username),
                               json::required("display_name", &R::display_name));
    }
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
    static constexpr auto json_fields() {
        using R = SdkFriend;
        return json::record<R>(
            "SdkFriend", json::required("user_id", &R::user_id), json::required("username", &R::username),
            json::required("display_name", &R::display_name), json::required("status", &R::status),
            json::optional("game_id", &R::game_id), json::optional("rich_presence", &R::rich_presence),
            json::required("friendship", &R::friendship));
    }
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
    static constexpr auto json_fields() {
        using R = SdkChatMessage;
        return json::record<R>("SdkChatMessage", json::required("id", &R::id),
                               json::required("sender_id", &R::sender_id),
                               json::required("sender_display_name", &R::sender_display_name),
                               json::required("recipient_id", &R::recipient_id), json::required("content", &R::content),
                               json::required("is_me", &R::is_me), json::required("created_at", &R::created_at));
    }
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
    static constexpr auto json_fields() {
        using R = SdkProfileComment;
        return json::record<R>(
            "SdkProfileComment", json::required("id", &R::id), json::required("author_id", &R::author_id),
            json::required("author_username", &R::author_username),
            json::required("author_display_name", &R::author_display_name), json::required("content", &R::content),
            json::required("created_at", &R::created_at), json::required("can_delete", &R::can_delete));
    }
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
    static constexpr auto json_fields() {
        using R = SdkProfile;
        return json::record<R>(
            "SdkProfile", json::required("user_id", &R::user_id), json::optional("account_id", &R::account_id),
            json::required("username", &R::username), json::required("display_name", &R::display_name),
            json::required("avatar_url", &R::avatar_url), json::required("bio", &R::bio),
            json::required("country", &R::country), json::required("status", &R::status),
            json::optional("current_game_id", &R::current_game_id), json::optional("rich_presence", &R::rich_presence),
            json::required("is_own_profile", &R::is_own_profile), json::required("friends_count", &R::friends_count),
            json::required("mutual_friends", &R::mutual_friends), json::required("friends", &R::friends),
            json::required("comments", &R::comments));
    }
};

struct SdkAchievement {
    std::string api_name;
    std::string display_name;
    std::string description;
    std::string icon_url;

    friend bool operator==(const SdkAchievement&, const SdkAchievement&) = default;
    static constexpr auto json_fields() {
        using R = SdkAchievement;
        return json::record<R>("SdkAchievement", json::required("api_name", &R::api_name),
                               json::required("display_name", &R::display_name),
                               json::required("description", &R::description),
                               json::required("icon_url", &R::icon_url));
    }
};

}  // namespace orvek

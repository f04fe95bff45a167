#pragma once

// Account, profile and error-reply records of the backend.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace halvenport::api {

// The signed-in account; also kept in the configuration file, so it is written too.
struct AuthUserInfo {
    std::string id;
    std::string username;
    std::string email;
    std::optional<std::string> display_name;
    std::optional<std::string> avatar_url;
    std::optional<bool> is_admin;
    std::optional<bool> is_banned;
    std::optional<std::int32_t> account_id;
    std::optional<std::int32_t> wallet_balance_cents;
    std::optional<std::vector<std::string>> owned_game_ids;
    std::optional<std::string> bio;
    std::optional<std::string> country;

    friend bool operator==(const AuthUserInfo&, const AuthUserInfo&) = default;
    static constexpr auto json_fields() {
        using R = AuthUserInfo;
        return json::record<R>("AuthUserInfo", json::required("id", &R::id), json::required("username", &R::username),
                               json::required("email", &R::email), json::optional("display_name", &R::display_name),
                               json::optional("avatar_url", &R::avatar_url), json::optional("is_admin", &R::is_admin),
                               json::optional("is_banned", &R::is_banned), json::optional("account_id", &R::account_id),
                               json::optional("wallet_balance_cents", &R::wallet_balance_cents),
                               json::optional("owned_game_ids", &R::owned_game_ids), json::optional("bio", &R::bio),
                               json::optional("country", &R::country));
    }
};

// Reply of login and registration.
struct AuthResponse {
    std::string token;
    AuthUserInfo user;

    friend bool operator==(const AuthResponse&, const AuthResponse&) = default;
    static constexpr auto json_fields() {
        using R = AuthResponse;
        return json::record<R>("AuthResponse", json::required("token", &R::token), json::required("user", &R::user));
    }
};

// Reply of the session check (older servers answer with a bare AuthUserInfo).
struct MeWrapper {
    AuthUserInfo user;

    friend bool operator==(const MeWrapper&, const MeWrapper&) = default;
    static constexpr auto json_fields() {
        return json::record<MeWrapper>("MeWrapper", json::required("user", &MeWrapper::user));
    }
};

struct AvatarResponse {
    std::string avatar_url;

    friend bool operator==(const AvatarResponse&, const AvatarResponse&) = default;
    static constexpr auto json_fields() {
        return json::record<AvatarResponse>("AvatarResponse",
                                            json::required("avatar_url", &AvatarResponse::avatar_url));
    }
};

// Body of a failed reply of the account, profile, report and inventory routes.
struct ApiErrorResponse {
    std::optional<std::string> error;

    friend bool operator==(const ApiErrorResponse&, const ApiErrorResponse&) = default;
    static constexpr auto json_fields() {
        return json::record<ApiErrorResponse>("ApiErrorResponse", json::optional("error", &ApiErrorResponse::error));
    }
};

// Body of the replies of the friend routes.
struct ApiMessageResponse {
    std::optional<std::string> message;
    std::optional<std::string> error;

    friend bool operator==(const ApiMessageResponse&, const ApiMessageResponse&) = default;
    static constexpr auto json_fields() {
        using R = ApiMessageResponse;
        return json::record<R>("ApiMessageResponse", json::optional("message", &R::message),
                               json::optional("error", &R::error));
    }
};

// One friend in a profile's friend lists.
struct FullProfileFriend {
    std::string user_id;
    std::optional<std::int32_t> account_id;
    std::string username;
    std::string display_name;
    std::string avatar_url;
    std::string status;
    std::optional<std::string> current_game_id;
    std::optional<std::string> rich_presence;

    friend bool operator==(const FullProfileFriend&, const FullProfileFriend&) = default;
    static constexpr auto json_fields() {
        using R = FullProfileFriend;
        return json::record<R>(
            "FullProfileFriend", json::required("user_id", &R::user_id), json::optional("account_id", &R::account_id),
            json::required("username", &R::username), json::required("display_name", &R::display_name),
            json::required("avatar_url", &R::avatar_url), json::required("status", &R::status),
            json::optional("current_game_id", &R::current_game_id), json::optional("rich_presence", &R::rich_presence));
    }
};

// A comment on a profile; also the reply of posting one.
struct FullProfileComment {
    std::string id;
    std::string author_id;
    std::string author_username;
    std::string author_display_name;
    std::string author_avatar_url;
    std::string content;
    std::string created_at;  // RFC 3339 text, shown as elapsed time (or unchanged when it does not parse)
    bool can_delete = false;

    friend bool operator==(const FullProfileComment&, const FullProfileComment&) = default;
    static constexpr auto json_fields() {
        using R = FullProfileComment;
        return json::record<R>(
            "FullProfileComment", json::required("id", &R::id), json::required("author_id", &R::author_id),
            json::required("author_username", &R::author_username),
            json::required("author_display_name", &R::author_display_name),
            json::required("author_avatar_url", &R::author_avatar_url), json::required("content", &R::content),
            json::required("created_at", &R::created_at), json::required("can_delete", &R::can_delete));
    }
};

struct RecentGame {
    std::string game_id;
    std::string title;
    std::int64_t playtime_seconds = 0;
    std::string last_played_at;  // RFC 3339 text, shown as a local date when it parses

    friend bool operator==(const RecentGame&, const RecentGame&) = default;
    static constexpr auto json_fields() {
        using R = RecentGame;
        return json::record<R>("RecentGame", json::required("game_id", &R::game_id), json::required("title", &R::title),
                               json::required("playtime_seconds", &R::playtime_seconds),
                               json::required("last_played_at", &R::last_played_at));
    }
};

// One user's profile page.
struct FullProfileData {
    std::string id;
    std::optional<std::int32_t> account_id;
    std::string username;
    std::optional<std::string> email;
    std::optional<std::string> display_name;
    std::optional<std::string> avatar_url;
    std::optional<std::string> bio;
    std::optional<std::string> country;
    std::optional<std::int32_t> wallet_balance_cents;
    std::string status;
    std::optional<std::string> current_game_id;
    std::optional<std::string> rich_presence;
    bool is_own_profile = false;
    std::uint64_t friends_count = 0;
    std::vector<FullProfileFriend> mutual_friends;
    std::vector<FullProfileFriend> friends;
    std::vector<FullProfileComment> comments;
    std::vector<RecentGame> recent_games;
    std::int64_t total_playtime_seconds = 0;

    friend bool operator==(const FullProfileData&, const FullProfileData&) = default;
    static constexpr auto json_fields() {
        using R = FullProfileData;
        return json::record<R>(
            "FullProfileData", json::required("id", &R::id), json::optional("account_id", &R::account_id),
            json::required("username", &R::username), json::optional("email", &R::email),
            json::optional("display_name", &R::display_name), json::optional("avatar_url", &R::avatar_url),
            json::optional("bio", &R::bio), json::optional("country", &R::country),
            json::optional("wallet_balance_cents", &R::wallet_balance_cents), json::defaulted("status", &R::status),
            json::optional("current_game_id", &R::current_game_id), json::optional("rich_presence", &R::rich_presence),
            json::defaulted("is_own_profile", &R::is_own_profile), json::defaulted("friends_count", &R::friends_count),
            json::defaulted("mutual_friends", &R::mutual_friends), json::defaulted("friends", &R::friends),
            json::defaulted("comments", &R::comments), json::defaulted("recent_games", &R::recent_games),
            json::defaulted("total_playtime_seconds", &R::total_playtime_seconds));
    }
};

}  // namespace halvenport::api

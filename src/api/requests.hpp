#pragma once

// The request functions of the account, profile, store and inventory routes. Each yields its reply
// record or a RequestError whose message is the fixed sentence its caller shows.

#include "api/api_client.hpp"
#include "api/records/account.hpp"
#include "api/records/achievements.hpp"
#include "api/records/social_records.hpp"
#include "api/records/store.hpp"
#include "api/request.hpp"
#include "api/session_api_client.hpp"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::api {

template <class T>
using RequestTask = boost::asio::awaitable<RequestResult<T>>;

// Account and profile.
RequestTask<AuthResponse> login_request(ApiClient api, std::string login, std::string password);
// The invite code is sent trimmed, and only when something is left.
RequestTask<AuthResponse> register_request(ApiClient api, std::string username, std::string email, std::string password,
                                           std::optional<std::string> invite_code);
// The token's owner; the reply may be {"user": {...}} or the user object itself.
RequestTask<AuthUserInfo> validate_session(SessionApiClient session);
// validate_session worded for the start-up refresh of the owned games.
RequestTask<AuthUserInfo> refresh_owned_games(SessionApiClient session);
// Why a stored session's check gave no user. Only the server's refusal of the token (401, 403) says the
// session is over; no answer, a timeout or a server fault says nothing about it.
struct SessionCheckFailure {
    RequestError error;
    bool refused = false;
};
// refresh_owned_games, with the refusal told apart from every other failure.
boost::asio::awaitable<std::expected<AuthUserInfo, SessionCheckFailure>> check_stored_session(SessionApiClient session);
// Signed out (empty token) the profile is asked for without a session header.
RequestTask<FullProfileData> fetch_profile(SessionApiClient session, std::string user_id);
RequestTask<FullProfileComment> post_profile_comment(SessionApiClient session, std::string user_id,
                                                     std::string comment);
// Writes the own profile's texts; the avatar is left alone (sent as null). The reply is the saved profile.
RequestTask<FullProfileData> save_profile(SessionApiClient session, std::string display_name, std::string bio,
                                          std::string country);

// The session routes whose callers judge the reply themselves: none when the request could not be built
// (the token or a path segment cannot be sent), else what the transfer gave.
using SentRequest = boost::asio::awaitable<std::optional<HttpResult>>;
// GET /api/users/me.
SentRequest send_users_me(SessionApiClient session);
// Ends this session on the server, or every session of the account.
SentRequest send_logout(SessionApiClient session, bool everywhere);
SentRequest send_delete_comment(SessionApiClient session, std::string comment_id);
SentRequest send_upload_avatar(SessionApiClient session, std::string image_bytes);
SentRequest send_delete_avatar(SessionApiClient session);
// Claims the founder pack.
SentRequest send_claim_starter(SessionApiClient session);

// Store and inventory.
RequestTask<std::vector<StoreGame>> fetch_store_catalog(ApiClient api);
RequestTask<StoreGame> fetch_store_game(ApiClient api, std::string game_id);
RequestTask<std::vector<InventoryItem>> fetch_inventory(SessionApiClient session);
// Adds one game to the signed-in user's account (a free game, or one paid from the wallet); the reply is
// the user after it. A refusal carries the backend's "error" text, else "Erro HTTP " and the status code.
RequestTask<AuthUserInfo> add_game(SessionApiClient session, std::string game_id);

// A one-time single sign-on code with which the web app at `target_origin` opens signed in.
RequestTask<std::string> request_sso_code(SessionApiClient session, std::string target_origin);
// The wishlist: the game ids of the signed-in user, from a JSON array of strings.
RequestTask<std::vector<std::string>> fetch_wishlist(SessionApiClient session);
// Adds (PUT) or removes (DELETE) one game; the reply body of a success is not read. A refusal carries the
// backend's "error" text or "Falha na lista de desejos"; a transport failure, the transport's own text.
RequestTask<void> set_wishlist_entry(SessionApiClient session, std::string game_id, bool add);
// A game's review statistics as the backend sends them (any JSON value); asked for without a session.
RequestTask<nlohmann::json> fetch_store_reviews(ApiClient api, std::string game_id);

// Adds a game session's seconds to the user's play time (POST /api/users/me/playtime).
RequestTask<void> report_playtime(SessionApiClient session, std::string game_id, std::uint64_t seconds);

// The player's achievements in one game.
RequestTask<GameAchievements> fetch_game_achievements(SessionApiClient session, std::string game_id);

}  // namespace halvenport::api

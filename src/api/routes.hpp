#pragma once

// The backend's REST routes: for each, the request it takes (method, path under the API base, session
// header, JSON body). Request functions send what these build; no other code spells a route.

#include "api/http_client.hpp"
#include "api/session_token.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::api {

// Why a request could not be built; nothing was sent.
enum class BuildFailure {
    invalid_path_segment,   // an id of "", "." or ".."
    invalid_token_header,   // the token cannot stand in a header (routes built with bearer_header)
    stats_batch_too_large,  // more than 500 achievement names or 200 statistics
};

using BuiltRequest = std::expected<HttpRequest, BuildFailure>;

inline constexpr std::string_view kStatsBatchTooLarge = "Lote de estatísticas grande demais";
inline constexpr std::size_t kMaxStatsAchievements = 500;
inline constexpr std::size_t kMaxStatsValues = 200;
inline constexpr std::uint64_t kMaxPlaytimeReport = 86400;

namespace routes {

// Account and profile. `base` is the API base URL without its trailing "/".
BuiltRequest login(std::string_view base, std::string_view login, std::string_view password);
BuiltRequest register_account(std::string_view base, std::string_view username, std::string_view email,
                              std::string_view password, const std::optional<std::string>& invite_code);
BuiltRequest users_me(std::string_view base, const SessionToken& token);
BuiltRequest logout(std::string_view base, const SessionToken& token);
BuiltRequest logout_all(std::string_view base, const SessionToken& token);
BuiltRequest sso_code(std::string_view base, const SessionToken& token, std::string_view target_origin);
// The session header only when the token is not empty.
BuiltRequest profile(std::string_view base, const SessionToken& token, std::string_view user_id);

struct ProfileUpdate {
    std::optional<std::string> display_name;
    std::optional<std::string> bio;
    std::optional<std::string> country;
    std::optional<std::string> avatar_url;
};
BuiltRequest update_profile(std::string_view base, const SessionToken& token, const ProfileUpdate& update);
BuiltRequest upload_avatar(std::string_view base, const SessionToken& token, std::string image_bytes);
BuiltRequest delete_avatar(std::string_view base, const SessionToken& token);
BuiltRequest post_comment(std::string_view base, const SessionToken& token, std::string_view user_id,
                          std::string_view content);
BuiltRequest delete_comment(std::string_view base, const SessionToken& token, std::string_view comment_id);
// Reports at most 86400 seconds.
BuiltRequest report_playtime(std::string_view base, const SessionToken& token, std::string_view game_id,
                             std::uint64_t seconds);
BuiltRequest add_game(std::string_view base, const SessionToken& token, std::string_view game_id);
BuiltRequest wishlist(std::string_view base, const SessionToken& token);
BuiltRequest wishlist_add(std::string_view base, const SessionToken& token, std::string_view game_id);
BuiltRequest wishlist_remove(std::string_view base, const SessionToken& token, std::string_view game_id);
BuiltRequest report(std::string_view base, const SessionToken& token, std::string_view target_type,
                    std::string_view target_id, std::string_view reason);

// Store and inventory.
BuiltRequest store_catalog(std::string_view base);
BuiltRequest store_game(std::string_view base, std::string_view game_id);
// Public: sent without the session header, so the summaries load signed out too.
BuiltRequest store_reviews(std::string_view base, std::string_view game_id);
BuiltRequest inventory(std::string_view base, const SessionToken& token);
BuiltRequest claim_starter(std::string_view base, const SessionToken& token);

// Friends, chat and inbox.
BuiltRequest friends(std::string_view base, const SessionToken& token);
BuiltRequest friend_request(std::string_view base, const SessionToken& token, std::string_view target);
BuiltRequest friend_respond(std::string_view base, const SessionToken& token, std::string_view friendship_id,
                            std::string_view action);
BuiltRequest friend_remove(std::string_view base, const SessionToken& token, std::string_view friend_id);
BuiltRequest blocked_users(std::string_view base, const SessionToken& token);
BuiltRequest block(std::string_view base, const SessionToken& token, std::string_view target);
BuiltRequest unblock(std::string_view base, const SessionToken& token, std::string_view user_id);
BuiltRequest chat_history(std::string_view base, const SessionToken& token, std::string_view friend_id);
BuiltRequest chat_send(std::string_view base, const SessionToken& token, std::string_view friend_id,
                       std::string_view content);
BuiltRequest chat_unread(std::string_view base, const SessionToken& token);
BuiltRequest notifications(std::string_view base, const SessionToken& token);
BuiltRequest notifications_read(std::string_view base, const SessionToken& token);
BuiltRequest notifications_clear(std::string_view base, const SessionToken& token);
BuiltRequest announcements(std::string_view base, const SessionToken& token);
BuiltRequest announcements_read(std::string_view base, const SessionToken& token);

// Achievements, statistics and network.
BuiltRequest achievements(std::string_view base, const SessionToken& token, std::string_view app_id);
BuiltRequest stats(std::string_view base, const SessionToken& token, std::string_view app_id);
// A value that is not finite is written as null.
BuiltRequest store_stats(std::string_view base, const SessionToken& token, std::string_view app_id,
                         const std::vector<std::string>& achievements, const std::map<std::string, double>& stats);
BuiltRequest ice_servers(std::string_view base, const SessionToken& token);

// Content and cloud saves (sent through the content client).
BuiltRequest content_branches(std::string_view base, const SessionToken& token, std::string_view app_id);
BuiltRequest content_branch_check(std::string_view base, const SessionToken& token, std::string_view app_id,
                                  std::string_view password);
// The manifest locations of a version: GET of content_manifest_path under the base.
BuiltRequest content_manifest(std::string_view base, const SessionToken& token, std::string_view app_id,
                              const std::optional<std::string>& branch, const std::optional<std::string>& password);
// The path (with its query) of the manifest route: a query only for a branch other than "default".
std::expected<std::string, BuildFailure> content_manifest_path(std::string_view app_id,
                                                               const std::optional<std::string>& branch,
                                                               const std::optional<std::string>& password);
BuiltRequest content_sign_urls(std::string_view base, const SessionToken& token, std::string_view app_id,
                               std::string_view platform, const std::vector<std::string>& paths);
BuiltRequest cloud_status(std::string_view base, const SessionToken& token, std::string_view app_id);
// `files` is a JSON array of file entries; the cloud-save code fixes their members.
BuiltRequest cloud_upload(std::string_view base, const SessionToken& token, std::string_view app_id,
                          const nlohmann::json& files, const std::vector<std::string>& deleted);
BuiltRequest cloud_commit(std::string_view base, const SessionToken& token, std::string_view app_id,
                          const nlohmann::json& files, const std::vector<std::string>& deleted);
BuiltRequest cloud_download(std::string_view base, const SessionToken& token, std::string_view app_id,
                            const std::vector<std::string>& paths);

// The realtime endpoint: the API base without trailing "/", "https://" turned into "wss://", "http://" into
// "ws://", a "ws://" or "wss://" base kept and any other base prefixed with "ws://"; then "/ws".
std::string realtime_url(std::string_view base);

}  // namespace routes

}  // namespace halvenport::api

/*
 * Spells the backend's requests without sending them: method, URL, session header and body. Each
 * route chains calls on a temporary RequestBuilder, which collects the parts and remembers the
 * first failure until done() hands out either the request or that failure. Inputs arrive as views
 * and references but are copied or moved into the request, so the result does not depend on them
 * afterwards. The choice between id() and segment(), and between session() and session_checked(),
 * decides which bad inputs are caught here. Two helpers return plain strings instead: the manifest
 * path and the realtime address.
 */
#include "api/routes.hpp"

#include "api/api_client.hpp"
#include "api/url.hpp"
#include "base/text.hpp"
#include "json/value.hpp"

#include <algorithm>

namespace halvenport::api {

namespace {

using Json = nlohmann::json;

// Spells one request: the path piece by piece, the session header by the route's rule, the JSON body.
class RequestBuilder {
public:
    // The base is copied as given. Route paths start with a slash, so a base that ends in one
    // yields a double slash in the URL.
    RequestBuilder(std::string_view method, std::string_view base) {
        m_request.method = std::string(method);
        m_request.url = std::string(base);
    }

    // Appended without encoding, so it is meant for fixed text or for a path whose parts are
    // already encoded. Ids belong in id() or segment().
    RequestBuilder& path(std::string_view literal) {
        m_request.url += literal;
        return *this;
    }
    // An id placed as one whole segment, percent-encoded; "", "." and ".." are refused.
    RequestBuilder& id(std::string_view value) {
        // After a refusal the chain runs on with a URL that lacks this segment. That URL does not
        // get out, because done() returns the failure instead.
        if (auto encoded = encode_path_id(value)) {
            m_request.url += *encoded;
        } else {
            fail(BuildFailure::invalid_path_segment);
        }
        return *this;
    }
    // A user-given id: trimmed, cut to 128 bytes, percent-encoded.
    RequestBuilder& segment(std::string_view value) {
        // Has no failure branch: whatever the encoder gives is appended, so a bad id is left for
        // the server to answer.
        m_request.url += encode_path_segment(value);
        return *this;
    }
    // "Bearer <token>", sent even for an empty token; a value that cannot be a header fails at sending.
    RequestBuilder& session(const SessionToken& token) {
        m_request.headers.emplace_back("Authorization", bearer_value(token));
        return *this;
    }
    // An empty token adds no header at all, where session() would still add one. This lets a
    // signed-out user make the request.
    RequestBuilder& session_if_given(const SessionToken& token) {
        if (!token.empty()) session(token);
        return *this;
    }
    // The header checked before sending, with its own failure text.
    RequestBuilder& session_checked(const SessionToken& token) {
        // An unusable token is recorded here, so the caller gets invalid_token_header and the
        // transfer does not start.
        if (auto header = bearer_header(token)) {
            m_request.headers.insert(m_request.headers.end(), header->begin(), header->end());
        } else {
            fail(BuildFailure::invalid_token_header);
        }
        return *this;
    }
    // Members in ascending key order.
    RequestBuilder& body(const Json& object) {
        // Sorting makes the text independent of the order in which a route lists its members:
        // report() lists target_type, target_id, reason and sends reason, target_id, target_type.
        m_request.body = json::write_json(object, {.sorted_keys = true});
        m_request.content_type = "application/json";
        return *this;
    }
    // The bytes go out as they are, with no JSON writing, so the caller must name their type.
    RequestBuilder& raw_body(std::string bytes, std::string_view content_type) {
        m_request.body = std::move(bytes);
        m_request.content_type = std::string(content_type);
        return *this;
    }

    // Ends the chain. The request is moved out, so a builder can be finished only once.
    BuiltRequest done() {
        if (m_failure) return std::unexpected(*m_failure);
        return std::move(m_request);
    }

private:
    // The first failure wins. In chat_history the id is placed before the token is checked, so
    // when both are bad the result is invalid_path_segment.
    void fail(BuildFailure failure) {
        if (!m_failure) m_failure = failure;
    }

    HttpRequest m_request;
    // Empty as long as every step so far has succeeded.
    std::optional<BuildFailure> m_failure;
};

// Copies the view into a JSON string that owns its characters.
Json text(std::string_view value) {
    return Json(std::string(value));
}

// An absent value becomes an explicit null, so the member stays in the body; an empty string stays
// an empty string.
Json optional_text(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// An empty vector becomes [], not null. The parentheses matter: with braces nlohmann/json may wrap
// the list in a second array.
Json text_list(const std::vector<std::string>& values) {
    return Json(values);
}

}  // namespace

namespace routes {

BuiltRequest login(std::string_view base, std::string_view login, std::string_view password) {
    // nlohmann/json reads a braced list of pairs that each start with a string as an object, which
    // is how the bodies here are written, even those with a single member.
    return RequestBuilder("POST", base)
        .path("/api/auth/login")
        .body({{"login", text(login)}, {"password", text(password)}})
        .done();
}

BuiltRequest register_account(std::string_view base, std::string_view username, std::string_view email,
                              std::string_view password, const std::optional<std::string>& invite_code) {
    Json body{{"username", text(username)}, {"email", text(email)}, {"password", text(password)}};
    // The member is left out, not sent empty, when no code remains: " AB1 " is sent as "AB1",
    // while "   " and nullopt add nothing.
    if (invite_code) {
        const std::string_view trimmed = base::trim(*invite_code);
        if (!trimmed.empty()) body["invite_code"] = text(trimmed);
    }
    return RequestBuilder("POST", base).path("/api/auth/register").body(body).done();
}

BuiltRequest users_me(std::string_view base, const SessionToken& token) {
    return RequestBuilder("GET", base).path("/api/users/me").session(token).done();
}

BuiltRequest logout(std::string_view base, const SessionToken& token) {
    return RequestBuilder("POST", base).path("/api/auth/logout").session(token).done();
}

BuiltRequest logout_all(std::string_view base, const SessionToken& token) {
    return RequestBuilder("POST", base).path("/api/auth/logout-all").session(token).done();
}

BuiltRequest sso_code(std::string_view base, const SessionToken& token, std::string_view target_origin) {
    return RequestBuilder("POST", base)
        .path("/api/auth/sso/code")
        .session(token)
        .body({{"target_origin", text(target_origin)}})
        .done();
}

BuiltRequest profile(std::string_view base, const SessionToken& token, std::string_view user_id) {
    // The id goes through segment(), so surrounding blanks are dropped and an overlong id is
    // shortened instead of refused.
    return RequestBuilder("GET", base).path("/api/users/profile/").segment(user_id).session_if_given(token).done();
}

BuiltRequest update_profile(std::string_view base, const SessionToken& token, const ProfileUpdate& update) {
    // All four members are written on each call. A field left as nullopt is sent as null, not
    // omitted.
    return RequestBuilder("PUT", base)
        .path("/api/users/profile")
        .session(token)
        .body({{"display_name", optional_text(update.display_name)},
               {"bio", optional_text(update.bio)},
               {"country", optional_text(update.country)},
               {"avatar_url", optional_text(update.avatar_url)}})
        .done();
}

BuiltRequest upload_avatar(std::string_view base, const SessionToken& token, std::string image_bytes) {
    // Sent as raw octets without a file name or image type; the server has only the bytes to go
    // by.
    return RequestBuilder("PUT", base)
        .path("/api/users/me/avatar")
        .session(token)
        .raw_body(std::move(image_bytes), "application/octet-stream")
        .done();
}

BuiltRequest delete_avatar(std::string_view base, const SessionToken& token) {
    return RequestBuilder("DELETE", base).path("/api/users/me/avatar").session(token).done();
}

BuiltRequest post_comment(std::string_view base, const SessionToken& token, std::string_view user_id,
                          std::string_view content) {
    // The user id sits between two literals; each literal brings its own slashes, because
    // segment() adds none.
    return RequestBuilder("POST", base)
        .path("/api/users/")
        .segment(user_id)
        .path("/comments")
        .session(token)
        .body({{"content", text(content)}})
        .done();
}

BuiltRequest delete_comment(std::string_view base, const SessionToken& token, std::string_view comment_id) {
    return RequestBuilder("DELETE", base).path("/api/users/comments/").segment(comment_id).session(token).done();
}

BuiltRequest report_playtime(std::string_view base, const SessionToken& token, std::string_view game_id,
                             std::uint64_t seconds) {
    // An amount above kMaxPlaytimeReport is sent as that limit and the excess is dropped without
    // an error: one second over the limit sends exactly the limit. std::min needs both arguments
    // to have the same type, so the constant has to stay a std::uint64_t.
    return RequestBuilder("POST", base)
        .path("/api/users/me/playtime")
        .session(token)
        .body({{"game_id", text(game_id)}, {"seconds", std::min(seconds, kMaxPlaytimeReport)}})
        .done();
}

BuiltRequest add_game(std::string_view base, const SessionToken& token, std::string_view game_id) {
    // The game id travels in the body, so the path rules for ids do not apply and an empty one is
    // sent as it is.
    return RequestBuilder("POST", base)
        .path("/api/users/me/games")
        .session(token)
        .body({{"game_id", text(game_id)}})
        .done();
}

BuiltRequest wishlist(std::string_view base, const SessionToken& token) {
    return RequestBuilder("GET", base).path("/api/users/me/wishlist").session(token).done();
}

BuiltRequest wishlist_add(std::string_view base, const SessionToken& token, std::string_view game_id) {
    // Shares its URL with wishlist_remove; only the method tells adding from removing.
    return RequestBuilder("PUT", base).path("/api/users/me/wishlist/").id(game_id).session(token).done();
}

BuiltRequest wishlist_remove(std::string_view base, const SessionToken& token, std::string_view game_id) {
    return RequestBuilder("DELETE", base).path("/api/users/me/wishlist/").id(game_id).session(token).done();
}

BuiltRequest report(std::string_view base, const SessionToken& token, std::string_view target_type,
                    std::string_view target_id, std::string_view reason) {
    // target_type is passed through unchecked, so the caller must supply a type that the backend
    // knows.
    return RequestBuilder("POST", base)
        .path("/api/reports")
        .session(token)
        .body({{"target_type", text(target_type)}, {"target_id", text(target_id)}, {"reason", text(reason)}})
        .done();
}

BuiltRequest store_catalog(std::string_view base) {
    return RequestBuilder("GET", base).path("/api/store/catalog").done();
}

BuiltRequest store_game(std::string_view base, std::string_view game_id) {
    return RequestBuilder("GET", base).path("/api/store/game/").id(game_id).done();
}

BuiltRequest store_reviews(std::string_view base, std::string_view game_id) {
    // The suffix follows the encoded id; a slash inside the id cannot shift it, since the id
    // counts as one segment.
    return RequestBuilder("GET", base).path("/api/store/game/").id(game_id).path("/reviews").done();
}

BuiltRequest inventory(std::string_view base, const SessionToken& token) {
    return RequestBuilder("GET", base).path("/api/inventory/me").session(token).done();
}

BuiltRequest claim_starter(std::string_view base, const SessionToken& token) {
    return RequestBuilder("POST", base).path("/api/inventory/claim-starter").session(token).done();
}

BuiltRequest friends(std::string_view base, const SessionToken& token) {
    return RequestBuilder("GET", base).path("/api/friends").session(token).done();
}

BuiltRequest friend_request(std::string_view base, const SessionToken& token, std::string_view target) {
    return RequestBuilder("POST", base)
        .path("/api/friends/request")
        .session(token)
        .body({{"target", text(target)}})
        .done();
}

BuiltRequest friend_respond(std::string_view base, const SessionToken& token, std::string_view friendship_id,
                            std::string_view action) {
    // The action is free text here, and both values go into the body without a check.
    return RequestBuilder("POST", base)
        .path("/api/friends/respond")
        .session(token)
        .body({{"friendship_id", text(friendship_id)}, {"action", text(action)}})
        .done();
}

BuiltRequest friend_remove(std::string_view base, const SessionToken& token, std::string_view friend_id) {
    return RequestBuilder("DELETE", base).path("/api/friends/").id(friend_id).session(token).done();
}

BuiltRequest blocked_users(std::string_view base, const SessionToken& token) {
    // Uses the checked header, so a token that cannot be sent gives its own failure text before
    // any transfer. The other friend routes leave that to the sending step.
    return RequestBuilder("GET", base).path("/api/friends/blocked").session_checked(token).done();
}

BuiltRequest block(std::string_view base, const SessionToken& token, std::string_view target) {
    return RequestBuilder("POST", base)
        .path("/api/friends/block")
        .session(token)
        .body({{"target", text(target)}})
        .done();
}

BuiltRequest unblock(std::string_view base, const SessionToken& token, std::string_view user_id) {
    // The id of the user goes into the path here, while block() sends its target in the body.
    return RequestBuilder("DELETE", base).path("/api/friends/block/").id(user_id).session(token).done();
}

BuiltRequest chat_history(std::string_view base, const SessionToken& token, std::string_view friend_id) {
    return RequestBuilder("GET", base).path("/api/chat/").id(friend_id).session_checked(token).done();
}

BuiltRequest chat_send(std::string_view base, const SessionToken& token, std::string_view friend_id,
                       std::string_view content) {
    // Two steps can fail in this chain, the id and then the token. The body is written regardless,
    // but a failure discards it.
    return RequestBuilder("POST", base)
        .path("/api/chat/")
        .id(friend_id)
        .session_checked(token)
        .body({{"content", text(content)}})
        .done();
}

BuiltRequest chat_unread(std::string_view base, const SessionToken& token) {
    return RequestBuilder("GET", base).path("/api/chat/unread").session_checked(token).done();
}

BuiltRequest notifications(std::string_view base, const SessionToken& token) {
    return RequestBuilder("GET", base).path("/api/notifications").session(token).done();
}

BuiltRequest notifications_read(std::string_view base, const SessionToken& token) {
    // Sends an empty JSON object, and with it a JSON content type. announcements_read, by
    // contrast, sends no body.
    return RequestBuilder("POST", base).path("/api/notifications/read").session(token).body(Json::object()).done();
}

// Same path as notifications(); the DELETE method makes it clear the list instead of reading it.
BuiltRequest notifications_clear(std::string_view base, const SessionToken& token) {
    return RequestBuilder("DELETE", base).path("/api/notifications").session(token).done();
}

BuiltRequest announcements(std::string_view base, const SessionToken& token) {
    return RequestBuilder("GET", base).path("/api/announcements").session(token).done();
}

BuiltRequest announcements_read(std::string_view base, const SessionToken& token) {
    return RequestBuilder("POST", base).path("/api/announcements/read").session(token).done();
}

BuiltRequest achievements(std::string_view base, const SessionToken& token, std::string_view app_id) {
    return RequestBuilder("GET", base).path("/api/apps/").id(app_id).path("/achievements").session(token).done();
}

BuiltRequest stats(std::string_view base, const SessionToken& token, std::string_view app_id) {
    return RequestBuilder("GET", base).path("/api/stats/").id(app_id).session(token).done();
}

BuiltRequest store_stats(std::string_view base, const SessionToken& token, std::string_view app_id,
                         const std::vector<std::string>& achievements, const std::map<std::string, double>& stats) {
    // Checked before anything is built, so an oversized batch is reported even when the app id is
    // bad too. A batch of exactly the limit passes; one entry more in either collection refuses
    // the whole call, and nothing is cut down to fit.
    if (achievements.size() > kMaxStatsAchievements || stats.size() > kMaxStatsValues) {
        return std::unexpected(BuildFailure::stats_batch_too_large);
    }
    // Starts as an object so that an empty map is written as {}; a default Json value would be
    // written as null.
    Json values = Json::object();
    for (const auto& [name, value] : stats) values[name] = value;
    return RequestBuilder("POST", base)
        .path("/api/stats/")
        .id(app_id)
        .session(token)
        .body({{"achievements", text_list(achievements)}, {"stats", values}})
        .done();
}

BuiltRequest ice_servers(std::string_view base, const SessionToken& token) {
    // A POST without a body: the session header is all that the route supplies.
    return RequestBuilder("POST", base).path("/api/net/ice-servers").session(token).done();
}

BuiltRequest content_branches(std::string_view base, const SessionToken& token, std::string_view app_id) {
    return RequestBuilder("GET", base).path("/api/content/").id(app_id).path("/branches").session(token).done();
}

BuiltRequest content_branch_check(std::string_view base, const SessionToken& token, std::string_view app_id,
                                  std::string_view password) {
    // The password goes into the body here, whereas content_manifest_path puts it in the query
    // string.
    return RequestBuilder("POST", base)
        .path("/api/content/")
        .id(app_id)
        .path("/branches/check")
        .session(token)
        .body({{"password", text(password)}})
        .done();
}

std::expected<std::string, BuildFailure> content_manifest_path(std::string_view app_id,
                                                               const std::optional<std::string>& branch,
                                                               const std::optional<std::string>& password) {
    // The app id is checked before the branch, and a bad one gives a failure with no partial path.
    auto id = encode_path_id(app_id);
    if (!id) return std::unexpected(BuildFailure::invalid_path_segment);
    std::string path = "/api/content/" + *id + "/linux/manifest";
    // An absent branch, an empty one and "default" all give the plain path, and a password is then
    // ignored. With app 42, branch "beta" and password "x" the result is
    // /api/content/42/linux/manifest?branch=beta&password=x.
    if (branch && !branch->empty() && *branch != "default") {
        path += "?branch=" + form_encode(*branch);
        // Presence decides, not content: an empty password that was given still adds its
        // parameter.
        if (password) path += "&password=" + form_encode(*password);
    }
    return path;
}

BuiltRequest content_manifest(std::string_view base, const SessionToken& token, std::string_view app_id,
                              const std::optional<std::string>& branch, const std::optional<std::string>& password) {
    auto path = content_manifest_path(app_id, branch, password);
    if (!path) return std::unexpected(path.error());
    // The path is already encoded and carries its query, so it goes in through path(); id() would
    // encode its slashes and question mark again.
    return RequestBuilder("GET", base).path(*path).session(token).done();
}

BuiltRequest content_sign_urls(std::string_view base, const SessionToken& token, std::string_view app_id,
                               std::string_view platform, const std::vector<std::string>& paths) {
    // App id and platform are both whole segments and both can be refused, with the same failure,
    // so the caller cannot tell which of them was bad.
    return RequestBuilder("POST", base)
        .path("/api/content/")
        .id(app_id)
        .path("/")
        .id(platform)
        .path("/urls")
        .session(token)
        .body({{"paths", text_list(paths)}})
        .done();
}

BuiltRequest cloud_status(std::string_view base, const SessionToken& token, std::string_view app_id) {
    return RequestBuilder("GET", base).path("/api/cloud/").id(app_id).session(token).done();
}

namespace {

// Shared by upload and commit, which differ only in the action. The action is appended unencoded
// and must bring its leading slash. Anything but an array in files, such as null or an object, is
// replaced by an empty array, so both members are arrays in the body.
BuiltRequest cloud_files(std::string_view base, const SessionToken& token, std::string_view app_id,
                         std::string_view action, const nlohmann::json& files,
                         const std::vector<std::string>& deleted) {
    return RequestBuilder("POST", base)
        .path("/api/cloud/")
        .id(app_id)
        .path(action)
        .session(token)
        .body({{"files", files.is_array() ? files : Json::array()}, {"deleted", text_list(deleted)}})
        .done();
}

}  // namespace

BuiltRequest cloud_upload(std::string_view base, const SessionToken& token, std::string_view app_id,
                          const nlohmann::json& files, const std::vector<std::string>& deleted) {
    // Sends the same body shape as cloud_commit for the same arguments; only the last path segment
    // differs.
    return cloud_files(base, token, app_id, "/upload", files, deleted);
}

BuiltRequest cloud_commit(std::string_view base, const SessionToken& token, std::string_view app_id,
                          const nlohmann::json& files, const std::vector<std::string>& deleted) {
    return cloud_files(base, token, app_id, "/commit", files, deleted);
}

BuiltRequest cloud_download(std::string_view base, const SessionToken& token, std::string_view app_id,
                            const std::vector<std::string>& paths) {
    // Asks for files by path alone, so it does not share cloud_files and its body has no "files"
    // or "deleted" member.
    return RequestBuilder("POST", base)
        .path("/api/cloud/")
        .id(app_id)
        .path("/download")
        .session(token)
        .body({{"paths", text_list(paths)}})
        .done();
}

// Derives the WebSocket address from the base used for HTTP. Trailing slashes go first, however
// many there are, so that the suffix adds exactly one.
std::string realtime_url(std::string_view base) {
    while (base.ends_with('/')) base.remove_suffix(1);
    std::string url;
    if (base.starts_with("https://"))
        url = "wss://" + std::string(base.substr(8));
    else if (base.starts_with("http://"))
        url = "ws://" + std::string(base.substr(7));
    else if (base.starts_with("ws://") || base.starts_with("wss://"))
        url = std::string(base);
    else
        url = "ws://" + std::string(base);
    // A path inside the base is kept, so a base ending in "/v1/" yields an address ending in
    // "/v1/ws".
    return url + "/ws";
}

}  // namespace routes

}  // namespace halvenport::api

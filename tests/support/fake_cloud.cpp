/*
 * Plays the server side of a cloud-save service on a FakeBackend: JSON routes under
 * "/api/cloud/<game>" and a signed-URL byte store under "/cloud-store/<game>/". A save travels in
 * three steps: the upload route hands out URLs, a PUT to such a URL stages bytes under their
 * digest, and commit moves them into the file table that status and download read. The handlers
 * run on the backend's side while a test changes the same State through the public methods, so
 * both take its mutex. The handlers hold State weakly and answer 404 once the FakeCloud is gone.
 */
#include "fake_cloud.hpp"

#include <openssl/evp.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace halvenport::testing {

using nlohmann::json;

namespace {

// Two lower-case hex digits per byte, so 64 characters for SHA-256. Commit looks staged bytes up
// by comparing this text exactly, so a client has to send its digests in lower case too.
std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// Leaves "/" alone so a save path keeps its segments in the URL, and escapes the rest byte by
// byte: "my save.sav" becomes "my%20save.sav". The bytes are read as unsigned char because
// std::isalnum is undefined for negative values, which UTF-8 bytes would be where char is signed.
std::string encode_path(std::string_view path) {
    std::string out;
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            // Room for "%", two hex digits and the terminator.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

// Undoes encode_path. In "a%20b" the "%" at index 1 takes "20" as hex 32, a space, and the index
// then moves past both digits to "b". A "%" with fewer than two characters after it is copied as
// it is.
std::string decode_path(std::string_view path) {
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size()) {
            out.push_back(static_cast<char>(std::stoi(std::string(path.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(path[i]);
        }
    }
    return out;
}

// UTC with exactly three fractional digits: a time 1700000000250 ms after the epoch ends in
// ".250Z", the remainder by 1000.
std::string rfc3339(std::chrono::system_clock::time_point when) {
    const auto millis = std::chrono::time_point_cast<std::chrono::milliseconds>(when);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis.time_since_epoch().count() % 1000));
    return text;
}

// The "expires" member of a signed URL's query, in seconds since the epoch.
std::optional<std::int64_t> expiry_of(std::string_view query) {
    const std::size_t at = query.find("expires=");
    if (at == std::string_view::npos) return std::nullopt;
    try {
        // Skips the 8 characters of "expires=". std::stoll stops at the "&" that follows the
        // number; it throws when there is no number or it doesn't fit, and the caller then treats
        // the URL as expired.
        return std::stoll(std::string(query.substr(at + 8)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// What the test sets up and what the client has stored, shared by the routes and the public
// methods. The member functions here don't lock: their callers already hold the mutex, which isn't
// recursive, so locking again inside them would deadlock.
struct FakeCloud::State {
    std::mutex mutex;
    std::string game_id;
    std::function<bool(const RecordedRequest&)> signed_in;
    std::string base_url;
    std::string rules = "[]";
    std::map<std::string, File> files;
    // path -> digest -> bytes PUT and not yet committed
    std::map<std::string, std::map<std::string, std::string>> staged;
    std::optional<std::string> commit_time;
    // Once set, time stands still at this value for URL expiry and commit times; until then the
    // system clock is used.
    std::optional<std::chrono::system_clock::time_point> clock;
    std::chrono::seconds url_lifetime{300};
    std::set<std::string> corrupt;
    std::map<std::string, std::size_t> stalled;
    std::map<std::string, std::size_t> cut;
    std::set<std::string> withheld;
    std::map<std::string, ScriptedReply> failures;
    std::map<std::string, ScriptedReply> refused_uploads;
    // 1 GiB. It is only reported by status; uploads and commits aren't measured against it.
    std::uint64_t quota = 1 << 30;
    std::function<void()> upload_hook;

    std::chrono::system_clock::time_point now() const { return clock.value_or(std::chrono::system_clock::now()); }
    std::string store_prefix() const { return "/cloud-store/" + game_id + "/"; }
    // The expiry is fixed when the URL is made, so later changes to the lifetime leave URLs
    // already handed out as they were. With the clock at 1000 s and a lifetime of 300 s, the URL
    // carries expires=1300.
    std::string signed_url(const std::string& path) const {
        const auto expires =
            std::chrono::duration_cast<std::chrono::seconds>((now() + url_lifetime).time_since_epoch());
        return base_url + store_prefix() + encode_path(path) + "?expires=" + std::to_string(expires.count()) +
               "&sig=" + std::string(kSignature);
    }
    bool authorised(const RecordedRequest& request) const { return signed_in(request); }
    // The scripted failure of an action, if one is set. It stays in force for later requests until
    // clear_failure removes it.
    std::optional<ScriptedReply> failure(const std::string& action) {
        const auto it = failures.find(action);
        if (it == failures.end()) return std::nullopt;
        return it->second;
    }

    ScriptedReply status() {
        // An explicit array, so that with no files the member is [] and not null.
        json files_json = json::array();
        for (const auto& [path, file] : files) {
            files_json.push_back({{"path", path},
                                  {"sha256", file.sha256},
                                  {"size", file.bytes.size()},
                                  {"updated_at", file.updated_at}});
        }
        // The rules are parsed here and not in set_rules, so text that isn't valid JSON throws
        // when a status request arrives.
        json body{{"rules", json::parse(rules)}, {"quota_bytes", quota}, {"used_bytes", 0}, {"files", files_json}};
        return json_reply(200, body.dump());
    }

    ScriptedReply download(const RecordedRequest& request) {
        json urls = json::object();
        const json body = json::parse(request.body);
        for (const auto& path : body.at("paths")) {
            const std::string p = path.get<std::string>();
            // A path without a stored file is left out of the reply instead of failing the whole
            // request.
            if (files.contains(p)) urls[p] = signed_url(p);
        }
        return json_reply(200, json{{"urls", urls}}.dump());
    }

    ScriptedReply upload(const RecordedRequest& request) {
        json urls = json::object();
        const json body = json::parse(request.body);
        for (const auto& entry : body.at("files")) {
            const std::string p = entry.at("path").get<std::string>();
            // A withheld path is simply missing from "urls", while the other files of the request
            // still get theirs.
            if (!withheld.contains(p)) urls[p] = signed_url(p);
        }
        return json_reply(200, json{{"urls", urls}}.dump());
    }

    // Publishes staged uploads. The digest in the request picks which bytes of a path become
    // current, so after two PUTs of one path the client chooses between them. Bytes are moved out
    // of the staging area, so one PUT feeds one commit.
    ScriptedReply commit(const RecordedRequest& request) {
        const json body = json::parse(request.body);
        for (const auto& entry : body.at("files")) {
            const std::string p = entry.at("path").get<std::string>();
            const std::string sha = entry.at("sha256").get<std::string>();
            File& file = files[p];
            if (auto sent = staged.find(p); sent != staged.end()) {
                if (auto bytes = sent->second.find(sha); bytes != sent->second.end()) {
                    file.bytes = std::move(bytes->second);
                    sent->second.erase(bytes);
                }
            }
            file.sha256 = sha;
            // A time fixed by set_commit_time wins over the clock, even one set with set_now.
            file.updated_at = commit_time.value_or(rfc3339(now()));
        }
        // Deletions come after the writes, so a path named in both lists ends up deleted.
        // "deleted" has to be present even when empty, because at() throws on a missing member.
        for (const auto& path : body.at("deleted")) files.erase(path.get<std::string>());
        return json_reply(200, R"({"ok":true})");
    }

    // Serves the signed URLs. No session is checked here: the signature and expiry in the query
    // stand in for it. Returns nothing for a path outside this game's prefix, which the fallback
    // turns into a 404.
    std::optional<ScriptedReply> storage(const RecordedRequest& request) {
        if (!request.path.starts_with(store_prefix())) return std::nullopt;
        if (auto failed = failure("storage")) return failed;
        if (request.query.find("sig=" + std::string(kSignature)) == std::string::npos) {
            return ScriptedReply{403, "<Error>SignatureDoesNotMatch</Error>", "application/xml"};
        }
        const auto expires = expiry_of(request.query);
        // The expiry second itself still counts as valid: a URL with expires=1300 works at 1300
        // and is refused from 1301 on.
        if (!expires || *expires < std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count()) {
            return ScriptedReply{403, "<Error>AccessDenied</Error><Message>Request has expired</Message>",
                                 "application/xml"};
        }
        // The request path is still percent-encoded, while the tables are keyed by plain paths, so
        // it is decoded before the lookups.
        const std::string path = decode_path(request.path.substr(store_prefix().size()));
        if (request.method == "PUT") {
            if (auto refused = refused_uploads.find(path); refused != refused_uploads.end()) return refused->second;
            // Only staged: status and download go on showing the previous file until a commit
            // names this digest.
            staged[path][sha256_hex(request.body)] = request.body;
            return ScriptedReply{200, "", ""};
        }
        const auto it = files.find(path);
        if (it == files.end()) return ScriptedReply{404, "<Error>NoSuchKey</Error>", "application/xml"};
        std::string bytes = it->second.bytes;
        // One extra byte changes both size and digest, so the download no longer matches what
        // status reported.
        if (corrupt.contains(path)) bytes += "!";
        ScriptedReply reply{200, std::move(bytes), "application/octet-stream"};
        if (auto stall = stalled.find(path); stall != stalled.end()) reply.stall_after = stall->second;
        if (auto cut_at = cut.find(path); cut_at != cut.end()) reply.drop_after = cut_at->second;
        return reply;
    }
};

FakeCloud::FakeCloud(FakeBackend& backend, std::string game_id, std::string token)
    : FakeCloud(backend, std::move(game_id), [bearer = "Bearer " + token](const RecordedRequest& request) {
          // The whole header value has to match. A request without the header yields an empty
          // optional, which never equals a string.
          return request.header("authorization") == bearer;
      }) {}

FakeCloud::FakeCloud(FakeBackend& backend, std::string game_id, std::function<bool(const RecordedRequest&)> signed_in)
    : m_state(std::make_shared<State>()) {
    m_state->game_id = std::move(game_id);
    m_state->signed_in = std::move(signed_in);
    m_state->base_url = backend.base_url();
    const std::string route = "/api/cloud/" + m_state->game_id;
    // The handlers stay registered in the backend, which may outlive this object, so they must not
    // keep State alive themselves.
    std::weak_ptr<State> weak = m_state;
    // Wraps an answer with the steps the API routes share, in this order: live state, session,
    // scripted failure, answer. A request without a session therefore gets 401 even where a
    // failure is set.
    const auto serve = [weak](std::string action, auto answer) {
        return [weak, action = std::move(action), answer](const RecordedRequest& request) -> ScriptedReply {
            auto state = weak.lock();
            if (!state) return json_reply(404, R"({"error":"not found"})");
            std::function<void()> hook;
            ScriptedReply reply;
            {
                std::lock_guard lock(state->mutex);
                if (!state->authorised(request)) return json_reply(401, R"({"error":"Sessão inválida"})");
                if (auto failure = state->failure(action)) return *failure;
                reply = answer(*state, request);
                // Copied under the lock and called after it is released, so the hook can use the
                // FakeCloud's own methods without deadlocking. The reply is already built by then,
                // so what the hook changes shows only in later requests. An upload that is
                // scripted to fail never reaches the hook.
                if (action == "upload") hook = state->upload_hook;
            }
            if (hook) hook();
            return reply;
        };
    };
    backend.route("GET", route, serve("status", [](State& s, const RecordedRequest&) { return s.status(); }));
    backend.route("POST", route + "/download",
                  serve("download", [](State& s, const RecordedRequest& r) { return s.download(r); }));
    backend.route("POST", route + "/upload",
                  serve("upload", [](State& s, const RecordedRequest& r) { return s.upload(r); }));
    backend.route("POST", route + "/commit",
                  serve("commit", [](State& s, const RecordedRequest& r) { return s.commit(r); }));
    // The storage URLs contain file paths of varying depth, which a route's one-segment "*" can't
    // cover, so they are picked out by prefix here.
    backend.fallback([weak](const RecordedRequest& request) -> ScriptedReply {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            if (auto reply = state->storage(request)) return std::move(*reply);
        }
        return json_reply(404, R"({"error":"not found"})");
    });
}

FakeCloud::~FakeCloud() = default;

void FakeCloud::set_rules(std::string rules_json) {
    std::lock_guard lock(m_state->mutex);
    m_state->rules = std::move(rules_json);
}

void FakeCloud::put_file(const std::string& path, std::string bytes, std::string updated_at) {
    std::lock_guard lock(m_state->mutex);
    // Taken before the bytes are moved into the File on the next line.
    const std::string digest = sha256_hex(bytes);
    m_state->files[path] = File{std::move(bytes), digest, std::move(updated_at)};
}

void FakeCloud::remove_file(const std::string& path) {
    std::lock_guard lock(m_state->mutex);
    m_state->files.erase(path);
}

std::optional<FakeCloud::File> FakeCloud::file(const std::string& path) const {
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->files.find(path);
    if (it == m_state->files.end()) return std::nullopt;
    return it->second;
}

std::map<std::string, FakeCloud::File> FakeCloud::files() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->files;
}

void FakeCloud::set_commit_time(std::string updated_at) {
    std::lock_guard lock(m_state->mutex);
    m_state->commit_time = std::move(updated_at);
}

void FakeCloud::set_now(std::chrono::system_clock::time_point now) {
    std::lock_guard lock(m_state->mutex);
    m_state->clock = now;
}

std::chrono::system_clock::time_point FakeCloud::now() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->now();
}

void FakeCloud::set_url_lifetime(std::chrono::seconds lifetime) {
    std::lock_guard lock(m_state->mutex);
    m_state->url_lifetime = lifetime;
}

void FakeCloud::cut_downloads_of(const std::string& path, std::size_t after_bytes) {
    std::lock_guard lock(m_state->mutex);
    m_state->cut[path] = after_bytes;
}

// Clears corruption, stalls and cuts only; withheld URLs, refused uploads and failed routes stay.
void FakeCloud::clear_download_faults() {
    std::lock_guard lock(m_state->mutex);
    m_state->corrupt.clear();
    m_state->stalled.clear();
    m_state->cut.clear();
}

void FakeCloud::stall_downloads_of(const std::string& path, std::size_t after_bytes) {
    std::lock_guard lock(m_state->mutex);
    m_state->stalled[path] = after_bytes;
}

void FakeCloud::corrupt_downloads_of(const std::string& path) {
    std::lock_guard lock(m_state->mutex);
    m_state->corrupt.insert(path);
}

void FakeCloud::withhold_upload_url(const std::string& path) {
    std::lock_guard lock(m_state->mutex);
    m_state->withheld.insert(path);
}

// The action is "status", "download", "upload" or "commit" for the API routes, or "storage" for
// requests to the signed URLs.
void FakeCloud::fail_route(const std::string& action, int status, std::string body) {
    std::lock_guard lock(m_state->mutex);
    m_state->failures[action] = json_reply(status, std::move(body));
}

void FakeCloud::clear_failure(const std::string& action) {
    std::lock_guard lock(m_state->mutex);
    m_state->failures.erase(action);
}

void FakeCloud::on_upload_request(std::function<void()> hook) {
    std::lock_guard lock(m_state->mutex);
    m_state->upload_hook = std::move(hook);
}

// Refuses the PUT itself, after its URL was granted and its signature and expiry accepted; nothing
// is staged.
void FakeCloud::refuse_upload_of(const std::string& path, int status, std::string body) {
    std::lock_guard lock(m_state->mutex);
    m_state->refused_uploads[path] = ScriptedReply{status, std::move(body), "application/xml"};
}

void FakeCloud::set_quota(std::uint64_t bytes) {
    std::lock_guard lock(m_state->mutex);
    m_state->quota = bytes;
}

}  // namespace halvenport::testing

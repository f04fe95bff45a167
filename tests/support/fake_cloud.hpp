#pragma once

#include "fake_backend.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::testing {

// The backend's cloud-save service for one game, on a FakeBackend: the status, download, upload and
// commit routes, and object storage behind signed URLs ("/cloud-store/<game>/<path>?expires=...&sig=...")
// that refuses a request whose signature is wrong or whose time has run out. Every route wants
// "Authorization: Bearer <token>" (or a session `signed_in` accepts). A commit records what was sent under
// the digest it names (two computers sending one save keep their bytes apart) and stamps it with the
// service's clock: the real time unless the test sets one.
class FakeCloud {
public:
    struct File {
        std::string bytes;
        std::string sha256;
        std::string updated_at;  // RFC 3339
    };

    FakeCloud(FakeBackend& backend, std::string game_id, std::string token);
    // Takes every request `signed_in` accepts in place of one token's.
    FakeCloud(FakeBackend& backend, std::string game_id, std::function<bool(const RecordedRequest&)> signed_in);
    ~FakeCloud();
    FakeCloud(const FakeCloud&) = delete;
    FakeCloud& operator=(const FakeCloud&) = delete;

    // The status's "rules" member, as JSON text.
    void set_rules(std::string rules_json);
    void put_file(const std::string& path, std::string bytes, std::string updated_at = "2020-01-01T00:00:00Z");
    void remove_file(const std::string& path);
    std::optional<File> file(const std::string& path) const;
    std::map<std::string, File> files() const;
    // The time a commit stamps on what it records, in place of the clock's.
    void set_commit_time(std::string updated_at);
    // The service's clock (commit times, the signed URLs' expiry): the real time until a test sets it.
    void set_now(std::chrono::system_clock::time_point now);
    std::chrono::system_clock::time_point now() const;
    // How long a signed URL is honoured after it was given (300 s unless set).
    void set_url_lifetime(std::chrono::seconds lifetime);

    // Faults.
    void corrupt_downloads_of(const std::string& path);  // serve other bytes than the digest says
    // A GET of this path announces the whole body, sends this many bytes of it and closes the connection.
    void cut_downloads_of(const std::string& path, std::size_t after_bytes);
    // A GET of this path sends its head and this many bytes of the body, then nothing more.
    void stall_downloads_of(const std::string& path, std::size_t after_bytes);
    // GETs are served whole again.
    void clear_download_faults();
    void withhold_upload_url(const std::string& path);  // the upload reply lacks this path
    // Answers every request of one kind ("status", "download", "upload", "commit", "storage") with this.
    void fail_route(const std::string& action, int status, std::string body);
    void clear_failure(const std::string& action);
    void on_upload_request(std::function<void()> hook);  // runs before the upload reply is sent
    // The storage answers a PUT of this path with this, and keeps nothing of it.
    void refuse_upload_of(const std::string& path, int status, std::string body);
    // The status's "quota_bytes".
    void set_quota(std::uint64_t bytes);

    // The secret the signed URLs carry; it must never appear in a log line or an error text.
    static constexpr std::string_view kSignature = "s1gn4ture-S3CRET";

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace halvenport::testing

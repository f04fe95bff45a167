#pragma once

#include "fake_backend.hpp"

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
// commit routes, and object storage behind signed URLs ("/cloud-store/<game>/<path>?sig=...&expires=...")
// that refuses a request whose signature is wrong. Every route wants "Authorization: Bearer <token>" (or a
// session `signed_in` accepts).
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
    // The time a commit stamps on what it records.
    void set_commit_time(std::string updated_at);

    // Faults.
    void corrupt_downloads_of(const std::string& path);  // serve other bytes than the digest says
    void withhold_upload_url(const std::string& path);   // the upload reply lacks this path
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

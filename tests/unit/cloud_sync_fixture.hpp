// The pieces the cloud-save tests share: files written and read back, rules, and two computers syncing
// through the fake backend's cloud service.
#pragma once

#include "api/client_factory.hpp"
#include "core/content/cloud_sync.hpp"
#include "core/content/sha256.hpp"

#include "fake_backend.hpp"
#include "fake_cloud.hpp"
#include "run_task.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace halvenport::core::content::cloud_sync::fixture {

using namespace std::chrono_literals;
using api::CloudRule;
using testing::FakeBackend;
using testing::FakeCloud;

inline void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void set_mtime(const fs::path& path, std::chrono::sys_seconds when) {
    const timespec times[2] = {{when.time_since_epoch().count(), 0}, {when.time_since_epoch().count(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

inline std::string digest(std::string_view bytes) {
    return to_hex(sha256_of(bytes));
}

inline CloudRule rule(std::string os, std::string root, std::string path, std::string pattern = "*",
                      bool recursive = true) {
    return CloudRule{std::move(os), std::move(root), std::move(path), std::move(pattern), recursive};
}

inline SaveRoots roots_at(const fs::path& base) {
    return SaveRoots{base / "home", base / "config", base / "data", base / "docs", base / "game"};
}

constexpr std::string_view kToken = "tok-123";
constexpr std::string_view kGame = "orvek-quest";
constexpr std::string_view kRules = R"([{"os":"linux","root":"home","path":"saves","pattern":"*.sav"}])";

// One computer: its own home, install directory and launcher data directory.
struct Computer {
    test::TempDir dir;
    // The account's id as this computer's launcher keeps it; a second computer in one test process names
    // it apart so the two do not share one queue of cloud operations, as two processes would not.
    std::string user = "user-1";

    SaveRoots roots() const { return roots_at(dir.path()); }
    fs::path saves() const { return roots().home / "saves"; }
    fs::path data() const { return dir / "launcher"; }
    CloudSyncTarget target() const { return CloudSyncTarget{user, std::string(kGame), roots(), data()}; }
    CloudSyncState state() const { return load_cloud_sync_state(target()); }
};

class CloudSyncLoopback : public ::testing::Test {
protected:
    CloudSyncLoopback() : cloud(backend, std::string(kGame), std::string(kToken)) {
        cloud.set_rules(std::string(kRules));
    }

    api::SessionApiClient client() const {
        return api::new_session_api_client(backend.base_url() + "/", http, api::SessionToken(std::string(kToken)));
    }
    CloudDownloadResult download(const Computer& computer) {
        return testing::run_task(runtime, download_cloud_saves(runtime, client(), computer.target(), {}));
    }
    CloudUploadResult upload(const Computer& computer) {
        return testing::run_task(runtime, upload_cloud_saves(runtime, client(), computer.target(), {}));
    }
    std::size_t requests_to(std::string_view action) const {
        return backend.requests_to("/api/cloud/" + std::string(kGame) + std::string(action)).size();
    }

    base::Runtime runtime{base::Runtime::Options{.worker_threads = 2}};
    FakeBackend backend;
    FakeCloud cloud;
    api::HttpClient http = api::make_http_client(api::HttpClientOptions{.timeout = std::chrono::seconds(120)});
};

}  // namespace halvenport::core::content::cloud_sync::fixture

#pragma once

// The launcher replacing itself: the version check, the download with its size, digest and
// signature checks, the swap beside the running executable, and the restart. No window here: the
// callers decide what a result means and show the progress.

#include "api/http_client.hpp"
#include "api/request_error.hpp"
#include "core/content/signature.hpp"
#include "core/desktop/launcher_update_record.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace halvenport::core::desktop::updater {

namespace asio = boost::asio;

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// The only build this launcher installs.
inline constexpr std::string_view kPlatform = "linux_x86_64";

// The version file's address on the object-storage host, fixed when the launcher is built.
std::string_view builtin_version_url();

// No update, an update, or why the check failed (the message is what a toast shows, the chain is
// for logs).
using CheckResult = std::expected<std::optional<LauncherUpdate>, api::RequestError>;

// Fetches the version file at `url` and returns its Linux build when that is newer than this
// launcher and complete. `client` has the 10 s limit and the launcher's user agent. With a
// side-by-side profile nothing is fetched and there is no update.
asio::awaitable<CheckResult> check_launcher_version(api::HttpClient client, std::string url, bool side_by_side_profile);

// The file system steps of the swap; tests make one of them fail.
struct FileOps {
    std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
    std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> hard_link;
    std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> copy;
};
FileOps system_file_ops();

struct Progress {
    float fraction = 0;
    std::string done_text;
    std::string total_text;
};

// Every run writes the same staging file beside the same target, so a process runs one at a time.
// A run holds its token from its start to its end.
class RunToken {
public:
    // The token, or nothing while another run holds it.
    static std::optional<RunToken> acquire();
    static bool running();

    RunToken(RunToken&& other) noexcept : m_held(std::exchange(other.m_held, false)) {}
    RunToken& operator=(RunToken&&) = delete;
    RunToken(const RunToken&) = delete;
    ~RunToken();

private:
    RunToken() : m_held(true) {}
    bool m_held = false;
};

struct InstallOptions {
    // No whole-request limit; a transfer that receives nothing for 30 s fails.
    api::HttpClient client;
    // The launcher passes its built-in key; no key rejects every update.
    content::PublicKey publisher_key;
    // Passed to the restarted launcher after "--updated".
    std::vector<std::string> extra_args;
    // Called on the transfer's thread, at most every 40 ms and always for the last chunk, only when
    // the total is known.
    std::function<void(const Progress&)> on_progress;
    Clock now = [] { return std::chrono::steady_clock::now(); };
    FileOps files = system_file_ops();
};

// The file the update replaces: the AppImage the launcher runs from, else the running executable.
std::expected<std::filesystem::path, api::RequestError> update_target();

// Downloads, checks and puts the update in place of `update_target()`, then starts it with
// "--updated" and the extra arguments. Success means the new launcher has been started; the caller
// ends this process.
asio::awaitable<std::expected<void, api::RequestError>> install_launcher_update(RunToken run, LauncherUpdate update,
                                                                                InstallOptions options);

}  // namespace halvenport::core::desktop::updater

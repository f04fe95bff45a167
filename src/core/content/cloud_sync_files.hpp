// Save files on the disk: a remote path's place below its rule directory, reached one component at a
// time without following links, and the small reads and writes of the sync steps. Also what the
// transfer steps take from the rules and the claims.
#pragma once

#include "base/logging.hpp"
#include "base/unique_fd.hpp"
#include "core/content/cloud_sync.hpp"

#include <atomic>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace halvenport::core::content::cloud_sync {

constexpr std::size_t kHashBlock = 64 * 1024;

const base::Logger& logger();

std::error_code last_error();

// The names in a directory, "." and ".." left out; none when it cannot be read.
std::vector<std::string> directory_entries(int dir_fd);

// "Permission denied (os error 13)": what a failed file operation reports.
CloudError system_error(std::error_code code);

// The components of a relative path as the rules allow it: empty components and "." components other
// than a leading one are skipped; a leading "/" or ".", or any "..", refuses the path.
std::optional<std::vector<std::string>> checked_components(std::string_view path);

// A file below a rule directory. The rule directory itself may be reached through links; nothing below it is.
struct SaveLocation {
    fs::path rule_dir;
    std::vector<std::string> parents;
    std::string leaf;
};

std::optional<SaveLocation> location_of(fs::path rule_dir, std::string_view relative);
// The snapshot's own record of where a file was: its names as found, not as decoded.
SaveLocation location_of(const LocalSaveFile& file);

enum class Reach { open, missing, crosses_link };

struct ParentDir {
    Reach reach = Reach::open;
    base::UniqueFd fd;
};

// Opens the directory holding the location's file, walking each component with O_NOFOLLOW; with
// `create`, missing directories are made (mode 0777 before the umask). A link in the way, the file's
// own name included, is reported as such, never followed.
std::expected<ParentDir, std::error_code> open_parent(const SaveLocation& location, bool create);

// Opens an existing regular file at the location, for reading.
std::expected<base::UniqueFd, std::error_code> open_regular(int parent, const std::string& leaf);

std::expected<void, std::error_code> write_all(int fd, std::string_view bytes);

// What stands at a save's place on disk, for a save the walk did not record: none only when nothing is
// there (the file or a folder above it does not exist); otherwise why it counts as present (a link, a
// folder, a special or unreadable file, a place that cannot be looked at, or a path no rule gives here).
std::optional<LeftOut> presence_at(const std::vector<api::CloudRule>& rules, std::string_view remote_path,
                                   const std::optional<SaveRoots>& roots);

// Where a remote path of the rules is on this machine; none when the path or its rule is refused.
std::optional<SaveLocation> resolve_location(const std::vector<api::CloudRule>& rules, std::string_view remote_path,
                                             const std::optional<SaveRoots>& roots);

// ---------------------------------------------------------------------------------------------------
// Files written from a transfer, in pieces as they arrive (cloud_sync_stream.cpp)

// What a file step did: done, or skipped (a link in the way).
enum class FileStep { done, skipped };
using FileStepResult = std::expected<FileStep, CloudError>;

// Runs blocking file work on the pool; an exception there becomes the step's error.
template <class F>
auto on_pool(base::Runtime& runtime, F job) -> asio::awaitable<std::invoke_result_t<F&>> {
    try {
        co_return co_await runtime.run_blocking(std::move(job));
    } catch (const std::exception& e) {
        co_return std::unexpected(CloudError(e.what()));
    }
}

// Fetches the server's copy at `url` to its temporary name beside the location's file, hashing it as it
// arrives; a copy that matches `expected_digest` is flushed and renamed over the file, anything else
// (a corrupt or failed transfer, a failed write) removes the temporary file and leaves the old one.
asio::awaitable<FileStepResult> download_into_place(base::Runtime& runtime, const api::SessionApiClient& client,
                                                    const std::string& url, const SaveLocation& location,
                                                    std::string_view expected_digest, std::string_view remote_path);

// Fetches the server's copy at `url` into the backup folder, checked against its digest; the copy's path.
asio::awaitable<std::expected<fs::path, CloudError>> download_backup(
    base::Runtime& runtime, const api::SessionApiClient& client, const std::string& url, const CloudSyncTarget& target,
    std::string_view remote_path, std::string_view expected_digest);

// Copies the snapshot's file to the backup folder, block by block; none when a link is now in its way.
// Blocking.
std::expected<std::optional<fs::path>, CloudError> back_up_local(const CloudSyncTarget& target,
                                                                 const LocalSaveFile& file,
                                                                 std::string_view remote_path);

// The claims' slot of one (user, game).
std::string slot_key(std::string_view user_id, std::string_view game_id);

// The bytes an upload has sent, shared with the transfers' sources (read on the HTTP client's thread).
struct SentBytes {
    std::atomic<std::uint64_t> sent{0};
    std::uint64_t total = 0;
};

// An upload's progress as upload_progress tells it, from its making until it is dropped.
class PublishedProgress {
public:
    PublishedProgress(std::string key, std::uint64_t total);
    ~PublishedProgress();
    PublishedProgress(const PublishedProgress&) = delete;
    PublishedProgress& operator=(const PublishedProgress&) = delete;

    const std::shared_ptr<SentBytes>& bytes() const { return m_bytes; }

private:
    std::string m_key;
    std::shared_ptr<SentBytes> m_bytes;
};

// ---------------------------------------------------------------------------------------------------
// What both sync steps start from (cloud_sync_transfer.cpp)

// The server's status, a fresh scan of this computer's saves and the recorded state.
struct BothSides {
    api::CloudStatus cloud;
    SaveSnapshot snapshot;
    PassedOver passed_over;
    std::vector<LocalSaveFile> temporaries;
    CloudSyncState state;
};

// None when the game keeps no cloud saves.
asio::awaitable<std::expected<std::optional<BothSides>, CloudError>> read_both_sides(
    base::Runtime& runtime, const api::SessionApiClient& client, const CloudSyncTarget& target);

// Runs `run(sides)` in the claim's turn (an empty claim is made here) on both sides as they stand, none when the
// game keeps no cloud saves, and gives the turn back whatever it returns.
template <class Result, class Run>
asio::awaitable<Result> in_claimed_turn(base::Runtime& runtime, const api::SessionApiClient& client,
                                        const CloudSyncTarget& target, CloudSyncClaim claim, Run run) {
    if (!claim) claim = claim_cloud_sync(target.user_id, target.game_id);
    co_await claim.wait_turn();
    Result result{std::nullopt};
    auto sides = co_await read_both_sides(runtime, client, target);
    if (!sides) {
        result = std::unexpected(std::move(sides.error()));
    } else if (*sides) {
        result = co_await run(std::move(**sides));
    }
    claim.release();
    co_return result;
}

// Changed on both sides, or never synced: the newer copy wins by the saves' own times, and equal times
// favour the server's. A download and an upload settle a conflict alike.
bool server_copy_wins(const api::RemoteFile& remote, const LocalSaveFile& local);

// Deletes the snapshot's file; a link in the way skips it. Blocking.
FileStep delete_local_file(const LocalSaveFile& file);

// The signed URL of one save, asked for when its turn comes: a URL given at a sync's start may have run
// out by then. None when the reply has none for it.
asio::awaitable<std::expected<std::optional<std::string>, CloudError>> download_url_of(
    const api::SessionApiClient& client, const CloudSyncTarget& target, const std::string& remote_path);

// Removes the launcher's own temporary files a walk found, and those left in the backup folder. Blocking.
void remove_temporaries(const CloudSyncTarget& target, const std::vector<LocalSaveFile>& leftovers);

}  // namespace halvenport::core::content::cloud_sync

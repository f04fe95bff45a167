// The download before a session, planned against the snapshot and the recorded state, backed up and
// written over the local saves one save at a time; and what it shares with the upload.
#include "core/content/cloud_sync_files.hpp"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <utility>

namespace halvenport::core::content::cloud_sync {

using base::UniqueFd;
using Clock = std::chrono::system_clock;

// ---------------------------------------------------------------------------------------------------
// Download

bool server_copy_wins(const api::RemoteFile& remote, const LocalSaveFile& local) {
    return remote.updated_at.as_sys_time() >= local.modified;
}

CloudDownloadPlan plan_cloud_download(const std::vector<api::RemoteFile>& remote, const SaveSnapshot& snapshot,
                                      const CloudSyncState& state) {
    CloudDownloadPlan plan;
    std::set<std::string_view> remote_paths;
    for (const auto& file : remote) {
        remote_paths.insert(file.path);
        const auto local = snapshot.find(file.path);
        const auto synced = state.find(file.path);
        const std::string* s = synced == state.end() ? nullptr : &synced->second;
        if (local == snapshot.end()) {
            plan.push_back({CloudDownloadKind::fetch, file.path});
        } else if (local->second.sha256 == file.sha256 || (s != nullptr && *s == file.sha256)) {
            // In sync, or changed only here: the upload after the session sends it.
        } else if (s != nullptr && *s == local->second.sha256) {
            plan.push_back({CloudDownloadKind::fetch, file.path});
        } else if (server_copy_wins(file, local->second)) {
            plan.push_back({CloudDownloadKind::fetch_conflict, file.path});
        } else {
            plan.push_back({CloudDownloadKind::back_up_remote, file.path});
        }
    }
    for (const auto& [path, digest] : state) {
        if (remote_paths.contains(path)) continue;
        const auto local = snapshot.find(path);
        if (local != snapshot.end() && local->second.sha256 == digest) {
            plan.push_back({CloudDownloadKind::delete_local, path});
        }
    }
    return plan;
}

namespace {

constexpr std::string_view kTemporarySuffix = ".orvek-cloud-tmp";

}  // namespace

std::string temporary_download_name(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(file_name) + std::string(kTemporarySuffix);
    return std::string(file_name.substr(0, dot)) + std::string(kTemporarySuffix);
}

bool is_temporary_download_name(std::string_view file_name) {
    return file_name.ends_with(kTemporarySuffix);
}

fs::path CloudDownloadOutcome::first_backup_folder() const {
    if (backups.empty()) return {};
    return backups.front().parent_path();
}

FileStep delete_local_file(const LocalSaveFile& file) {
    const SaveLocation location = location_of(file);
    auto parent = open_parent(location, false);
    if (parent && parent->reach == Reach::crosses_link) return FileStep::skipped;
    if (parent && parent->reach == Reach::open) ::unlinkat(parent->fd.get(), location.leaf.c_str(), 0);
    return FileStep::done;
}

asio::awaitable<std::expected<std::optional<BothSides>, CloudError>> read_both_sides(
    base::Runtime& runtime, const api::SessionApiClient& client, const CloudSyncTarget& target) {
    auto status = co_await api::fetch_cloud_status(client, target.game_id);
    if (!status) co_return std::unexpected(std::move(status.error()));
    if (!*status) co_return std::nullopt;
    BothSides sides{std::move(**status), {}, {}, {}, {}};
    auto local = co_await on_pool(runtime, [&]() -> std::expected<void, CloudError> {
        SaveScan scan = scan_save_files(sides.cloud.rules, target.roots);
        sides.snapshot = std::move(scan.files);
        sides.passed_over = std::move(scan.passed_over);
        sides.temporaries = std::move(scan.temporaries);
        sides.state = load_cloud_sync_state(target);
        return {};
    });
    if (!local) co_return std::unexpected(std::move(local.error()));
    co_return std::move(sides);
}

asio::awaitable<std::expected<std::optional<std::string>, CloudError>> download_url_of(
    const api::SessionApiClient& client, const CloudSyncTarget& target, const std::string& remote_path) {
    std::vector<std::string> paths{remote_path};
    auto reply = co_await api::request_cloud_download(client, target.game_id, std::move(paths));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    const auto url = reply->urls.find(remote_path);
    if (url == reply->urls.end()) co_return std::nullopt;
    co_return std::move(url->second);
}

namespace {

// A backup's folders: the stamp, the rule index and the save's own folders.
constexpr int kMaxSweepDepth = 20;

// Removes the temporary files below `dir` (a backup folder), and the folders this leaves empty.
// Returns whether `dir` is now empty. Links are never followed.
bool sweep_backup_folder(int dir, int depth) {
    bool empty = true;
    for (const std::string& name : directory_entries(dir)) {
        struct stat st {};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            empty = false;
            continue;
        }
        if (S_ISDIR(st.st_mode) && depth < kMaxSweepDepth) {
            UniqueFd child(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            // A folder emptied of leftovers goes too: it held only a backup cut short.
            if (child && sweep_backup_folder(child.get(), depth + 1) &&
                ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0)
                continue;
        } else if (!S_ISDIR(st.st_mode) && is_temporary_download_name(name) && ::unlinkat(dir, name.c_str(), 0) == 0) {
            continue;
        }
        empty = false;
    }
    return empty;
}

}  // namespace

void remove_temporaries(const CloudSyncTarget& target, const std::vector<LocalSaveFile>& leftovers) {
    for (const auto& leftover : leftovers) {
        const SaveLocation location = location_of(leftover);
        auto parent = open_parent(location, false);
        // A link put in the way since the walk is left alone.
        if (!parent) continue;
        if (parent->reach == Reach::open && ::unlinkat(parent->fd.get(), location.leaf.c_str(), 0) == 0) {
            logger().info({{"game_id", target.game_id}, {"path", leftover.local_path.string()}},
                          "Removed a cloud download cut short");
        }
    }
    const fs::path backups = cloud_backup_root(target.data_dir, target.user_id, target.game_id);
    UniqueFd root(::open(backups.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root) sweep_backup_folder(root.get(), 1);
}

namespace {

// Why one save did not come down, in the user's words; the error itself goes to the log.
std::string download_failure_reason(const CloudError& error, std::string_view remote_path) {
    if (error.message() == fmt::format("Save corrompido no download: {}", remote_path)) return "chegou corrompido";
    return "a transferência falhou";
}

// What one planned step did to the outcome and the state.
enum class StepDone { nothing, fetched, backed_up_remote };

// One fetch, conflict or server-copy backup: everything that can fail for this save alone. An error is
// this save's failure; the others go on.
asio::awaitable<std::expected<StepDone, CloudError>> run_fetch_step(
    base::Runtime& runtime, const api::SessionApiClient& client, const CloudSyncTarget& target, const BothSides& sides,
    const CloudDownloadStep& step, const api::RemoteFile& remote, CloudDownloadOutcome& outcome) {
    const std::string& path = step.remote_path;
    const auto location = resolve_location(sides.cloud.rules, path, target.roots);
    if (!location) co_return StepDone::nothing;
    const auto local = sides.snapshot.find(path);
    if (step.kind != CloudDownloadKind::back_up_remote) {
        if (local == sides.snapshot.end()) {
            // Something the walk could not record stands there: it is never written over.
            auto present = co_await on_pool(runtime, [&]() -> std::expected<std::optional<LeftOut>, CloudError> {
                if (const auto passed = sides.passed_over.find(path); passed != sides.passed_over.end())
                    return passed->second;
                return presence_at(sides.cloud.rules, path, target.roots);
            });
            if (!present) co_return std::unexpected(std::move(present.error()));
            if (*present) {
                logger().info({{"path", path}}, "Cloud save not downloaded: {}", (*present)->why);
                co_return StepDone::nothing;
            }
        }
        auto probe = co_await on_pool(runtime, [&location]() -> std::expected<Reach, CloudError> {
            auto parent = open_parent(*location, false);
            if (!parent) return Reach::open;  // not a link: the write reports what is wrong
            return parent->reach;
        });
        if (!probe) co_return std::unexpected(std::move(probe.error()));
        if (*probe == Reach::crosses_link) {
            logger().debug({{"path", path}}, "Cloud save skipped: a symbolic link is in its way");
            co_return StepDone::nothing;
        }
    }

    auto url = co_await download_url_of(client, target, path);
    if (!url) co_return std::unexpected(std::move(url.error()));
    if (!*url) co_return StepDone::nothing;

    if (step.kind == CloudDownloadKind::back_up_remote) {
        auto copy = co_await download_backup(runtime, client, **url, target, path, remote.sha256);
        if (!copy) co_return std::unexpected(std::move(copy.error()));
        outcome.backups.push_back(std::move(*copy));
        ++outcome.conflicts;
        co_return StepDone::backed_up_remote;
    }

    std::optional<fs::path> backup;
    if (local != sides.snapshot.end()) {
        const auto synced = sides.state.find(path);
        if (synced == sides.state.end() || synced->second != local->second.sha256) {
            auto copy = co_await on_pool(runtime, [&] { return back_up_local(target, local->second, path); });
            if (!copy) co_return std::unexpected(std::move(copy.error()));
            if (!*copy) co_return StepDone::nothing;
            backup = std::move(**copy);
        }
    }

    // Streamed to a temporary file and checked before it replaces the target: a corrupt or cut
    // transfer never touches it.
    auto written = co_await download_into_place(runtime, client, **url, *location, remote.sha256, path);
    // A backup of a copy that then stayed is not named: the copy itself is still here.
    if (!written) co_return std::unexpected(std::move(written.error()));
    if (*written == FileStep::skipped) co_return StepDone::nothing;
    if (backup) {
        outcome.backups.push_back(std::move(*backup));
        ++outcome.local_backups;
        ++outcome.conflicts;
    }
    ++outcome.downloaded;
    co_return StepDone::fetched;
}

asio::awaitable<CloudDownloadResult> run_download(base::Runtime& runtime, const api::SessionApiClient& client,
                                                  const CloudSyncTarget& target, BothSides sides) {
    // What a download or backup cut short left behind goes before anything else is looked at.
    co_await runtime.run_blocking([&] { remove_temporaries(target, sides.temporaries); });

    const api::CloudStatus& cloud = sides.cloud;
    const SaveSnapshot& snapshot = sides.snapshot;
    CloudSyncState& state = sides.state;
    const CloudDownloadPlan plan = plan_cloud_download(cloud.files, snapshot, state);

    std::map<std::string_view, const api::RemoteFile*> remote_by_path;
    for (const auto& file : cloud.files) remote_by_path[file.path] = &file;

    CloudDownloadOutcome outcome;
    std::optional<CloudError> first_failure;
    bool any_done = false;
    bool stopped = false;
    for (const auto& step : plan) {
        const std::string& path = step.remote_path;
        if (step.kind == CloudDownloadKind::delete_local) {
            if (const auto local = snapshot.find(path); local != snapshot.end()) {
                const FileStep done =
                    co_await runtime.run_blocking([&file = local->second] { return delete_local_file(file); });
                if (done == FileStep::skipped) continue;
                ++outcome.deleted;
            }
            state.erase(path);
            any_done = true;
            continue;
        }
        const auto remote = remote_by_path.find(path);
        if (remote == remote_by_path.end()) continue;
        auto done = co_await run_fetch_step(runtime, client, target, sides, step, *remote->second, outcome);
        if (done) {
            // The server's copy is here now, or kept safe: what is left to send is the local change.
            if (*done != StepDone::nothing) state[path] = remote->second->sha256;
            any_done = any_done || *done != StepDone::nothing;
            continue;
        }
        // A quit ends the whole step; anything else leaves this save as it is here and goes on.
        if (client.api.client.stop_requested()) {
            first_failure = std::move(done.error());
            stopped = true;
            break;
        }
        logger().warn({{"game_id", target.game_id}, {"path", path}}, "Cloud save not downloaded: {}",
                      done.error().detailed());
        outcome.not_downloaded.push_back({path, download_failure_reason(done.error(), path)});
        if (!first_failure) first_failure = std::move(done.error());
    }

    for (const auto& file : cloud.files) {
        if (const auto local = snapshot.find(file.path);
            local != snapshot.end() && local->second.sha256 == file.sha256) {
            state[file.path] = file.sha256;
        }
    }
    // What came down is recorded even when the step fails: its entries say what both sides now hold.
    co_await runtime.run_blocking([&] { save_cloud_sync_state(target, state); });
    // Cut off by a quit, or nothing came at all and something failed: the download failed as a whole.
    if (first_failure && (stopped || !any_done)) co_return std::unexpected(std::move(*first_failure));
    co_return std::move(outcome);
}

}  // namespace

asio::awaitable<CloudDownloadResult> download_cloud_saves(base::Runtime& runtime, api::SessionApiClient client,
                                                          CloudSyncTarget target, CloudSyncClaim claim) {
    const auto run = [&](BothSides&& sides) { return run_download(runtime, client, target, std::move(sides)); };
    co_return co_await in_claimed_turn<CloudDownloadResult>(runtime, client, target, std::move(claim), run);
}

}  // namespace halvenport::core::content::cloud_sync

// The sync steps: a download planned against the snapshot and the recorded state, backed up and
// written over the local saves; an upload of what changed, each file read again and checked first.
#include "core/content/cloud_sync_files.hpp"

#include "api/status.hpp"
#include "core/content/sha256.hpp"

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

namespace {

// Changed on both sides, or never synced: the newer copy wins by the saves' own times, and equal times
// favour the server's. A download and an upload settle a conflict alike.
bool server_copy_wins(const api::RemoteFile& remote, const LocalSaveFile& local) {
    return remote.updated_at.as_sys_time() >= local.modified;
}

}  // namespace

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

std::string temporary_download_name(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(file_name) + ".orvek-cloud-tmp";
    return std::string(file_name.substr(0, dot)) + ".orvek-cloud-tmp";
}

fs::path CloudDownloadOutcome::first_backup_folder() const {
    if (backups.empty()) return {};
    return backups.front().parent_path();
}

namespace {

// Deletes the snapshot's file; a link in the way skips it.
FileStep delete_local_file(const LocalSaveFile& file) {
    const SaveLocation location = location_of(file);
    auto parent = open_parent(location, false);
    if (parent && parent->reach == Reach::crosses_link) return FileStep::skipped;
    if (parent && parent->reach == Reach::open) ::unlinkat(parent->fd.get(), location.leaf.c_str(), 0);
    return FileStep::done;
}

// What a sync step compares: the server's status, a fresh snapshot and the recorded state.
struct BothSides {
    api::CloudStatus cloud;
    SaveSnapshot snapshot;
    PassedOver passed_over;
    CloudSyncState state;
};

// None when the game keeps no cloud saves.
asio::awaitable<std::expected<std::optional<BothSides>, CloudError>> read_both_sides(
    base::Runtime& runtime, const api::SessionApiClient& client, const CloudSyncTarget& target) {
    auto status = co_await api::fetch_cloud_status(client, target.game_id);
    if (!status) co_return std::unexpected(std::move(status.error()));
    if (!*status) co_return std::nullopt;
    BothSides sides{std::move(**status), {}, {}, {}};
    auto local = co_await on_pool(runtime, [&]() -> std::expected<void, CloudError> {
        SaveScan scan = scan_save_files(sides.cloud.rules, target.roots);
        sides.snapshot = std::move(scan.files);
        sides.passed_over = std::move(scan.passed_over);
        sides.state = load_cloud_sync_state(target);
        return {};
    });
    if (!local) co_return std::unexpected(std::move(local.error()));
    co_return std::move(sides);
}

template <class Outcome>
using StepResult = std::expected<std::optional<Outcome>, CloudError>;

template <class Outcome>
using StepBody = asio::awaitable<StepResult<Outcome>> (*)(base::Runtime&, const api::SessionApiClient&,
                                                          const CloudSyncTarget&, BothSides);

// The opening every sync step shares: both sides read, and nothing to do when the game keeps no cloud
// saves; then the step's own work.
template <class Outcome>
asio::awaitable<StepResult<Outcome>> run_step(base::Runtime& runtime, const api::SessionApiClient& client,
                                              const CloudSyncTarget& target, StepBody<Outcome> body) {
    auto sides = co_await read_both_sides(runtime, client, target);
    if (!sides) co_return std::unexpected(std::move(sides.error()));
    if (!*sides) co_return std::nullopt;
    co_return co_await body(runtime, client, target, std::move(**sides));
}

asio::awaitable<CloudDownloadResult> run_download(base::Runtime& runtime, const api::SessionApiClient& client,
                                                  const CloudSyncTarget& target, BothSides sides) {
    const api::CloudStatus& cloud = sides.cloud;
    const SaveSnapshot& snapshot = sides.snapshot;
    CloudSyncState& state = sides.state;

    const CloudDownloadPlan plan = plan_cloud_download(cloud.files, snapshot, state);
    std::vector<std::string> wanted;
    for (const auto& step : plan) {
        if (step.kind != CloudDownloadKind::delete_local) wanted.push_back(step.remote_path);
    }
    api::Urls urls;
    if (!wanted.empty()) {
        auto reply = co_await api::request_cloud_download(client, target.game_id, std::move(wanted));
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        urls = std::move(*reply);
    }

    std::map<std::string_view, const api::RemoteFile*> remote_by_path;
    for (const auto& file : cloud.files) remote_by_path[file.path] = &file;

    CloudDownloadOutcome outcome;
    for (const auto& step : plan) {
        const std::string& path = step.remote_path;
        const auto local = snapshot.find(path);
        if (step.kind == CloudDownloadKind::delete_local) {
            if (local != snapshot.end()) {
                const FileStep done =
                    co_await runtime.run_blocking([&file = local->second] { return delete_local_file(file); });
                if (done == FileStep::skipped) continue;
                ++outcome.deleted;
            }
            state.erase(path);
            continue;
        }

        const auto url = urls.urls.find(path);
        const auto remote = remote_by_path.find(path);
        if (url == urls.urls.end() || remote == remote_by_path.end()) continue;
        const auto location = resolve_location(cloud.rules, path, target.roots);
        if (!location) continue;
        const std::string& expected_digest = remote->second->sha256;
        if (step.kind == CloudDownloadKind::back_up_remote) {
            auto copy = co_await download_backup(runtime, client, url->second, target, path, expected_digest);
            if (!copy) co_return std::unexpected(std::move(copy.error()));
            outcome.backups.push_back(std::move(*copy));
            ++outcome.conflicts;
            // The server's copy is kept safe: what is left to send is the local change.
            state[path] = expected_digest;
            continue;
        }
        if (local == snapshot.end()) {
            // Something the walk could not record stands there: it is never written over.
            auto present = co_await on_pool(runtime, [&]() -> std::expected<std::optional<LeftOut>, CloudError> {
                if (const auto passed = sides.passed_over.find(path); passed != sides.passed_over.end())
                    return passed->second;
                return presence_at(cloud.rules, path, target.roots);
            });
            if (!present) co_return std::unexpected(std::move(present.error()));
            if (*present) {
                logger().info({{"path", path}}, "Cloud save not downloaded: {}", (*present)->why);
                continue;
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
            continue;
        }

        if (local != snapshot.end()) {
            const auto synced = state.find(path);
            if (synced == state.end() || synced->second != local->second.sha256) {
                auto copy = co_await on_pool(runtime, [&] { return back_up_local(target, local->second, path); });
                if (!copy) co_return std::unexpected(std::move(copy.error()));
                if (!*copy) continue;
                outcome.backups.push_back(std::move(**copy));
                ++outcome.conflicts;
            }
        }

        // Streamed to a temporary file and checked before it replaces the target: a corrupt or cut
        // transfer never touches it.
        auto written = co_await download_into_place(runtime, client, url->second, *location, expected_digest, path);
        if (!written) co_return std::unexpected(std::move(written.error()));
        if (*written == FileStep::skipped) continue;
        state[path] = expected_digest;
        ++outcome.downloaded;
    }

    for (const auto& file : cloud.files) {
        if (const auto local = snapshot.find(file.path);
            local != snapshot.end() && local->second.sha256 == file.sha256) {
            state[file.path] = file.sha256;
        }
    }
    co_await runtime.run_blocking([&] { save_cloud_sync_state(target, state); });
    co_return std::move(outcome);
}

}  // namespace

asio::awaitable<CloudDownloadResult> download_cloud_saves(base::Runtime& runtime, api::SessionApiClient client,
                                                          CloudSyncTarget target, CloudSyncClaim claim) {
    if (!claim) claim = claim_cloud_sync(target.user_id, target.game_id);
    co_await claim.wait_turn();
    CloudDownloadResult result = co_await run_step<CloudDownloadOutcome>(runtime, client, target, &run_download);
    note_download_result(slot_key(target.user_id, target.game_id), !result.has_value());
    claim.release();
    co_return result;
}

// ---------------------------------------------------------------------------------------------------
// Upload

CloudUploadSet collect_upload_set(const std::vector<api::RemoteFile>& remote, const SaveSnapshot& snapshot,
                                  const CloudSyncState& state, bool after_failed_download) {
    std::map<std::string_view, std::string_view> server;
    for (const auto& file : remote) server[file.path] = file.sha256;
    CloudUploadSet set;
    for (const auto& [path, file] : snapshot) {
        const auto held = server.find(path);
        if (held != server.end() && held->second == file.sha256) continue;
        if (after_failed_download && held != server.end()) {
            const auto synced = state.find(path);
            if (synced == state.end() || synced->second != held->second) continue;
        }
        set.files.push_back(path);
    }
    for (const auto& [path, digest] : state) {
        if (snapshot.contains(path)) continue;
        const auto held = server.find(path);
        if (held != server.end() && held->second == digest) set.deleted.push_back(path);
    }
    return set;
}

namespace {

// A save file's bytes for its PUT, read from the file while they are sent (never held whole) and hashed
// on the way: a file that no longer holds what the snapshot hashed stops the transfer before its last
// byte, so the storage never takes it. Read on the HTTP client's thread.
class SaveUploadSource final : public api::BodySource {
public:
    enum class Stop { none, changed, unreadable };

    SaveUploadSource(UniqueFd fd, const LocalSaveFile& file)
        : m_fd(std::move(fd)), m_size(file.size), m_sha256(file.sha256) {}

    std::uint64_t size() const override { return m_size; }

    std::optional<std::size_t> read(std::span<char> buffer) override {
        const std::uint64_t left = m_size - m_sent;
        if (left == 0) return 0;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
        ssize_t n = 0;
        do {
            n = ::read(m_fd.get(), buffer.data(), want);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return stop(Stop::unreadable, last_error());
        if (n == 0) return stop(Stop::changed, {});  // shorter than the snapshot saw
        m_hash.update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        m_sent += static_cast<std::uint64_t>(n);
        if (m_sent == m_size && to_hex(m_hash.finish()) != m_sha256) return stop(Stop::changed, {});
        return static_cast<std::size_t>(n);
    }

    bool rewind() override {
        if (::lseek(m_fd.get(), 0, SEEK_SET) != 0) return false;
        m_hash = Sha256();
        m_sent = 0;
        return true;
    }

    // Why the source stopped its transfer; read once the transfer has ended.
    Stop stopped() const { return m_stop; }
    std::error_code error() const { return m_error; }

private:
    std::nullopt_t stop(Stop why, std::error_code error) {
        m_stop = why;
        m_error = error;
        return std::nullopt;
    }

    UniqueFd m_fd;
    std::uint64_t m_size = 0;
    std::string m_sha256;
    Sha256 m_hash;
    std::uint64_t m_sent = 0;
    Stop m_stop = Stop::none;
    std::error_code m_error;
};

CloudError changed_during_upload(std::string_view remote_path) {
    return CloudError(fmt::format("O arquivo mudou durante a sincronização: {}", remote_path));
}

CloudError unreadable_for_upload(const LocalSaveFile& file, std::error_code code) {
    return CloudError(fmt::format("lendo {}", file.local_path.string()), system_error(code));
}

// Opens a snapshot file again for its transfer, where the walk found it.
std::expected<std::shared_ptr<SaveUploadSource>, CloudError> open_for_upload(const LocalSaveFile& file,
                                                                             std::string_view remote_path) {
    const SaveLocation location = location_of(file);
    auto parent = open_parent(location, false);
    if (!parent) return std::unexpected(unreadable_for_upload(file, parent.error()));
    // A link where the snapshot saw a regular file: the file was replaced after the snapshot.
    if (parent->reach == Reach::crosses_link) return std::unexpected(changed_during_upload(remote_path));
    if (parent->reach == Reach::missing) {
        return std::unexpected(unreadable_for_upload(file, std::make_error_code(std::errc::no_such_file_or_directory)));
    }
    auto fd = open_regular(parent->fd.get(), location.leaf);
    if (!fd) return std::unexpected(unreadable_for_upload(file, fd.error()));
    struct stat st {};
    if (::fstat(fd->get(), &st) != 0) return std::unexpected(unreadable_for_upload(file, last_error()));
    if (static_cast<std::uint64_t>(st.st_size) != file.size) return std::unexpected(changed_during_upload(remote_path));
    return std::make_shared<SaveUploadSource>(std::move(*fd), file);
}

// Synced saves the snapshot lacks count as deleted only when nothing is at their place; the others are
// added to `kept`, with what stands there.
std::vector<std::string> confirmed_deletions(const BothSides& sides, const CloudSyncTarget& target,
                                             const std::vector<std::string>& candidates,
                                             std::vector<LeftOutSave>& kept) {
    std::vector<std::string> deleted;
    for (const auto& path : candidates) {
        std::optional<LeftOut> present;
        if (const auto passed = sides.passed_over.find(path); passed != sides.passed_over.end()) {
            present = passed->second;
        } else {
            present = presence_at(sides.cloud.rules, path, target.roots);
        }
        if (!present) {
            deleted.push_back(path);
            continue;
        }
        logger().info({{"game_id", target.game_id}, {"path", path}}, "Cloud save kept on the server: {}", present->why);
        kept.push_back({path, present->kind});
    }
    return deleted;
}

// How the conflicts of an upload were settled.
struct SettledConflicts {
    std::vector<fs::path> backups;
    // Paths whose server copy stayed: it now stands here too, and this computer's is in the backup folder.
    std::set<std::string> taken;
    // Paths whose server copy stayed but could not be brought here (no URL, a link in the way): neither
    // sent nor recorded, so the next download settles them.
    std::set<std::string> held;
};

// Server copies of `paths` that another computer sent since the last sync here, settled as a download
// settles them: the newer copy stays, here and on the server, and the other is kept in the backup folder.
asio::awaitable<std::expected<SettledConflicts, CloudError>> settle_conflicts(base::Runtime& runtime,
                                                                              const api::SessionApiClient& client,
                                                                              const CloudSyncTarget& target,
                                                                              const BothSides& sides,
                                                                              std::vector<std::string> paths) {
    std::map<std::string_view, const api::RemoteFile*> server;
    for (const auto& file : sides.cloud.files) server[file.path] = &file;
    auto urls = co_await api::request_cloud_download(client, target.game_id, paths);
    if (!urls) co_return std::unexpected(std::move(urls.error()));
    SettledConflicts settled;
    for (const auto& path : paths) {
        const api::RemoteFile& remote = *server.at(path);
        const LocalSaveFile& local = sides.snapshot.at(path);
        const auto url = urls->urls.find(path);
        if (!server_copy_wins(remote, local)) {
            if (url == urls->urls.end()) continue;
            auto copy = co_await download_backup(runtime, client, url->second, target, path, remote.sha256);
            if (!copy) co_return std::unexpected(std::move(copy.error()));
            settled.backups.push_back(std::move(*copy));
            continue;
        }
        // The server's copy stays: this one is not sent, and what the next download would do is done now.
        if (url == urls->urls.end()) {
            settled.held.insert(path);
            continue;
        }
        auto copy = co_await on_pool(runtime, [&] { return back_up_local(target, local, path); });
        if (!copy) co_return std::unexpected(std::move(copy.error()));
        if (!*copy) {  // a link is in its way now: nothing here is touched
            settled.held.insert(path);
            continue;
        }
        settled.backups.push_back(std::move(**copy));
        auto written =
            co_await download_into_place(runtime, client, url->second, location_of(local), remote.sha256, path);
        if (!written) co_return std::unexpected(std::move(written.error()));
        if (*written == FileStep::skipped) {
            settled.held.insert(path);
            continue;
        }
        settled.taken.insert(path);
    }
    co_return settled;
}

// Why a save's transfer failed, in the user's words.
std::string transfer_failure_reason(const api::CloudPutFailure& failure) {
    if (failure.status) return "o servidor respondeu HTTP " + api::status_text(*failure.status);
    if (failure.timed_out) return "a transferência parou de avançar";
    return "a conexão com o servidor falhou";
}

asio::awaitable<CloudUploadResult> run_upload(base::Runtime& runtime, const api::SessionApiClient& client,
                                              const CloudSyncTarget& target, BothSides sides) {
    const api::CloudStatus& cloud = sides.cloud;
    const SaveSnapshot& snapshot = sides.snapshot;
    CloudSyncState& state = sides.state;

    CloudUploadOutcome outcome;
    for (const auto& [path, left_out] : sides.passed_over) {
        logger().info({{"game_id", target.game_id}, {"path", path}}, "Cloud save not sent: {}", left_out.why);
        outcome.left_out.push_back({path, left_out.kind});
    }
    const bool after_failed_download = last_download_failed(slot_key(target.user_id, target.game_id));
    CloudUploadSet set = collect_upload_set(cloud.files, snapshot, state, after_failed_download);
    if (!set.deleted.empty()) {
        std::vector<LeftOutSave> kept;
        auto deleted = co_await on_pool(runtime, [&]() -> std::expected<std::vector<std::string>, CloudError> {
            return confirmed_deletions(sides, target, set.deleted, kept);
        });
        if (!deleted) co_return std::unexpected(std::move(deleted.error()));
        set.deleted = std::move(*deleted);
        for (auto& save : kept) {
            if (!sides.passed_over.contains(save.remote_path)) outcome.left_out.push_back(std::move(save));
        }
        std::ranges::sort(outcome.left_out, {}, &LeftOutSave::remote_path);
    }

    std::vector<api::CloudFileEntry> entries;
    for (const auto& path : set.files) {
        const LocalSaveFile& file = snapshot.at(path);
        // The storage could never take it, so it is not offered.
        if (cloud.quota_bytes >= 0 && file.size > static_cast<std::uint64_t>(cloud.quota_bytes)) {
            outcome.refused.push_back({path, "maior que a cota de saves na nuvem"});
            continue;
        }
        entries.push_back({path, file.sha256, file.size});
    }
    if (entries.empty() && set.deleted.empty()) co_return outcome;

    // A server copy that changed since the last sync here came from another computer while this one played.
    std::map<std::string_view, std::string_view> server;
    for (const auto& file : cloud.files) server[file.path] = file.sha256;
    std::vector<std::string> contested;
    for (const auto& entry : entries) {
        const auto held = server.find(entry.path);
        if (held == server.end()) continue;
        const auto synced = state.find(entry.path);
        if (synced == state.end() || synced->second != held->second) contested.push_back(entry.path);
    }
    bool state_changed = false;
    if (!contested.empty()) {
        auto settled = co_await settle_conflicts(runtime, client, target, sides, std::move(contested));
        if (!settled) co_return std::unexpected(std::move(settled.error()));
        outcome.backups = std::move(settled->backups);
        for (const auto& path : settled->taken) {
            state[path] = std::string(server.at(path));
            state_changed = true;
        }
        std::erase_if(entries, [&](const api::CloudFileEntry& entry) {
            return settled->taken.contains(entry.path) || settled->held.contains(entry.path);
        });
    }

    std::set<std::string> refused;
    std::optional<CloudError> transfer_failure;  // the first transfer that failed for want of the storage
    if (!entries.empty() || !set.deleted.empty()) {
        auto urls = co_await api::request_cloud_upload(client, target.game_id, entries, set.deleted);
        if (!urls) co_return std::unexpected(std::move(urls.error()));

        for (const auto& entry : entries) {
            const std::string& path = entry.path;
            const auto url = urls->urls.find(path);
            if (url == urls->urls.end()) continue;
            auto source = co_await on_pool(runtime, [&] { return open_for_upload(snapshot.at(path), path); });
            if (!source) co_return std::unexpected(std::move(source.error()));
            auto sent = co_await api::put_cloud_file(client, url->second, *source);
            if (sent) continue;
            switch ((*source)->stopped()) {
                case SaveUploadSource::Stop::changed:
                    co_return std::unexpected(changed_during_upload(path));
                case SaveUploadSource::Stop::unreadable:
                    co_return std::unexpected(unreadable_for_upload(snapshot.at(path), (*source)->error()));
                case SaveUploadSource::Stop::none:
                    break;
            }
            // This one file did not go; the others still do, and it is neither committed nor recorded, so the
            // next session's upload sends it again.
            if (sent.error().refused) {
                logger().warn({{"game_id", target.game_id}, {"path", path}}, "Cloud save refused by the storage: {}",
                              sent.error().error.detailed());
                outcome.refused.push_back({path, sent.error().error.message()});
            } else {
                logger().warn({{"game_id", target.game_id}, {"path", path}}, "Cloud save transfer failed: {}",
                              sent.error().error.detailed());
                outcome.refused.push_back({path, transfer_failure_reason(sent.error())});
                if (!transfer_failure) transfer_failure = sent.error().error;
            }
            refused.insert(path);
        }
        std::erase_if(entries, [&](const api::CloudFileEntry& entry) { return refused.contains(entry.path); });
    }
    // Nothing went at all because the storage could not be reached: the upload failed as a whole.
    if (transfer_failure && entries.empty() && set.deleted.empty() && !state_changed)
        co_return std::unexpected(std::move(*transfer_failure));

    if (!entries.empty() || !set.deleted.empty()) {
        auto committed = co_await api::commit_cloud_upload(client, target.game_id, entries, set.deleted);
        if (!committed) co_return std::unexpected(std::move(committed.error()));
        for (const auto& entry : entries) state[entry.path] = entry.sha256;
        for (const auto& path : set.deleted) state.erase(path);
        state_changed = true;
    }
    if (state_changed) co_await runtime.run_blocking([&] { save_cloud_sync_state(target, state); });
    outcome.uploaded = entries.size();
    outcome.deleted = set.deleted.size();
    co_return outcome;
}

}  // namespace

asio::awaitable<CloudUploadResult> upload_cloud_saves(base::Runtime& runtime, api::SessionApiClient client,
                                                      CloudSyncTarget target, CloudSyncClaim claim) {
    if (!claim) claim = claim_cloud_sync(target.user_id, target.game_id);
    co_await claim.wait_turn();
    CloudUploadResult result = co_await run_step<CloudUploadOutcome>(runtime, client, target, &run_upload);
    claim.release();
    co_return result;
}

}  // namespace halvenport::core::content::cloud_sync

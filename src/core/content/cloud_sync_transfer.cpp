// The sync steps: a download planned against the snapshot and the recorded state, backed up and
// written over the local saves; an upload of what changed, each file read again and checked first.
#include "core/content/cloud_sync_files.hpp"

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
        } else if (file.updated_at.as_sys_time() >= local->second.modified) {
            // Changed on both sides, or never synced: the newer copy wins, and equal times favour the server.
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

// What a file step did: done, skipped (a link in the way), or failed.
enum class FileStep { done, skipped };
using FileStepResult = std::expected<FileStep, CloudError>;

std::string backup_stamp() {
    return fmt::format("{:%Y%m%d-%H%M%S}", fmt::gmtime(Clock::to_time_t(Clock::now())));
}

// Writes a copy that lost a conflict to {backup root}/{stamp}/{remote path}; the copy's path on success.
std::expected<fs::path, CloudError> write_backup(const CloudSyncTarget& target, std::string_view remote_path,
                                                 std::string_view bytes) {
    fs::path copy = cloud_backup_root(target.data_dir, target.user_id, target.game_id) / backup_stamp();
    const auto components = checked_components(remote_path);
    for (const auto& part : components.value_or(std::vector<std::string>{})) copy /= part;
    std::error_code error;
    fs::create_directories(copy.parent_path(), error);
    if (error) return std::unexpected(system_error(error));
    // O_EXCL: an earlier backup under the same stamp is never overwritten.
    UniqueFd out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out) return std::unexpected(system_error(last_error()));
    if (auto written = write_all(out.get(), bytes); !written) return std::unexpected(system_error(written.error()));
    if (::fsync(out.get()) != 0) return std::unexpected(system_error(last_error()));
    return copy;
}

// Copies the snapshot's file to the backup folder; none when a link is now in its way.
std::expected<std::optional<fs::path>, CloudError> back_up(const CloudSyncTarget& target, const LocalSaveFile& file,
                                                           std::string_view remote_path) {
    const SaveLocation source = location_of(file);
    auto parent = open_parent(source, false);
    if (!parent) return std::unexpected(system_error(parent.error()));
    if (parent->reach == Reach::crosses_link) return std::nullopt;
    if (parent->reach == Reach::missing)
        return std::unexpected(system_error(std::make_error_code(std::errc::no_such_file_or_directory)));
    auto in = open_regular(parent->fd.get(), source.leaf);
    if (!in) return std::unexpected(system_error(in.error()));
    auto bytes = read_all(in->get());
    if (!bytes) return std::unexpected(system_error(bytes.error()));
    return write_backup(target, remote_path, *bytes);
}

// Writes a checked download to its temporary name beside the target, then renames it over the target.
FileStepResult write_download(const SaveLocation& location, std::string_view body) {
    auto parent = open_parent(location, true);
    if (!parent) return std::unexpected(system_error(parent.error()));
    if (parent->reach == Reach::crosses_link) return FileStep::skipped;
    const int dir = parent->fd.get();
    const std::string temp = temporary_download_name(location.leaf);
    // A temporary file left by an earlier failure, or anything planted under its name, goes first.
    if (::unlinkat(dir, temp.c_str(), 0) != 0 && errno != ENOENT) return std::unexpected(system_error(last_error()));
    UniqueFd out(::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out) return std::unexpected(system_error(last_error()));
    auto written = write_all(out.get(), body);
    if (written && ::fsync(out.get()) != 0) written = std::unexpected(last_error());
    if (written && ::renameat(dir, temp.c_str(), dir, location.leaf.c_str()) != 0)
        written = std::unexpected(last_error());
    if (!written) {
        ::unlinkat(dir, temp.c_str(), 0);
        return std::unexpected(system_error(written.error()));
    }
    return FileStep::done;
}

// Deletes the snapshot's file; a link in the way skips it.
FileStep delete_local_file(const LocalSaveFile& file) {
    const SaveLocation location = location_of(file);
    auto parent = open_parent(location, false);
    if (parent && parent->reach == Reach::crosses_link) return FileStep::skipped;
    if (parent && parent->reach == Reach::open) ::unlinkat(parent->fd.get(), location.leaf.c_str(), 0);
    return FileStep::done;
}

// Runs blocking file work on the pool; an exception there becomes the step's error.
template <class F>
auto on_pool(base::Runtime& runtime, F job) -> asio::awaitable<std::invoke_result_t<F&>> {
    try {
        co_return co_await runtime.run_blocking(std::move(job));
    } catch (const std::exception& e) {
        co_return std::unexpected(CloudError(e.what()));
    }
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
            auto body = co_await api::get_cloud_file(client, url->second);
            if (!body) co_return std::unexpected(std::move(body.error()));
            auto copy = co_await on_pool(runtime, [&]() -> std::expected<fs::path, CloudError> {
                if (to_hex(sha256_of(*body)) != expected_digest) {
                    return std::unexpected(CloudError(fmt::format("Save corrompido no download: {}", path)));
                }
                return write_backup(target, path, *body);
            });
            if (!copy) co_return std::unexpected(std::move(copy.error()));
            outcome.backups.push_back(std::move(*copy));
            ++outcome.conflicts;
            // The server's copy is kept safe: what is left to send is the local change.
            state[path] = expected_digest;
            continue;
        }
        if (local == snapshot.end()) {
            // Something the walk could not record stands there: it is never written over.
            auto present = co_await on_pool(runtime, [&]() -> std::expected<std::optional<std::string>, CloudError> {
                if (const auto passed = sides.passed_over.find(path); passed != sides.passed_over.end())
                    return passed->second;
                return presence_at(cloud.rules, path, target.roots);
            });
            if (!present) co_return std::unexpected(std::move(present.error()));
            if (*present) {
                logger().info({{"path", path}}, "Cloud save not downloaded: {}", **present);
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
                auto copy = co_await on_pool(runtime, [&] { return back_up(target, local->second, path); });
                if (!copy) co_return std::unexpected(std::move(copy.error()));
                if (!*copy) continue;
                outcome.backups.push_back(std::move(**copy));
                ++outcome.conflicts;
            }
        }

        auto body = co_await api::get_cloud_file(client, url->second);
        if (!body) co_return std::unexpected(std::move(body.error()));
        auto written = co_await on_pool(runtime, [&]() -> FileStepResult {
            // Checked before anything is written, so a corrupt transfer never touches the target.
            if (to_hex(sha256_of(*body)) != expected_digest) {
                return std::unexpected(CloudError(fmt::format("Save corrompido no download: {}", path)));
            }
            return write_download(*location, *body);
        });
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

// Synced saves the snapshot lacks count as deleted only when nothing is at their place.
std::vector<std::string> confirmed_deletions(const BothSides& sides, const CloudSyncTarget& target,
                                             const std::vector<std::string>& candidates) {
    std::vector<std::string> deleted;
    for (const auto& path : candidates) {
        std::optional<std::string> present;
        if (const auto passed = sides.passed_over.find(path); passed != sides.passed_over.end()) {
            present = passed->second;
        } else {
            present = presence_at(sides.cloud.rules, path, target.roots);
        }
        if (!present) {
            deleted.push_back(path);
            continue;
        }
        logger().info({{"game_id", target.game_id}, {"path", path}}, "Cloud save kept on the server: {}", *present);
    }
    return deleted;
}

// Fetches the server's copies of `paths` into the backup folder, each checked against its digest.
asio::awaitable<std::expected<std::vector<fs::path>, CloudError>> back_up_server_copies(
    base::Runtime& runtime, const api::SessionApiClient& client, const CloudSyncTarget& target,
    const std::map<std::string_view, std::string_view>& server, std::vector<std::string> paths) {
    auto urls = co_await api::request_cloud_download(client, target.game_id, paths);
    if (!urls) co_return std::unexpected(std::move(urls.error()));
    std::vector<fs::path> copies;
    for (const auto& path : paths) {
        const auto url = urls->urls.find(path);
        if (url == urls->urls.end()) continue;
        auto body = co_await api::get_cloud_file(client, url->second);
        if (!body) co_return std::unexpected(std::move(body.error()));
        const std::string_view expected_digest = server.at(path);
        auto copy = co_await on_pool(runtime, [&]() -> std::expected<fs::path, CloudError> {
            if (to_hex(sha256_of(*body)) != expected_digest) {
                return std::unexpected(CloudError(fmt::format("Save corrompido no download: {}", path)));
            }
            return write_backup(target, path, *body);
        });
        if (!copy) co_return std::unexpected(std::move(copy.error()));
        copies.push_back(std::move(*copy));
    }
    co_return copies;
}

asio::awaitable<CloudUploadResult> run_upload(base::Runtime& runtime, const api::SessionApiClient& client,
                                              const CloudSyncTarget& target, BothSides sides) {
    const api::CloudStatus& cloud = sides.cloud;
    const SaveSnapshot& snapshot = sides.snapshot;
    CloudSyncState& state = sides.state;

    for (const auto& [path, why] : sides.passed_over) {
        logger().info({{"game_id", target.game_id}, {"path", path}}, "Cloud save not sent: {}", why);
    }
    const bool after_failed_download = last_download_failed(slot_key(target.user_id, target.game_id));
    CloudUploadSet set = collect_upload_set(cloud.files, snapshot, state, after_failed_download);
    if (!set.deleted.empty()) {
        auto deleted = co_await on_pool(runtime, [&]() -> std::expected<std::vector<std::string>, CloudError> {
            return confirmed_deletions(sides, target, set.deleted);
        });
        if (!deleted) co_return std::unexpected(std::move(deleted.error()));
        set.deleted = std::move(*deleted);
    }

    CloudUploadOutcome outcome;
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

    // A server copy that changed since the last sync here came from another computer while this one
    // played: it loses to this computer's copy and is kept in the backup folder first.
    std::map<std::string_view, std::string_view> server;
    for (const auto& file : cloud.files) server[file.path] = file.sha256;
    std::vector<std::string> contested;
    for (const auto& entry : entries) {
        const auto held = server.find(entry.path);
        if (held == server.end()) continue;
        const auto synced = state.find(entry.path);
        if (synced == state.end() || synced->second != held->second) contested.push_back(entry.path);
    }
    if (!contested.empty()) {
        auto kept = co_await back_up_server_copies(runtime, client, target, server, std::move(contested));
        if (!kept) co_return std::unexpected(std::move(kept.error()));
        outcome.backups = std::move(*kept);
    }

    auto urls = co_await api::request_cloud_upload(client, target.game_id, entries, set.deleted);
    if (!urls) co_return std::unexpected(std::move(urls.error()));

    std::set<std::string> refused;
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
        // The storage turned this one file away; the others still go, and it is neither committed nor recorded.
        if (!sent.error().refused) co_return std::unexpected(std::move(sent.error().error));
        logger().warn({{"game_id", target.game_id}, {"path", path}}, "Cloud save refused by the storage: {}",
                      sent.error().error.detailed());
        outcome.refused.push_back({path, sent.error().error.message()});
        refused.insert(path);
    }
    std::erase_if(entries, [&](const api::CloudFileEntry& entry) { return refused.contains(entry.path); });

    if (!entries.empty() || !set.deleted.empty()) {
        auto committed = co_await api::commit_cloud_upload(client, target.game_id, entries, set.deleted);
        if (!committed) co_return std::unexpected(std::move(committed.error()));
        for (const auto& entry : entries) state[entry.path] = entry.sha256;
        for (const auto& path : set.deleted) state.erase(path);
        co_await runtime.run_blocking([&] { save_cloud_sync_state(target, state); });
    }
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

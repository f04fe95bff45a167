// The upload after a session: each save judged by this computer's copy, the server's and the digest both
// held at the last sync; what changed only here sent one save at a time, and committed once the server's
// records, read again, show that nobody changed those saves meanwhile.
#include "core/content/cloud_sync_files.hpp"

#include "api/status.hpp"
#include "core/content/sha256.hpp"

#include <fcntl.h>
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

CloudUploadSet collect_upload_set(const std::vector<api::RemoteFile>& remote, const SaveSnapshot& snapshot,
                                  const CloudSyncState& state) {
    std::map<std::string_view, std::string_view> server;
    for (const auto& file : remote) server[file.path] = file.sha256;
    CloudUploadSet set;
    for (const auto& [path, file] : snapshot) {
        const auto held = server.find(path);
        const auto entry = state.find(path);
        const std::string* synced = entry == state.end() ? nullptr : &entry->second;
        if (held == server.end()) {
            // Gone from the server and unchanged here since the last sync: deleted on another computer.
            if (synced == nullptr || *synced != file.sha256) set.files.push_back(path);
            continue;
        }
        if (held->second == file.sha256) continue;
        if (synced != nullptr && *synced == held->second) {
            set.files.push_back(path);  // changed only here
        } else if (synced == nullptr || *synced != file.sha256) {
            set.contested.push_back(path);  // changed on both sides, or never synced
        }
        // Otherwise changed only on the server: this computer's older copy is never sent.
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

    // Where the bytes sent are counted for the upload's progress.
    void count_into(std::shared_ptr<SentBytes> progress) { m_progress = std::move(progress); }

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
        if (m_progress) m_progress->sent += static_cast<std::uint64_t>(n);
        if (m_sent == m_size && to_hex(m_hash.finish()) != m_sha256) return stop(Stop::changed, {});
        return static_cast<std::size_t>(n);
    }

    bool rewind() override {
        if (::lseek(m_fd.get(), 0, SEEK_SET) != 0) return false;
        m_hash = Sha256();
        if (m_progress) m_progress->sent -= m_sent;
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
    std::shared_ptr<SentBytes> m_progress;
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
    std::uint64_t local_backups = 0;
    // Paths whose server copy stayed: it now stands here too, and this computer's is in the backup folder.
    std::set<std::string> taken;
    // Paths whose other copy could not be kept (no URL, a failed transfer, a link in the way): neither
    // sent nor recorded, so the next download settles them.
    std::set<std::string> held;
};

// Server copies of `paths` that another computer sent since the last sync here, settled as a download
// settles them: the newer copy stays, here and on the server, and the other is kept in the backup folder.
// An error only when the upload is stopped; a save that cannot be settled is held.
asio::awaitable<std::expected<SettledConflicts, CloudError>> settle_conflicts(
    base::Runtime& runtime, const api::SessionApiClient& client, const CloudSyncTarget& target,
    const std::vector<api::RemoteFile>& server_files, const SaveSnapshot& snapshot,
    const std::vector<std::string>& paths) {
    std::map<std::string_view, const api::RemoteFile*> server;
    for (const auto& file : server_files) server[file.path] = &file;
    SettledConflicts settled;
    for (const auto& path : paths) {
        const api::RemoteFile& remote = *server.at(path);
        const LocalSaveFile& local = snapshot.at(path);
        const auto hold = [&](const CloudError& why) {
            logger().warn({{"game_id", target.game_id}, {"path", path}}, "Cloud save conflict left for later: {}",
                          why.detailed());
            settled.held.insert(path);
        };
        auto url = co_await download_url_of(client, target, path);
        if (!url && client.api.client.stop_requested()) co_return std::unexpected(std::move(url.error()));
        if (!url || !*url) {
            hold(url ? CloudError("no URL for the server's copy") : url.error());
            continue;
        }
        if (!server_copy_wins(remote, local)) {
            // This computer's copy stays and goes up; the server's is kept here first.
            auto copy = co_await download_backup(runtime, client, **url, target, path, remote.sha256);
            if (!copy && client.api.client.stop_requested()) co_return std::unexpected(std::move(copy.error()));
            if (!copy) {
                hold(copy.error());
                continue;
            }
            settled.backups.push_back(std::move(*copy));
            continue;
        }
        // The server's copy stays: this one is not sent, and what the next download would do is done now,
        // unless the game has started again and may be reading or writing its saves.
        if (target.saves_in_use && target.saves_in_use()) {
            hold(CloudError("the game runs again: the next download settles it"));
            continue;
        }
        auto copy = co_await on_pool(runtime, [&] { return back_up_local(target, local, path); });
        if (!copy || !*copy) {  // a link is in its way now: nothing here is touched
            hold(copy ? CloudError("a symbolic link is in its way") : copy.error());
            continue;
        }
        auto written = co_await download_into_place(runtime, client, **url, location_of(local), remote.sha256, path);
        if (!written && client.api.client.stop_requested()) co_return std::unexpected(std::move(written.error()));
        // The local copy stayed where it was: its backup is not named.
        if (!written || *written == FileStep::skipped) {
            hold(written ? CloudError("a symbolic link is in its way") : written.error());
            continue;
        }
        settled.backups.push_back(std::move(**copy));
        ++settled.local_backups;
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

// A save's PUT URL when its turn comes: the first one from the upload request that announced the set, each
// later one asked for again, since the earlier transfers may have outlasted it.
asio::awaitable<std::expected<std::optional<std::string>, CloudError>> upload_url_of(
    const api::SessionApiClient& client, const CloudSyncTarget& target, const api::CloudFileEntry& entry,
    std::optional<api::Urls>& announced) {
    std::optional<api::Urls> urls = std::exchange(announced, std::nullopt);
    if (!urls) {
        std::vector<api::CloudFileEntry> files{entry};
        std::vector<std::string> none_deleted;
        auto reply =
            co_await api::request_cloud_upload(client, target.game_id, std::move(files), std::move(none_deleted));
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        urls = std::move(*reply);
    }
    const auto url = urls->urls.find(entry.path);
    if (url == urls->urls.end()) co_return std::nullopt;
    co_return std::move(url->second);
}

using ServerDigests = std::map<std::string, std::optional<std::string>>;

std::optional<std::string> digest_in(const std::vector<api::RemoteFile>& files, const std::string& path) {
    for (const auto& file : files) {
        if (file.path == path) return file.sha256;
    }
    return std::nullopt;
}

// Returns whether the state changed (a server copy was taken).
bool add_settled(CloudUploadOutcome& outcome, CloudSyncState& state, std::vector<api::CloudFileEntry>& entries,
                 const SettledConflicts& settled, const std::vector<api::RemoteFile>& server_files) {
    outcome.backups.insert(outcome.backups.end(), settled.backups.begin(), settled.backups.end());
    outcome.local_backups += settled.local_backups;
    for (const auto& path : settled.taken) state[path] = *digest_in(server_files, path);
    std::erase_if(entries, [&](const api::CloudFileEntry& entry) {
        return settled.taken.contains(entry.path) || settled.held.contains(entry.path);
    });
    return !settled.taken.empty();
}

// Reads the server's records again right before the commit: a save another computer committed since this
// upload read them is a conflict, settled as any other; a deletion whose server copy changed is dropped.
// Repeats until a reading shows nothing new. Returns whether the state changed.
asio::awaitable<std::expected<bool, CloudError>> settle_changes_since(
    base::Runtime& runtime, const api::SessionApiClient& client, const CloudSyncTarget& target,
    const SaveSnapshot& snapshot, ServerDigests& base, std::vector<api::CloudFileEntry>& entries,
    std::vector<std::string>& deleted, CloudUploadOutcome& outcome, CloudSyncState& state) {
    constexpr int kReadings = 4;
    bool state_changed = false;
    for (int reading = 0; reading < kReadings; ++reading) {
        auto status = co_await api::fetch_cloud_status(client, target.game_id);
        if (!status) co_return std::unexpected(std::move(status.error()));
        if (!*status) co_return std::unexpected(CloudError("O jogo não guarda mais saves na nuvem."));
        const std::vector<api::RemoteFile>& now = (*status)->files;
        std::erase_if(deleted, [&](const std::string& path) {
            const auto digest = digest_in(now, path);
            return digest && digest != base[path];
        });
        std::vector<std::string> changed;
        for (const auto& entry : entries) {
            const auto digest = digest_in(now, entry.path);
            // A save removed elsewhere meanwhile and changed here goes up: its progress is kept.
            if (digest && digest != base[entry.path]) changed.push_back(entry.path);
        }
        if (changed.empty()) co_return state_changed;
        logger().info({{"game_id", target.game_id}, {"saves", std::to_string(changed.size())}},
                      "Cloud saves changed on the server during the upload");
        auto settled = co_await settle_conflicts(runtime, client, target, now, snapshot, changed);
        if (!settled) co_return std::unexpected(std::move(settled.error()));
        state_changed = add_settled(outcome, state, entries, *settled, now) || state_changed;
        // What this upload now stands on: the server's copy it kept or replaces.
        for (const auto& path : changed) base[path] = digest_in(now, path);
    }
    co_return std::unexpected(CloudError("Os saves mudaram no servidor durante o envio."));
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
    CloudUploadSet set = collect_upload_set(cloud.files, snapshot, state);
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

    std::vector<std::string> candidates = set.files;
    candidates.insert(candidates.end(), set.contested.begin(), set.contested.end());
    std::ranges::sort(candidates);
    std::vector<api::CloudFileEntry> entries;
    for (const auto& path : candidates) {
        const LocalSaveFile& file = snapshot.at(path);
        // The storage could never take it, so it is not offered.
        if (cloud.quota_bytes >= 0 && file.size > static_cast<std::uint64_t>(cloud.quota_bytes)) {
            outcome.refused.push_back({path, "maior que a cota de saves na nuvem"});
            continue;
        }
        entries.push_back({path, file.sha256, file.size});
    }
    if (entries.empty() && set.deleted.empty()) co_return outcome;

    // The server's copy each save's upload stands on, as this upload read it.
    ServerDigests base;
    for (const auto& entry : entries) base[entry.path] = digest_in(cloud.files, entry.path);
    for (const auto& path : set.deleted) base[path] = state.at(path);

    std::vector<std::string> contested;
    for (const auto& path : set.contested) {
        if (std::ranges::any_of(entries, [&](const auto& entry) { return entry.path == path; }))
            contested.push_back(path);
    }
    bool state_changed = false;
    if (!contested.empty()) {
        auto settled = co_await settle_conflicts(runtime, client, target, cloud.files, snapshot, contested);
        if (!settled) co_return std::unexpected(std::move(settled.error()));
        state_changed = add_settled(outcome, state, entries, *settled, cloud.files);
    }

    std::set<std::string> refused;
    std::optional<CloudError> transfer_failure;  // the first transfer that failed for want of the storage
    if (!entries.empty() || !set.deleted.empty()) {
        auto urls = co_await api::request_cloud_upload(client, target.game_id, entries, set.deleted);
        if (!urls) co_return std::unexpected(std::move(urls.error()));
        std::optional<api::Urls> announced = std::move(*urls);
        std::uint64_t total = 0;
        for (const auto& entry : entries) total += entry.size;
        const PublishedProgress progress(slot_key(target.user_id, target.game_id), total);

        for (const auto& entry : entries) {
            const std::string& path = entry.path;
            auto url = co_await upload_url_of(client, target, entry, announced);
            if (!url) co_return std::unexpected(std::move(url.error()));
            if (!*url) continue;
            auto source = co_await on_pool(runtime, [&] { return open_for_upload(snapshot.at(path), path); });
            if (!source) co_return std::unexpected(std::move(source.error()));
            (*source)->count_into(progress.bytes());
            auto sent = co_await api::put_cloud_file(client, **url, *source);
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
        // The transfers may have taken long: a save another computer committed meanwhile is not overwritten
        // unseen.
        auto settled = co_await settle_changes_since(runtime, client, target, snapshot, base, entries, set.deleted,
                                                     outcome, state);
        if (!settled) co_return std::unexpected(std::move(settled.error()));
        state_changed = *settled || state_changed;
    }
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
    const auto run = [&](BothSides&& sides) { return run_upload(runtime, client, target, std::move(sides)); };
    co_return co_await in_claimed_turn<CloudUploadResult>(runtime, client, target, std::move(claim), run);
}

}  // namespace halvenport::core::content::cloud_sync

#pragma once

// Cloud saves around a game session.
//
// Before a game starts, `download_cloud_saves` brings its save files up to date with the server; after
// it exits, `upload_cloud_saves` sends what the game changed. Both compare the server's file list, a
// fresh snapshot of the local save files and the sync state recorded at the last sync, and both run one
// at a time per (user, game): a download waits while the upload of the previous session still runs.
//
// How the game session uses this (all on the async runtime; nothing here touches the UI):
//
//   Before the game (only with a session token, a signed-in user and offline mode off): take the slot
//   with `claim_cloud_sync(user_id, game_id)` and post the status "Sincronizando saves na nuvem...", whose
//   detail says so while the claim has no turn yet (the upload of the last session still runs, and
//   `upload_progress` tells how far it is; the user may start the game without waiting, and the download
//   is then not run), then
//
//       auto result = co_await cloud_sync::download_cloud_saves(
//           runtime, session->client(clients.cloud), cloud_sync::cloud_sync_target(user_id, game_id, install_dir),
//           std::move(claim));
//
//   - error: WARN "Cloud save download failed: {}" with result.error().message(), and the toast
//     "Não foi possível baixar seus saves da nuvem.";
//   - a CloudDownloadOutcome: INFO "Cloud saves synced (down)" with its counts; when it holds a backup,
//     the toast saying which copy stayed (`local_backups`) and naming outcome.first_backup_folder(); with
//     `not_downloaded`, a toast naming each save that stayed as it was here;
//   - none (the game keeps no cloud saves): nothing.
//
//   At exit, still on the watch thread and before the session is marked idle, take the slot with
//   `claim_cloud_sync(user_id, game_id)`, then spawn
//
//       cloud_sync::upload_cloud_saves(runtime, session->client(clients.cloud),
//                                      cloud_sync::cloud_sync_target(user_id, game_id, install_dir),
//                                      std::move(claim));
//
//   which waits for its turn, syncs and releases the slot when it ends, whatever the result:
//   - a CloudUploadOutcome: INFO "Cloud saves synced (up)" with `uploaded` and `deleted`; with `backups`,
//     the same conflict toast as the download's; with `refused`, a toast naming each save and why; with
//     `left_out`, one toast naming the saves that stay on this computer and why;
//   - error: WARN "Cloud save upload failed: {}" with result.error().message(), and the toast
//     "Não foi possível enviar seus saves para a nuvem.";
//   - none: nothing.
//
// Error texts never carry a signed URL's query (its credentials) nor the session token.

#include "api/cloud_requests.hpp"
#include "api/records/content.hpp"
#include "api/request_error.hpp"
#include "base/runtime.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::core::content::cloud_sync {

namespace asio = boost::asio;
namespace fs = std::filesystem;

using CloudError = api::RequestError;

// A place in the queue of cloud operations of one (user, game); below.
class CloudSyncClaim;

// ---------------------------------------------------------------------------------------------------
// Rules and local files

// The directories a rule's root key can name on this computer.
struct SaveRoots {
    fs::path home;         // "home"
    fs::path config_home;  // "appdata" and "xdg_config"
    fs::path data_home;    // "xdg_data" and "localappdata"
    fs::path documents;    // "documents"
    fs::path game_dir;     // "gamedir": the game's install directory
};

// The roots from the environment (XDG base and user directories); none without a home directory,
// and then no rule resolves.
std::optional<SaveRoots> current_save_roots(const fs::path& game_dir);

// XDG_DOCUMENTS_DIR from <config home>/user-dirs.dirs ("$HOME/..." or an absolute path), else
// <home>/Documents.
fs::path documents_dir(const fs::path& home, const fs::path& config_home);

// One (user, game) on this computer.
struct CloudSyncTarget {
    std::string user_id;
    // The catalogue id: it names the cloud routes and the sync-state file.
    std::string game_id;
    std::optional<SaveRoots> roots;
    // The launcher's per-user data directory (sync state, backups); none: no state file is kept.
    std::optional<fs::path> data_dir;
    // True while the game is launched or runs again on this computer: an upload then writes no save here
    // (a conflict the server's copy wins is left for the next download). None: the saves are free.
    std::function<bool()> saves_in_use;
};

// The target as the session runs it: roots and data directory from the environment.
CloudSyncTarget cloud_sync_target(std::string user_id, std::string game_id, const fs::path& install_dir);

std::optional<fs::path> resolve_cloud_root(std::string_view key, const std::optional<SaveRoots>& roots);

// The directory of the rule at `index`: only "linux" and "all" rules, a resolving root and a relative
// path without "..", a backslash or a leading "/" or ".".
std::optional<fs::path> linux_rule_dirs(const std::vector<api::CloudRule>& rules, std::size_t index,
                                        const std::optional<SaveRoots>& roots);

// The local file of a remote path "<rule index>/<path below the rule directory>", or none when the
// path is refused. This check keeps server-given paths inside the rule directories.
std::optional<fs::path> resolve_save_targets(const std::vector<api::CloudRule>& rules, std::string_view remote_path,
                                             const std::optional<SaveRoots>& roots);

// A file name against a rule's pattern, per character, case-sensitive: "?" one character, "*" any run.
bool wildcard_match(std::string_view name, std::string_view pattern);

// One save file found on disk.
struct LocalSaveFile {
    fs::path local_path;
    std::string sha256;  // 64 lower-case hex digits of what was read
    std::uint64_t size = 0;
    std::chrono::sys_time<std::chrono::nanoseconds> modified{};
    // Where the walk found it, so it is opened again without following a link.
    fs::path rule_dir;
    std::string relative;  // below rule_dir, "/" between components, the names' own bytes

    friend bool operator==(const LocalSaveFile&, const LocalSaveFile&) = default;
};

// Remote path -> local file, in ascending byte order (the order of uploads).
using SaveSnapshot = std::map<std::string, LocalSaveFile>;

// Why a save stays where it is rather than going up (or being taken as deleted): what the user is told.
enum class LeftOutKind {
    link,               // a symbolic link, or one in its way
    folder,             // a folder stands under its name
    special_file,       // a FIFO, socket or device
    unreadable,         // the file cannot be opened or read
    unreadable_folder,  // a folder on its way cannot be read
    name,               // a name the server cannot give back (a backslash, bytes that are not UTF-8)
    other,              // no rule places it here, or the walk left it out for another reason
};

struct LeftOut {
    LeftOutKind kind = LeftOutKind::other;
    std::string why;  // for the log

    friend bool operator==(const LeftOut&, const LeftOut&) = default;
};

// What a walk found under a save's name and left out, remote path -> why: a link, a special file, an
// unreadable file or folder (the folder's path ends in "/"), or a name the server's paths cannot give back
// (one holding a backslash, or bytes that are not UTF-8, in the file's name or a folder's). Such a save is
// neither sent nor taken as deleted.
using PassedOver = std::map<std::string, LeftOut>;

struct SaveScan {
    SaveSnapshot files;
    PassedOver passed_over;
    // The launcher's own temporary files found in the rule directories (a download cut short by a kill):
    // never taken for saves, removed by the next download.
    std::vector<LocalSaveFile> temporaries;
};

// Walks every usable rule (regular files only, no link below a rule directory followed, depth 1 or 16)
// and hashes what matches. Blocking.
SaveScan scan_save_files(const std::vector<api::CloudRule>& rules, const std::optional<SaveRoots>& roots);
// The scan's files alone.
SaveSnapshot snapshot_save_files(const std::vector<api::CloudRule>& rules, const std::optional<SaveRoots>& roots);

// ---------------------------------------------------------------------------------------------------
// Sync state and backups

// Remote path -> the digest both sides held at the last sync of that file.
using CloudSyncState = std::map<std::string, std::string>;

// <data dir>/cloud/<user>/<game>.json, both ids kept to ASCII letters, digits, "_" and "-".
std::optional<fs::path> cloud_state_path(const std::optional<fs::path>& data_dir, std::string_view user_id,
                                         std::string_view game_id);
// <data dir>/cloud-backups/<user>/<game>, or "cloud-backups" without a data directory.
fs::path cloud_backup_root(const std::optional<fs::path>& data_dir, std::string_view user_id, std::string_view game_id);

// A missing or unreadable file is an empty state.
CloudSyncState load_cloud_sync_state(const CloudSyncTarget& target);
// Written whole and atomically; a failure leaves the old state for the next sync.
void save_cloud_sync_state(const CloudSyncTarget& target, const CloudSyncState& state);

// ---------------------------------------------------------------------------------------------------
// Download before a session

// back_up_remote: changed on both sides with the local copy newer; the local copy stays (the upload
// after the session sends it) and the server's copy, which it replaces, is kept in the backup folder.
enum class CloudDownloadKind { fetch, fetch_conflict, back_up_remote, delete_local };

struct CloudDownloadStep {
    CloudDownloadKind kind = CloudDownloadKind::fetch;
    std::string remote_path;

    friend bool operator==(const CloudDownloadStep&, const CloudDownloadStep&) = default;
};

// Steps for the server's files in their order, then the local deletions in sync-state order.
using CloudDownloadPlan = std::vector<CloudDownloadStep>;

CloudDownloadPlan plan_cloud_download(const std::vector<api::RemoteFile>& remote, const SaveSnapshot& snapshot,
                                      const CloudSyncState& state);

// The name a download (or a backup copy) is written under before it replaces `file_name`: the extension
// replaced by "orvek-cloud-tmp" (game.sav -> game.orvek-cloud-tmp, .profile -> .profile.orvek-cloud-tmp).
std::string temporary_download_name(std::string_view file_name);
// Whether a file name is one temporary_download_name gives: the launcher's own, never a save.
bool is_temporary_download_name(std::string_view file_name);

// A save left as it is on this computer while the others were synced: its transfer failed or was
// refused, it is larger than the quota, or its copy could not be written. `reason` is shown to the user.
struct RefusedSave {
    std::string remote_path;
    std::string reason;

    friend bool operator==(const RefusedSave&, const RefusedSave&) = default;
};

struct CloudDownloadOutcome {
    std::vector<fs::path> backups;  // the copies that lost a conflict, set aside in the order made
    // How many of `backups` are this computer's copies (the server's copy stayed); the others are the
    // server's copies (this computer's stayed).
    std::uint64_t local_backups = 0;
    std::uint64_t downloaded = 0;
    std::uint64_t deleted = 0;
    std::uint64_t conflicts = 0;  // the number of backups
    // Saves whose server copy could not be brought here (a failed, cut or corrupt transfer, a failed
    // write): each stays as it was here and keeps its sync entry, and the others came down all the same.
    std::vector<RefusedSave> not_downloaded;

    // The folder holding the first backup (empty without one): what the conflict toast names.
    fs::path first_backup_folder() const;
};

// None: the game keeps no cloud saves.
using CloudDownloadResult = std::expected<std::optional<CloudDownloadOutcome>, CloudError>;

// Removes what an earlier download or backup cut short left behind, fetches what changed on the server
// (each save's signed URL asked for when its turn comes), backing up a local copy with unsynced changes
// before it is replaced, deletes what the server dropped, and records the new sync state. A save that
// cannot come down stays as it was and is named in the outcome; only a quit, or a failure with nothing
// done, fails the whole step. Waits first for the claim's turn (an empty claim is made here), so any
// earlier cloud operation of the same (user, game) ends first, and releases it when it ends.
asio::awaitable<CloudDownloadResult> download_cloud_saves(base::Runtime& runtime, api::SessionApiClient client,
                                                          CloudSyncTarget target, CloudSyncClaim claim);

// ---------------------------------------------------------------------------------------------------
// Upload after a session

// Each save judged by three copies: this computer's, the server's and the digest both held at this
// computer's last sync of it.
struct CloudUploadSet {
    // Changed only here (the server still holds the synced copy), or new here.
    std::vector<std::string> files;
    // Synced saves removed here and unchanged on the server since.
    std::vector<std::string> deleted;
    // Changed on both sides, or never synced and different: settled by the saves' times, the other copy kept.
    std::vector<std::string> contested;

    friend bool operator==(const CloudUploadSet&, const CloudUploadSet&) = default;
};

// What is left out: a save changed only on the server (the next download brings it), and a synced save
// unchanged here that the server no longer holds (deleted elsewhere; the next download removes it here).
CloudUploadSet collect_upload_set(const std::vector<api::RemoteFile>& remote, const SaveSnapshot& snapshot,
                                  const CloudSyncState& state);

// A save the upload left on this computer because of what stands at its place on disk.
struct LeftOutSave {
    std::string remote_path;
    LeftOutKind kind = LeftOutKind::other;

    friend bool operator==(const LeftOutSave&, const LeftOutSave&) = default;
};

struct CloudUploadOutcome {
    std::uint64_t uploaded = 0;  // paths committed, sent or not
    std::uint64_t deleted = 0;
    // Saves that stayed here while the others went up: the storage turned them away, they are larger
    // than the quota, or their transfer failed (they go at the next session); in upload order.
    std::vector<RefusedSave> refused;
    // Saves neither sent nor taken as deleted, by remote path.
    std::vector<LeftOutSave> left_out;
    // The copies that lost a conflict with another computer's: this computer's (the server's copy stayed
    // and now stands here too) or the server's (this computer's replaced it).
    std::vector<fs::path> backups;
    // How many of `backups` are this computer's copies.
    std::uint64_t local_backups = 0;
};

using CloudUploadResult = std::expected<std::optional<CloudUploadOutcome>, CloudError>;

// A place in the queue of cloud operations of one (user, game). Claims take their turn in the order
// they were made; dropping or releasing a claim lets the next one go. Move-only.
class CloudSyncClaim {
public:
    CloudSyncClaim() = default;
    CloudSyncClaim(CloudSyncClaim&& other) noexcept;
    CloudSyncClaim& operator=(CloudSyncClaim&& other) noexcept;
    CloudSyncClaim(const CloudSyncClaim&) = delete;
    CloudSyncClaim& operator=(const CloudSyncClaim&) = delete;
    ~CloudSyncClaim();

    // True once every earlier claim of the same (user, game) has been released.
    bool has_turn() const;
    // Resumes once every earlier claim of the same (user, game) has been released.
    asio::awaitable<void> wait_turn();
    void release();
    explicit operator bool() const { return m_ticket != nullptr; }

    struct Ticket;

private:
    friend CloudSyncClaim claim_cloud_sync(std::string_view user_id, std::string_view game_id);
    explicit CloudSyncClaim(std::shared_ptr<Ticket> ticket) : m_ticket(std::move(ticket)) {}

    std::shared_ptr<Ticket> m_ticket;
};

// Queues a claim without waiting; callable from any thread, the game's watch thread included.
CloudSyncClaim claim_cloud_sync(std::string_view user_id, std::string_view game_id);

// How far an upload's transfers are: bytes of its saves sent so far, of all it sends.
struct UploadProgress {
    std::uint64_t sent = 0;
    std::uint64_t total = 0;

    friend bool operator==(const UploadProgress&, const UploadProgress&) = default;
};

// The progress of the upload of (user, game) under way; none while none of its saves is being sent.
// Callable from any thread.
std::optional<UploadProgress> upload_progress(std::string_view user_id, std::string_view game_id);

// Sends what changed locally (signed PUTs between the upload and commit requests, each streamed from its
// file, each URL asked for when its turn comes) and records the new state after the commit. Only saves
// changed here since the last sync go; right before the commit the server's records are read again, and a
// save another computer committed meanwhile is a conflict. A save the storage refuses, one larger than the quota
// or one whose transfer fails is left out and the rest is sent and committed; only when every transfer
// failed and nothing else is to commit does the upload fail as a whole. A server copy another computer
// sent since the last sync is settled as the download settles it: the newer copy stays (here and on the
// server) and the other goes to the backup folder. A synced save counts as deleted only when nothing is at
// its place: a link, a special or unreadable file keeps the server's copy. Waits for the claim's turn (an
// empty claim is made here) and releases it when it ends. Any failure leaves the state as it was, so the
// next upload computes the same set.
asio::awaitable<CloudUploadResult> upload_cloud_saves(base::Runtime& runtime, api::SessionApiClient client,
                                                      CloudSyncTarget target, CloudSyncClaim claim);

}  // namespace halvenport::core::content::cloud_sync

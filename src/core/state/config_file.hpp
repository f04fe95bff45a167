#pragma once

// The configuration file has one owner, and each of its sections one writer. Whoever is given a section's
// writer changes those fields; everybody else only reads:
//
//   links.library_settings.change([&](config::LauncherConfig& config) { config.selected_game_id = id; });
//   const auto folders = links.config->read([](const config::LauncherConfig& c) { return c.library_folders; });
//
// A change applies in memory at once; the file is written after, by the file's own writer thread, so no
// caller waits for the disk or the secret store. Whoever must tell the user how the save went passes a
// callback, which hears the result of the write that holds its change:
//
//   settings.change(edit, [window](const std::expected<void, config::SaveError>& saved) {
//       base::post_to_ui([window, saved] { if (window) window->show_saved(saved); });
//   });
//
// The writer is the only way to save, so a section's changes can be found by its writer's type.

#include "core/state/config.hpp"
#include "core/state/shared.hpp"

#include <atomic>
#include <concepts>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace halvenport::core::state {

enum class ConfigSection {
    account,    // the user, the token, the saved accounts: through the session
    library,    // folders, game locations, the selected game, per-game settings: the library controller
    presence,   // persona status, offline mode: social's presence
    switches,   // language, setup, start with system, updates, menu shortcut, extra arguments, addresses
    play_time,  // the play time of each game: the game session
};

template <ConfigSection section>
class ConfigWriter;

// The place of one account request (GET /api/users/me, a purchase) in the order the requests left in,
// taken as it leaves: its reply is newer than every reply of a request that left before it.
struct AccountRequest {
    std::uint64_t number = 0;
};

using SaveResult = std::expected<void, config::SaveError>;
// Hears how the write holding a change went. Called on the file's writer thread (on the caller's, for an
// edit that changed nothing, or one made once the file has stopped); it must return at once and never wait for
// the file, so a UI caller posts what it shows.
using SaveDone = std::function<void(const SaveResult&)>;
// Writes a whole record to disk; config::save_config unless a test holds the disk.
using ConfigStore = std::function<SaveResult(const config::LauncherConfig&, secrets::Vault&)>;

// The record as read at start-up, changed in memory under its lock, and its one writer: a thread of the
// file's own that writes the latest record whole (config::save_config: temporary file, flush, rename,
// folder flush). Changes made while a write runs are written together by the next one.
class ConfigFile {
public:
    explicit ConfigFile(config::LauncherConfig record = {}, ConfigStore store = default_store());
    // Stops the writer, after it has written what is pending.
    ~ConfigFile();
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    // Runs `fn` with the record locked and returns what it returns, by value: `fn` copies what it needs
    // and returns at once.
    template <class F>
    requires std::invocable<F, const config::LauncherConfig&>
    auto read(F&& fn) const {
        using Result = std::invoke_result_t<F, const config::LauncherConfig&>;
        static_assert(!std::is_reference_v<Result>, "a reference would outlive the lock");
        return m_shared->record.with(
            [&](const config::LauncherConfig& record) -> Result { return std::forward<F>(fn)(record); });
    }
    config::LauncherConfig copy() const;
    // The number of the latest account request that has left (see AccountRecordWriter::ask); a record
    // whose `auth_user_reply` is above it holds a reply to a request that left later.
    std::uint64_t account_requests_sent() const { return m_shared->account_requests.load(); }

    // Returns once every change made before the call is written (or its write failed). For the end of
    // the process and for tests: never on the UI thread while it serves windows, never from a SaveDone.
    void flush() const;
    // Writes what is pending and ends the writer thread; a change after it stays in memory, unwritten
    // (its SaveDone hears an error). The process calls it at the very end of a quit.
    void stop() const;

    static ConfigStore default_store();

private:
    template <ConfigSection>
    friend class ConfigWriter;

    // Changes that one write answers: those made with the same vault while no write of theirs began.
    struct Pending {
        secrets::Vault* vault = nullptr;
        std::vector<SaveDone> done;
    };
    // What the file and its writer thread share: the thread holds it too, so a file let go on that
    // thread (by a SaveDone's captures) leaves the thread what it still reads.
    struct Shared {
        Locked<config::LauncherConfig> record;
        ConfigStore store;
        // Account requests numbered so far.
        std::atomic<std::uint64_t> account_requests{0};
        // The writer's queue; taken after the record's lock, never while a write runs.
        std::mutex queue_mutex;
        std::condition_variable queue_changed;
        std::deque<Pending> pending;
        bool writing = false;
        bool stopping = false;
        bool stopped = false;
        // The writer ends after a while without changes, so a launcher at rest holds no thread for it;
        // the next change starts another (joining the one that ended).
        bool writer_running = false;
        std::thread writer;
        // One write at a time, also while the file stops and its callers write themselves.
        std::mutex write_mutex;
        std::mutex stop_mutex;

        SaveResult write_now(secrets::Vault& vault);
        void write_pending();
    };

    // `edit` returns false when it changed nothing, and then nothing is written. Tokens and codes `vault`
    // accepts are written blank; `vault` must outlive the write.
    void change(const std::function<bool(config::LauncherConfig&)>& edit, secrets::Vault& vault, SaveDone done) const;

    // Locked for reading too, so the record can be read through a const file.
    const std::shared_ptr<Shared> m_shared;
};

// The one writer of a section of the file. The record stays changed in memory when the write fails: the
// writer logs why, a SaveDone hears it, and the next write of any section writes it again.
template <ConfigSection section>
class ConfigWriter {
public:
    explicit ConfigWriter(std::shared_ptr<const ConfigFile> file) : m_file(std::move(file)) {}

    const ConfigFile& file() const { return *m_file; }

    template <class F>
    auto read(F&& fn) const {
        return m_file->read(std::forward<F>(fn));
    }

    // Applies `edit` now and has the file written soon. An `edit` returning bool is written only when it
    // returns true. `done`, when given, hears how that write went.
    template <class F>
    void change(F&& edit, SaveDone done = {}) const {
        change(secrets::process_vault(), std::forward<F>(edit), std::move(done));
    }
    // The same, saving with `vault` (the one that keeps the secrets this change stores).
    template <class F>
    void change(secrets::Vault& vault, F&& edit, SaveDone done = {}) const {
        if constexpr (std::is_same_v<std::invoke_result_t<F, config::LauncherConfig&>, bool>)
            m_file->change(std::forward<F>(edit), vault, std::move(done));
        else
            m_file->change(
                [&](config::LauncherConfig& config) {
                    std::forward<F>(edit)(config);
                    return true;
                },
                vault, std::move(done));
    }

    // The account section only: an account request is numbered as it leaves, and its reply changes the
    // record only while the record holds no reply of a request that left after it, so an older reply
    // arriving late never undoes a newer one (a purchase taken back by a fetch sent before it). `edit`
    // runs under the record's lock as with change(); false when the reply was older or `edit` declined.
    AccountRequest ask() const requires(section == ConfigSection::account) {
        return AccountRequest{m_file->m_shared->account_requests.fetch_add(1) + 1};
    }
    template <class F>
    bool change_with_reply(AccountRequest request, F&& edit, SaveDone done = {}) const
        requires(section == ConfigSection::account) {
        bool applied = false;
        m_file->change(
            [&](config::LauncherConfig& config) {
                if (request.number <= config.auth_user_reply) return false;
                if (!std::forward<F>(edit)(config)) return false;
                config.auth_user_reply = request.number;
                applied = true;
                return true;
            },
            secrets::process_vault(), std::move(done));
        return applied;
    }

private:
    std::shared_ptr<const ConfigFile> m_file;
};

using AccountRecordWriter = ConfigWriter<ConfigSection::account>;
using LibrarySettingsWriter = ConfigWriter<ConfigSection::library>;
using PresenceSettingsWriter = ConfigWriter<ConfigSection::presence>;
using LauncherSwitchesWriter = ConfigWriter<ConfigSection::switches>;
using PlayTimeWriter = ConfigWriter<ConfigSection::play_time>;

}  // namespace halvenport::core::state

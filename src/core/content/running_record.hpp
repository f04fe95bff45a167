#pragma once

// A small record per running game beside the profile, so that a launcher started after the one that
// launched the game (after a quit, or a kill -9) knows it still runs. A process id alone is no proof:
// ids are reused, so a record names the process by its id, its start time since boot and the boot.

#include "json/json.hpp"

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace halvenport::core::content::running {

// One process for as long as it lives: field 22 of /proc/<pid>/stat (clock ticks after boot) and the
// boot's id tell a reused id apart.
struct ProcessIdentity {
    std::int64_t pid = 0;
    std::uint64_t start_ticks = 0;
    std::string boot_id;

    static constexpr auto json_fields() {
        using R = ProcessIdentity;
        return json::record<R>("ProcessIdentity", json::required("pid", &R::pid),
                               json::required("start_ticks", &R::start_ticks), json::required("boot_id", &R::boot_id));
    }
};

// The identity of a live process of this user; none when no such process is there (or it has ended and
// waits to be reaped), or when it belongs to another user.
std::optional<ProcessIdentity> identify_process(pid_t pid);

// Whether the process the identity names still runs: the same id, start time and boot.
bool still_runs(const ProcessIdentity& process);

// Whether `pid` is `root` or one of its descendants (a game started through a script or a wrapper).
bool descends_from(pid_t pid, pid_t root);

// A game a launcher of this profile started and has not seen end.
struct RunningGameRecord {
    std::string game_id;
    std::string game_name;
    std::optional<std::uint32_t> app_id;
    ProcessIdentity process;
    std::string install_dir;
    // The account the game was launched for, empty when none (offline or signed out): its cloud saves
    // go up only for that account.
    std::string user_id;
    // The session's token, which the game presents when it reconnects to the SDK server.
    std::string ipc_token;
    std::string rich_presence;
    std::string status_title;
    std::string status_detail;

    static constexpr auto json_fields() {
        using R = RunningGameRecord;
        return json::record<R>(
            "RunningGameRecord", json::required("game_id", &R::game_id), json::defaulted("game_name", &R::game_name),
            json::optional("app_id", &R::app_id), json::required("process", &R::process),
            json::defaulted("install_dir", &R::install_dir), json::defaulted("user_id", &R::user_id),
            json::defaulted("ipc_token", &R::ipc_token), json::defaulted("rich_presence", &R::rich_presence),
            json::defaulted("status_title", &R::status_title), json::defaulted("status_detail", &R::status_detail));
    }
};

// The records of one profile: a folder beside its configuration file, one file per game. Only the game
// session writes them. Safe from any thread; every call is a few small file operations.
class RunningGameRecords {
public:
    // The folder beside `config_path` ("<config file>.games"), so two profiles in one folder keep apart.
    static RunningGameRecords beside(const std::filesystem::path& config_path);
    explicit RunningGameRecords(std::filesystem::path dir) : m_dir(std::move(dir)) {}

    // Writes the record atomically (private to the user: it holds the session's token).
    std::expected<void, std::error_code> write(const RunningGameRecord& record) const;
    // Removes the game's record when it still names `process` (a newer session's record stays).
    void remove(const std::string& game_id, const ProcessIdentity& process) const;
    // The records whose game still runs, and those that name no live process (unreadable, ended,
    // or an id now taken by another program): the caller removes those.
    struct Found {
        std::vector<RunningGameRecord> running;
        std::vector<std::filesystem::path> stale;
    };
    Found read() const;

    const std::filesystem::path& dir() const { return m_dir; }
    std::filesystem::path path_of(std::string_view game_id) const;

private:
    std::filesystem::path m_dir;
};

}  // namespace halvenport::core::content::running

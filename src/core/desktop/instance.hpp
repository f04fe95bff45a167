#pragma once

#include "base/unique_fd.hpp"

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::core::desktop::instance {

// "halvenport", or "halvenport-<profile>" for a side-by-side profile.
std::string runtime_dir_name();

// The private directory that holds our sockets: XDG_RUNTIME_DIR when it names a directory, else the
// application's data directory, else the system temporary directory. Used only when it is a directory
// of this user with mode 0700, wherever it comes from; it is made and checked without following a link.
// The error: "runtime folder <dir> is not private: <what is wrong>".
std::expected<std::filesystem::path, std::string> runtime_dir();

std::filesystem::path instance_socket_path();
std::string sdk_socket_path();
std::string ui_socket_path(std::string_view id);

// The names, in the abstract socket namespace, at which the owner of the profile whose configuration file
// is `config` listens, so that starts with another runtime folder reach it: this user's id and a digest
// of the configuration's folder by its device and inode with the file's name (every path that reaches
// the folder, a bind mount's included, meets it), then one of the folder's path resolved (a start after
// the folder was removed still meets the owner). The folder's name comes first, and is left out when the
// folder cannot be opened. Anyone may bind or reach these names: they never decide who owns the profile.
// The namespace is the network namespace's: a start in another one does not see them.
std::vector<std::string> profile_lock_names(const std::filesystem::path& config);
// The first of profile_lock_names().
std::string profile_lock_name(const std::filesystem::path& config);

// What a second start hands to the running launcher.
struct InstanceRequest {
    std::optional<std::string> launch_id;
    bool hidden = false;   // --silent or --minimized
    bool updated = false;  // first start after a self-update: wait for the old launcher to leave
};

// "LAUNCH <id>\n", else "PING\n" when hidden, else "SHOW\n".
std::string instance_message(const InstanceRequest& request);

enum class InstanceOutcome {
    owner,        // this process runs as the launcher
    handed_over,  // the running launcher took the command; exit quietly
};

struct InstanceTiming {
    // Attempts at listening on a free profile before the start gives up.
    int tries = 15;
    // Pauses that a start after a self-update waits for the launcher before it to leave; on the last try
    // the command goes to that launcher.
    int tries_after_update = 150;
    std::chrono::milliseconds pause{100};
    // How long a start waits for an owner that takes no command (it is quitting, or still starting) to
    // answer or to leave: longer than a quit may take.
    std::chrono::milliseconds owner_wait{std::chrono::seconds(60)};
};

// Why a start can neither run nor hand over.
struct StartFailure {
    std::string reason;  // for the log and standard error
    std::string text;    // for the user, in the window that says so
};

// Becomes the single instance of the profile (keeping the listener) or hands the request to the one
// running. The owner is decided under locks that only this user can take: the one on "instance.lock"
// beside its socket in the private runtime folder (all an earlier version locks), and the configuration
// folder's, taken on the folder opened read-only (no write, no file): a turn that one start at a time
// holds while it decides, and a mark for this configuration file that the owner keeps. The mark counts
// as an owner only when no other user can open the folder; a profile's name that a process of another
// user holds is no owner and is left to it. A start connects to the owner through the profile's names,
// else through the runtime folder's socket, and only to a process of its own user. A hand-over counts
// only once the running launcher has answered that it took the command; one that has begun its quit
// takes none, and the start waits for the profile instead. The error says why the start can neither run
// nor hand over (a runtime folder that is not private, a profile whose owner never answers).
std::expected<InstanceOutcome, StartFailure> acquire_single_instance(const InstanceRequest& request,
                                                                     const InstanceTiming& timing = {});

// Gives the profile up, once the quit has written everything: a start after this may own it.
void release_profile_ownership();

// The quit has begun: the listener closes (its socket file goes), so later starts wait for the profile.
void stop_instance_commands();

// The listening sockets of the single instance: the one in the runtime folder and the profile's names it
// holds. Removing it deletes the socket file and refuses connections to the names, which stay bound until
// release_profile_ownership.
class InstanceListener {
public:
    InstanceListener(int fd, std::filesystem::path path, std::vector<int> profile_fds);
    InstanceListener(InstanceListener&& other) noexcept;
    InstanceListener& operator=(InstanceListener&& other) noexcept;
    ~InstanceListener();

    int fd() const { return m_fd; }
    const std::vector<int>& profile_fds() const { return m_profile_fds; }
    const std::filesystem::path& path() const { return m_path; }

private:
    void reset();
    int m_fd = -1;
    std::vector<int> m_profile_fds;
    std::filesystem::path m_path;
};

std::optional<InstanceListener> take_instance_listener();

// A command from another start: SHOW brings the launcher to the front, LAUNCH also starts a game, and
// PING (or anything not understood) only asks whether the launcher is there.
struct InstanceCommand {
    std::optional<std::string> launch_game_id;  // none: SHOW, or nothing when !show
    bool show = true;
    bool operator==(const InstanceCommand&) const = default;
};

// Reads one received command; PING, garbage and bad game ids give none (bad ids are logged).
std::optional<InstanceCommand> parse_instance_command(std::string_view bytes);

// The running launcher's answer to one start, which waits for it; owns the connection.
class InstanceReply {
public:
    explicit InstanceReply(base::UniqueFd connection) : m_connection(std::move(connection)) {}

    // The live event loop took the command: the start exits.
    void taken();
    // The quit has begun: the start waits for the profile and then runs itself. Dropping the reply
    // unanswered means the same.
    void refused();

private:
    void answer(std::string_view line);
    base::UniqueFd m_connection;
};

// Serves commands from every socket of the listener, one connection at a time, each read limited to 2 s,
// and only from processes of this user (the first connection of another user's is logged, no later one); `on_command`
// runs on this thread and must only post work elsewhere, with the reply for whoever takes the command. Returns when the
// listener is shut down.
void serve_instance_commands(InstanceListener listener, std::function<void(InstanceCommand, InstanceReply)> on_command);

}  // namespace halvenport::core::desktop::instance

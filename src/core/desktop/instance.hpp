#pragma once

#include "base/unique_fd.hpp"

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// The name, in the abstract socket namespace, that the owner of the profile whose configuration file is
// `config` binds and listens on: this user's id and a digest of the file's path with its folder
// resolved. Every start of one profile meets it whatever its environment (the runtime folder may differ
// between them), and binding it needs no file: a read-only or full configuration folder still starts,
// and nothing there can be removed or spoilt to make a second owner. The namespace is the network
// namespace's: a launcher in another one (a sandbox without the host's network) does not see it.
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
// running. The owner is decided by binding profile_lock_name(), which the owner keeps until it exits or
// calls release_profile_ownership, together with the lock on "instance.lock" beside its socket (all an
// earlier version locks); a start connects to that name, and only to a process of its own user. A
// hand-over counts only once the running launcher has answered that it took the command; one that has
// begun its quit takes none, and the start waits for the profile instead. The error says why the start
// can neither run nor hand over (a runtime folder that is not private, a profile whose owner never
// answers or is another user's process).
std::expected<InstanceOutcome, StartFailure> acquire_single_instance(const InstanceRequest& request,
                                                                     const InstanceTiming& timing = {});

// Gives the profile up, once the quit has written everything: a start after this may own it.
void release_profile_ownership();

// The quit has begun: the listener closes (its socket file goes), so later starts wait for the profile.
void stop_instance_commands();

// The listening sockets of the single instance: the one in the runtime folder and the profile's name.
// Removing it deletes the socket file and refuses connections to the name, which stays bound until
// release_profile_ownership.
class InstanceListener {
public:
    InstanceListener(int fd, std::filesystem::path path, int profile_fd);
    InstanceListener(InstanceListener&& other) noexcept;
    InstanceListener& operator=(InstanceListener&& other) noexcept;
    ~InstanceListener();

    int fd() const { return m_fd; }
    int profile_fd() const { return m_profile_fd; }
    const std::filesystem::path& path() const { return m_path; }

private:
    void reset();
    int m_fd = -1;
    int m_profile_fd = -1;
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

// Serves commands from both sockets, one connection at a time, each read limited to 2 s, and only from
// processes of this user; `on_command` runs on this thread and must only post work elsewhere, with the
// reply for whoever takes the command. Returns when the listener is shut down.
void serve_instance_commands(InstanceListener listener, std::function<void(InstanceCommand, InstanceReply)> on_command);

}  // namespace halvenport::core::desktop::instance

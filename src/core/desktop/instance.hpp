#pragma once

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
// application's data directory, else the system temporary directory. Created with mode 0700. A
// directory in the shared temporary folder is refused unless it is ours, not a link, and 0700.
std::expected<std::filesystem::path, std::string> runtime_dir();

std::filesystem::path instance_socket_path();
std::string sdk_socket_path();
std::string ui_socket_path(std::string_view id);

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
    handed_over,  // the command reached the running launcher; exit quietly
    failed,       // no owner could be reached or become; exit with an error
};

struct InstanceTiming {
    int tries = 15;
    int tries_after_update = 150;
    std::chrono::milliseconds pause{100};
};

// Becomes the single instance (keeping the listener) or hands the request to the one running. The
// owner is decided under an exclusive lock on "instance.lock" beside the socket, which the owner
// keeps after its listener is gone, until it exits or calls release_profile_ownership: two starts
// at the same moment never both run, and a live owner's socket is never replaced.
InstanceOutcome acquire_single_instance(const InstanceRequest& request, const InstanceTiming& timing = {});

// Gives the profile up, once the quit has written everything: a start after this may own it.
void release_profile_ownership();

// The listening socket of the single instance; removing it deletes the socket file.
class InstanceListener {
public:
    InstanceListener(int fd, std::filesystem::path path);
    InstanceListener(InstanceListener&& other) noexcept;
    InstanceListener& operator=(InstanceListener&& other) noexcept;
    ~InstanceListener();

    int fd() const { return m_fd; }
    const std::filesystem::path& path() const { return m_path; }

private:
    void reset();
    int m_fd = -1;
    std::filesystem::path m_path;
};

std::optional<InstanceListener> take_instance_listener();

// A command from another start: SHOW brings the launcher to the front, LAUNCH also starts a game.
struct InstanceCommand {
    std::optional<std::string> launch_game_id;  // none: SHOW
    bool operator==(const InstanceCommand&) const = default;
};

// Reads one received command; PING, garbage and bad game ids give none (bad ids are logged).
std::optional<InstanceCommand> parse_instance_command(std::string_view bytes);

// Serves commands one connection at a time, each read limited to 2 s; `on_command` runs on this
// thread and must only post work elsewhere. Returns when the listener is shut down.
void serve_instance_commands(InstanceListener listener, std::function<void(InstanceCommand)> on_command);

}  // namespace halvenport::core::desktop::instance

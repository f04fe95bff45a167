#include "core/desktop/instance.hpp"

#include "base/logging.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/unique_fd.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace halvenport::core::desktop::instance {
namespace fs = std::filesystem;

namespace {

const base::Logger& instance_log() {
    static const base::Logger logger("halvenport::core::instance");
    return logger;
}

std::mutex g_listener_mutex;
std::optional<InstanceListener> g_listener;

// The profile's owner holds an exclusive lock on a file beside the socket for as long as it runs;
// only the holder may bind (and so replace a leftover socket file). Its own mutex: releasing must
// not wait for a start that is looping under the listener's.
std::mutex g_ownership_mutex;
base::UniqueFd g_ownership;

std::optional<sockaddr_un> unix_address(const fs::path& path) {
    const std::string& text = path.native();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (text.empty() || text.size() >= sizeof(address.sun_path) || text.find('\0') != std::string::npos)
        return std::nullopt;
    std::memcpy(address.sun_path, text.data(), text.size());
    return address;
}

// A connected socket to `path`, or -1.
int connect_to(const fs::path& path) {
    const auto address = unix_address(path);
    if (!address) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The profile's ownership lock for the socket at `path`, taken without waiting. Fails while another
// launcher holds it: one that runs, or one between taking it and listening, or between its last
// listen and its exit. Close-on-exec, so a game started by the owner never keeps the profile.
std::expected<base::UniqueFd, std::string> lock_ownership(const fs::path& path) {
    // No runtime directory, no profile to own (and no lock file in whatever the working folder is).
    if (!path.has_parent_path()) return std::unexpected(std::string("invalid socket path"));
    const fs::path lock_path = path.parent_path() / "instance.lock";
    base::UniqueFd fd(open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) return std::unexpected(std::string(std::strerror(errno)));
    while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return std::unexpected(std::string("another launcher owns the profile"));
        return std::unexpected(std::string(std::strerror(errno)));
    }
    return fd;
}

// A listening socket at `path`, with the ownership lock held: a socket file found there belongs to a
// launcher that has ended, and is replaced.
std::expected<int, std::string> bind_at(const fs::path& path) {
    const auto address = unix_address(path);
    if (!address) return std::unexpected(std::string("invalid socket path"));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
    int rc = bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
    if (rc != 0 && errno == EADDRINUSE) {
        unlink(path.c_str());
        rc = bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
    }
    if (rc != 0 || listen(fd, 16) != 0) {
        const std::string error = std::strerror(errno);
        close(fd);
        return std::unexpected(error);
    }
    return fd;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<fs::path> data_base() {
    if (auto value = base::env_text("XDG_DATA_HOME"); value && fs::path(*value).is_absolute())
        return fs::path(*value) / "halvenport";
    if (auto home = base::env_text("HOME"); home && !home->empty()) return fs::path(*home) / ".local/share/halvenport";
    return std::nullopt;
}

void create_private_dir(const fs::path& dir) {
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    chmod(dir.c_str(), 0700);
}

}  // namespace

std::string runtime_dir_name() {
    if (const auto& profile = base::active_profile()) return "halvenport-" + *profile;
    return "halvenport";
}

std::expected<fs::path, std::string> runtime_dir() {
    std::error_code ec;
    if (auto value = base::env_text("XDG_RUNTIME_DIR"); value && !value->empty() && fs::is_directory(*value, ec)) {
        const fs::path dir = fs::path(*value) / runtime_dir_name();
        create_private_dir(dir);
        return dir;
    }
    if (auto data = data_base()) {
        const fs::path dir = *data / runtime_dir_name();
        create_private_dir(dir);
        return dir;
    }
    // The shared temporary folder: anyone could have made this name first, so it must be ours,
    // a real directory and private before our sockets go in.
    const fs::path dir = fs::temp_directory_path(ec) / runtime_dir_name();
    create_private_dir(dir);
    struct stat info {};
    if (lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 0777) != 0700)
        return std::unexpected("runtime directory " + dir.string() + " is not a private directory of this user");
    return dir;
}

fs::path instance_socket_path() {
    auto dir = runtime_dir();
    if (!dir) {
        instance_log().error("{}", dir.error());
        return {};
    }
    return *dir / "instance.sock";
}

std::string sdk_socket_path() {
    const auto path = instance_socket_path();
    return path.empty() ? std::string() : (path.parent_path() / "sdk.sock").string();
}

std::string ui_socket_path(std::string_view id) {
    const auto path = instance_socket_path();
    return path.empty() ? std::string() : (path.parent_path() / ("ui-" + std::string(id) + ".sock")).string();
}

std::string instance_message(const InstanceRequest& request) {
    if (request.launch_id) return "LAUNCH " + *request.launch_id + "\n";
    return request.hidden ? "PING\n" : "SHOW\n";
}

InstanceOutcome acquire_single_instance(const InstanceRequest& request, const InstanceTiming& timing) {
    std::lock_guard lock(g_listener_mutex);
    if (g_listener) return InstanceOutcome::owner;

    const std::string message = instance_message(request);
    const int tries = request.updated ? timing.tries_after_update : timing.tries;
    for (int attempt = 0;;) {
        if (const int fd = connect_to(instance_socket_path()); fd >= 0) {
            close(fd);
            const bool last_try = attempt == tries - 1;
            if (!request.updated || last_try) {
                if (request.updated)
                    instance_log().warn("Previous launcher instance did not exit after update; handing off to it");
                // Hand-over.
                if (const int peer = connect_to(instance_socket_path()); peer >= 0) {
                    const bool sent = write_all(peer, message);
                    close(peer);
                    if (!sent) {
                        instance_log().error("Could not hand the command over to the running launcher");
                        return InstanceOutcome::failed;
                    }
                    return InstanceOutcome::handed_over;
                }
                // It left meanwhile: try again to become the owner, never run beside a second one.
            }
        } else {
            const fs::path path = instance_socket_path();
            std::string busy;
            if (auto ownership = lock_ownership(path); !ownership) {
                busy = ownership.error();
            } else if (auto bound = bind_at(path); !bound) {
                busy = bound.error();
            } else {
                g_listener.emplace(*bound, path);
                std::lock_guard held(g_ownership_mutex);
                g_ownership = std::move(*ownership);
                return InstanceOutcome::owner;
            }
            instance_log().debug("Instance endpoint busy ({}); retrying", busy);
        }
        ++attempt;
        std::this_thread::sleep_for(timing.pause);
        if (attempt == tries) {
            instance_log().error("Could not become the running launcher nor reach it after {} tries", tries);
            return InstanceOutcome::failed;
        }
    }
}

void release_profile_ownership() {
    std::lock_guard lock(g_ownership_mutex);
    g_ownership = base::UniqueFd();
}

InstanceListener::InstanceListener(int fd, fs::path path) : m_fd(fd), m_path(std::move(path)) {}

InstanceListener::InstanceListener(InstanceListener&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {}

InstanceListener& InstanceListener::operator=(InstanceListener&& other) noexcept {
    if (this != &other) {
        reset();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

InstanceListener::~InstanceListener() {
    reset();
}

void InstanceListener::reset() {
    if (m_fd < 0) return;
    close(m_fd);
    m_fd = -1;
    unlink(m_path.c_str());
}

std::optional<InstanceListener> take_instance_listener() {
    std::lock_guard lock(g_listener_mutex);
    return std::exchange(g_listener, std::nullopt);
}

std::optional<InstanceCommand> parse_instance_command(std::string_view bytes) {
    const std::string decoded = base::decode_lossy_utf8(bytes);
    const std::string_view text = base::trim(decoded);
    if (text == "SHOW") {
        instance_log().info("Received SHOW command from another instance");
        return InstanceCommand{};
    }
    if (text.starts_with("LAUNCH ")) {
        const std::string_view id = base::trim(text.substr(7));
        const bool valid = std::ranges::all_of(id, [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        });
        if (!valid) {
            instance_log().warn("Ignoring LAUNCH with invalid game id");
            return std::nullopt;
        }
        instance_log().info({{"game_id", std::string(id)}}, "Received LAUNCH command from another instance");
        return InstanceCommand{std::string(id)};
    }
    return std::nullopt;
}

void serve_instance_commands(InstanceListener listener, std::function<void(InstanceCommand)> on_command) {
    while (true) {
        const int fd = accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINVAL || errno == EBADF) return;  // the listener was shut down
            // Out of descriptors and the like: pause a little instead of spinning on the error.
            if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // One silent client must not hold up later commands.
        pollfd ready{fd, POLLIN, 0};
        char buffer[256];
        ssize_t n = -1;
        if (poll(&ready, 1, 2000) == 1) n = recv(fd, buffer, sizeof buffer, 0);
        close(fd);
        if (n <= 0) continue;
        if (auto command = parse_instance_command(std::string_view(buffer, static_cast<std::size_t>(n))))
            on_command(std::move(*command));
    }
}

}  // namespace halvenport::core::desktop::instance

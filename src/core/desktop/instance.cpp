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

using Clock = std::chrono::steady_clock;

const base::Logger& instance_log() {
    static const base::Logger logger("halvenport::core::instance");
    return logger;
}

// What the running launcher answers a start: it took the command, or it has begun its quit.
constexpr std::string_view kTaken = "OK\n";
constexpr std::string_view kRefused = "QUITTING\n";

std::mutex g_listener_mutex;
std::optional<InstanceListener> g_listener;

// The owner's two locks, held for as long as it runs: the profile's, and the one beside its socket (the
// only one an earlier version takes), under which alone a socket file there may be replaced. Their own
// mutex: releasing must not wait for a start that is looping under the listener's.
std::mutex g_ownership_mutex;
base::UniqueFd g_profile_lock;
base::UniqueFd g_socket_lock;

// The listener being served, so that the quit can shut it down from any thread.
std::mutex g_serving_mutex;
int g_serving_fd = -1;

std::optional<sockaddr_un> unix_address(const fs::path& path) {
    const std::string& text = path.native();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (text.empty() || text.size() >= sizeof(address.sun_path) || text.find('\0') != std::string::npos)
        return std::nullopt;
    std::memcpy(address.sun_path, text.data(), text.size());
    return address;
}

// A connected socket to `path`, or an invalid one.
base::UniqueFd connect_to(const fs::path& path) {
    const auto address = unix_address(path);
    if (!address) return base::UniqueFd();
    base::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return fd;
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) return base::UniqueFd();
    return fd;
}

struct LockFile {
    base::UniqueFd fd;
    bool held = false;  // false: another launcher holds it
};

// The lock file at `path`, and its exclusive lock when no one else holds it. Close-on-exec, so a game
// started by the owner never keeps the profile; refused when it is a link or another user's file.
std::expected<LockFile, std::string> try_lock(const fs::path& path) {
    LockFile lock{base::UniqueFd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))};
    if (!lock.fd) return std::unexpected("could not open the lock " + path.string() + ": " + std::strerror(errno));
    struct stat info {};
    if (fstat(lock.fd.get(), &info) != 0 || info.st_uid != geteuid())
        return std::unexpected("the lock " + path.string() + " belongs to another user");
    while (flock(lock.fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return lock;
        return std::unexpected("could not lock " + path.string() + ": " + std::strerror(errno));
    }
    lock.held = true;
    return lock;
}

// The owner's socket as it recorded it in the profile's lock: one absolute path and a line feed. None
// while it has not recorded it yet.
std::optional<fs::path> recorded_socket(int lock_fd) {
    char buffer[sizeof(sockaddr_un::sun_path) + 1];
    ssize_t n;
    do {
        n = pread(lock_fd, buffer, sizeof buffer, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return std::nullopt;
    const std::string_view text(buffer, static_cast<std::size_t>(n));
    const auto end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    fs::path path(text.substr(0, end));
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// Replaces the record in the profile's lock (empty: none yet). A start that reads it half-written finds
// no socket there and tries again.
void record_socket(int lock_fd, const std::string& line) {
    if (!line.empty() && pwrite(lock_fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size()))
        instance_log().warn("Could not record the launcher's socket beside the profile: {}", std::strerror(errno));
    (void)!ftruncate(lock_fd, static_cast<off_t>(line.size()));
}

// A listening socket at `path`, with the socket's lock held: a socket file found there belongs to a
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

enum class Delivery {
    taken,       // the running launcher answered that it took the command
    refused,     // it is quitting, it went, or it did not answer in time
    unanswered,  // it read the command and closed without a word, as versions before the answer did
    unreachable  // nothing listens there
};

// Hands `message` to the launcher listening at `socket` and waits, until `deadline`, for its answer.
Delivery hand_over(const fs::path& socket, std::string_view message, Clock::time_point deadline) {
    const base::UniqueFd peer = connect_to(socket);
    if (!peer) return Delivery::unreachable;
    if (!write_all(peer.get(), message)) return Delivery::refused;
    char answer[16];
    std::size_t got = 0;
    while (got < sizeof answer) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Delivery::refused;
        pollfd ready{peer.get(), POLLIN, 0};
        const int rc = poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
        if (rc == 0 || (rc < 0 && errno == EINTR)) continue;
        if (rc < 0) return Delivery::refused;
        const ssize_t n = recv(peer.get(), answer + got, sizeof answer - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Delivery::refused;  // reset: the listener went with the command unread
        if (n == 0) return got == 0 ? Delivery::unanswered : Delivery::refused;
        got += static_cast<std::size_t>(n);
        if (std::memchr(answer, '\n', got) != nullptr) break;
    }
    return std::string_view(answer, got) == kTaken ? Delivery::taken : Delivery::refused;
}

std::optional<fs::path> data_base() {
    if (auto value = base::env_text("XDG_DATA_HOME"); value && fs::path(*value).is_absolute())
        return fs::path(*value) / "halvenport";
    if (auto home = base::env_text("HOME"); home && !home->empty()) return fs::path(*home) / ".local/share/halvenport";
    return std::nullopt;
}

std::expected<fs::path, std::string> private_dir(const fs::path& dir) {
    if (auto made = base::ensure_private_dir(dir); !made)
        return std::unexpected("runtime folder " + dir.string() + " is not private: " + made.error());
    return dir;
}

}  // namespace

std::string runtime_dir_name() {
    if (const auto& profile = base::active_profile()) return "halvenport-" + *profile;
    return "halvenport";
}

std::expected<fs::path, std::string> runtime_dir() {
    std::error_code ec;
    if (auto value = base::env_text("XDG_RUNTIME_DIR"); value && !value->empty() && fs::is_directory(*value, ec))
        return private_dir(fs::path(*value) / runtime_dir_name());
    if (auto data = data_base()) {
        fs::create_directories(*data, ec);
        return private_dir(*data / runtime_dir_name());
    }
    // The shared temporary folder: anyone could have made this name first.
    return private_dir(fs::temp_directory_path(ec) / runtime_dir_name());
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

fs::path profile_lock_path() {
    fs::path path = base::config_path();
    path += ".lock";
    return path;
}

std::string instance_message(const InstanceRequest& request) {
    if (request.launch_id) return "LAUNCH " + *request.launch_id + "\n";
    return request.hidden ? "PING\n" : "SHOW\n";
}

std::expected<InstanceOutcome, std::string> acquire_single_instance(const InstanceRequest& request,
                                                                    const InstanceTiming& timing) {
    std::lock_guard lock(g_listener_mutex);
    if (g_listener) return InstanceOutcome::owner;

    const std::string message = instance_message(request);
    const fs::path lock_path = profile_lock_path();
    if (lock_path.has_parent_path()) {
        std::error_code ignored;
        fs::create_directories(lock_path.parent_path(), ignored);
    }
    // After a self-update the launcher before this one has this many pauses to leave; then it gets the command.
    const int update_wait = request.updated ? std::max(timing.tries_after_update - 1, 0) : 0;
    const auto give_up =
        Clock::now() + timing.owner_wait + (request.updated ? timing.pause * update_wait : Clock::duration{});
    int failed_listens = 0;
    bool said_waiting = false;
    const auto failed = [](std::string error) {
        instance_log().error("{}", error);
        return std::unexpected(std::move(error));
    };
    const auto dir = runtime_dir();
    if (!dir) return failed(dir.error());
    const fs::path socket = *dir / "instance.sock";
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(timing.pause);
        auto profile = try_lock(lock_path);
        if (!profile) return failed(profile.error());

        const bool hand_over_now = attempt >= update_wait;
        const auto deliver = [&](const fs::path& to) {
            if (request.updated && attempt == update_wait)
                instance_log().warn("Previous launcher instance did not exit after update; handing off to it");
            return hand_over(to, message, give_up);
        };
        if (!profile->held) {
            // Another launcher owns the profile, wherever its socket lies.
            if (hand_over_now) {
                const auto recorded = recorded_socket(profile->fd.get());
                if (recorded && deliver(*recorded) == Delivery::taken) return InstanceOutcome::handed_over;
            }
        } else {
            // The profile is free; the socket's place may still be held by a launcher of an earlier version,
            // which locks only there.
            auto place = try_lock(*dir / "instance.lock");
            if (!place) return failed(place.error());
            if (!place->held) {
                if (hand_over_now) {
                    // That version answers nothing: what it read, it took.
                    const Delivery delivery = deliver(socket);
                    if (delivery == Delivery::taken || delivery == Delivery::unanswered)
                        return InstanceOutcome::handed_over;
                }
            } else {
                record_socket(profile->fd.get(), {});
                auto bound = bind_at(socket);
                if (bound) {
                    record_socket(profile->fd.get(), socket.string() + "\n");
                    g_listener.emplace(*bound, socket);
                    std::lock_guard held(g_ownership_mutex);
                    g_profile_lock = std::move(profile->fd);
                    g_socket_lock = std::move(place->fd);
                    return InstanceOutcome::owner;
                }
                instance_log().debug("Instance endpoint busy ({}); retrying", bound.error());
                if (++failed_listens >= timing.tries)
                    return failed("could not listen at " + socket.string() + ": " + bound.error());
                continue;
            }
        }
        if (hand_over_now && !said_waiting) {
            said_waiting = true;
            instance_log().info("The running launcher did not take the command; waiting for the profile to be free");
        }
        if (Clock::now() >= give_up)
            return failed("the profile " + base::config_path().string() +
                          " is in use by another launcher, which does not answer");
    }
}

void release_profile_ownership() {
    std::lock_guard lock(g_ownership_mutex);
    g_socket_lock = base::UniqueFd();
    g_profile_lock = base::UniqueFd();
}

void stop_instance_commands() {
    {
        // Not served yet: dropping it removes the socket file.
        std::lock_guard lock(g_listener_mutex);
        g_listener.reset();
    }
    std::lock_guard lock(g_serving_mutex);
    // Accept returns at once, and connecting is refused from now on.
    if (g_serving_fd >= 0) shutdown(g_serving_fd, SHUT_RDWR);
}

void InstanceReply::taken() {
    answer(kTaken);
}

void InstanceReply::refused() {
    answer(kRefused);
}

void InstanceReply::answer(std::string_view line) {
    if (!m_connection) return;
    // A few bytes into an empty socket buffer: this never waits, wherever it is called.
    (void)!send(m_connection.get(), line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    m_connection = base::UniqueFd();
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

void serve_instance_commands(InstanceListener listener,
                             std::function<void(InstanceCommand, InstanceReply)> on_command) {
    struct Serving {
        explicit Serving(int fd) {
            std::lock_guard lock(g_serving_mutex);
            g_serving_fd = fd;
        }
        // Before the listener closes: its number may be reused afterwards.
        ~Serving() {
            std::lock_guard lock(g_serving_mutex);
            g_serving_fd = -1;
        }
    } serving(listener.fd());
    while (true) {
        base::UniqueFd connection(accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection) {
            if (errno == EINVAL || errno == EBADF) return;  // the listener was shut down
            // Out of descriptors and the like: pause a little instead of spinning on the error.
            if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // One silent client must not hold up later commands.
        pollfd ready{connection.get(), POLLIN, 0};
        char buffer[256];
        ssize_t n = -1;
        if (poll(&ready, 1, 2000) == 1) n = recv(connection.get(), buffer, sizeof buffer, 0);
        if (n <= 0) continue;
        // Whatever is not a command still asks whether a launcher is there.
        auto command = parse_instance_command(std::string_view(buffer, static_cast<std::size_t>(n)));
        on_command(command.value_or(InstanceCommand{.show = false}), InstanceReply(std::move(connection)));
    }
}

}  // namespace halvenport::core::desktop::instance

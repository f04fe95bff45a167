#include "core/desktop/instance.hpp"

#include "base/logging.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/unique_fd.hpp"
#include "core/content/sha256.hpp"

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
#include <cstddef>
#include <cstring>
#include <mutex>
#include <span>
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

// What a start that cannot run tells the user.
constexpr std::string_view kRuntimeFolderText =
    "A pasta de execução do Halvenport não é uma pasta privada deste usuário. Verifique-a e tente de novo.";
constexpr std::string_view kCannotListenText =
    "O Halvenport não conseguiu abrir as suas conexões locais e não pode iniciar.";
constexpr std::string_view kAnotherUserText = "Este perfil do Halvenport está em uso por outro usuário.";
constexpr std::string_view kNoAnswerText =
    "O Halvenport já está aberto neste perfil, mas não responde. Feche-o e tente de novo.";

// What the running launcher answers a start: it took the command, or it has begun its quit.
constexpr std::string_view kTaken = "OK\n";
constexpr std::string_view kRefused = "QUITTING\n";

std::mutex g_listener_mutex;
std::optional<InstanceListener> g_listener;

// The owner's two locks, held for as long as it runs: the profile's (a second descriptor of its bound
// name, which keeps the name after the listener has gone), and the one beside its socket (the only one
// an earlier version takes), under which alone a socket file there may be replaced. Their own mutex:
// releasing must not wait for a start that is looping under the listener's.
std::mutex g_ownership_mutex;
base::UniqueFd g_profile_lock;
base::UniqueFd g_socket_lock;

// The listeners being served, so that the quit can shut them down from any thread.
std::mutex g_serving_mutex;
int g_serving_fd = -1;
int g_serving_profile_fd = -1;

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

// The address of a name in the abstract namespace: no file, and the kernel frees it with its last descriptor.
struct AbstractAddress {
    sockaddr_un address{};
    socklen_t length = 0;
};

AbstractAddress abstract_address(std::string_view name) {
    AbstractAddress result;
    result.address.sun_family = AF_UNIX;
    const std::size_t size = std::min(name.size(), sizeof(result.address.sun_path) - 1);
    std::memcpy(result.address.sun_path + 1, name.data(), size);
    result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
    return result;
}

// The user id of the process at the other end of a connected Unix socket.
std::optional<uid_t> peer_user(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
    return credentials.uid;
}

bool peer_is_this_user(int fd) {
    const auto uid = peer_user(fd);
    return uid && *uid == geteuid();
}

struct ProfileLock {
    base::UniqueFd fd;  // bound to the profile's name, not listening yet
    bool held = false;  // false: another process has the name
};

// Binding the profile's name is its lock: it needs nothing on disk, nothing can remove it from under the
// owner, and it is free again the moment the owner's process ends, however it ends.
std::expected<ProfileLock, std::string> try_lock_profile(const std::string& name) {
    ProfileLock lock{base::UniqueFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))};
    if (!lock.fd) return std::unexpected(std::string("could not make the profile's lock: ") + std::strerror(errno));
    const auto address = abstract_address(name);
    if (bind(lock.fd.get(), reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0) {
        lock.held = true;
    } else if (errno != EADDRINUSE) {
        return std::unexpected(std::string("could not take the profile's lock: ") + std::strerror(errno));
    }
    return lock;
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
    taken,         // the running launcher answered that it took the command
    refused,       // it is quitting, it went, or it did not answer in time
    unanswered,    // it read the command and closed without a word, as versions before the answer did
    unreachable,   // nothing listens there
    another_user,  // a process of another user holds the profile's name
};

// Hands `message` over the connection `peer` and waits, until `deadline`, for the answer.
Delivery hand_over(const base::UniqueFd& peer, std::string_view message, Clock::time_point deadline) {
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

// The owner of the profile's name: refused while it is not listening (it is starting, or quitting).
Delivery hand_over_to_owner(const std::string& name, std::string_view message, Clock::time_point deadline) {
    base::UniqueFd peer(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!peer) return Delivery::refused;
    const auto address = abstract_address(name);
    if (connect(peer.get(), reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0)
        return Delivery::refused;
    // Anyone may bind a name in the abstract namespace: the command goes only to this user's launcher.
    if (!peer_is_this_user(peer.get())) return Delivery::another_user;
    const Delivery delivery = hand_over(peer, message, deadline);
    // This version always answers: a silent close is a quit that dropped the command.
    return delivery == Delivery::unanswered ? Delivery::refused : delivery;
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

std::string profile_lock_name(const fs::path& config) {
    // The folder resolved, the file name as it is: every way of naming the folder meets one owner, and
    // a link in the file's place is one profile with the file a save puts there.
    std::error_code ignored;
    const fs::path absolute = fs::absolute(config, ignored);
    fs::path folder = fs::weakly_canonical(absolute.parent_path(), ignored);
    if (folder.empty()) folder = absolute.parent_path();
    const std::string digest = content::to_hex(content::sha256_of((folder / absolute.filename()).native()));
    return "halvenport-profile-" + std::to_string(geteuid()) + "-" + digest.substr(0, 32);
}

std::string instance_message(const InstanceRequest& request) {
    if (request.launch_id) return "LAUNCH " + *request.launch_id + "\n";
    return request.hidden ? "PING\n" : "SHOW\n";
}

std::expected<InstanceOutcome, StartFailure> acquire_single_instance(const InstanceRequest& request,
                                                                     const InstanceTiming& timing) {
    std::lock_guard lock(g_listener_mutex);
    if (g_listener) return InstanceOutcome::owner;

    const std::string message = instance_message(request);
    const std::string profile_name = profile_lock_name(base::config_path());
    // After a self-update the launcher before this one has this many pauses to leave; then it gets the command.
    const int update_wait = request.updated ? std::max(timing.tries_after_update - 1, 0) : 0;
    const auto give_up =
        Clock::now() + timing.owner_wait + (request.updated ? timing.pause * update_wait : Clock::duration{});
    int failed_listens = 0;
    bool said_waiting = false;
    const auto failed = [](std::string error, std::string_view text = kCannotListenText) {
        instance_log().error("{}", error);
        return std::unexpected(StartFailure{std::move(error), std::string(text)});
    };
    const auto dir = runtime_dir();
    if (!dir) return failed(dir.error(), kRuntimeFolderText);
    const fs::path socket = *dir / "instance.sock";
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(timing.pause);
        auto profile = try_lock_profile(profile_name);
        if (!profile) return failed(profile.error());

        const bool hand_over_now = attempt >= update_wait;
        const auto announce = [&] {
            if (request.updated && attempt == update_wait)
                instance_log().warn("Previous launcher instance did not exit after update; handing off to it");
        };
        if (!profile->held) {
            // Another launcher owns the profile, whatever its runtime folder.
            if (hand_over_now) {
                announce();
                const Delivery delivery = hand_over_to_owner(profile_name, message, give_up);
                if (delivery == Delivery::taken) return InstanceOutcome::handed_over;
                if (delivery == Delivery::another_user)
                    return failed(
                        "the profile " + base::config_path().string() + " is held by a process of another user",
                        kAnotherUserText);
            }
        } else {
            // The profile is ours; the socket's place may still be held by a launcher of an earlier version,
            // which locks only there.
            auto place = try_lock(*dir / "instance.lock");
            if (!place) return failed(place.error());
            if (!place->held) {
                profile->fd = base::UniqueFd();
                if (hand_over_now) {
                    announce();
                    // That version answers nothing: what it read, it took.
                    const Delivery delivery = hand_over(connect_to(socket), message, give_up);
                    if (delivery == Delivery::taken || delivery == Delivery::unanswered)
                        return InstanceOutcome::handed_over;
                }
            } else {
                auto bound = bind_at(socket);
                if (bound && listen(profile->fd.get(), 16) != 0) {
                    close(*bound);
                    bound = std::unexpected(std::string(std::strerror(errno)));
                }
                if (bound) {
                    base::UniqueFd kept(fcntl(profile->fd.get(), F_DUPFD_CLOEXEC, 0));
                    if (!kept) {
                        const std::string error = std::strerror(errno);
                        close(*bound);
                        unlink(socket.c_str());
                        return failed("could not keep the profile's lock: " + error);
                    }
                    g_listener.emplace(*bound, socket, profile->fd.release());
                    std::lock_guard held(g_ownership_mutex);
                    g_profile_lock = std::move(kept);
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
            return failed(
                "the profile " + base::config_path().string() + " is in use by another launcher, which does not answer",
                kNoAnswerText);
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
    // Accept returns at once, and connecting is refused from now on; the profile's name stays bound. The
    // profile's name goes first: a start the runtime folder's socket refuses is refused there too, and never
    // hands its command to a launcher that will not answer it.
    if (g_serving_profile_fd >= 0) shutdown(g_serving_profile_fd, SHUT_RDWR);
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

InstanceListener::InstanceListener(int fd, fs::path path, int profile_fd)
    : m_fd(fd), m_profile_fd(profile_fd), m_path(std::move(path)) {}

InstanceListener::InstanceListener(InstanceListener&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_profile_fd(std::exchange(other.m_profile_fd, -1)),
      m_path(std::move(other.m_path)) {}

InstanceListener& InstanceListener::operator=(InstanceListener&& other) noexcept {
    if (this != &other) {
        reset();
        m_fd = std::exchange(other.m_fd, -1);
        m_profile_fd = std::exchange(other.m_profile_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

InstanceListener::~InstanceListener() {
    reset();
}

void InstanceListener::reset() {
    if (m_profile_fd >= 0) {
        // The owner keeps the name until it gives the profile up; from now on it refuses connections.
        shutdown(m_profile_fd, SHUT_RDWR);
        close(m_profile_fd);
        m_profile_fd = -1;
    }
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
        Serving(int fd, int profile_fd) {
            std::lock_guard lock(g_serving_mutex);
            g_serving_fd = fd;
            g_serving_profile_fd = profile_fd;
        }
        // Before the listener closes: its numbers may be reused afterwards.
        ~Serving() {
            std::lock_guard lock(g_serving_mutex);
            g_serving_fd = -1;
            g_serving_profile_fd = -1;
        }
    } serving(listener.fd(), listener.profile_fd());
    pollfd listening[2] = {{listener.fd(), POLLIN, 0}, {listener.profile_fd(), POLLIN, 0}};
    const nfds_t count = listener.profile_fd() >= 0 ? 2 : 1;
    while (true) {
        if (poll(listening, count, -1) < 0) {
            if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        for (const pollfd& ready : std::span(listening, count)) {
            if (ready.revents == 0) continue;
            base::UniqueFd connection(accept4(ready.fd, nullptr, nullptr, SOCK_CLOEXEC));
            if (!connection) {
                if (errno == EINVAL || errno == EBADF) return;  // the listener was shut down
                // Out of descriptors and the like: pause a little instead of spinning on the error.
                if (errno != EINTR && errno != EAGAIN) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            // The profile's name can be reached by anyone: only this user's starts give commands.
            if (!peer_is_this_user(connection.get())) {
                instance_log().warn("Ignoring a connection from a process of another user");
                continue;
            }
            // One silent client must not hold up later commands.
            pollfd readable{connection.get(), POLLIN, 0};
            char buffer[256];
            ssize_t n = -1;
            if (poll(&readable, 1, 2000) == 1) n = recv(connection.get(), buffer, sizeof buffer, 0);
            if (n <= 0) continue;
            // Whatever is not a command still asks whether a launcher is there.
            auto command = parse_instance_command(std::string_view(buffer, static_cast<std::size_t>(n)));
            on_command(command.value_or(InstanceCommand{.show = false}), InstanceReply(std::move(connection)));
        }
    }
}

}  // namespace halvenport::core::desktop::instance

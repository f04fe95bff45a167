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
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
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

// What a start that cannot run tells the user.
constexpr std::string_view kRuntimeFolderText =
    "A pasta de execução do Halvenport não é uma pasta privada deste usuário. Verifique-a e tente de novo.";
constexpr std::string_view kCannotListenText =
    "O Halvenport não conseguiu abrir as suas conexões locais e não pode iniciar.";
constexpr std::string_view kNoAnswerText =
    "O Halvenport já está aberto neste perfil, mas não responde. Feche-o e tente de novo.";
constexpr std::string_view kUnreachableText =
    "O Halvenport já está aberto neste perfil em outro ambiente (outra rede ou outra pasta de execução), que "
    "esta inicialização não alcança. Use-o por lá, ou feche-o e tente de novo.";

// What the running launcher answers a start: it took the command, or it has begun its quit.
constexpr std::string_view kTaken = "OK\n";
constexpr std::string_view kRefused = "QUITTING\n";

std::mutex g_listener_mutex;
std::optional<InstanceListener> g_listener;

// The owner's locks, held for as long as it runs: the profile's names it could bind (second descriptors
// of them, which keep the names after the listener has gone), the configuration folder with this
// profile's mark on it, and the lock beside its socket (the only one an earlier version takes), under
// which alone a socket file there may be replaced. Their own mutex: releasing must not wait for a start
// that is looping under the listener's.
std::mutex g_ownership_mutex;
std::vector<base::UniqueFd> g_profile_locks;
base::UniqueFd g_profile_folder;
base::UniqueFd g_socket_lock;

// The listeners being served, so that the quit can shut them down from any thread.
std::mutex g_serving_mutex;
int g_serving_fd = -1;
std::vector<int> g_serving_profile_fds;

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

// The configuration's folder, opened read-only: its locks need no write, and they are the folder's
// whatever path reached it.
struct ProfileFolder {
    base::UniqueFd fd;
    dev_t device = 0;
    ino_t inode = 0;
    // No other user can open it, so no other user can hold its locks.
    bool only_ours = false;
};

// Whether the folder whose status is `opened`, reached at the parent of `config`, lies inside a folder of
// this user (or the system's) that no one else may pass through, such as a home folder of mode 0700.
bool behind_a_closed_folder(const fs::path& config, const struct stat& opened) {
    std::error_code ec;
    const fs::path folder = fs::canonical(config.parent_path(), ec);
    struct stat info {};
    // Only when the path still names the folder that was opened.
    if (ec || stat(folder.c_str(), &info) != 0 || info.st_dev != opened.st_dev || info.st_ino != opened.st_ino)
        return false;
    for (fs::path above = folder.parent_path(); !above.empty(); above = above.parent_path()) {
        if (stat(above.c_str(), &info) != 0) return false;
        const bool closed = (info.st_uid == geteuid() || info.st_uid == 0) &&
                            (info.st_mode & (S_IXGRP | S_IXOTH)) == 0 &&
                            getxattr(above.c_str(), "system.posix_acl_access", nullptr, 0) < 0;
        if (closed) return true;
        if (above == above.root_path()) break;
    }
    return false;
}

std::optional<ProfileFolder> open_profile_folder(const fs::path& config) {
    std::error_code ignored;
    const fs::path absolute = fs::absolute(config, ignored);
    ProfileFolder folder{base::UniqueFd(open(absolute.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))};
    struct stat info {};
    if (!folder.fd || fstat(folder.fd.get(), &info) != 0) return std::nullopt;
    folder.device = info.st_dev;
    folder.inode = info.st_ino;
    // Opening a folder takes the right to read it, and to pass through every folder above it; an access
    // list may give either to others too.
    const bool has_access_list = fgetxattr(folder.fd.get(), "system.posix_acl_access", nullptr, 0) >= 0;
    folder.only_ours = info.st_uid == geteuid() && (info.st_mode & (S_IRGRP | S_IROTH)) == 0 && !has_access_list;
    if (!folder.only_ours && info.st_uid == geteuid()) folder.only_ours = behind_a_closed_folder(absolute, info);
    return folder;
}

std::string name_from(std::string_view identity) {
    const std::string digest = content::to_hex(content::sha256_of(identity));
    return "halvenport-profile-" + std::to_string(geteuid()) + "-" + digest.substr(0, 32);
}

// The name of the folder by its device and inode, with the file's name: the same however it is reached.
std::string folder_name(const ProfileFolder& folder, const fs::path& config) {
    return name_from("folder:" + std::to_string(folder.device) + ":" + std::to_string(folder.inode) + "/" +
                     config.filename().native());
}

std::string path_name(const fs::path& config) {
    // The folder resolved, the file name as it is: a link in the file's place is one profile with the
    // file a save puts there.
    std::error_code ignored;
    const fs::path absolute = fs::absolute(config, ignored);
    fs::path folder = fs::weakly_canonical(absolute.parent_path(), ignored);
    if (folder.empty()) folder = absolute.parent_path();
    return name_from((folder / absolute.filename()).native());
}

std::vector<std::string> names_of(const std::optional<ProfileFolder>& folder, const fs::path& config) {
    std::vector<std::string> names;
    if (folder) names.push_back(folder_name(*folder, config));
    names.push_back(path_name(config));
    return names;
}

// Where in the folder this configuration file's mark lies: one byte of its own, so that profiles whose
// files share a folder are owned apart.
struct flock mark_range(const fs::path& config, short type) {
    const auto digest = content::sha256_of(config.filename().native());
    std::uint64_t place = 0;
    for (std::size_t i = 0; i < 8; ++i) place = (place << 8) | static_cast<std::uint8_t>(digest[i]);
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(place >> 2);  // any offset below the largest
    range.l_len = 1;
    return range;
}

// Whether an owner has put its mark for this file on the folder. A read lock is all that a read-only
// descriptor can take; whether one is there is asked as for a write lock, which any read lock stands in.
bool is_marked(const ProfileFolder& folder, const fs::path& config) {
    struct flock probe = mark_range(config, F_WRLCK);
    if (fcntl(folder.fd.get(), F_OFD_GETLK, &probe) != 0) return false;
    return probe.l_type != F_UNLCK;
}

bool put_mark(const ProfileFolder& folder, const fs::path& config) {
    struct flock mark = mark_range(config, F_RDLCK);
    return fcntl(folder.fd.get(), F_OFD_SETLK, &mark) == 0;
}

enum class Turn { taken, busy, none };

// One start at a time decides under the folder's own lock; it is given back once the start has decided.
Turn take_turn(const ProfileFolder& folder) {
    while (flock(folder.fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? Turn::busy : Turn::none;  // a file system without locks
    }
    return Turn::taken;
}

// What a start found at one of the profile's names.
struct NameFound {
    base::UniqueFd bound;       // ours now: it was free
    base::UniqueFd connected;   // a launcher of this user listens there
    bool another_user = false;  // a process of another user holds it
    bool refused = false;       // held, but it takes no connection (a launcher starting or quitting, or anyone)
};

// Binding the name is tried first: it needs nothing on disk, and it is free again the moment its holder's
// process ends, however it ends. A name in use is asked who holds it.
std::expected<NameFound, std::string> look_at_name(const std::string& name) {
    NameFound found;
    found.bound = base::UniqueFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!found.bound) return std::unexpected(std::string("could not make the profile's lock: ") + std::strerror(errno));
    const auto address = abstract_address(name);
    if (bind(found.bound.get(), reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0) return found;
    if (errno != EADDRINUSE)
        return std::unexpected(std::string("could not take the profile's lock: ") + std::strerror(errno));
    found.bound = base::UniqueFd();
    // Not waiting for room in the holder's queue: one that never accepts would hold the start there for good.
    base::UniqueFd peer(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (peer && connect(peer.get(), reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0 &&
        fcntl(peer.get(), F_SETFL, 0) == 0) {
        // Anyone may bind a name in the abstract namespace: only this user's launcher is an owner.
        if (peer_is_this_user(peer.get()))
            found.connected = std::move(peer);
        else
            found.another_user = true;
    } else {
        found.refused = true;
    }
    return found;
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
    taken,        // the running launcher answered that it took the command
    refused,      // it is quitting, it went, or it did not answer in time
    unanswered,   // it read the command and closed without a word, as versions before the answer did
    unreachable,  // nothing listens there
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

// The owner reached at one of the profile's names. This version always answers: a silent close is a
// quit that dropped the command.
Delivery hand_over_to_owner(const base::UniqueFd& peer, std::string_view message, Clock::time_point deadline) {
    const Delivery delivery = hand_over(peer, message, deadline);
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

std::vector<std::string> profile_lock_names(const fs::path& config) {
    return names_of(open_profile_folder(config), config);
}

std::string profile_lock_name(const fs::path& config) {
    return profile_lock_names(config).front();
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
    const fs::path config = base::config_path();
    // After a self-update the launcher before this one has this many pauses to leave; then it gets the command.
    const int update_wait = request.updated ? std::max(timing.tries_after_update - 1, 0) : 0;
    const auto give_up =
        Clock::now() + timing.owner_wait + (request.updated ? timing.pause * update_wait : Clock::duration{});
    int failed_listens = 0;
    int busy_turns = 0;
    int out_of_reach = 0;
    bool said_waiting = false;
    bool said_another_user = false;
    const auto failed = [](std::string error, std::string_view text = kCannotListenText) {
        instance_log().error("{}", error);
        return std::unexpected(StartFailure{std::move(error), std::string(text)});
    };
    const auto no_answer = [&] {
        return failed("the profile " + config.string() + " is in use by another launcher, which does not answer",
                      kNoAnswerText);
    };
    const auto dir = runtime_dir();
    if (!dir) return failed(dir.error(), kRuntimeFolderText);
    const fs::path socket = *dir / "instance.sock";
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(timing.pause);
        const bool hand_over_now = attempt >= update_wait;
        const auto announce = [&] {
            if (request.updated && attempt == update_wait)
                instance_log().warn("Previous launcher instance did not exit after update; handing off to it");
        };

        // The folder's turn first: what is found below does not change while this start decides. A folder
        // that cannot be opened (removed) has no turn and no mark; its path's name still meets the owner.
        auto folder = open_profile_folder(config);
        bool have_turn = false;
        if (folder) {
            const Turn turn = take_turn(*folder);
            have_turn = turn == Turn::taken;
            // Only this user's starts can hold the turn of a folder no one else can open, and each holds it
            // for a moment. Anyone else's hold is waited out for a few pauses, then decided without it.
            if (turn == Turn::busy && (folder->only_ours || ++busy_turns < timing.tries)) {
                if (Clock::now() >= give_up) return no_answer();
                continue;
            }
        }
        // Given back whatever this attempt decides, and before any wait for an owner's answer.
        struct TurnBack {
            const std::optional<ProfileFolder>& folder;
            bool& held;
            void operator()() const {
                if (std::exchange(held, false)) flock(folder->fd.get(), LOCK_UN);
            }
            ~TurnBack() { (*this)(); }
        } const give_turn_back{folder, have_turn};
        // The mark is put by the owner under the turn and kept until it gives the profile up. Only a mark
        // on a folder no other user can open is surely an owner's.
        const bool marked = folder && is_marked(*folder, config);
        const bool surely_owned = marked && folder->only_ours;

        std::vector<base::UniqueFd> held;
        base::UniqueFd owner;
        bool refused = false;
        for (const std::string& name : names_of(folder, config)) {
            auto found = look_at_name(name);
            if (!found) return failed(found.error());
            if (found->bound) {
                held.push_back(std::move(found->bound));
            } else if (found->connected) {
                if (!owner) owner = std::move(found->connected);
            } else if (found->another_user) {
                // It is left to that process; the profile is owned without it.
                if (!std::exchange(said_another_user, true))
                    instance_log().warn(
                        "The profile's name {} is held by a process of another user; it is not "
                        "this profile's owner",
                        name);
            } else {
                refused = true;
            }
        }
        auto place = try_lock(*dir / "instance.lock");
        if (!place) return failed(place.error());

        if (owner) {
            held.clear();
            place->fd = base::UniqueFd();
            give_turn_back();
            if (hand_over_now) {
                announce();
                if (hand_over_to_owner(owner, message, give_up) == Delivery::taken) return InstanceOutcome::handed_over;
            }
        } else if (!place->held) {
            // A launcher of this user has the runtime folder: of this version (its names are another
            // user's, or refuse while it quits) or of an earlier one, which locks only there.
            held.clear();
            give_turn_back();
            if (hand_over_now) {
                announce();
                // That version answers nothing: what it read, it took. This one marks the folder and answers.
                const Delivery delivery = hand_over(connect_to(socket), message, give_up);
                if (delivery == Delivery::taken || (delivery == Delivery::unanswered && !marked))
                    return InstanceOutcome::handed_over;
            }
        } else if (surely_owned && !refused) {
            // The profile is owned, yet none of its names is held here and its runtime folder is another:
            // the owner runs in a network namespace and a runtime folder of its own. Seen a few times in a
            // row (not an owner caught giving its locks up), it is said at once rather than after the wait
            // for an answer that cannot come; never a second owner.
            if (++out_of_reach >= timing.tries)
                return failed("the profile " + config.string() +
                                  " is in use by another launcher this start cannot reach (another network "
                                  "namespace and runtime folder)",
                              kUnreachableText);
            continue;
        } else if (surely_owned) {
            // An owner in its quit: its names refuse until it ends. Never a second one.
        } else if (refused && !(have_turn && !marked) && Clock::now() < give_up) {
            // A name that refuses may be a launcher of this user in its quit, which this start waits for,
            // or anyone's; once the wait is over it no longer holds the start back.
            if (!said_waiting) {
                said_waiting = true;
                instance_log().info("The profile's name refuses connections; waiting for it to be free");
            }
            continue;
        } else {
            if (have_turn && !put_mark(*folder, config))
                instance_log().debug("Could not mark the profile's folder: {}", std::strerror(errno));
            auto bound = bind_at(socket);
            for (const base::UniqueFd& name : held) {
                if (!bound || listen(name.get(), 16) == 0) continue;
                const std::string error = std::strerror(errno);
                close(*bound);
                unlink(socket.c_str());
                bound = std::unexpected(error);
            }
            if (bound) {
                std::vector<base::UniqueFd> kept;
                for (const base::UniqueFd& name : held) {
                    kept.emplace_back(fcntl(name.get(), F_DUPFD_CLOEXEC, 0));
                    if (kept.back()) continue;
                    const std::string error = std::strerror(errno);
                    close(*bound);
                    unlink(socket.c_str());
                    return failed("could not keep the profile's lock: " + error);
                }
                std::vector<int> listening;
                for (base::UniqueFd& name : held) listening.push_back(name.release());
                g_listener.emplace(*bound, socket, std::move(listening));
                give_turn_back();
                std::lock_guard owned(g_ownership_mutex);
                g_profile_locks = std::move(kept);
                g_profile_folder = folder ? std::move(folder->fd) : base::UniqueFd();
                g_socket_lock = std::move(place->fd);
                return InstanceOutcome::owner;
            }
            instance_log().debug("Instance endpoint busy ({}); retrying", bound.error());
            if (++failed_listens >= timing.tries)
                return failed("could not listen at " + socket.string() + ": " + bound.error());
            continue;
        }
        if (hand_over_now && !said_waiting) {
            said_waiting = true;
            instance_log().info("The running launcher did not take the command; waiting for the profile to be free");
        }
        if (Clock::now() >= give_up) return no_answer();
    }
}

void release_profile_ownership() {
    std::lock_guard lock(g_ownership_mutex);
    g_socket_lock = base::UniqueFd();
    g_profile_folder = base::UniqueFd();
    g_profile_locks.clear();
}

void stop_instance_commands() {
    {
        // Not served yet: dropping it removes the socket file.
        std::lock_guard lock(g_listener_mutex);
        g_listener.reset();
    }
    std::lock_guard lock(g_serving_mutex);
    // Accept returns at once, and connecting is refused from now on; the profile's names stay bound. The
    // profile's names go first: a start the runtime folder's socket refuses is refused there too, and never
    // hands its command to a launcher that will not answer it.
    for (const int fd : g_serving_profile_fds) shutdown(fd, SHUT_RDWR);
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

InstanceListener::InstanceListener(int fd, fs::path path, std::vector<int> profile_fds)
    : m_fd(fd), m_profile_fds(std::move(profile_fds)), m_path(std::move(path)) {}

InstanceListener::InstanceListener(InstanceListener&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_profile_fds(std::exchange(other.m_profile_fds, {})),
      m_path(std::move(other.m_path)) {}

InstanceListener& InstanceListener::operator=(InstanceListener&& other) noexcept {
    if (this != &other) {
        reset();
        m_fd = std::exchange(other.m_fd, -1);
        m_profile_fds = std::exchange(other.m_profile_fds, {});
        m_path = std::move(other.m_path);
    }
    return *this;
}

InstanceListener::~InstanceListener() {
    reset();
}

void InstanceListener::reset() {
    // The owner keeps the names until it gives the profile up; from now on they refuse connections.
    for (const int fd : std::exchange(m_profile_fds, {})) {
        shutdown(fd, SHUT_RDWR);
        close(fd);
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
        Serving(int fd, const std::vector<int>& profile_fds) {
            std::lock_guard lock(g_serving_mutex);
            g_serving_fd = fd;
            g_serving_profile_fds = profile_fds;
        }
        // Before the listener closes: its numbers may be reused afterwards.
        ~Serving() {
            std::lock_guard lock(g_serving_mutex);
            g_serving_fd = -1;
            g_serving_profile_fds.clear();
        }
    } serving(listener.fd(), listener.profile_fds());
    std::vector<pollfd> listening{{listener.fd(), POLLIN, 0}};
    for (const int fd : listener.profile_fds()) listening.push_back({fd, POLLIN, 0});
    // Anyone can reach the profile's names, as often as they like: said once.
    bool said_another_user = false;
    while (true) {
        if (poll(listening.data(), listening.size(), -1) < 0) {
            if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        for (const pollfd& ready : listening) {
            if (ready.revents == 0) continue;
            base::UniqueFd connection(accept4(ready.fd, nullptr, nullptr, SOCK_CLOEXEC));
            if (!connection) {
                if (errno == EINVAL || errno == EBADF) return;  // the listener was shut down
                // Out of descriptors and the like: pause a little instead of spinning on the error.
                if (errno != EINTR && errno != EAGAIN) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            // Only this user's starts give commands.
            if (!peer_is_this_user(connection.get())) {
                if (!std::exchange(said_another_user, true))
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

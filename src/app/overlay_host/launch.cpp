/*
 * Starts, reuses and ends the overlay host process. OverlayHostSlot::start answers with the
 * recorded host while it runs; otherwise it makes a new socket path and token, passes them to the
 * child in its environment and records the child with its pidfd. That pidfd is what later calls
 * use to ask whether the host has ended, to kill it and to reap it. The slot's mutex guards the
 * record, and end_host takes the record out before it kills. install_overlay_host_services puts
 * one shared slot behind the two game service entries.
 */
#include "app/overlay_host/launch.hpp"

#include "base/module_logger.hpp"
#include "base/process.hpp"
#include "core/desktop/instance.hpp"

#include <fcntl.h>
#include <spawn.h>
// glibc 2.36 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace halvenport::app::overlay_host {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto launch_log = base::module_logger<"halvenport::overlay_host">;

std::string system_text(int error) {
    return std::error_code(error, std::system_category()).message();
}

// The launcher's environment with the host's five variables set on top.
std::vector<std::string> host_environment(const std::vector<std::pair<std::string, std::string>>& added) {
    std::vector<std::string> out;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // An entry without '=' counts as a name as a whole, since find then gives npos.
        const auto name = text.substr(0, text.find('='));
        bool replaced = false;
        // An inherited variable of the same name is left out, not just followed by the new one:
        // with two entries of one name, a lookup in the host could find the old value.
        for (const auto& [key, value] : added) replaced |= name == key;
        if (!replaced) out.emplace_back(text);
    }
    for (const auto& [key, value] : added) out.push_back(key + "=" + value);
    return out;
}

// The pointers lead into the strings of `texts`, which must stay alive and unchanged until the
// spawn is done. The closing null pointer is the end mark that argv and envp need.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (auto& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Whether the host has ended; an ended host is reaped here. A failed question counts as ended.
bool host_ended(const OverlayHostRecord& record) {
    // With WNOHANG, waitid also returns 0 while the child still runs. si_pid tells the two cases
    // apart: 0 for running, the child's pid once it has ended.
    siginfo_t info{};
    if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(record.pidfd), &info, WEXITED | WNOHANG) != 0)
        return true;
    return info.si_pid != 0;
}

// A plain pair without a destructor: the pidfd stays open until an OverlayHostRecord takes it
// over.
struct Started {
    pid_t pid;
    int pidfd;
};

std::expected<Started, std::string> spawn_host(const std::filesystem::path& program,
                                               const std::vector<std::pair<std::string, std::string>>& variables) {
    std::vector<std::string> argv_texts = {program.string(), "--overlay-ui-host"};
    // Changes only the name the host sees as its own; the file that is run is still `program`.
    if (auto own = base::current_executable()) argv_texts[0] = own->string();
    std::vector<std::string> env_texts = host_environment(variables);
    auto argv = c_strings(argv_texts);
    auto envp = c_strings(env_texts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in this order: the standard streams go to /dev/null, then every
    // descriptor from 3 up is closed, so the host inherits none of the launcher's open files or
    // sockets.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const base::ChildSpawnAttributes attributes;
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, attributes.get(), argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself and does not report through errno.
    if (rc != 0) return std::unexpected(system_text(rc));

    // The child cannot be reaped by anyone else before this, so the pid still names it.
    const int pidfd = ::pidfd_open(pid, 0);
    if (pidfd < 0) {
        // Saved first, because kill and waitpid can overwrite errno. A child without a pidfd could
        // not be tracked, so it is killed and reaped here and the start fails.
        const int error = errno;
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return std::unexpected(system_text(error));
    }
    ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
    return Started{pid, pidfd};
}

}  // namespace

std::string random_hex_token(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked for, so each round continues after those
    // already filled. An interrupted call is repeated.
    while (filled < count) {
        const ssize_t got = ::getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            std::fprintf(stderr, "Error: the system's random source failed: %s\n", std::strerror(errno));
            std::abort();
        }
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (const unsigned char b : bytes) {
        // High half first: byte 0xA7 gives 'a' and then '7'.
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

OverlayHostRecord::OverlayHostRecord(std::string endpoint_path, std::string ui_token, pid_t process, int process_fd)
    : endpoint(std::move(endpoint_path)), token(std::move(ui_token)), pid(process), pidfd(process_fd) {}

// The source is left with -1, so its destructor closes nothing and the pidfd has one owner.
OverlayHostRecord::OverlayHostRecord(OverlayHostRecord&& other) noexcept
    : endpoint(std::move(other.endpoint)),
      token(std::move(other.token)),
      pid(std::exchange(other.pid, -1)),
      pidfd(std::exchange(other.pidfd, -1)) {}

OverlayHostRecord& OverlayHostRecord::operator=(OverlayHostRecord&& other) noexcept {
    // On self-assignment the pidfd would be closed and then kept as a stale number.
    if (this != &other) {
        if (pidfd >= 0) ::close(pidfd);
        endpoint = std::move(other.endpoint);
        token = std::move(other.token);
        pid = std::exchange(other.pid, -1);
        pidfd = std::exchange(other.pidfd, -1);
    }
    return *this;
}

// Closes the descriptor only: the process is neither killed nor reaped by dropping its record.
OverlayHostRecord::~OverlayHostRecord() {
    if (pidfd >= 0) ::close(pidfd);
}

// Works for a host that has already ended too: the signal's result is ignored and waitid reaps
// what is left. Afterwards the pidfd is -1, so a second call returns at once and the destructor
// closes nothing.
void kill_overlay_host(OverlayHostRecord& record) {
    if (record.pidfd < 0) return;
    (void)::pidfd_send_signal(record.pidfd, SIGKILL, nullptr, 0);
    siginfo_t info{};
    // Blocks until the host is gone. Only an interrupted wait is repeated; another error ends the
    // loop.
    while (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(record.pidfd), &info, WEXITED) != 0 &&
           errno == EINTR) {
    }
    ::close(std::exchange(record.pidfd, -1));
}

OverlayHostSlot::OverlayHostSlot(OverlayHostLaunchOptions options) : m_options(std::move(options)) {}

OverlayHostSlot::~OverlayHostSlot() = default;

std::expected<OverlayHostAddress, std::string> OverlayHostSlot::start(const std::string& ipc_token,
                                                                      const std::string& game_id) {
    // Held while the process starts: two games asking at once get one host.
    const std::lock_guard lock(m_mutex);
    if (m_record) {
        // A running host is reused as it is: this call's ipc_token and game_id reach only a newly
        // started one.
        if (!host_ended(*m_record)) return OverlayHostAddress{m_record->endpoint, m_record->token};
        // Reaped: its pid may be reused from now on, so the record leaves whatever happens next.
        m_record.reset();
    }
    // 8 bytes give an id of 16 characters, and 32 bytes give a token of 64.
    std::string endpoint = m_options.endpoint_path(random_hex_token(8));
    std::string token = random_hex_token(32);
    auto started = spawn_host(m_options.program, {{"ORVEK_SDK_ENDPOINT", m_options.sdk_endpoint},
                                                  {"ORVEK_LAUNCHER_IPC_TOKEN", ipc_token},
                                                  {"ORVEK_GAME_ID", game_id},
                                                  {"ORVEK_UI_ENDPOINT", endpoint},
                                                  {"ORVEK_UI_TOKEN", token}});
    // The slot stays empty after a failed start, so the next call tries again.
    if (!started) return std::unexpected(started.error());
    launch_log().info({{"pid", std::to_string(started->pid)}}, "Overlay UI host started");
    // The record gets copies of both strings, as the originals are moved into the answer below. It
    // owns the pidfd from here on.
    m_record.emplace(endpoint, token, started->pid, started->pidfd);
    return OverlayHostAddress{std::move(endpoint), std::move(token)};
}

std::optional<OverlayHostRecord> OverlayHostSlot::take() {
    const std::lock_guard lock(m_mutex);
    // Moving out of the optional alone would leave it engaged with an emptied record; the exchange
    // makes the slot truly empty.
    return std::exchange(m_record, std::nullopt);
}

void OverlayHostSlot::end_host() {
    // The kill and its wait run after take has released the lock, so a start on another thread is
    // not held up by them.
    if (auto record = take()) kill_overlay_host(*record);
}

OverlayHostLaunchOptions launcher_overlay_host_options() {
    return {
        .program = "/proc/self/exe",
        .sdk_endpoint = core::desktop::instance::sdk_socket_path(),
        .endpoint_path = [](std::string_view id) { return core::desktop::instance::ui_socket_path(id); },
    };
}

void install_overlay_host_services(GameServices& game, OverlayHostLaunchOptions options) {
    // Both entries share this slot, which lives as long as either of them does.
    auto slot = std::make_shared<OverlayHostSlot>(std::move(options));
    game.start_overlay_ui_host = [slot](const std::string& ipc_token, const std::string& game_id) {
        return slot->start(ipc_token, game_id);
    };
    game.end_overlay_ui_host = [slot] { slot->end_host(); };
}

}  // namespace halvenport::app::overlay_host

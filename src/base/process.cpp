/*
 * Starts other programs and collects their exit statuses, and also prepares the launcher's own
 * descriptors and its handling of broken pipes. The starters all go through spawn_process, which
 * lets a callback record how the child's standard streams are set up. The detached ones then hand
 * the pid to a reaper thread, while the others read pipes or wait on the calling thread. A started
 * child has to be collected exactly once, so a caller whose wait_child gives up must still reap
 * it, here or in the background. One atomic flag, set by stop_child_waits, cuts short wait_child
 * and the reading in run_capture_within; run_capture does not look at it.
 */
#include "base/process.hpp"

#include "base/logging.hpp"
#include "base/text.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <optional>
#include <thread>

extern char** environ;

namespace halvenport::base {

namespace {

// Built on the first call rather than at static initialization; when two threads make the first
// call together, it is still constructed once.
const Logger& process_log() {
    static const Logger logger("halvenport::base::process");
    return logger;
}

}  // namespace
namespace fs = std::filesystem;

void ensure_standard_fds() {
    // Ascending order matters: with 0 and 1 both closed, the pass for 0 fills 0 first, so 1 is the
    // lowest free number when its turn comes. The replacements are opened without O_CLOEXEC
    // because children are meant to inherit them.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() returns the lowest free descriptor, which is the closed one.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0) close(opened);
    }
}

void close_inherited_fds() {
    // Sets a flag on each descriptor and closes none, so the launcher can go on using them. Only
    // descriptors open at the time of the call are reached; ones opened later need O_CLOEXEC of
    // their own. Without /proc nothing is changed.
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return;
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        int fd = -1;
        const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), fd);
        // The whole name must parse as a number, which drops "." and "..". The directory stream's
        // own descriptor is listed too and is left to closedir.
        if (ec != std::errc{} || end != name.data() + name.size() || fd <= 2 || fd == own) continue;
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
    closedir(dir);
}

void ignore_broken_pipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

ChildSpawnAttributes::ChildSpawnAttributes() {
    posix_spawnattr_init(&m_attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&m_attributes, &defaults);
    // The signal set stored above has no effect without the SETSIGDEF flag. SETSID needs no
    // further value.
    posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
}

ChildSpawnAttributes::~ChildSpawnAttributes() {
    posix_spawnattr_destroy(&m_attributes);
}

std::expected<fs::path, std::error_code> current_executable() {
    std::error_code ec;
    // The kernel keeps this link, so the answer depends neither on argv[0] nor on the working
    // directory.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::unexpected(ec);
    return exe;
}

void remove_previous_executable() {
    auto exe = current_executable();
    if (!exe) return;
    std::error_code ignored;
    // The suffix is appended to the full name instead of replacing an extension: "app.bin" gives
    // "app.bin.old".
    fs::remove(fs::path(exe->string() + ".old"), ignored);
}

namespace {

// Starts argv[0] (looked up along PATH) with `configure` setting up its standard streams.
template <class Configure>
std::expected<pid_t, std::error_code> spawn_process(const std::vector<std::string>& argv, Configure configure,
                                                    char* const* environment = environ) {
    if (argv.empty()) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    // The pointers borrow the strings in argv, which must stay unchanged until posix_spawnp
    // returns. The const_cast only meets the signature, and the closing null marks the end of the
    // list.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Runs in the launcher and merely records actions; the child carries them out later, in the
    // order they were added, before the program starts. A callback may therefore capture the
    // caller's locals by reference.
    configure(actions);
    const ChildSpawnAttributes attributes;
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, attributes.get(), args.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number directly, so errno is not consulted.
    if (rc != 0) return std::unexpected(std::error_code(rc, std::generic_category()));
    return pid;
}

void use_null_device(posix_spawn_file_actions_t& actions) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
}

// Collects the child's exit status on the calling thread.
void reap(pid_t pid) {
    int status = 0;
    // Only an interrupted wait is repeated. Any other failure, such as no such child, ends the
    // loop, as retrying could not succeed.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Collects it on a thread of its own, which touches nothing else and may outlive main (a game the
// launcher started keeps running after it quits). Only this thread carries the reaper's name: a caller
// that waits itself keeps its own.
void reap_in_background(pid_t pid) {
    std::thread([pid] {
        ::pthread_setname_np(::pthread_self(), "child-reaper");
        reap(pid);
    }).detach();
}

}  // namespace

std::expected<int, std::error_code> spawn_detached(const std::vector<std::string>& argv, ChildStreams streams) {
    auto pid = spawn_process(argv, [streams](posix_spawn_file_actions_t& actions) {
        if (streams == ChildStreams::null_device) use_null_device(actions);
    });
    if (!pid) return std::unexpected(pid.error());
    // From here the reaper may collect the child at any moment, so the returned pid names it for
    // certain only while it runs; afterwards the system may give the number to another process.
    reap_in_background(*pid);
    return *pid;
}

std::expected<int, std::error_code> spawn_detached_with_streams(const std::vector<std::string>& argv, int input,
                                                                int output) {
    auto pid = spawn_process(argv, [&](posix_spawn_file_actions_t& actions) {
        // The copies made by dup2 lose close-on-exec, so `input` and `output` may carry that flag.
        // Both copies must come before the closing of everything from 3 up, which would otherwise
        // take the originals away first. The launcher's own `input` and `output` stay open and
        // remain the caller's to close.
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // It may outlive the launcher: nothing of the launcher's (its profile's lock above all) goes with it.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    });
    if (!pid) return std::unexpected(pid.error());
    reap_in_background(*pid);
    return *pid;
}

std::expected<int, std::error_code> spawn_detached_with_env(const std::vector<std::string>& argv,
                                                            const std::vector<std::string>& environment) {
    // Borrows the entries just as spawn_process borrows argv. An empty `environment` leaves only
    // the null, so the child starts with no variables at all.
    std::vector<char*> env;
    env.reserve(environment.size() + 1);
    for (const auto& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    auto pid = spawn_process(
        argv, [](posix_spawn_file_actions_t&) {}, env.data());
    if (!pid) return std::unexpected(pid.error());
    reap_in_background(*pid);
    return *pid;
}

namespace {

// Writes everything it can; a reader that went away ends the writing with EPIPE instead of killing
// the launcher with SIGPIPE (blocked on this thread, and its pending instance taken back).
void write_all_without_sigpipe(int fd, std::string_view bytes) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // The pending signal has to be taken back before the old mask returns, or unblocking would
    // deliver it. The zero timeout makes sigtimedwait fail at once when nothing is pending, which
    // ends the loop.
    const timespec no_wait{};
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

std::expected<void, std::error_code> spawn_with_input(const std::vector<std::string>& argv, std::string_view input) {
    if (argv.empty()) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    int pipe_fds[2];
    // Close-on-exec keeps the write end out of the child. If the child held it, its standard input
    // would never reach end of file, even after the launcher closed its own copy.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    auto pid = spawn_process(argv, [&](posix_spawn_file_actions_t& actions) {
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    });
    // With the launcher's copy of the read end gone, a program that exits early turns the next
    // write into EPIPE; otherwise the write could block forever once the pipe was full.
    close(pipe_fds[0]);
    if (!pid) {
        close(pipe_fds[1]);
        return std::unexpected(pid.error());
    }
    reap_in_background(*pid);
    // Blocks the caller while the pipe is full and the program is not reading. The close that
    // follows is what tells the program its input is complete.
    write_all_without_sigpipe(pipe_fds[1], input);
    close(pipe_fds[1]);
    return {};
}

std::expected<std::string, std::error_code> run_capture(const std::vector<std::string>& argv) {
    if (argv.empty()) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    int out_fds[2];
    if (pipe2(out_fds, O_CLOEXEC) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    int err_fds[2];
    if (pipe2(err_fds, O_CLOEXEC) != 0) {
        // Saved first, because the two close calls may overwrite errno.
        const int error = errno;
        close(out_fds[0]);
        close(out_fds[1]);
        return std::unexpected(std::error_code(error, std::generic_category()));
    }
    // Its error output is the program's own business: it goes to our log, never to the user's console.
    auto pid = spawn_process(argv, [&](posix_spawn_file_actions_t& actions) {
        posix_spawn_file_actions_adddup2(&actions, out_fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err_fds[1], STDERR_FILENO);
    });
    // The launcher must drop its write ends, or the reads below would never see end of file.
    close(out_fds[1]);
    close(err_fds[1]);
    if (!pid) {
        close(out_fds[0]);
        close(err_fds[0]);
        return std::unexpected(pid.error());
    }
    std::string output;
    std::string errors;
    pollfd streams[2] = {{out_fds[0], POLLIN, 0}, {err_fds[0], POLLIN, 0}};
    std::string* texts[2] = {&output, &errors};
    // Both pipes are drained together: reading one to its end first could leave the child blocked
    // on the other, full one, with each side waiting for the other. The loop ends once both have
    // reached end of file or failed.
    while (streams[0].fd >= 0 || streams[1].fd >= 0) {
        if (poll(streams, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, not just POLLIN: a hang-up without data arrives as
            // POLLHUP, and the read then returns 0 and closes the stream.
            if (streams[i].fd < 0 || streams[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(streams[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(streams[i].fd);
                streams[i].fd = -1;  // poll skips it
                continue;
            }
            texts[i]->append(buffer, static_cast<std::size_t>(n));
        }
    }
    // Finds something to close only when poll itself failed and left the loop early.
    for (const auto& stream : streams)
        if (stream.fd >= 0) close(stream.fd);
    // Comes after the draining, since a child blocked on a full pipe would never exit. A program
    // that closes its streams but keeps running is still waited for.
    reap(*pid);
    if (const auto said = trim(errors); !said.empty())
        process_log().debug("{} said on its error output: {}", argv[0], said);
    return output;
}

namespace {

// Goes from false to true once and is never reset here. It is atomic because the waiting threads
// poll it while another thread sets it.
std::atomic<bool> g_child_waits_stopped{false};

int exit_code_of(int status) {
    // A child ended by SIGKILL (9) gives 128 + 9 = 137, the shell's convention. A program that
    // itself exits with 137 looks the same.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Waits for `pid` in short steps: its exit code, or nullopt once `deadline` has passed or the waits
// were stopped (the child still runs then). The error is waitpid's own.
std::expected<std::optional<int>, std::error_code> wait_child(pid_t pid,
                                                              std::chrono::steady_clock::time_point deadline) {
    while (true) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return exit_code_of(status);
        if (done < 0 && errno != EINTR) return std::unexpected(std::error_code(errno, std::generic_category()));
        // Tested after waitpid, so a child that has already finished is reported and collected
        // even when the deadline is past. An interrupted waitpid also comes through here and is
        // tried again after the sleep.
        if (g_child_waits_stopped.load() || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

std::expected<int, std::error_code> run_for_exit_status(const std::vector<std::string>& argv) {
    auto pid = spawn_process(argv, [](posix_spawn_file_actions_t&) {});
    if (!pid) return std::unexpected(pid.error());
    // The largest time point means no deadline: only the child's end, a waitpid error or the stop
    // flag ends this wait.
    auto waited = wait_child(*pid, std::chrono::steady_clock::time_point::max());
    if (!waited) return std::unexpected(waited.error());
    // Tests whether there is an exit code, not its value: a program that exits with 0 returns 0
    // here.
    if (*waited) return **waited;
    // The quit does not wait for the program, nor end it: a browser may be what it became.
    reap_in_background(*pid);
    return std::unexpected(std::make_error_code(std::errc::operation_canceled));
}

void stop_child_waits() {
    g_child_waits_stopped.store(true);
}

std::expected<void, std::error_code> run_quietly(const std::vector<std::string>& argv,
                                                 std::chrono::milliseconds limit) {
    // Once the waits are stopped, nothing is started and the call reports success.
    if (g_child_waits_stopped.load()) return {};
    auto pid = spawn_process(argv, use_null_device);
    if (!pid) return std::unexpected(pid.error());
    const auto waited = wait_child(*pid, std::chrono::steady_clock::now() + limit);
    // The outer test is for a waitpid error, the inner one for a child still running. Only in the
    // second case is the pid known to be uncollected, so the kill reaches the right process; the
    // reap then leaves no zombie.
    if (waited && !*waited) {
        kill(*pid, SIGKILL);
        reap(*pid);
    }
    return {};
}

std::expected<std::string, std::error_code> run_capture_within(const std::vector<std::string>& argv,
                                                               std::chrono::milliseconds limit,
                                                               std::size_t max_output) {
    if (argv.empty()) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    if (g_child_waits_stopped.load()) return std::string();
    int out_fds[2];
    if (pipe2(out_fds, O_CLOEXEC) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    auto pid = spawn_process(argv, [&](posix_spawn_file_actions_t& actions) {
        use_null_device(actions);
        // Must follow use_null_device, whose open on standard output it replaces. The pipe has to
        // lie above descriptor 2, or those opens would overwrite it first; it does as long as 0 to
        // 2 are open in the launcher.
        posix_spawn_file_actions_adddup2(&actions, out_fds[1], STDOUT_FILENO);
    });
    close(out_fds[1]);
    if (!pid) {
        close(out_fds[0]);
        return std::unexpected(pid.error());
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string output;
    pollfd stream{out_fds[0], POLLIN, 0};
    while (!g_child_waits_stopped.load()) {
        // Recomputed each round, so the steps add up to `limit`: with 250 ms left, a silent
        // program is polled for about 100, 100 and 50 ms. A remainder below one millisecond is cut
        // to 0 and ends the loop.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // In short steps, so the end of the process is noticed.
        const int ready = poll(&stream, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) continue;
        char buffer[4096];
        const ssize_t n = read(stream.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Keeps what still fits and drops the rest, yet reading goes on so the child does not
        // block on a full pipe. With a maximum of 4096 and 4000 bytes held, a read of 200 appends
        // 96. The inner min keeps the subtraction from going below zero.
        output.append(buffer, std::min(static_cast<std::size_t>(n), max_output - std::min(max_output, output.size())));
    }
    // Closed before the wait: a child that still writes gets a broken pipe instead of blocking on
    // one nobody reads.
    close(stream.fd);
    // Uses the same deadline as the reading, so both together stay within `limit`. If that has
    // already passed, wait_child still checks once, and a child that has exited is collected
    // without a kill.
    const auto waited = wait_child(*pid, deadline);
    if (waited && !*waited) {
        kill(*pid, SIGKILL);
        reap(*pid);
    }
    return output;
}

}  // namespace halvenport::base

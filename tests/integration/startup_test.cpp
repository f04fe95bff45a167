// Runs the launcher binary with a private HOME and checks what it leaves behind.

#include "base/logging.hpp"
#include "build_paths.hpp"
#include "core/desktop/instance.hpp"
#include "poll.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

extern char** environ;
using namespace std::chrono_literals;

namespace {

// Whether something listens on the Unix socket at `path`.
bool accepts_connections(const fs::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// Whether some process owns the profile whose configuration file is `config`: it has bound its name.
bool someone_owns_profile(const fs::path& config) {
    const std::string name = halvenport::core::desktop::instance::profile_lock_name(config);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const bool owned = bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 && errno == EADDRINUSE;
    close(fd);
    return owned;
}

// How many times `text` occurs in `haystack`.
std::size_t occurrences(const std::string& haystack, std::string_view text) {
    std::size_t count = 0;
    for (auto at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + text.size())) ++count;
    return count;
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Kills and reaps a process however the test ends: a child left behind keeps the test's output open.
struct ChildGuard {
    explicit ChildGuard(pid_t child) : pid(child) {}
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;
    ~ChildGuard() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid_t pid = 0;
};

class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "hp-start-XXXXXX").string();
        m_home = mkdtemp(templ.data());
    }
    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        fs::remove_all(m_home);
    }

    fs::path logs_dir() const { return m_home / ".local/share/halvenport/logs"; }
    fs::path log_file() const {
        return logs_dir() / halvenport::base::log_file_name_for(std::chrono::system_clock::now());
    }

    // Starts the launcher with standard output captured to a file.
    void start(std::vector<std::string> extra_args, std::vector<std::string> extra_env = {},
               const fs::path& exe = halvenport::test::build::halvenport_exe) {
        std::vector<std::string> args = {exe.string()};
        args.insert(args.end(), extra_args.begin(), extra_args.end());
        std::vector<std::string> env = {
            "HOME=" + m_home.string(),
            "PATH=/usr/bin:/bin",
            "QT_QPA_PLATFORM=offscreen",
            "QT_QUICK_BACKEND=software",
            "XDG_RUNTIME_DIR=" + m_home.string(),
            "HALVENPORT_DISABLE_VAULT=1",
            "HALVENPORT_TEST_ENV=1",
        };
        for (const char* keep : {"LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = getenv(keep)) env.push_back(std::string(keep) + "=" + value);
        extra_env.insert(extra_env.end(), m_extra_env.begin(), m_extra_env.end());
        // A variable given here replaces the one above.
        std::erase_if(env, [&](const std::string& entry) {
            return std::ranges::any_of(extra_env, [&](const std::string& given) {
                return entry.substr(0, entry.find('=')) == given.substr(0, given.find('='));
            });
        });
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        std::erase_if(env, [&](const std::string& entry) {
            return std::ranges::any_of(m_dropped_env,
                                       [&](const std::string& name) { return entry.starts_with(name + "="); });
        });

        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const auto out = (m_home / "stdout.txt").string();
        if (m_stdout_fd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, m_stdout_fd, 1);
            if (m_stderr_too) posix_spawn_file_actions_adddup2(&actions, m_stdout_fd, 2);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        // A process group of its own, as a shell's job has: a signal to the group stays off the tests.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        ASSERT_EQ(posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), envp.data()), 0);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }

    // Waits for the child to exit; returns its exit status, or -signal.
    int wait_exit() {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1000;
            std::this_thread::sleep_for(20ms);
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

    bool wait_for_log(std::string_view text) const { return wait_for_log_in(logs_dir(), text); }

    // The same in the log of a start given HALVENPORT_LOGS_DIR=`dir`.
    static bool wait_for_log_in(const fs::path& dir, std::string_view text) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (read_all(log_file_in(dir)).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    static fs::path log_file_in(const fs::path& dir) {
        return dir / halvenport::base::log_file_name_for(std::chrono::system_clock::now());
    }

    // A start, logging into `logs`, that finds the owner, tells it and ends; a second owner is ended.
    void expect_a_start_that_hands_over(const fs::path& logs, std::vector<std::string> env = {}) {
        env.push_back("HALVENPORT_LOGS_DIR=" + logs.string());
        start({}, env);
        ChildGuard second{m_pid};
        EXPECT_EQ(wait_exit(), 0) << read_all(log_file_in(logs));
        if (m_pid < 0) second.pid = 0;  // it ended; else a second owner, which the guard ends
        m_pid = -1;
        EXPECT_NE(read_all(log_file_in(logs))
                      .find("Another instance of Halvenport is already running. Notified and exiting gracefully."),
                  std::string::npos)
            << read_all(log_file_in(logs));
    }

    // Starts the fake backend, which writes a configuration signed in to its demo account at `config`.
    pid_t start_backend(const fs::path& config) {
        const auto port_file = m_home / "backend.port";
        pid_t backend = 0;
        std::vector<std::string> backend_args = {halvenport::test::build::fake_backend_exe, "--port-file",
                                                 port_file.string(), "--demo-config", config.string()};
        std::vector<char*> backend_argv;
        for (auto& a : backend_args) backend_argv.push_back(a.data());
        backend_argv.push_back(nullptr);
        if (posix_spawn(&backend, backend_argv[0], nullptr, nullptr, backend_argv.data(), environ) != 0) return 0;
        // The backend writes the configuration before the port file; a loaded machine can take long to start it.
        if (!halvenport::test::poll_until([&] { return fs::exists(port_file); }, 120s)) {
            kill(backend, SIGKILL);
            waitpid(backend, nullptr, 0);
            return 0;
        }
        return backend;
    }

    fs::path m_home;
    pid_t m_pid = -1;
    std::vector<std::string> m_extra_env;
    std::vector<std::string> m_dropped_env;  // names of the variables above left out
    int m_stdout_fd = -1;                    // the launcher's standard output in place of stdout.txt
    bool m_stderr_too = false;               // and its standard error, as a terminal's job has both there
};

}  // namespace

TEST_F(Launcher, StartsAndShutsDownCleanlyOnSigterm) {
    start({}, {"NO_COLOR=1"});
    ASSERT_TRUE(wait_for_log("Desktop application id set")) << read_all(log_file());
    kill(m_pid, SIGTERM);
    EXPECT_EQ(wait_exit(), 0);

    const auto text = read_all(log_file());
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 3u) << text;
    EXPECT_NE(lines.front().find("Halvenport logging initialized successfully version=0.3.19 log_dir="),
              std::string::npos);
    EXPECT_NE(lines[1].find("halvenport: Starting Halvenport v0.3.19"), std::string::npos);
    // Background threads may still log after it; the main thread's last word is the shutdown line.
    const auto stopped = text.find("halvenport: Event loop stopped; shutting down Halvenport");
    ASSERT_NE(stopped, std::string::npos) << text;
    EXPECT_GT(stopped, text.find("Desktop application id set"));
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << "the file never carries colour codes";

    const auto console = read_all(m_home / "stdout.txt");
    EXPECT_NE(console.find("\x1b["), std::string::npos) << "the console is coloured even with NO_COLOR";
    EXPECT_NE(console.find("Starting Halvenport v0.3.19"), std::string::npos);
    // The console has a writer of its own too: what was logged just before the exit is written.
    EXPECT_NE(console.find("halvenport: Event loop stopped; shutting down Halvenport"), std::string::npos) << console;
}

// A terminal that closes hangs up its jobs' process groups: the launcher quits as on SIGTERM, with
// its orderly end (its socket removed), and with success.
TEST_F(Launcher, AHangupOfItsTerminalIsAQuit) {
    start({}, {"NO_COLOR=1"});
    ASSERT_TRUE(wait_for_log("Desktop application id set")) << read_all(log_file());
    ASSERT_TRUE(fs::exists(m_home / "halvenport" / "instance.sock"));
    kill(-m_pid, SIGHUP);
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_NE(read_all(log_file()).find("Event loop stopped"), std::string::npos) << read_all(log_file());
    EXPECT_FALSE(fs::exists(m_home / "halvenport" / "instance.sock"));
}

// Standard output a pipe whose reader has gone, before the start or during the session: the console's
// lines are lost and nothing else. The launcher runs on, its configuration save reaches the file, and a
// SIGTERM ends it with success.
TEST_F(Launcher, KeepsRunningAndSavingWhenTheConsolesReaderHasGone) {
    m_dropped_env = {"HALVENPORT_TEST_ENV"};
    const auto config = m_home / ".config/halvenport/config.json";
    for (const bool during_session : {false, true}) {
        SCOPED_TRACE(during_session ? "the reader goes during the session" : "the reader went before the start");
        fs::remove_all(logs_dir());
        fs::create_directories(config.parent_path());
        std::ofstream(config) << R"({"setup_completed": false, "auto_update": false})";
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        if (!during_session) close(std::exchange(ends[0], -1));
        m_stdout_fd = ends[1];
        start({"--from-installer"});
        close(std::exchange(m_stdout_fd, -1));
        ASSERT_TRUE(wait_for_log("Desktop application id set")) << read_all(log_file());
        if (during_session) {
            // Unread lines and all: the next console line finds no reader.
            close(ends[0]);
            const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const auto path = (m_home / "halvenport/instance.sock").string();
            path.copy(address.sun_path, sizeof address.sun_path - 1);
            ASSERT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            ASSERT_EQ(write(client, "SHOW\n", 5), 5);
            close(client);
            ASSERT_TRUE(wait_for_log("Received SHOW command from another instance")) << read_all(log_file());
        }
        kill(m_pid, SIGTERM);
        EXPECT_EQ(wait_exit(), 0);
        const auto saved = read_all(config);
        EXPECT_NE(saved.find("\"setup_completed\": true"), std::string::npos) << saved;
        EXPECT_NE(read_all(log_file()).find("Event loop stopped; shutting down Halvenport"), std::string::npos);
    }
}

// Standard output and error a pipe that is full from the start and never read: what Qt says while the
// application starts (QStandardPaths, without XDG_RUNTIME_DIR) goes to the log, never into that pipe, so
// the start is not held there and a SIGTERM ends the launcher with its quit.
TEST_F(Launcher, QuitsOnSigtermWhenItsStandardStreamsAreAFullPipeFromTheStart) {
    m_dropped_env = {"XDG_RUNTIME_DIR"};
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string filler(4096, 'x');
    while (write(ends[1], filler.data(), filler.size()) > 0) {
    }
    // The launcher's writes block, as on a pipe whose reader has stopped reading.
    ASSERT_EQ(fcntl(ends[1], F_SETFL, 0), 0);
    m_stdout_fd = ends[1];
    m_stderr_too = true;
    start({});
    close(std::exchange(m_stdout_fd, -1));
    ASSERT_TRUE(wait_for_log("Desktop application id set")) << read_all(log_file());
    kill(m_pid, SIGTERM);
    EXPECT_EQ(wait_exit(), 0);
    const auto text = read_all(log_file());
    EXPECT_NE(text.find("XDG_RUNTIME_DIR not set"), std::string::npos) << text;
    EXPECT_NE(text.find("Event loop stopped"), std::string::npos) << text;
    close(ends[0]);
}

TEST_F(Launcher, RemovesTheLeftoverOldExecutable) {
    // The leftover sits beside the executable, which the test cannot touch; run a copy instead.
    fs::create_directory(m_home / "bin");
    const auto exe = m_home / "bin/halvenport";
    fs::copy_file(halvenport::test::build::halvenport_exe, exe);
    std::ofstream(m_home / "bin/halvenport.old") << "previous build";
    start({}, {}, exe);
    ASSERT_TRUE(wait_for_log("Desktop application id set"));
    EXPECT_FALSE(fs::exists(m_home / "bin/halvenport.old"));
    kill(m_pid, SIGINT);
    EXPECT_EQ(wait_exit(), 0);
}

TEST_F(Launcher, OpensTheSetupWizardFirstOnlyUntilSetupIsCompleted) {
    for (const bool completed : {false, true}) {
        SCOPED_TRACE(completed);
        fs::remove_all(logs_dir());
        std::ofstream(m_home / "config.json") << (completed ? R"({"setup_completed": true})" : "{}");
        start({}, {"HALVENPORT_CONFIG_PATH=" + (m_home / "config.json").string()});
        ASSERT_TRUE(wait_for_log("Desktop application id set"));
        // The first window is chosen before the event loop runs, so it is in the log once the loop has stopped.
        kill(m_pid, SIGTERM);
        EXPECT_EQ(wait_exit(), 0);
        const auto text = read_all(log_file());
        EXPECT_NE(text.find("Event loop stopped"), std::string::npos) << text;
        EXPECT_EQ(text.find("Setup wizard shown") != std::string::npos, !completed) << text;
    }
}

// The installer asked the setup questions: the first start after it saves setup as completed and shows
// no wizard. A real save, so the file is read back.
TEST_F(Launcher, StartedByTheInstallerSavesSetupAsCompletedAndSkipsTheWizard) {
    m_dropped_env = {"HALVENPORT_TEST_ENV"};
    const auto config = m_home / ".config/halvenport/config.json";
    fs::create_directories(config.parent_path());
    std::ofstream(config) << R"({"setup_completed": false, "auto_update": false})";
    start({"--from-installer"});
    ASSERT_TRUE(wait_for_log("Desktop application id set"));
    kill(m_pid, SIGTERM);
    EXPECT_EQ(wait_exit(), 0);
    const auto saved = read_all(config);
    EXPECT_NE(saved.find("\"setup_completed\": true"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"auto_update\": false"), std::string::npos) << saved;
    const auto text = read_all(log_file());
    EXPECT_NE(text.find("Event loop stopped"), std::string::npos) << text;
    EXPECT_EQ(text.find("Setup wizard shown"), std::string::npos) << text;
}

// The start-up refresh of the desktop's caches runs beside the window: with the icon cache program
// stuck, the event loop still runs, and a SIGTERM ends the launcher and the stuck program at once.
TEST_F(Launcher, AStuckDesktopCacheProgramDoesNotHoldTheWindow) {
    const fs::path bin = m_home / "fake-bin";
    fs::create_directories(bin);
    const fs::path started = m_home / "icon-cache-started";
    const fs::path release = m_home / "icon-cache-release";
    ASSERT_EQ(mkfifo(release.c_str(), 0600), 0);
    const fs::path program = bin / "gtk-update-icon-cache";
    // Reading the FIFO blocks until the test opens it for writing.
    std::ofstream(program) << "#!/bin/sh\ntouch '" << started.string() << "'\nread line < '" << release.string()
                           << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    std::ofstream(m_home / "config.json") << R"({"setup_completed": true})";
    start({},
          {"HALVENPORT_CONFIG_PATH=" + (m_home / "config.json").string(), "PATH=" + bin.string() + ":/usr/bin:/bin"});
    ASSERT_TRUE(halvenport::test::poll_until([&] { return fs::exists(started); }, 60s));
    ASSERT_TRUE(wait_for_log("Desktop application id set"));
    kill(m_pid, SIGTERM);
    const int status = wait_exit();
    // The quit does not wait for the stuck program either: the exit ends it with the launcher.
    const int fd = open(release.c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_LT(fd, 0) << "the icon cache program outlived the launcher";
    if (fd >= 0) {
        (void)!write(fd, "\n", 1);
        close(fd);
    }
    EXPECT_EQ(status, 0);
    EXPECT_NE(read_all(log_file()).find("Event loop stopped"), std::string::npos);
}

TEST_F(Launcher, InstallerOptionsModeEndsWithSuccessEvenWhenItFails) {
    start({"--apply-installer-options", "--autostart=true"});
    EXPECT_EQ(wait_exit(), 0);
    const auto text = read_all(log_file());
    EXPECT_NE(text.find("Starting Halvenport v0.3.19"), std::string::npos);
    EXPECT_EQ(text.find("Desktop application id set"), std::string::npos) << "no window in this mode";
}

// A real save: the configuration file and the autostart entry are the installer's only traces.
TEST_F(Launcher, InstallerOptionsModeSavesTheChoicesAndWritesTheAutostartEntry) {
    m_dropped_env = {"HALVENPORT_TEST_ENV"};
    const auto config = m_home / ".config/halvenport/config.json";
    fs::create_directories(config.parent_path());
    std::ofstream(config) << R"({"setup_completed": false, "start_with_system": false, "auto_update": true})";
    start({"--apply-installer-options", "--autostart=1", "--auto-update=no"});
    EXPECT_EQ(wait_exit(), 0);
    const auto saved = read_all(config);
    EXPECT_NE(saved.find("\"setup_completed\": true"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"start_with_system\": true"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"auto_update\": false"), std::string::npos) << saved;
    const auto entry = read_all(m_home / ".config/autostart/halvenport.desktop");
    EXPECT_NE(entry.find("Exec=\"" + std::string(halvenport::test::build::halvenport_exe) + "\" --silent\n"),
              std::string::npos)
        << entry;
    EXPECT_NE(read_all(log_file()).find("Installer options applied autostart=true auto_update=false"),
              std::string::npos);
}

TEST_F(Launcher, OverlayHostModeWinsOverInstallerOptions) {
    start({"--apply-installer-options", "--overlay-ui-host"});
    const int status = wait_exit();
    const auto text = read_all(log_file());
    // Without the game's variables the host fails at start-up; the installer mode would have succeeded.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(text.find("installer"), std::string::npos) << text;
}

TEST_F(Launcher, SecondStartHandsOverToTheFirstAndExits) {
    // Both starts use a configuration signed in to the fake backend's demo account.
    const auto config = m_home / "config.json";
    ChildGuard backend_guard{start_backend(config)};
    ASSERT_GT(backend_guard.pid, 0);
    ASSERT_TRUE(fs::exists(config));
    m_extra_env = {"HALVENPORT_CONFIG_PATH=" + config.string()};

    start({});
    ASSERT_TRUE(wait_for_log("Desktop application id set"));
    ChildGuard first{m_pid};

    start({"--minimized"});
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_TRUE(wait_for_log("Another instance of Halvenport is already running. Notified and exiting gracefully."));

    if (m_pid > 0) {  // the second start, if it did not leave
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = std::exchange(first.pid, 0);
    kill(m_pid, SIGTERM);
    EXPECT_EQ(wait_exit(), 0);
    const pid_t backend = std::exchange(backend_guard.pid, 0);
    kill(backend, SIGTERM);
    waitpid(backend, nullptr, 0);
}

// A start signed in while the server refuses every connection keeps the session: the library, not the
// login window, and the configuration keeps the token, the user and "Ficar Offline" as chosen.
TEST_F(Launcher, AStartWithTheServerUnreachableKeepsTheSessionAndTheOfflineChoice) {
    // Real saves, so the file is read back.
    m_dropped_env = {"HALVENPORT_TEST_ENV"};
    const auto config = m_home / "config.json";
    // The file's text without its blanks, so a member reads the same however it was written.
    const auto stored = [&] {
        std::string text = read_all(config);
        std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
        return text;
    };
    const auto has_session = [&] {
        const std::string text = stored();
        return text.find("\"auth_token\":\"") != std::string::npos && text.find("\"auth_user\":{") != std::string::npos;
    };
    for (const bool offline_chosen : {false, true}) {
        SCOPED_TRACE(offline_chosen ? "offline mode chosen" : "online");
        fs::remove_all(logs_dir());
        // Each round's backend writes its own configuration, and its port file says when.
        fs::remove(config);
        fs::remove(m_home / "backend.port");
        {
            ChildGuard backend{start_backend(config)};
            ASSERT_GT(backend.pid, 0);
        }  // gone: its port refuses connections from now on
        ASSERT_TRUE(has_session()) << read_all(config);
        std::string text = read_all(config);
        if (offline_chosen) text.insert(text.find('{') + 1, "\"offline_mode\": true,");
        std::ofstream(config) << text;

        start({}, {"HALVENPORT_CONFIG_PATH=" + config.string()});
        // The check has ended once it logged that it could not be made, or once a sign-out showed.
        const auto answered = [&] {
            const std::string log = read_all(log_file());
            return log.find("The stored session could not be checked") != std::string::npos ||
                   log.find("LoginWindow shown") != std::string::npos || !has_session();
        };
        ASSERT_TRUE(halvenport::test::poll_until(answered, 60s)) << read_all(log_file());
        kill(m_pid, SIGTERM);
        EXPECT_EQ(wait_exit(), 0);
        const std::string log = read_all(log_file());
        EXPECT_NE(log.find("The stored session could not be checked"), std::string::npos) << log;
        EXPECT_EQ(log.find("LoginWindow shown"), std::string::npos) << log;
        EXPECT_TRUE(has_session()) << read_all(config);
        EXPECT_EQ(stored().find("\"offline_mode\":true") != std::string::npos, offline_chosen) << read_all(config);
    }
}

// A second start while the first-run setup is shown (a second click on the menu entry) brings the setup
// back to the front and opens nothing over it: no sign-in beside a setup that is not completed.
TEST_F(Launcher, ASecondStartDuringTheSetupRaisesTheWizardAndOpensNothingElse) {
    std::ofstream(m_home / "config.json") << "{}";
    m_extra_env = {"HALVENPORT_CONFIG_PATH=" + (m_home / "config.json").string()};
    start({});
    ChildGuard first{m_pid};
    ASSERT_TRUE(wait_for_log("Setup wizard shown"));

    // The start ends once the owner has taken its command, so what the owner did with it is logged by then.
    expect_a_start_that_hands_over(m_home / "second-start-logs");
    m_pid = std::exchange(first.pid, 0);
    kill(m_pid, SIGTERM);
    EXPECT_EQ(wait_exit(), 0);
    const auto text = read_all(log_file());
    EXPECT_NE(text.find("Received SHOW command from another instance"), std::string::npos) << text;
    EXPECT_NE(text.find("Restore requested while the setup wizard is shown; bringing it to the front"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("LoginWindow shown"), std::string::npos) << text;
    EXPECT_EQ(occurrences(text, "Setup wizard shown"), 1u) << text;
}

// Quitting while its threads are busy (TLS to the backend, pictures, the realtime connection) ends the
// launcher cleanly every time: no thread of its own still runs when the process's exit clean-up frees
// OpenSSL's, libcurl's and the logger's state. Under the sanitizers a race there is a crash report.
TEST_F(Launcher, StartsAndQuitsManyTimesWithoutACrashAtExit) {
    const auto config = m_home / "config.json";
    const auto port_file = m_home / "backend.port";
    const auto ca_file = m_home / "ca.pem";
    pid_t backend = 0;
    std::vector<std::string> backend_args = {halvenport::test::build::fake_backend_exe,
                                             "--port-file",
                                             port_file.string(),
                                             "--demo-config",
                                             config.string(),
                                             "--tls",
                                             "--ca-file",
                                             ca_file.string()};
    std::vector<char*> backend_argv;
    for (auto& a : backend_args) backend_argv.push_back(a.data());
    backend_argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&backend, backend_argv[0], nullptr, nullptr, backend_argv.data(), environ), 0);
    ChildGuard backend_guard{backend};
    ASSERT_TRUE(halvenport::test::poll_until([&] { return fs::exists(port_file); }, 120s));
    m_extra_env = {"HALVENPORT_CONFIG_PATH=" + config.string(), "HALVENPORT_DEV_CA_FILE=" + ca_file.string()};

    for (int run = 0; run < 8; ++run) {
        SCOPED_TRACE(run);
        fs::remove_all(logs_dir());
        start({});
        // Half the runs quit as soon as the window exists, with the first transfers under way; the others
        // once the session is restored and the realtime connection is up.
        ASSERT_TRUE(wait_for_log(run % 2 == 0 ? "Desktop application id set" : "Conectado com sucesso ao WebSocket"))
            << read_all(log_file());
        kill(m_pid, run % 4 < 2 ? SIGTERM : SIGINT);
        EXPECT_EQ(wait_exit(), 0) << read_all(log_file());
        EXPECT_NE(read_all(log_file()).find("Event loop stopped; shutting down Halvenport"), std::string::npos);
    }
}

TEST_F(Launcher, KeepsRunningWithConsoleLoggingWhenTheLogFolderIsUnwritable) {
    start({}, {"HALVENPORT_LOGS_DIR=/proc/halvenport-logs"});
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::string console;
    while (std::chrono::steady_clock::now() < deadline &&
           console.find("Desktop application id set") == std::string::npos) {
        std::this_thread::sleep_for(20ms);
        console = read_all(m_home / "stdout.txt");
    }
    ASSERT_NE(console.find("Desktop application id set"), std::string::npos) << console;
    kill(m_pid, SIGTERM);
    EXPECT_EQ(wait_exit(), 0);
}

// A start made while the running launcher quits is never handed to the ending launcher: it waits for
// the profile and then runs as its owner. The launcher is held in the middle of its quit (stopped while
// its realtime connection's goodbye still holds the event loop) until the new start is seen waiting.
TEST_F(Launcher, AStartWhileTheLauncherQuitsWaitsForItAndThenRuns) {
    const auto config = m_home / "config.json";
    ChildGuard backend{start_backend(config)};
    ASSERT_GT(backend.pid, 0);
    m_extra_env = {"HALVENPORT_CONFIG_PATH=" + config.string()};
    start({});
    ChildGuard first{std::exchange(m_pid, -1)};
    ASSERT_TRUE(wait_for_log("Conectado com sucesso ao WebSocket")) << read_all(log_file());
    const fs::path socket = m_home / "halvenport/instance.sock";
    ASSERT_TRUE(accepts_connections(socket));

    kill(first.pid, SIGTERM);
    // The quit's first step: nobody listens for a second start any more.
    ASSERT_TRUE(halvenport::test::poll_until([&] { return !accepts_connections(socket); }, 60s));
    kill(first.pid, SIGSTOP);
    ASSERT_TRUE(someone_owns_profile(config)) << "the quitting launcher still owns the profile";

    const fs::path second_logs = m_home / "second-logs";
    start({}, {"HALVENPORT_LOGS_DIR=" + second_logs.string()});
    ChildGuard second{m_pid};
    EXPECT_TRUE(wait_for_log_in(second_logs, "waiting for the profile to be free"))
        << read_all(log_file_in(second_logs));
    kill(first.pid, SIGCONT);
    m_pid = std::exchange(first.pid, 0);
    EXPECT_EQ(wait_exit(), 0);

    m_pid = second.pid;
    EXPECT_TRUE(wait_for_log_in(second_logs, "Desktop application id set")) << read_all(log_file_in(second_logs));
    const auto text = read_all(log_file_in(second_logs));
    EXPECT_EQ(text.find("Another instance of Halvenport is already running"), std::string::npos) << text;
    EXPECT_TRUE(accepts_connections(socket)) << "the new start listens for the next one";
    kill(m_pid, SIGTERM);
    EXPECT_EQ(wait_exit(), 0);
    second.pid = 0;
}

// One owner per profile whatever the environment: starts without XDG_RUNTIME_DIR (as from `su -` or ssh)
// or with another one hand their command to the launcher already running, and exit.
TEST_F(Launcher, StartsWithAndWithoutARuntimeFolderMeetOneOwner) {
    start({});
    ChildGuard first{std::exchange(m_pid, -1)};
    ASSERT_TRUE(wait_for_log("Desktop application id set")) << read_all(log_file());
    const fs::path other_runtime = m_home / "other-runtime";
    fs::create_directories(other_runtime);
    struct Case {
        const char* name;
        std::vector<std::string> env;
        std::vector<std::string> dropped;
    };
    const Case cases[] = {
        {"without XDG_RUNTIME_DIR", {}, {"XDG_RUNTIME_DIR"}},
        {"with another XDG_RUNTIME_DIR", {"XDG_RUNTIME_DIR=" + other_runtime.string()}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path logs = m_home / (std::string("logs ") + c.name);
        m_dropped_env = c.dropped;
        expect_a_start_that_hands_over(logs, c.env);
    }
    EXPECT_FALSE(fs::exists(m_home / ".local/share/halvenport/halvenport/instance.sock"));
    EXPECT_FALSE(fs::exists(other_runtime / "halvenport/instance.sock"));
    m_pid = std::exchange(first.pid, 0);
    kill(m_pid, SIGTERM);
    EXPECT_EQ(wait_exit(), 0);
}

// Anyone on the machine can compute the profile's names and bind them before the user's launcher starts:
// a process of another user holding them is no owner. The launcher starts, says so once in its log, and a
// second start hands it its command.
TEST_F(Launcher, NamesThatAnotherUserHoldsDoNotStopTheStart) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
    const fs::path config = m_home / "config" / "config.json";
    fs::create_directories(config.parent_path());
    std::ofstream(config) << "{}";
    const auto names = halvenport::core::desktop::instance::profile_lock_names(config);
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(release, O_CLOEXEC), 0);
    const pid_t squatter = fork();
    if (squatter == 0) {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(100);
        for (const std::string& name : names) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
            const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0) _exit(101);
        }
        (void)!write(ready[1], "y", 1);
        char byte;
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }
    ChildGuard squatting{squatter};
    close(ready[1]);
    close(release[0]);
    char report = 0;
    ASSERT_EQ(read(ready[0], &report, 1), 1);
    close(ready[0]);

    m_extra_env = {"HALVENPORT_CONFIG_PATH=" + config.string()};
    start({});
    ChildGuard owner{std::exchange(m_pid, -1)};
    ASSERT_TRUE(wait_for_log("Desktop application id set")) << read_all(m_home / "stdout.txt");
    expect_a_start_that_hands_over(m_home / "logs of the second start");
    EXPECT_TRUE(halvenport::test::poll_until(
        [&] { return read_all(log_file()).find("Received SHOW command from another instance") != std::string::npos; },
        60s))
        << read_all(log_file());
    m_pid = std::exchange(owner.pid, 0);
    kill(m_pid, SIGTERM);
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_EQ(occurrences(read_all(log_file()), "is held by a process of another user"), 1u) << read_all(log_file());
    close(release[1]);
}

// How the configuration's folder is spoilt for the owner.
enum class Spoilt { read_only, full, emptied_while_running };

struct SpoiltFolder {
    const char* name;
    Spoilt how;
    bool owner_without_runtime_folder = false;  // the owner itself started without XDG_RUNTIME_DIR
};

class SpoiltConfigurationFolder : public Launcher, public ::testing::WithParamInterface<SpoiltFolder> {
protected:
    void TearDown() override {
        if (m_mounted) umount2(m_folder.c_str(), MNT_DETACH);
        if (fs::exists(m_folder)) chmod(m_folder.c_str(), 0700);
        Launcher::TearDown();
    }

    // Makes the configuration's folder with a configuration in it, spoilt as the case says; false when
    // this machine does not permit it (a mount without the right to mount).
    bool make_folder(Spoilt how) {
        m_folder = m_home / "config";
        fs::create_directories(m_folder);
        if (how == Spoilt::full) {
            if (mount("tmpfs", m_folder.c_str(), "tmpfs", 0, "size=1M,mode=0700") != 0) return false;
            m_mounted = true;
        }
        std::ofstream(m_folder / "config.json") << "{}";
        if (how == Spoilt::full) {
            // Filled to the last byte: no file there can grow.
            const int fd = open((m_folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            const std::string block(4096, 'x');
            while (write(fd, block.data(), block.size()) > 0) {
            }
            while (write(fd, block.data(), 1) > 0) {
            }
            close(fd);
            const int probe = open((m_folder / "probe").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            const bool full = write(probe, "x", 1) < 0 && errno == ENOSPC;
            close(probe);
            EXPECT_TRUE(full) << "the folder is not full";
        }
        if (how == Spoilt::read_only) {
            // Root writes through a folder's mode; a read-only mount stops it too.
            if (geteuid() == 0) {
                if (mount(m_folder.c_str(), m_folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
                m_mounted = true;
                if (mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                    return false;
            } else if (chmod(m_folder.c_str(), 0555) != 0) {
                return false;
            }
        }
        return true;
    }

    fs::path m_folder;
    bool m_mounted = false;
};

// Owning the profile writes nothing beside the configuration: with its folder read-only or full the
// launcher starts, and with the folder read-only, full or emptied under it, later starts with and without
// XDG_RUNTIME_DIR bring it to the front and exit, never a second owner.
TEST_P(SpoiltConfigurationFolder, TheLauncherStartsAndStaysTheOneOwner) {
    if (!make_folder(GetParam().how)) GTEST_SKIP() << "this machine does not permit it: " << std::strerror(errno);
    const fs::path config = m_folder / "config.json";
    m_extra_env = {"HALVENPORT_CONFIG_PATH=" + config.string()};
    if (GetParam().owner_without_runtime_folder) m_dropped_env = {"XDG_RUNTIME_DIR"};
    start({});
    ChildGuard owner{std::exchange(m_pid, -1)};
    ASSERT_TRUE(wait_for_log("Desktop application id set")) << read_all(m_home / "stdout.txt");
    if (GetParam().how == Spoilt::emptied_while_running) {
        // A user tidying the folder: only the configuration stays.
        for (const auto& entry : fs::directory_iterator(m_folder))
            if (entry.path() != config) fs::remove_all(entry.path());
    }
    struct Start {
        const char* name;
        std::vector<std::string> dropped;
    };
    const Start starts[] = {{"with XDG_RUNTIME_DIR", {}}, {"without XDG_RUNTIME_DIR", {"XDG_RUNTIME_DIR"}}};
    for (const Start& second : starts) {
        SCOPED_TRACE(second.name);
        const fs::path logs = m_home / (std::string("logs ") + second.name);
        m_dropped_env = second.dropped;
        expect_a_start_that_hands_over(logs);
    }
    m_dropped_env.clear();
    EXPECT_TRUE(halvenport::test::poll_until(
        [&] { return occurrences(read_all(log_file()), "Received SHOW command from another instance") == 2; }, 60s))
        << read_all(log_file());
    m_pid = std::exchange(owner.pid, 0);
    kill(m_pid, SIGTERM);
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_FALSE(someone_owns_profile(config));
}

INSTANTIATE_TEST_SUITE_P(Folders, SpoiltConfigurationFolder,
                         ::testing::Values(SpoiltFolder{"ReadOnly", Spoilt::read_only},
                                           SpoiltFolder{"ReadOnlyOwnedWithoutARuntimeFolder", Spoilt::read_only, true},
                                           SpoiltFolder{"Full", Spoilt::full},
                                           SpoiltFolder{"EmptiedWhileRunning", Spoilt::emptied_while_running}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A start that cannot run says why on standard error and, where a display is, in a window that stays
// until it is closed.
TEST_F(Launcher, AStartThatCannotRunSaysWhyInAWindow) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb on this machine";
    // A display of its own: Xvfb picks a free number and writes it to the pipe.
    int display_pipe[2];
    ASSERT_EQ(pipe2(display_pipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, display_pipe[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> xvfb_args = {"/usr/bin/Xvfb", "-displayfd", "3", "-nolisten",
                                          "tcp",           "-screen",    "0", "800x600x24"};
    std::vector<char*> xvfb_argv;
    for (auto& a : xvfb_args) xvfb_argv.push_back(a.data());
    xvfb_argv.push_back(nullptr);
    pid_t xvfb = 0;
    ASSERT_EQ(posix_spawn(&xvfb, xvfb_argv[0], &actions, nullptr, xvfb_argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ChildGuard server{xvfb};
    close(display_pipe[1]);
    std::string display;
    char c = 0;
    while (read(display_pipe[0], &c, 1) == 1 && c != '\n') display.push_back(c);
    close(display_pipe[0]);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    // The runtime folder is a link: the start cannot run.
    fs::create_directories(m_home / "elsewhere");
    fs::create_directory_symlink(m_home / "elsewhere", m_home / "halvenport");
    const fs::path output = m_home / "output.txt";
    m_stdout_fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    m_stderr_too = true;
    start({}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=:" + display});
    close(std::exchange(m_stdout_fd, -1));
    ChildGuard launcher{std::exchange(m_pid, -1)};
    EXPECT_TRUE(wait_for_log("Showing why the launcher cannot start in a window")) << read_all(output);
    EXPECT_NE(read_all(output).find("is not private: it is a link"), std::string::npos) << read_all(output);
    // The window waits for the user.
    EXPECT_EQ(waitpid(launcher.pid, nullptr, WNOHANG), 0) << "the start ended with its window";
    kill(launcher.pid, SIGKILL);
    waitpid(std::exchange(launcher.pid, 0), nullptr, 0);
    // Ended as a display server is, so that it removes its lock and socket.
    kill(std::exchange(server.pid, 0), SIGTERM);
    waitpid(xvfb, nullptr, 0);
}

// Two side-by-side profiles whose configurations lie in one folder each have their own launcher.
TEST_F(Launcher, TwoProfilesWithConfigurationsInOneFolderRunSideBySide) {
    const fs::path folder = m_home / "configs";
    fs::create_directories(folder);
    std::deque<ChildGuard> running;
    for (const std::string profile : {"alpha", "beta"}) {
        SCOPED_TRACE(profile);
        const fs::path logs = m_home / ("logs-" + profile);
        start({}, {"HALVENPORT_PROFILE=" + profile, "HALVENPORT_CONFIG_PATH=" + (folder / (profile + ".json")).string(),
                   "HALVENPORT_LOGS_DIR=" + logs.string()});
        running.emplace_back(std::exchange(m_pid, -1));
        ASSERT_TRUE(wait_for_log_in(logs, "Desktop application id set")) << read_all(log_file_in(logs));
    }
    for (ChildGuard& launcher : running) {
        EXPECT_EQ(waitpid(launcher.pid, nullptr, WNOHANG), 0) << "a launcher ended";
        kill(launcher.pid, SIGTERM);
        m_pid = std::exchange(launcher.pid, 0);
        EXPECT_EQ(wait_exit(), 0);
    }
}

// A start that cannot run where the display named cannot be reached still ends with its status and says
// why, instead of being aborted by the window it cannot show.
TEST_F(Launcher, AStartThatCannotRunWithAnUnreachableDisplayEndsWithItsStatus) {
    int unused = 5000;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(unused))) ++unused;
    fs::create_directories(m_home / "elsewhere");
    fs::create_directory_symlink(m_home / "elsewhere", m_home / "halvenport");
    const fs::path output = m_home / "output.txt";
    m_stdout_fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    m_stderr_too = true;
    m_dropped_env = {"QT_QPA_PLATFORM"};
    start({}, {"DISPLAY=:" + std::to_string(unused)});
    close(std::exchange(m_stdout_fd, -1));
    EXPECT_EQ(wait_exit(), 1) << read_all(output);
    EXPECT_NE(read_all(output).find("is not private: it is a link"), std::string::npos) << read_all(output);
}

// A game the launcher leaves running (at a quit, or when the launcher is killed) is the next launcher's
// running game: no second copy starts, and its end is noticed (its record goes, its saves go up). The game
// goes on writing its log with no launcher there at all.
TEST_F(Launcher, AGameLeftRunningIsKnownToTheNextStartUntilItEnds) {
    const fs::path config = m_home / "config.json";
    const fs::path record = m_home / "config.json.games/emberfold.json";
    const fs::path pids = m_home / "game.pids";
    const fs::path stop = m_home / "stop-game";
    const fs::path game_program = m_home / "game.sh";
    // The demo's Emberfold, published with this program: it runs until told to stop and prints meanwhile.
    std::ofstream(game_program) << "#!/bin/sh\necho $$ >> \"$HOME/game.pids\"\n"
                                   "while [ ! -e \"$HOME/stop-game\" ]; do echo tick; sleep 0.05; done\n";
    fs::permissions(game_program, fs::perms(0755));
    const fs::path port_file = m_home / "backend.port";
    std::vector<std::string> backend_args = {halvenport::test::build::fake_backend_exe,
                                             "--port-file",
                                             port_file.string(),
                                             "--demo-config",
                                             config.string(),
                                             "--demo-game",
                                             game_program.string()};
    std::vector<char*> backend_argv;
    for (auto& a : backend_args) backend_argv.push_back(a.data());
    backend_argv.push_back(nullptr);
    pid_t backend = 0;
    ASSERT_EQ(posix_spawn(&backend, backend_argv[0], nullptr, nullptr, backend_argv.data(), environ), 0);
    ChildGuard backend_guard{backend};
    ASSERT_TRUE(halvenport::test::poll_until([&] { return fs::exists(port_file); }, 120s));
    m_extra_env = {"HALVENPORT_CONFIG_PATH=" + config.string()};
    // However the test ends, the game is told to end.
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> stop_game(
        &stop, [](const fs::path* path) { std::ofstream(*path).close(); });

    // Each start appends to the day's log: a line counts from where the log stood.
    std::size_t from = 0;
    const auto logged = [&](std::string_view text) {
        return halvenport::test::poll_until([&] { return read_all(log_file()).find(text, from) != std::string::npos; },
                                            60s);
    };
    const auto mark = [&] { from = read_all(log_file()).size(); };
    // A second start hands its `--launch` to the running launcher and leaves.
    const auto ask_launch = [&] {
        const pid_t running = m_pid;
        start({"--launch", "emberfold"});
        EXPECT_EQ(wait_exit(), 0);
        m_pid = running;
    };

    start({"--launch", "emberfold"});
    ASSERT_TRUE(logged("Game download finished")) << read_all(log_file());
    for (const int quit : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(quit == SIGTERM ? "left at a quit" : "left by a killed launcher");
        fs::remove(pids);
        fs::remove(stop);
        const fs::path game_log = logs_dir() / "games/emberfold.log";
        mark();
        ask_launch();
        ASSERT_TRUE(logged("Game console output is written to the game log")) << read_all(log_file()).substr(from);
        ASSERT_TRUE(halvenport::test::poll_until([&] { return fs::exists(record); }, 60s));
        ASSERT_TRUE(halvenport::test::poll_until([&] { return !read_all(pids).empty(); }, 60s));
        const pid_t game = std::stoi(read_all(pids));
        kill(m_pid, quit);
        EXPECT_EQ(wait_exit(), quit == SIGTERM ? 0 : -SIGKILL);
        if (quit == SIGTERM) {
            EXPECT_NE(read_all(log_file()).find("Launcher quit while the game runs; leaving it running", from),
                      std::string::npos);
        }
        ASSERT_EQ(kill(game, 0), 0) << "the game ended with the launcher";
        const auto size = fs::file_size(game_log);
        EXPECT_TRUE(halvenport::test::poll_until([&] { return fs::file_size(game_log) > size; }, 60s))
            << "the game's output no longer reaches its log";

        mark();
        start({"--launch", "emberfold"});
        ASSERT_TRUE(logged("Game left running by an earlier launcher is still running"))
            << read_all(log_file()).substr(from);
        ASSERT_TRUE(logged("Launch ignored: a game is already running")) << read_all(log_file()).substr(from);
        ask_launch();
        EXPECT_EQ(read_all(pids), std::to_string(game) + "\n") << "a second copy of the game started";
        EXPECT_TRUE(fs::exists(record));

        std::ofstream(stop).close();
        ASSERT_TRUE(logged("Game process exited")) << read_all(log_file()).substr(from);
        EXPECT_TRUE(logged("Cloud saves synced (up) game_id=emberfold")) << read_all(log_file()).substr(from);
        EXPECT_TRUE(halvenport::test::poll_until([&] { return !fs::exists(record); }, 60s));
    }
    kill(m_pid, SIGTERM);
    EXPECT_EQ(wait_exit(), 0);
}

// A start with the server stopped lists the installed games the account owns and plays them: Lanterns,
// which the built-in catalogue lacks but the catalogue the start before read names, and Old Harbor, which
// no catalogue names. `--launch` starts either one.
TEST_F(Launcher, AStartWithTheServerStoppedLaunchesAnInstalledGameTheBuiltInCatalogueLacks) {
    const fs::path config = m_home / "config.json";
    const fs::path kept = m_home / "config.json.catalog";
    const fs::path played = m_home / "played";
    m_extra_env = {"HALVENPORT_CONFIG_PATH=" + config.string()};
    {
        ChildGuard backend{start_backend(config)};
        ASSERT_GT(backend.pid, 0);
        // A start while the server is up reads its catalogue, which names Lanterns, and keeps it.
        start({});
        ASSERT_TRUE(
            halvenport::test::poll_until([&] { return read_all(kept).find("\"lanterns\"") != std::string::npos; }, 60s))
            << read_all(log_file());
        kill(m_pid, SIGTERM);
        EXPECT_EQ(wait_exit(), 0);
    }  // gone: its port refuses connections from now on

    // The games installed by an earlier launcher into the default library folder, and Old Harbor owned as well.
    const fs::path games = m_home / ".local/share/halvenport/games";
    std::string text = read_all(config);
    const std::string owned = "\"owned_game_ids\": [";
    ASSERT_NE(text.find(owned), std::string::npos) << text;
    text.insert(text.find(owned) + owned.size(), "\"old-harbor\",");
    std::ofstream(config) << text;
    for (const std::string id : {"lanterns", "old-harbor"}) {
        fs::create_directories(games / id);
        std::ofstream(games / id / "run.sh") << "#!/bin/sh\necho " << id << " >> \"$HOME/played\"\n";
        fs::permissions(games / id / "run.sh", fs::perms(0755));
        std::ofstream(games / id / ".halvenport_installed.json") << R"({"version": "1.0.0", "exec_linux": "run.sh"})";
    }

    for (const std::string id : {"lanterns", "old-harbor"}) {
        SCOPED_TRACE(id);
        fs::remove(played);
        start({"--launch", id});
        EXPECT_TRUE(halvenport::test::poll_until([&] { return read_all(played) == id + "\n"; }, 60s))
            << read_all(log_file());
        kill(m_pid, SIGTERM);
        EXPECT_EQ(wait_exit(), 0);
    }
}

#include "core/desktop/instance.hpp"
#include "poll.hpp"

#include "syscall_faults.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

namespace fs = std::filesystem;
using namespace halvenport::core::desktop::instance;
using namespace std::chrono_literals;

namespace {

class InstanceSocket : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "hp-inst-XXXXXX").string();
        m_dir = mkdtemp(templ.data());
        setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override {
        take_instance_listener();
        release_profile_ownership();
        unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(m_dir);
    }

    // Serves the kept listener on a thread, as the running launcher does, collecting commands.
    std::future<std::vector<InstanceCommand>> serve_kept_listener(int& listener_fd) {
        auto listener = take_instance_listener();
        EXPECT_TRUE(listener);
        listener_fd = listener->fd();
        return std::async(std::launch::async, [this, l = std::move(*listener)]() mutable {
            std::vector<InstanceCommand> received;
            serve_instance_commands(std::move(l), [&](InstanceCommand c) {
                {
                    std::lock_guard lock(m_served_mutex);
                    m_served.push_back(c);
                }
                received.push_back(std::move(c));
            });
            return received;
        });
    }

    // Whether the served listener has taken `command` yet.
    bool has_served(const InstanceCommand& command) {
        std::lock_guard lock(m_served_mutex);
        return std::ranges::find(m_served, command) != m_served.end();
    }

    static constexpr InstanceTiming kFast{.tries = 3, .tries_after_update = 5, .pause = 10ms};
    fs::path m_dir;
    std::mutex m_served_mutex;
    std::vector<InstanceCommand> m_served;
};

}  // namespace

TEST(InstanceMessage, LaunchWinsOverHiddenWhichWinsOverShow) {
    EXPECT_EQ(instance_message({.launch_id = "the-gloam", .hidden = true}), "LAUNCH the-gloam\n");
    EXPECT_EQ(instance_message({.hidden = true}), "PING\n");
    EXPECT_EQ(instance_message({}), "SHOW\n");
}

TEST(ParseInstanceCommand, Table) {
    const std::pair<std::string, std::optional<InstanceCommand>> cases[] = {
        {"SHOW\n", InstanceCommand{}},
        {"  SHOW  ", InstanceCommand{}},
        {"LAUNCH the-gloam_2\n", InstanceCommand{"the-gloam_2"}},
        {"LAUNCH   spaced  \n", InstanceCommand{"spaced"}},
        {"LAUNCH a/b", std::nullopt},
        {"LAUNCH a b", std::nullopt},
        {"PING\n", std::nullopt},
        {"show", std::nullopt},
        {"", std::nullopt},
        {"\xff\xfe", std::nullopt},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(parse_instance_command(bytes), expected) << bytes;
}

TEST_F(InstanceSocket, PathsShareThePrivateRuntimeDirectory) {
    const auto path = instance_socket_path();
    EXPECT_EQ(path, m_dir / "halvenport" / "instance.sock");
    EXPECT_EQ(sdk_socket_path(), (m_dir / "halvenport" / "sdk.sock").string());
    EXPECT_EQ(ui_socket_path("7"), (m_dir / "halvenport" / "ui-7.sock").string());
    struct stat info {};
    ASSERT_EQ(stat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(InstanceSocket, SecondStartHandsItsCommandOverAndTheFirstServesIt) {
    ASSERT_EQ(acquire_single_instance({}, kFast), InstanceOutcome::owner);
    EXPECT_TRUE(fs::exists(instance_socket_path()));
    int listener_fd = -1;
    auto served = serve_kept_listener(listener_fd);

    EXPECT_EQ(acquire_single_instance({.launch_id = "star-fall", .hidden = true}, kFast), InstanceOutcome::handed_over);
    EXPECT_EQ(acquire_single_instance({.hidden = true}, kFast), InstanceOutcome::handed_over);
    EXPECT_EQ(acquire_single_instance({}, kFast), InstanceOutcome::handed_over);
    // A client that never writes must not hold the next one up for more than the read limit.
    const int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, instance_socket_path().c_str());
    ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(acquire_single_instance({.launch_id = "after-silent"}, kFast), InstanceOutcome::handed_over);

    // The listener takes its clients in turn: once the last one is served, so is every earlier one.
    EXPECT_TRUE(halvenport::test::poll_until([&] { return has_served({"after-silent"}); }));
    shutdown(listener_fd, SHUT_RDWR);
    const auto commands = served.get();
    close(silent);
    const std::vector<InstanceCommand> expected = {{"star-fall"}, {}, {"after-silent"}};  // PING does nothing
    EXPECT_EQ(commands, expected);
}

// Out of descriptors, accept fails at once every time: the loop must wait before it tries again.
TEST_F(InstanceSocket, ListenerWaitsAfterAFailedAcceptInsteadOfRetryingAtOnce) {
    ASSERT_EQ(acquire_single_instance({}, kFast), InstanceOutcome::owner);
    int listener_fd = -1;
    auto served = serve_kept_listener(listener_fd);
    const auto before = halvenport::test::failed_accepts();
    halvenport::test::fail_accepts_on(listener_fd, EMFILE);
    // One connection gets the accept waiting now through; every later accept fails.
    const int client = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, instance_socket_path().c_str());
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(client);
    const bool waits = halvenport::test::poll_until(
        [&] {
            return halvenport::test::failed_accepts() > before &&
                   halvenport::test::thread_is_asleep(halvenport::test::failed_accept_thread());
        },
        std::chrono::seconds(10));
    halvenport::test::stop_failing_accepts();
    shutdown(listener_fd, SHUT_RDWR);
    served.wait();
    EXPECT_TRUE(waits) << "accept failed " << halvenport::test::failed_accepts() - before
                       << " times and the loop never waited";
}

TEST_F(InstanceSocket, LeftoverSocketFileIsReplaced) {
    const auto path = instance_socket_path();
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);  // the file stays, nobody listens
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(acquire_single_instance({}, kFast), InstanceOutcome::owner);
}

// What one forked start became, as its exit status.
enum RaceOutcome : char { kRanAsOwner = 10, kHandedOver, kFailed };

// Starts `count` launchers at the same moment. Each reports what it became on a shared pipe; the one
// owner serves the others' commands and then ends. Two owners would each wait for commands that partly
// went to the other, so then every start still running is killed (its outcome is -1).
std::vector<int> race_starts(int count) {
    int gate[2];
    int reports[2];
    if (pipe(gate) != 0 || pipe(reports) != 0) return {};
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(gate[1]);
            close(reports[0]);
            char byte;
            (void)!read(gate[0], &byte, 1);  // released together when the parent closes its end
            // Generous tries: the owner may be descheduled between its lock and its listen.
            const auto outcome = acquire_single_instance({.launch_id = "start-" + std::to_string(i)},
                                                         {.tries = 1000, .tries_after_update = 1000, .pause = 10ms});
            const char report = outcome == InstanceOutcome::owner         ? kRanAsOwner
                                : outcome == InstanceOutcome::handed_over ? kHandedOver
                                                                          : kFailed;
            (void)!write(reports[1], &report, 1);
            if (report != kRanAsOwner) _exit(report);
            auto listener = take_instance_listener();
            const int fd = listener->fd();
            int received = 0;
            serve_instance_commands(std::move(*listener), [&](InstanceCommand) {
                if (++received == count - 1) shutdown(fd, SHUT_RDWR);
            });
            _exit(kRanAsOwner);
        }
        children.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);
    close(reports[1]);
    int owners = 0;
    for (int reported = 0; reported < count;) {
        char report = 0;
        const ssize_t n = read(reports[0], &report, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // a start died before it reported
        ++reported;
        if (report == kRanAsOwner) ++owners;
    }
    close(reports[0]);
    if (owners != 1)
        for (const pid_t pid : children) kill(pid, SIGKILL);
    std::vector<int> outcomes;
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        outcomes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return outcomes;
}

TEST_F(InstanceSocket, StartsRacingOnOneProfileMakeExactlyOneOwnerAndTheOthersHandOver) {
    struct Case {
        const char* name;
        bool leftover_socket;  // a launcher killed earlier left its socket file (and its lock file)
    };
    for (const Case& c : {Case{"clean", false}, Case{"after a killed launcher", true}}) {
        SCOPED_TRACE(c.name);
        if (c.leftover_socket) {
            const auto path = instance_socket_path();
            std::ofstream(path.parent_path() / "instance.lock") << "";
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, path.c_str());
            ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            close(fd);
        }
        constexpr int kStarts = 12;
        const auto outcomes = race_starts(kStarts);
        ASSERT_EQ(outcomes.size(), std::size_t(kStarts));
        EXPECT_EQ(std::ranges::count(outcomes, kRanAsOwner), 1);
        EXPECT_EQ(std::ranges::count(outcomes, kHandedOver), kStarts - 1);
        // The owner ended and removed its socket: the next start owns the profile at once.
        EXPECT_FALSE(fs::exists(instance_socket_path()));
    }
}

TEST_F(InstanceSocket, AfterAnUpdateTheNewStartWaitsForTheOldOneToLeave) {
    ASSERT_EQ(acquire_single_instance({}, kFast), InstanceOutcome::owner);
    auto old_launcher = take_instance_listener();
    auto leaving = std::async(std::launch::async, [&] {
        // It leaves once the new start has found it there: a connection waits on its listener.
        pollfd found{old_launcher->fd(), POLLIN, 0};
        (void)poll(&found, 1, 20'000);
        old_launcher.reset();
        release_profile_ownership();
    });
    EXPECT_EQ(acquire_single_instance({.updated = true}, {.tries = 3, .tries_after_update = 500, .pause = 10ms}),
              InstanceOutcome::owner);
}

TEST_F(InstanceSocket, AfterAnUpdateAnOldLauncherThatStaysGetsTheCommandOnTheLastTry) {
    ASSERT_EQ(acquire_single_instance({}, kFast), InstanceOutcome::owner);
    int listener_fd = -1;
    auto served = serve_kept_listener(listener_fd);
    EXPECT_EQ(acquire_single_instance({.updated = true}, kFast), InstanceOutcome::handed_over);
    // A later start's command is served after whatever the updated start handed over.
    EXPECT_EQ(acquire_single_instance({.launch_id = "later"}, kFast), InstanceOutcome::handed_over);
    EXPECT_TRUE(halvenport::test::poll_until([&] { return has_served({"later"}); }));
    shutdown(listener_fd, SHUT_RDWR);
    EXPECT_EQ(served.get(), (std::vector<InstanceCommand>{InstanceCommand{}, InstanceCommand{"later"}}));
}

TEST_F(InstanceSocket, UnreachableEndpointFailsAfterItsTries) {
    // A directory where the socket should be: neither connect nor bind can succeed.
    fs::create_directories(instance_socket_path());
    EXPECT_EQ(acquire_single_instance({}, kFast), InstanceOutcome::failed);
}

TEST_F(InstanceSocket, XdgRuntimeDirThatIsAFileFallsBackToTheDataDirectory) {
    const auto file = m_dir / "not-a-dir";
    std::ofstream(file) << "x";
    setenv("XDG_RUNTIME_DIR", file.c_str(), 1);
    const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", m_dir.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(instance_socket_path(), m_dir / ".local/share/halvenport/halvenport/instance.sock");
    setenv("HOME", old_home.c_str(), 1);
}

TEST_F(InstanceSocket, SharedTemporaryFallbackMustBeOurPrivateDirectory) {
    unsetenv("XDG_RUNTIME_DIR");
    const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    setenv("TMPDIR", m_dir.c_str(), 1);

    auto dir = runtime_dir();
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(*dir, m_dir / "halvenport");

    // Someone else's link in our place is refused, not followed.
    fs::remove_all(m_dir / "halvenport");
    fs::create_directory(m_dir / "elsewhere");
    fs::create_directory_symlink(m_dir / "elsewhere", m_dir / "halvenport");
    EXPECT_FALSE(runtime_dir());
    EXPECT_EQ(instance_socket_path(), fs::path());

    unsetenv("TMPDIR");
    setenv("HOME", old_home.c_str(), 1);
}

#include "core/desktop/instance.hpp"
#include "instance_race.hpp"
#include "poll.hpp"

#include "syscall_faults.hpp"
#include "test_env.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace halvenport::core::desktop::instance;
using halvenport::base::UniqueFd;
using halvenport::test::EnvironmentChanges;
using halvenport::test::race_starts;
using enum halvenport::test::RaceOutcome;
using namespace std::chrono_literals;

namespace {

// A socket listening at `path`, as a running launcher's; -1 when it cannot be made.
int socket_listening_at(const fs::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class InstanceSocket : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "hp-inst-XXXXXX").string();
        m_dir = mkdtemp(templ.data());
        setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
        // The profile every start here shares: its lock lies beside this file.
        setenv("HALVENPORT_CONFIG_PATH", (m_dir / "config.json").c_str(), 1);
    }
    void TearDown() override {
        take_instance_listener();
        release_profile_ownership();
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("HALVENPORT_CONFIG_PATH");
        fs::remove_all(m_dir);
    }

    // Serves the kept listener on a thread, as the running launcher does, collecting commands.
    std::future<std::vector<InstanceCommand>> serve_kept_listener(int& listener_fd) {
        return serve(take_instance_listener(), listener_fd);
    }

    // Serves `listener` so.
    std::future<std::vector<InstanceCommand>> serve(std::optional<InstanceListener> listener, int& listener_fd) {
        EXPECT_TRUE(listener);
        listener_fd = listener->fd();
        return std::async(std::launch::async, [this, l = std::move(*listener)]() mutable {
            std::vector<InstanceCommand> received;
            serve_instance_commands(std::move(l), [&](InstanceCommand c, InstanceReply reply) {
                {
                    std::lock_guard lock(m_served_mutex);
                    m_served.push_back(c);
                }
                received.push_back(std::move(c));
                reply.taken();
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
    // PING only asks whether a launcher is there.
    const std::vector<InstanceCommand> expected = {{"star-fall"}, {.show = false}, {}, {"after-silent"}};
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

TEST_F(InstanceSocket, StartsRacingOnOneProfileMakeExactlyOneOwnerAndTheOthersHandOver) {
    struct Case {
        const char* name;
        bool leftover_socket;  // a launcher killed earlier left its socket file (and its lock file)
        // Starts in three environments: two runtime folders, and none (the data folder then).
        bool mixed_runtime_folders = false;
    };
    const fs::path other_runtime = m_dir / "other-runtime";
    const fs::path data_home = m_dir / "data";
    fs::create_directories(other_runtime);
    const auto environment = [&](int start) {
        if (start % 3 == 1) return EnvironmentChanges{{"XDG_RUNTIME_DIR", other_runtime.string()}};
        if (start % 3 == 2)
            return EnvironmentChanges{{"XDG_RUNTIME_DIR", std::nullopt}, {"XDG_DATA_HOME", data_home.string()}};
        return EnvironmentChanges{};
    };
    for (const Case& c : {Case{"clean", false}, Case{"after a killed launcher", true},
                          Case{"in different runtime folders", false, true}}) {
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
        const auto outcomes = c.mixed_runtime_folders ? race_starts(kStarts, environment) : race_starts(kStarts);
        ASSERT_EQ(outcomes.size(), std::size_t(kStarts));
        EXPECT_EQ(std::ranges::count(outcomes, kRanAsOwner), 1) << testing::PrintToString(outcomes);
        EXPECT_EQ(std::ranges::count(outcomes, kHandedOver), kStarts - 1) << testing::PrintToString(outcomes);
        // The owner ended and removed its socket: the next start owns the profile at once.
        for (const fs::path& runtime : {m_dir, other_runtime, data_home / "halvenport"})
            EXPECT_FALSE(fs::exists(runtime / runtime_dir_name() / "instance.sock")) << runtime;
    }
}

TEST_F(InstanceSocket, AfterAnUpdateTheNewStartWaitsForTheOldOneToLeave) {
    ASSERT_EQ(acquire_single_instance({}, kFast), InstanceOutcome::owner);
    auto old_launcher = take_instance_listener();
    std::atomic<pid_t> start_thread = 0;
    auto start = std::async(std::launch::async, [&] {
        start_thread = gettid();
        return acquire_single_instance({.updated = true}, {.tries = 3, .tries_after_update = 500, .pause = 10ms});
    });
    // It leaves once the new start has found it there and waits.
    EXPECT_TRUE(halvenport::test::poll_until(
        [&] { return start_thread != 0 && halvenport::test::thread_is_asleep(start_thread); }));
    old_launcher.reset();
    release_profile_ownership();
    EXPECT_EQ(start.get(), InstanceOutcome::owner);
}

// The version before locks only "instance.lock" beside its socket and never answers a command: the
// restart after a self-update still waits for it to leave, and hands it the command when it stays.
TEST_F(InstanceSocket, AfterAnUpdateALauncherOfTheVersionBeforeIsWaitedForOrGetsTheCommand) {
    for (const bool leaves : {true, false}) {
        SCOPED_TRACE(leaves ? "it leaves" : "it stays");
        const fs::path socket = instance_socket_path();
        UniqueFd lock(open((socket.parent_path() / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_EQ(flock(lock.get(), LOCK_EX | LOCK_NB), 0);
        UniqueFd listener(socket_listening_at(socket));
        ASSERT_TRUE(listener);
        std::atomic<pid_t> start_thread = 0;
        auto start = std::async(std::launch::async, [&] {
            start_thread = gettid();
            return acquire_single_instance({.updated = true}, {.tries = 3, .tries_after_update = 50, .pause = 10ms});
        });
        std::string received;
        if (leaves) {
            EXPECT_TRUE(halvenport::test::poll_until(
                [&] { return start_thread != 0 && halvenport::test::thread_is_asleep(start_thread); }));
            listener = UniqueFd();
            unlink(socket.c_str());
            lock = UniqueFd();
            EXPECT_EQ(start.get(), InstanceOutcome::owner);
        } else {
            // What it read it took, and closed without a word.
            UniqueFd client(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            char buffer[64];
            const ssize_t n = recv(client.get(), buffer, sizeof buffer, 0);
            if (n > 0) received.assign(buffer, static_cast<std::size_t>(n));
            client = UniqueFd();
            EXPECT_EQ(start.get(), InstanceOutcome::handed_over);
            EXPECT_EQ(received, "SHOW\n");
            unlink(socket.c_str());
        }
        take_instance_listener();
        release_profile_ownership();
    }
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
    const auto outcome = acquire_single_instance({}, kFast);
    ASSERT_FALSE(outcome);
    EXPECT_NE(outcome.error().reason.find("could not listen at " + instance_socket_path().string()), std::string::npos)
        << outcome.error().reason;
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

// An owner in the middle of its quit still holds the profile, but takes no command: it answers that it
// is quitting, or its posted command is never run (the reply is dropped), or its listener is closed
// already. A start then waits for the profile and runs as its owner; it is never "handed over".
TEST_F(InstanceSocket, AStartAgainstAQuittingOwnerWaitsAndThenOwnsTheProfile) {
    enum class Quitting { answers_so, drops_the_command, closed_its_listener };
    for (const Quitting quitting : {Quitting::answers_so, Quitting::drops_the_command, Quitting::closed_its_listener}) {
        SCOPED_TRACE(static_cast<int>(quitting));
        ASSERT_EQ(acquire_single_instance({}, kFast), InstanceOutcome::owner);
        auto listener = take_instance_listener();
        const int listener_fd = listener->fd();
        std::atomic<int> turned_away = 0;
        std::future<void> served;
        if (quitting == Quitting::closed_its_listener) {
            listener.reset();
        } else {
            served = std::async(std::launch::async, [&, l = std::move(*listener)]() mutable {
                serve_instance_commands(std::move(l), [&](InstanceCommand, InstanceReply reply) {
                    if (quitting == Quitting::answers_so) reply.refused();
                    ++turned_away;
                });
            });
        }
        std::atomic<pid_t> start_thread = 0;
        auto start = std::async(std::launch::async, [&] {
            start_thread = gettid();
            return acquire_single_instance({.launch_id = "the-gloam"}, kFast);
        });
        // The start met the quitting owner and waits.
        EXPECT_TRUE(halvenport::test::poll_until([&] {
            return (quitting == Quitting::closed_its_listener || turned_away > 0) && start_thread != 0 &&
                   halvenport::test::thread_is_asleep(start_thread);
        }));
        // The quit ends: the listener goes, then the profile.
        if (served.valid()) {
            shutdown(listener_fd, SHUT_RDWR);
            served.get();
        }
        release_profile_ownership();
        EXPECT_EQ(start.get(), InstanceOutcome::owner);
        take_instance_listener();
        release_profile_ownership();
    }
}

// The quit's beginning closes the listener and removes its socket file, while the profile stays owned:
// a start then neither hands over nor runs, and after its wait says why it gives up.
TEST_F(InstanceSocket, StoppingCommandsClosesTheListenerButKeepsTheProfile) {
    ASSERT_EQ(acquire_single_instance({}, kFast), InstanceOutcome::owner);
    int listener_fd = -1;
    auto served = serve_kept_listener(listener_fd);
    ASSERT_EQ(acquire_single_instance({}, kFast), InstanceOutcome::handed_over);
    stop_instance_commands();
    served.wait();
    EXPECT_FALSE(fs::exists(instance_socket_path()));
    auto timing = kFast;
    timing.owner_wait = 50ms;
    const auto outcome = acquire_single_instance({}, timing);
    ASSERT_FALSE(outcome);
    EXPECT_NE(outcome.error().reason.find("is in use by another launcher"), std::string::npos)
        << outcome.error().reason;
}

// One owner per profile whatever the environment: a start with another runtime folder, or with none
// (the data folder then), reaches the owner through the socket it recorded beside the profile's lock.
TEST_F(InstanceSocket, StartsInOtherRuntimeFoldersReachTheOwnerOfTheProfile) {
    ASSERT_EQ(acquire_single_instance({}, kFast), InstanceOutcome::owner);
    int listener_fd = -1;
    auto served = serve_kept_listener(listener_fd);
    const fs::path other = m_dir / "other-runtime";
    fs::create_directories(other);
    {
        halvenport::test::ScopedEnv runtime("XDG_RUNTIME_DIR", other.c_str());
        EXPECT_EQ(acquire_single_instance({.launch_id = "from-other"}, kFast), InstanceOutcome::handed_over);
    }
    {
        halvenport::test::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
        halvenport::test::ScopedEnv data("XDG_DATA_HOME", (m_dir / "data").c_str());
        EXPECT_EQ(acquire_single_instance({.launch_id = "from-none"}, kFast), InstanceOutcome::handed_over);
        EXPECT_FALSE(fs::exists(m_dir / "data/halvenport" / runtime_dir_name() / "instance.sock"));
    }
    EXPECT_TRUE(halvenport::test::poll_until([&] { return has_served({"from-none"}); }));
    shutdown(listener_fd, SHUT_RDWR);
    EXPECT_EQ(served.get(), (std::vector<InstanceCommand>{{"from-other"}, {"from-none"}}));
    EXPECT_FALSE(fs::exists(other / runtime_dir_name() / "instance.sock"));
}

// Whatever lies in the runtime folder's place must be a directory of this user: a link (to a victim's
// folder, say) or another user's folder is refused before anything is changed, and the start says so.
TEST_F(InstanceSocket, ARuntimeFolderThatIsNotOursIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* name;
        bool shared_temporary;  // HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR unset: the temporary folder
        bool link;              // else a folder of another user
        const char* says;
    };
    const Case cases[] = {
        {"a link in the temporary folder", true, true, "it is a link"},
        {"a link in the runtime folder", false, true, "it is a link"},
        {"another user's folder in the runtime folder", false, false, "it belongs to another user"},
        {"another user's folder in the temporary folder", true, false, "it belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only root can give a folder to another user.
        if (!c.link && geteuid() != 0) continue;
        const fs::path base = m_dir / c.name;
        fs::create_directories(base);
        halvenport::test::ScopedEnv runtime("XDG_RUNTIME_DIR", c.shared_temporary ? nullptr : base.c_str());
        std::optional<halvenport::test::ScopedEnv> no_home;
        if (c.shared_temporary) no_home.emplace("HOME", nullptr);
        halvenport::test::ScopedEnv data("XDG_DATA_HOME", nullptr);
        halvenport::test::ScopedEnv temporary("TMPDIR", base.c_str());
        const fs::path place = base / runtime_dir_name();
        const fs::path victim = base / "victim";
        fs::create_directory(victim);
        ASSERT_EQ(chmod(victim.c_str(), 0755), 0);
        if (c.link) {
            fs::create_directory_symlink(victim, place);
        } else {
            fs::create_directory(place);
            ASSERT_EQ(chmod(place.c_str(), 0755), 0);
            ASSERT_EQ(chown(place.c_str(), 65534, 65534), 0);
        }

        const auto dir = runtime_dir();
        ASSERT_FALSE(dir);
        EXPECT_EQ(dir.error(), "runtime folder " + place.string() + " is not private: " + c.says);
        const auto outcome = acquire_single_instance({}, kFast);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().reason, dir.error());
        EXPECT_EQ(instance_socket_path(), fs::path());

        struct stat info {};
        ASSERT_EQ(stat(c.link ? victim.c_str() : place.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0755u) << "its mode was changed";
        EXPECT_EQ(info.st_uid, c.link ? geteuid() : 65534u);
        EXPECT_FALSE(fs::exists(victim / "instance.lock"));
        EXPECT_FALSE(fs::exists(place / "instance.lock"));
    }
}

namespace {

// The address of a profile's name.
std::pair<sockaddr_un, socklen_t> profile_address(const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    return {address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())};
}

// Runs `body` in a child process as the user nobody and returns its exit status; -1 when it cannot.
int as_another_user(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(100);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Owning a profile writes nothing beside its configuration, and nothing removed there lets a second
// owner in: starts from every environment still reach the owner once the folder has gone. Another
// profile in the same folder is owned on its own.
TEST_F(InstanceSocket, TheProfileIsOwnedWithNothingBesideItsConfiguration) {
    const fs::path folder = m_dir / "profile";
    fs::create_directories(folder);
    halvenport::test::ScopedEnv config("HALVENPORT_CONFIG_PATH", (folder / "config.json").c_str());
    ASSERT_EQ(acquire_single_instance({}, kFast), InstanceOutcome::owner);
    int listener_fd = -1;
    auto served = serve_kept_listener(listener_fd);
    EXPECT_TRUE(fs::is_empty(folder)) << "the owner wrote beside the configuration";

    // A user tidying up, the folder itself included.
    fs::remove_all(folder);
    const fs::path other = m_dir / "other-runtime";
    fs::create_directories(other);
    struct Start {
        const char* name;
        const char* runtime;
        std::string launch;
    };
    const Start starts[] = {
        {"the same runtime folder", m_dir.c_str(), "same"},
        {"another runtime folder", other.c_str(), "other"},
        {"no runtime folder", nullptr, "none"},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        halvenport::test::ScopedEnv runtime("XDG_RUNTIME_DIR", start.runtime);
        halvenport::test::ScopedEnv data("XDG_DATA_HOME", (m_dir / "data").c_str());
        EXPECT_EQ(acquire_single_instance({.launch_id = start.launch}, kFast), InstanceOutcome::handed_over);
    }
    EXPECT_TRUE(halvenport::test::poll_until([&] { return has_served({"none"}); }));

    shutdown(listener_fd, SHUT_RDWR);
    EXPECT_EQ(served.get(), (std::vector<InstanceCommand>{{"same"}, {"other"}, {"none"}}));

    // Another profile in the same folder: in a process of its own, as each launcher is, with the runtime
    // folder of its own that a side-by-side profile has. Forked once the serving thread has ended: a fork
    // copies the locks another thread holds at that moment, and the child could wait on one for good.
    fs::create_directories(folder);
    const pid_t child = fork();
    if (child == 0) {
        setenv("HALVENPORT_CONFIG_PATH", (folder / "beta.json").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", other.c_str(), 1);
        const auto outcome = acquire_single_instance({}, kFast);
        _exit(outcome && *outcome == InstanceOutcome::owner ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other profile did not run";
}

namespace {

// How a process of another user holds a name.
enum class Holding { listening, only_bound, queue_full };

// A process of the user nobody holding names of ours until it is let go; then it says whether any
// connection to them carried a command.
class NamesOfAnotherUser {
public:
    NamesOfAnotherUser(const std::vector<std::string>& names, Holding holding) {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            close(release[1]);
            if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(100);
            std::vector<int> fds;
            for (const std::string& name : names) {
                const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const auto [address, length] = profile_address(name);
                if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) _exit(101);
                if (holding != Holding::only_bound && listen(fd, holding == Holding::queue_full ? 0 : 64) != 0)
                    _exit(102);
                // Never accepting, with its one place in the queue taken: a connect that waits for room waits for good.
                if (holding == Holding::queue_full) {
                    const int own = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                    if (connect(own, reinterpret_cast<const sockaddr*>(&address), length) != 0) _exit(103);
                }
                fds.push_back(fd);
            }
            (void)!write(ready[1], "y", 1);
            char byte;
            (void)!read(release[0], &byte, 1);
            // What a start wrote is still queued on the connections it made.
            bool received = false;
            for (const int fd : fds) {
                fcntl(fd, F_SETFL, O_NONBLOCK);
                while (true) {
                    UniqueFd client(accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
                    if (!client) break;
                    char buffer[64];
                    if (recv(client.get(), buffer, sizeof buffer, MSG_DONTWAIT) > 0) received = true;
                }
            }
            _exit(received ? 1 : 0);
        }
        close(ready[1]);
        close(release[0]);
        m_release = release[1];
        char report = 0;
        m_holds = read(ready[0], &report, 1) == 1 && report == 'y';
        close(ready[0]);
    }
    ~NamesOfAnotherUser() { handed_nothing(); }
    NamesOfAnotherUser(const NamesOfAnotherUser&) = delete;
    NamesOfAnotherUser& operator=(const NamesOfAnotherUser&) = delete;

    bool holds() const { return m_holds; }

    // Lets it go: true when no command reached it.
    bool handed_nothing() {
        if (m_pid <= 0) return m_status;
        close(std::exchange(m_release, -1));
        int status = -1;
        waitpid(std::exchange(m_pid, 0), &status, 0);
        m_status = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return m_status;
    }

private:
    pid_t m_pid = 0;
    int m_release = -1;
    bool m_holds = false;
    bool m_status = false;
};

}  // namespace

// Anyone can compute the profile's names and bind them first. A process of another user holding them,
// listening, only bound, or with a full queue it never takes from, is no owner: the start runs, a second start hands
// its command over to it, four racing starts make one owner, and the other user's process is handed nothing.
TEST_F(InstanceSocket, NamesThatAnotherUserHoldsAreNoOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
    for (const Holding holding : {Holding::listening, Holding::only_bound, Holding::queue_full}) {
        SCOPED_TRACE(static_cast<int>(holding));
        const auto names = profile_lock_names(m_dir / "config.json");
        ASSERT_EQ(names.size(), 2u);
        NamesOfAnotherUser squatter(names, holding);
        ASSERT_TRUE(squatter.holds());
        halvenport::test::LogCapture logs;

        const auto outcome = acquire_single_instance({.launch_id = "mine"}, kFast);
        ASSERT_TRUE(outcome) << outcome.error().reason;
        ASSERT_EQ(*outcome, InstanceOutcome::owner);
        int listener_fd = -1;
        auto served = serve_kept_listener(listener_fd);
        EXPECT_EQ(acquire_single_instance({.launch_id = "second"}, kFast), InstanceOutcome::handed_over);
        EXPECT_TRUE(halvenport::test::poll_until([&] { return has_served({"second"}); }));
        shutdown(listener_fd, SHUT_RDWR);
        EXPECT_EQ(served.get(), (std::vector<InstanceCommand>{{"second"}}));
        take_instance_listener();
        release_profile_ownership();

        const auto outcomes = race_starts(4);
        EXPECT_EQ(std::ranges::count(outcomes, kRanAsOwner), 1) << testing::PrintToString(outcomes);
        EXPECT_EQ(std::ranges::count(outcomes, kHandedOver), 3) << testing::PrintToString(outcomes);
        EXPECT_TRUE(squatter.handed_nothing()) << "a command went to the other user";
        // At most once for each of the two starts of this process.
        EXPECT_LE(logs.count("is held by a process of another user"), 2u) << logs.text();
        m_served.clear();
    }
}

// A start never hands its command to a process of another user, and the owner takes none from one; the
// log says so once, however often that process connects.
TEST_F(InstanceSocket, AnotherUsersProcessIsNeitherHandedNorGivesACommand) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
    halvenport::test::LogCapture logs;
    ASSERT_EQ(acquire_single_instance({}, kFast), InstanceOutcome::owner);
    int listener_fd = -1;
    auto served = serve_kept_listener(listener_fd);
    const auto names = profile_lock_names(m_dir / "config.json");
    const int sent = as_another_user([&] {
        for (int round = 0; round < 20; ++round) {
            for (const std::string& name : names) {
                UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
                const auto [address, length] = profile_address(name);
                if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) return 2;
                // The owner may close the connection before the command is written, or after it (or reset
                // it, the command unread), never answering: either way it was not taken.
                if (send(fd.get(), "LAUNCH theirs\n", 14, MSG_NOSIGNAL) != 14) continue;
                char answer[16];
                if (recv(fd.get(), answer, sizeof answer, 0) > 0) return 4;
            }
        }
        return 0;
    });
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(acquire_single_instance({.launch_id = "mine"}, kFast), InstanceOutcome::handed_over);
    EXPECT_TRUE(halvenport::test::poll_until([&] { return has_served({"mine"}); }));
    shutdown(listener_fd, SHUT_RDWR);
    EXPECT_EQ(served.get(), (std::vector<InstanceCommand>{{"mine"}}));
    EXPECT_EQ(logs.count("Ignoring a connection from a process of another user"), 1u);
}

// Another user who can open the configuration's folder can lock it too: the lock on every byte of it, or
// its turn held for good, is no owner of this user's profile, and the start runs.
TEST_F(InstanceSocket, LocksOfAnotherUserOnAFolderOthersCanOpenAreNoOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
    const fs::path folder = m_dir / "shared";
    fs::create_directories(folder);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(m_dir.c_str(), 0711), 0);
    halvenport::test::ScopedEnv config("HALVENPORT_CONFIG_PATH", (folder / "config.json").c_str());
    for (const bool whole_turn : {false, true}) {
        SCOPED_TRACE(whole_turn ? "its turn" : "every byte");
        int ready[2];
        int release[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(release), 0);
        const pid_t other = fork();
        if (other == 0) {
            close(ready[0]);
            close(release[1]);
            if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(100);
            const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct flock every {};
            every.l_type = F_RDLCK;
            every.l_whence = SEEK_SET;
            const bool locked =
                fd >= 0 && (whole_turn ? flock(fd, LOCK_EX | LOCK_NB) == 0 : fcntl(fd, F_OFD_SETLK, &every) == 0);
            (void)!write(ready[1], locked ? "y" : "n", 1);
            char byte;
            (void)!read(release[0], &byte, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        char report = 0;
        ASSERT_EQ(read(ready[0], &report, 1), 1);
        close(ready[0]);
        EXPECT_EQ(report, 'y');
        const auto outcome = acquire_single_instance({}, kFast);
        close(release[1]);
        waitpid(other, nullptr, 0);
        ASSERT_TRUE(outcome) << outcome.error().reason;
        EXPECT_EQ(*outcome, InstanceOutcome::owner);
        take_instance_listener();
        release_profile_ownership();
    }
    chmod(m_dir.c_str(), 0700);
}

namespace {

// Starts `body` in a child process with mount and network namespaces as `unshare` makes them; its exit
// status comes from exit_status(). Forked before the test serves its listener, so that no other thread
// runs: a fork copies the locks another thread holds at that moment (the allocator's, the logger's), and
// the child would wait on one of them for good.
pid_t start_in_namespaces(int flags, const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (unshare(flags) != 0) _exit(77);
        // Mounts made in the child stay in it.
        if ((flags & CLONE_NEWNS) != 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        _exit(body());
    }
    return pid;
}

// The child's exit status, or 77 when this machine does not permit the namespace; -1 when it did not run.
int exit_status(pid_t pid) {
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

enum StartIn : int { kHandsOver = 10, kOwns, kCannotRun };

int start_code(const std::expected<InstanceOutcome, StartFailure>& outcome) {
    if (!outcome) return kCannotRun;
    return *outcome == InstanceOutcome::owner ? kOwns : kHandsOver;
}

}  // namespace

// The configuration's folder reached through a bind mount at a second path, by a start without
// XDG_RUNTIME_DIR (its runtime folder another one then), meets the one owner and hands it its command.
TEST_F(InstanceSocket, TheFolderAtASecondPathMeetsTheOneOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can mount";
    const fs::path folder = m_dir / "profile";
    const fs::path second = m_dir / "second";
    fs::create_directories(folder);
    fs::create_directories(second);
    halvenport::test::ScopedEnv config("HALVENPORT_CONFIG_PATH", (folder / "config.json").c_str());
    ASSERT_EQ(acquire_single_instance({}, kFast), InstanceOutcome::owner);
    // Taken first: a child forked while it is kept would start as its owner.
    auto listener = take_instance_listener();
    const pid_t start = start_in_namespaces(CLONE_NEWNS, [&] {
        if (mount(folder.c_str(), second.c_str(), nullptr, MS_BIND, nullptr) != 0) return 77;
        setenv("HALVENPORT_CONFIG_PATH", (second / "config.json").c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        return start_code(acquire_single_instance({.launch_id = "second-path"}, kFast));
    });
    int listener_fd = -1;
    auto served = serve(std::move(listener), listener_fd);
    const int code = exit_status(start);
    if (code == 77) {
        shutdown(listener_fd, SHUT_RDWR);
        served.wait();
        GTEST_SKIP() << "this machine does not permit a mount namespace";
    }
    EXPECT_EQ(code, kHandsOver);
    EXPECT_TRUE(halvenport::test::poll_until([&] { return has_served({"second-path"}); }));
    shutdown(listener_fd, SHUT_RDWR);
    EXPECT_EQ(served.get(), (std::vector<InstanceCommand>{{"second-path"}}));
}

// A configuration file reached through a link in another folder, by a start without XDG_RUNTIME_DIR (its
// runtime folder another one then), is the file's own: that start meets the one owner and hands it its
// command.
TEST_F(InstanceSocket, AFileLinkInAnotherFolderMeetsTheOwnerOfTheFile) {
    const fs::path folder = m_dir / "profile";
    const fs::path elsewhere = m_dir / "elsewhere";
    fs::create_directories(folder);
    fs::create_directories(elsewhere);
    std::ofstream(folder / "config.json") << "{}";
    fs::create_symlink(folder / "config.json", elsewhere / "config.json");
    halvenport::test::ScopedEnv config("HALVENPORT_CONFIG_PATH", (folder / "config.json").c_str());
    ASSERT_EQ(acquire_single_instance({}, kFast), InstanceOutcome::owner);
    // Taken first: a child forked while it is kept would start as its owner.
    auto listener = take_instance_listener();
    const pid_t start = start_in_namespaces(0, [&] {
        setenv("HALVENPORT_CONFIG_PATH", (elsewhere / "config.json").c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        // The whole wait for the owner's answer: on a loaded machine the owner may take a while to give it.
        return start_code(acquire_single_instance({.launch_id = "through-link"}, kFast));
    });
    int listener_fd = -1;
    auto served = serve(std::move(listener), listener_fd);
    const int code = exit_status(start);
    EXPECT_EQ(code, kHandsOver);
    EXPECT_TRUE(halvenport::test::poll_until([&] { return has_served({"through-link"}); }));
    shutdown(listener_fd, SHUT_RDWR);
    EXPECT_EQ(served.get(), (std::vector<InstanceCommand>{{"through-link"}}));
}

// A start in a network namespace of its own does not see the profile's names, nor, without
// XDG_RUNTIME_DIR, the owner's runtime folder: the folder's mark still tells it the profile is owned, and
// it says at once that a launcher it cannot reach owns the profile instead of running as a second owner. The
// mark counts wherever no other user can open the folder: its own mode says so, or a folder above it that no
// one else may pass through (a home of 0700).
TEST_F(InstanceSocket, AStartInANetworkNamespaceOfItsOwnIsNoSecondOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a network namespace";
    struct Case {
        const char* name;
        const char* folder;
        fs::perms mode;
    };
    for (const Case& c : {Case{"a folder of mode 0700", "private", fs::perms::owner_all},
                          Case{"a folder of mode 0755 in one of 0700", "open", fs::perms(0755)}}) {
        SCOPED_TRACE(c.name);
        const fs::path folder = m_dir / c.folder;
        fs::create_directories(folder);
        fs::permissions(folder, c.mode);
        halvenport::test::ScopedEnv config("HALVENPORT_CONFIG_PATH", (folder / "config.json").c_str());
        ASSERT_EQ(acquire_single_instance({}, kFast), InstanceOutcome::owner);
        // Taken first: a child forked while it is kept would start as its owner.
        auto listener = take_instance_listener();
        const pid_t start = start_in_namespaces(CLONE_NEWNET, [&] {
            unsetenv("XDG_RUNTIME_DIR");
            setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
            // Told as an owner out of reach, not as one that does not answer.
            auto timing = kFast;
            timing.owner_wait = 50ms;
            const auto outcome = acquire_single_instance({}, timing);
            if (!outcome && (outcome.error().reason.find("cannot reach") == std::string::npos ||
                             outcome.error().text.find("que esta inicialização não alcança") == std::string::npos))
                return 1;
            return start_code(outcome);
        });
        int listener_fd = -1;
        auto served = serve(std::move(listener), listener_fd);
        const int code = exit_status(start);
        shutdown(listener_fd, SHUT_RDWR);
        served.wait();
        take_instance_listener();
        release_profile_ownership();
        if (code == 77) GTEST_SKIP() << "this machine does not permit a network namespace";
        EXPECT_EQ(code, kCannotRun);
    }
}

#include "base/process.hpp"
#include "base/atomic_file.hpp"
#include "broken_pipes.hpp"
#include "poll.hpp"
#include "test_env.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace hb = halvenport::base;
namespace fs = std::filesystem;

extern char** environ;

namespace {

// Runs a shell command in a child and returns its exit status.
int run_shell(const std::string& command) {
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The name the calling thread carries.
std::string own_thread_name() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

}  // namespace

TEST(CloseInheritedFds, ChildInheritsOnlyTheStandardDescriptors) {
    const int fd = open("/dev/null", O_RDONLY);  // no O_CLOEXEC: would leak into children
    ASSERT_GT(fd, 2);
    const std::string probe = "test -e /proc/self/fd/" + std::to_string(fd);
    ASSERT_EQ(run_shell(probe), 0) << "the descriptor is inherited before the sweep";

    hb::close_inherited_fds();
    EXPECT_NE(run_shell(probe), 0);
    EXPECT_EQ(run_shell("test -e /proc/self/fd/0 && test -e /proc/self/fd/1 && test -e /proc/self/fd/2"), 0);
    close(fd);
}

TEST(RemovePreviousExecutable, DeletesTheOldCopyAndToleratesItsAbsence) {
    const auto exe = hb::current_executable();
    ASSERT_TRUE(exe);
    const fs::path old = exe->string() + ".old";
    std::ofstream(old) << "stale";
    hb::remove_previous_executable();
    EXPECT_FALSE(fs::exists(old));
    hb::remove_previous_executable();  // nothing left to delete: no error
}

TEST(SpawnDetached, StartsTheProgramAndReportsAMissingOne) {
    const auto marker = fs::temp_directory_path() / ("hp-spawn-" + std::to_string(getpid()));
    ASSERT_TRUE(hb::spawn_detached({"touch", marker.string()}));
    for (int i = 0; i < 500 && !fs::exists(marker); ++i) usleep(10'000);
    EXPECT_TRUE(fs::exists(marker));
    fs::remove(marker);
    EXPECT_FALSE(hb::spawn_detached({"no-such-program-hp"}));
}

TEST(WriteFileAtomically, ReplacesContentAndForcesTheMode) {
    std::string templ = (fs::temp_directory_path() / "hp-atomic-XXXXXX").string();
    const fs::path dir = mkdtemp(templ.data());
    const auto target = dir / "config.json";
    const auto temp = dir / "config.json.tmp";
    std::ofstream(temp) << "leftover";
    fs::permissions(temp, fs::perms::all);  // a leftover with wide permissions
    ASSERT_TRUE(hb::write_file_atomically(target, temp, "{\"a\":1}", 0600));
    std::ifstream in(target);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "{\"a\":1}");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(temp));

    EXPECT_FALSE(hb::write_file_atomically(dir / "missing" / "x", dir / "missing" / "x.tmp", "", 0600));
    fs::remove_all(dir);
}

// The helpers that wait for their child on the caller's thread leave its name alone: the UI thread
// must not show up as the reaper in top, crash reports and the log.
TEST(WaitingForAChild, KeepsTheCallersThreadName) {
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"run_capture", [] { (void)hb::run_capture({"true"}); }},
        {"run_for_exit_status", [] { (void)hb::run_for_exit_status({"true"}); }},
        {"run_quietly, ended by its limit",
         [] {
             (void)hb::run_quietly({"sleep", "30"}, std::chrono::milliseconds(0));
         }},
        {"run_capture_within, ended by its limit",
         [] {
             (void)hb::run_capture_within({"sleep", "30"}, std::chrono::milliseconds(0));
         }},
        {"spawn_detached", [] { (void)hb::spawn_detached({"true"}); }},
    };
    for (const auto& c : cases) {
        std::string after;
        std::thread caller([&] {
            pthread_setname_np(pthread_self(), "hp-caller");
            c.run();
            after = own_thread_name();
        });
        caller.join();
        EXPECT_EQ(after, "hp-caller") << c.what;
    }
}

// The launcher ignores SIGPIPE; every program it starts gets it back at its default, or a game, a shell or
// xdg-open writing to a pipe whose reader has gone would run on instead of ending as it expects. Each
// runs in a session of its own: the hangup of the terminal the launcher was started from must not end it.
TEST(StartedPrograms, GetSigpipeAtItsDefaultAndASessionOfTheirOwn) {
    const halvenport::test::IgnoredBrokenPipes ignored;
    ASSERT_EQ(halvenport::test::ignores_sigpipe(halvenport::test::read_text("/proc/self/status")), true);
    const halvenport::test::TempDir dir;
    const struct {
        const char* what;
        std::function<void(const std::vector<std::string>& argv)> run;
    } cases[] = {
        {"spawn_detached", [](const auto& argv) { (void)hb::spawn_detached(argv); }},
        {"spawn_detached on the null device",
         [](const auto& argv) { (void)hb::spawn_detached(argv, hb::ChildStreams::null_device); }},
        {"spawn_detached_with_env", [](const auto& argv) { (void)hb::spawn_detached_with_env(argv, {"PATH=/bin"}); }},
        {"spawn_with_input", [](const auto& argv) { (void)hb::spawn_with_input(argv, "input\n"); }},
        {"run_capture", [](const auto& argv) { (void)hb::run_capture(argv); }},
        {"run_for_exit_status", [](const auto& argv) { (void)hb::run_for_exit_status(argv); }},
        {"run_quietly", [](const auto& argv) { (void)hb::run_quietly(argv, std::chrono::seconds(60)); }},
        {"run_capture_within", [](const auto& argv) { (void)hb::run_capture_within(argv, std::chrono::seconds(60)); }},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto record = dir.path() / std::to_string(index++);
        c.run({"/bin/sh", "-c", halvenport::test::record_process_status(record.string())});
        std::string status;
        ASSERT_TRUE(halvenport::test::poll_until(
            [&] {
                status = halvenport::test::read_text(record);
                return status.ends_with('\n');
            },
            std::chrono::seconds(60)));
        EXPECT_EQ(halvenport::test::ignores_sigpipe(status), false) << status;
        const auto session = halvenport::test::session_id(status);
        ASSERT_TRUE(session) << status;
        EXPECT_NE(*session, getsid(0)) << "runs in the launcher's session";
    }
}

// A program asked for its output (busctl, asked whether a tray watcher runs) says what went wrong on
// its error output: that goes to the log, never to the console the launcher was started from.
TEST(RunCapture, TheProgramsErrorOutputGoesToTheLogNotTheConsole) {
    const halvenport::test::LogCapture logs;
    const halvenport::test::TempDir dir;
    const auto console = dir.path() / "console";
    const int saved = dup(STDERR_FILENO);
    const int file = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, STDERR_FILENO);
    // More than a pipe holds on the error side: reading one stream to its end first would never end.
    const auto output = hb::run_capture({"/bin/sh", "-c",
                                         "head -c 200000 /dev/zero | tr '\\0' e >&2; echo out; "
                                         "echo Failed to set bus address >&2"});
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(*output, "out\n");
    EXPECT_EQ(halvenport::test::read_text(console), "");
    EXPECT_EQ(logs.count("Failed to set bus address"), 1u);
}

// What a program asked for its output within a limit wrote: all of it when it ends in time, what came
// before the limit when it does not (it is ended then), and never more than the bound.
TEST(RunCaptureWithin, GivesTheOutputEndsAProgramPastTheLimitAndBoundsWhatItKeeps) {
    const auto ended = hb::run_capture_within({"/bin/sh", "-c", "echo 7; echo oops >&2"}, std::chrono::seconds(60));
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, "7\n");

    const auto stuck =
        hb::run_capture_within({"/bin/sh", "-c", "echo 8; exec sleep 60"}, std::chrono::milliseconds(300));
    ASSERT_TRUE(stuck.has_value());
    EXPECT_EQ(*stuck, "8\n");

    const auto flood =
        hb::run_capture_within({"/bin/sh", "-c", "head -c 100000 /dev/zero"}, std::chrono::seconds(60), 10);
    ASSERT_TRUE(flood.has_value());
    EXPECT_EQ(flood->size(), 10U);

    EXPECT_FALSE(hb::run_capture_within({"/nonexistent/program"}, std::chrono::seconds(1)).has_value());
}

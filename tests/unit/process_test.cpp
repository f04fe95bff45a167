#include "base/process.hpp"
#include "base/atomic_file.hpp"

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

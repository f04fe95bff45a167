#include "core/content/running_record.hpp"

#include "test_env.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

extern char** environ;

namespace halvenport::core::content::running {
namespace {

namespace fs = std::filesystem;

// A child that runs until it is ended; killed and reaped however the test ends.
struct Child {
    Child() {
        char sh[] = "sh";
        char c[] = "-c";
        char script[] = "read _";  // holds until its input (the test's pipe) closes
        char* argv[] = {sh, c, script, nullptr};
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
        ::posix_spawnp(&pid, "sh", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[0]);
        input = ends[1];
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { end(); }
    // Ends the child and leaves it unreaped (a zombie) unless `reap`.
    void end(bool reap = true) {
        if (input >= 0) ::close(std::exchange(input, -1));
        if (pid > 0 && reap) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    pid_t pid = -1;
    int input = -1;
};

RunningGameRecord record_of(std::string game_id, ProcessIdentity process) {
    return {.game_id = std::move(game_id), .game_name = "Game", .process = std::move(process), .ipc_token = "t"};
}

// A record is proof only while its process id still names the process it was written for: the same start
// time and the same boot. An id the system handed to another program, a process that ended (reaped or
// not) and one of another boot are not the game.
TEST(RunningGameRecord, NamesItsProcessOnlyWhileThatVeryProcessRuns) {
    Child game;
    ASSERT_GT(game.pid, 0);
    const auto identity = identify_process(game.pid);
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->pid, game.pid);
    EXPECT_FALSE(identity->boot_id.empty());

    Child ended;
    const auto ended_identity = identify_process(ended.pid);
    ASSERT_TRUE(ended_identity.has_value());
    ::kill(ended.pid, SIGKILL);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(ended.pid), &info, WEXITED | WNOWAIT), 0);  // a zombie now

    struct Case {
        const char* name;
        ProcessIdentity process;
        bool runs;
    };
    const Case cases[] = {
        {"the game itself", *identity, true},
        {"its id, reused by a program started at another time",
         {identity->pid, identity->start_ticks + 1, identity->boot_id},
         false},
        {"its id and start time, in another boot", {identity->pid, identity->start_ticks, "another-boot"}, false},
        {"a game that ended and waits to be reaped", *ended_identity, false},
        {"no process id at all", {0, identity->start_ticks, identity->boot_id}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(still_runs(c.process), c.runs) << c.name;

    ended.end();
    EXPECT_FALSE(still_runs(*ended_identity)) << "a game that ended and was reaped";
    EXPECT_FALSE(identify_process(ended.pid).has_value());
}

// Reading the records gives the games that still run; a record of a game that ended, of an id taken by
// another program, or one that cannot be read is stale. A record is removed only by the session it names.
TEST(RunningGameRecord, RecordsOfTheProfileTellRunningGamesFromStaleOnes) {
    test::TempDir dir;
    const auto records = RunningGameRecords::beside(dir / "config.json");
    EXPECT_EQ(records.dir(), dir / "config.json.games");

    Child game;
    const auto identity = identify_process(game.pid);
    ASSERT_TRUE(identity.has_value());
    ASSERT_TRUE(records.write(record_of("lanterns", *identity)).has_value());
    EXPECT_EQ(fs::status(records.path_of("lanterns")).permissions(), fs::perms(0600));
    ASSERT_TRUE(records.write(record_of("reused", {identity->pid, identity->start_ticks + 7, identity->boot_id})));
    {
        Child gone;
        const auto gone_identity = identify_process(gone.pid);
        ASSERT_TRUE(gone_identity.has_value());
        ASSERT_TRUE(records.write(record_of("ended", *gone_identity)));
    }
    std::ofstream(records.path_of("spoilt")) << "{\"game_id\": ";

    const auto found = records.read();
    ASSERT_EQ(found.running.size(), 1u);
    EXPECT_EQ(found.running.front().game_id, "lanterns");
    EXPECT_EQ(found.running.front().process.start_ticks, identity->start_ticks);
    EXPECT_EQ(found.running.front().ipc_token, "t");
    std::vector<fs::path> stale = found.stale;
    std::ranges::sort(stale);
    EXPECT_EQ(stale,
              (std::vector<fs::path>{records.path_of("ended"), records.path_of("reused"), records.path_of("spoilt")}));

    // A newer session of the game wrote its own record: the older session's end leaves it.
    records.remove("lanterns", {identity->pid, identity->start_ticks + 1, identity->boot_id});
    EXPECT_TRUE(fs::exists(records.path_of("lanterns")));
    records.remove("lanterns", *identity);
    EXPECT_FALSE(fs::exists(records.path_of("lanterns")));
}

// A game started through a script or a wrapper connects from a child of the recorded process.
TEST(RunningGameRecord, DescendantsOfAProcessAreItsOwn) {
    Child child;
    EXPECT_TRUE(descends_from(child.pid, child.pid));
    EXPECT_TRUE(descends_from(child.pid, ::getpid()));
    EXPECT_FALSE(descends_from(::getpid(), child.pid));
    EXPECT_FALSE(descends_from(1, child.pid));
}

}  // namespace
}  // namespace halvenport::core::content::running

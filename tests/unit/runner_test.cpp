/*
 * Launches small shell scripts as games through spawn_game_process and checks what they receive,
 * what their logs hold and how refusals read, then checks the terminal lookup on its own. A test
 * writes a script, fills a launch request and gets back the game's pid, its log path and the pid
 * of a log writer. The writer is a process apart from the game, so tests that read a finished log
 * go through finish, which waits for both, while those that need just the exit status call
 * wait_for. The fixture keeps games and logs inside one temporary directory per test.
 */
#include "core/content/runner.hpp"

#include "broken_pipes.hpp"
#include "poll.hpp"
#include "test_env.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <thread>

namespace halvenport::core::content::runner {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, so the file is written and closed before its mode is set and before a
// test launches it; Linux refuses to execute a file that is still open for writing.
void write_script(const fs::path& path, const std::string& body, fs::perms mode = fs::perms(0755)) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, mode);
}

// Reaps the child, so it can be called once per pid. A signal that interrupts the wait starts it
// again. A child killed by a signal gives -1, which no exit status (0 to 255) can equal.
int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for the game and then for its log's writer, which ends once it has written what the game said.
int finish(const GameProcess& game) {
    // The game is reaped first because its output ends with it. A negative log_writer means there
    // is no writer to wait for, and the poll passes at once.
    const int status = wait_for(game.pid);
    EXPECT_TRUE(test::poll_until([&] { return game.log_writer < 0 || test::process_gone(game.log_writer); }));
    return status;
}

// Waits for a file a detached child writes.
bool wait_for_file(const fs::path& path) {
    // Gives up after 500 looks 10 ms apart, about five seconds. An empty file does not count yet,
    // since a shell redirection creates the file before anything is written to it.
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(path) && fs::file_size(path) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class GameProcessTest : public ::testing::Test {
protected:
    GameLaunchRequest request(std::string exec = "bin/game.sh") {
        GameLaunchRequest r;
        // The space and the slash both become underscores in the log's name: "nebula drift/1" logs
        // to nebula_drift_1.log.
        r.game_id = "nebula drift/1";
        r.install_dir = m_dir / "game";
        r.exec = std::move(exec);
        return r;
    }

    test::TempDir m_dir;
    // Built from m_dir, so it must stay declared after it: members are constructed in declaration
    // order.
    test::ScopedEnv m_logs{"HALVENPORT_LOGS_DIR", (m_dir / "logs").c_str()};
};

TEST_F(GameProcessTest, GameSeesItsCommandLineEnvironmentDirectoryAndOnlyItsStandardStreams) {
    // A descriptor the launcher holds without close-on-exec must still not reach the game.
    const int held = ::open("/dev/null", O_RDONLY);
    // Descriptors 0 to 2 are the standard streams, which the game does have open; a held number
    // among them would make the script's check report a false leak.
    ASSERT_GE(held, 3);
    write_script(m_dir / "game" / "bin" / "game.sh",
                 "echo \"args:$*\"\necho \"cwd:$(pwd)\"\necho \"env:$HP_A/$HP_B/$HP_C\"\n"
                 "[ -e /proc/$$/fd/" +
                     std::to_string(held) +
                     " ] && echo held-fd-inherited\n"
                     "read line || echo stdin-empty\necho err >&2\n");
    // Prints its first argument, drops it and becomes the rest of the command line, so the game's
    // own output appears only if the wrapper was given the full game command after "-w".
    write_script(m_dir / "wrap.sh", "echo \"wrapped:$1\"\nshift\nexec \"$@\"\n");
    auto r = request();
    r.args = {"--username", "ana"};
    r.env = {{"HP_A", "launcher"}, {"HP_C", "c"}};
    // The options carry environment, wrapper and extra arguments. HP_A is set in both places and
    // the request's own value wins, giving "launcher/b/c"; the extra argument comes after the
    // request's own, giving "--username ana -dx11".
    r.launch_options = {{{"HP_A", "option"}, {"HP_B", "b"}}, {(m_dir / "wrap.sh").string(), "-w"}, {"-dx11"}};

    auto game = spawn_game_process(r);
    ASSERT_TRUE(game.has_value()) << game.error().text;
    EXPECT_EQ(finish(*game), 0);
    EXPECT_EQ(game->log_path, m_dir / "logs" / "games" / "nebula_drift_1.log");
    const std::string log = read_file(game->log_path);
    EXPECT_NE(log.find("wrapped:-w\n"), std::string::npos) << log;
    EXPECT_NE(log.find("args:--username ana -dx11\n"), std::string::npos) << log;
    EXPECT_NE(log.find("cwd:" + (m_dir / "game").string() + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("env:launcher/b/c\n"), std::string::npos) << log;
    ::close(held);
    EXPECT_EQ(log.find("held-fd-inherited"), std::string::npos) << log;
    // The read fails at once on an empty standard input, which prints stdin-empty. The err line
    // goes to standard error and must follow directly, so neither stream overwrites or reorders
    // the other.
    EXPECT_NE(log.find("stdin-empty\nerr\n"), std::string::npos) << log;  // both streams share one offset
}

// The launcher ignores SIGPIPE; a game must not inherit that. Nor the launcher's session: a closing
// terminal must not end the user's game.
TEST_F(GameProcessTest, GameGetsSigpipeAtItsDefaultAndASessionOfItsOwn) {
    // Must be in force before the spawn: an ignored signal stays ignored across exec, so the game
    // would inherit it unless the launch resets it.
    const test::IgnoredBrokenPipes ignored;
    write_script(m_dir / "game" / "bin" / "game.sh", test::record_process_status((m_dir / "status").string()) + "\n");
    auto game = spawn_game_process(request());
    ASSERT_TRUE(game.has_value()) << game.error().text;
    EXPECT_EQ(wait_for(game->pid), 0);
    const auto status = read_file(m_dir / "status");
    EXPECT_EQ(test::ignores_sigpipe(status), false) << status;
    // A session's id is the pid of the process that created it, so equality means the game leads
    // its own session.
    EXPECT_EQ(test::session_id(status), game->pid) << status;
}

TEST_F(GameProcessTest, ExecuteBitsAreAddedOnlyWhenNoneIsSet) {
    const fs::path game = m_dir / "game" / "bin" / "game.sh";
    // 0644 has no execute bit and becomes 0755. 0744 already has the owner's bit and stays as it
    // is, without gaining the bits for group and others.
    for (const auto& [mode, expected] : {std::pair{0644, 0755}, std::pair{0744, 0744}}) {
        write_script(game, "exit 0\n", fs::perms(mode));
        auto started = spawn_game_process(request());
        ASSERT_TRUE(started.has_value()) << started.error().text;
        EXPECT_EQ(wait_for(started->pid), 0);
        EXPECT_EQ(static_cast<int>(fs::status(game).permissions()), expected);
    }
}

TEST_F(GameProcessTest, RefusalsCarryTheTextsTheUserSees) {
    fs::create_directories(m_dir / "game" / "bin" / "folder");
    // Exists and is executable, so the refusal of "../outside.sh" comes from its place outside the
    // install directory and not from a missing file.
    write_script(m_dir / "outside.sh", "exit 0\n");
    const std::string game_dir = (m_dir / "game").string();
    const std::pair<std::string, std::string> cases[] = {
        {"bin/missing", "Executável não encontrado em: " + game_dir + "/bin/missing"},
        {"../outside.sh", "Executável não encontrado em: " + game_dir + "/../outside.sh"},
        {"/bin/true", "Executável não encontrado em: /bin/true"},
        {"bin/folder", "Falha ao iniciar o jogo: " + game_dir + "/bin/folder"},
    };
    // The first three are reported as not found, with an absolute path shown as given. The folder
    // exists inside the install directory, so it gets the text of a failed start instead.
    for (const auto& [exec, text] : cases) {
        auto started = spawn_game_process(request(exec));
        ASSERT_FALSE(started.has_value()) << exec;
        EXPECT_EQ(started.error().text, text);
    }
}

TEST_F(GameProcessTest, SecondLaunchKeepsTheFirstSessionsLogAsThePreviousLog) {
    write_script(m_dir / "game" / "bin" / "game.sh", "echo \"run $1\"\n");
    for (const char* run : {"one", "two"}) {
        auto r = request();
        r.args = {run};
        auto started = spawn_game_process(r);
        ASSERT_TRUE(started.has_value());
        // Waiting for the writer too means the first log is complete before the second launch
        // moves it aside.
        finish(*started);
    }
    const fs::path games = m_dir / "logs" / "games";
    EXPECT_EQ(read_file(games / "nebula_drift_1.log"), "run two\n");
    EXPECT_EQ(read_file(games / "nebula_drift_1.previous.log"), "run one\n");
}

TEST_F(GameProcessTest, ConsoleOpensTheChosenTerminalWithTheScript) {
    const fs::path record = m_dir / "terminal-args";
    // Records one argument per line in a .part file and then renames it, so wait_for_file can't
    // see a half-written record.
    write_script(m_dir / "term" / "my-term", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.string() +
                                                 ".part' && mv '" + record.string() + ".part' '" + record.string() +
                                                 "'\n");
    test::ScopedEnv terminal("TERMINAL", (m_dir / "term" / "my-term").c_str());
    write_script(m_dir / "game" / "bin" / "game.sh", "exit 0\n");
    auto r = request();
    r.show_console = true;
    auto started = spawn_game_process(r);
    ASSERT_TRUE(started.has_value());
    wait_for(started->pid);
    ASSERT_TRUE(wait_for_file(record));
    // With sh -c, the word after the script becomes $0 and the rest $1 onwards: the script gets
    // the pid as $1, the log path as $2 and the unaltered game id, space included, as $3.
    const std::string expected = "-e\nsh\n-c\n" + std::string(kConsoleScript) + "\nsh\n" +
                                 std::to_string(started->pid) + "\n" + started->log_path.string() +
                                 "\nnebula drift/1\n";
    EXPECT_EQ(read_file(record), expected);
    EXPECT_EQ(kConsoleScript.size(), 151u);
}

TEST_F(GameProcessTest, WithoutAnyTerminalTheGameStillStartsAndAWarningIsLogged) {
    test::LogCapture logs;
    fs::create_directories(m_dir / "empty");
    test::ScopedEnv path("PATH", (m_dir / "empty").c_str());
    // A TERMINAL of blanks counts as unset. The game still runs with this PATH because its script
    // names /bin/sh in full and exit is built into the shell.
    test::ScopedEnv terminal("TERMINAL", "   ");
    write_script(m_dir / "game" / "bin" / "game.sh", "exit 3\n");
    auto r = request();
    r.show_console = true;
    auto started = spawn_game_process(r);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(wait_for(started->pid), 3);
    EXPECT_NE(logs.text().find("Could not open a terminal for the game console: nenhum emulador de terminal "
                               "encontrado (defina a variável TERMINAL)"),
              std::string::npos);
}

// The wchar line of /proc/<pid>/io counts the bytes a process has passed to write calls, pipes
// included, so it keeps growing after the log stops. Gives 0 when the file or the line is missing,
// which a polling caller takes as not there yet.
std::uint64_t bytes_written_by(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(io, line);)
        if (line.starts_with("wchar: ")) return std::stoull(line.substr(7));
    return 0;
}

// Whatever a game prints, its log keeps the first bytes up to its bound and then one line saying the rest
// was cut; a game printing on past that is never held or broken by it (no SIGPIPE), and one that says
// little keeps all of it.
TEST_F(GameProcessTest, TheLogKeepsItsBoundWhateverTheGamePrints) {
    // The bound can fall in the middle of a line; the leading newline puts the notice on a line of
    // its own.
    const std::string cut = "\n" + std::string(kGameLogCutText) + "\n";
    const std::string spam = "spam spam spam\n";
    struct Case {
        const char* name;
        std::string script;
        bool runs_on;  // prints until it is ended
        std::uint64_t size;
        std::string tail;
    };
    // The notice adds to the bound: a cut log is kGameLogLimit plus cut.size() bytes long. Output
    // of exactly kGameLogLimit bytes is not cut, so its log ends in plain x characters. In the
    // first case exec makes yes the process behind game->pid, so the byte count and the kill reach
    // the printer itself.
    const Case cases[] = {
        {"prints in a loop", "exec yes 'spam spam spam'\n", true, kGameLogLimit + cut.size(), cut},
        {"prints 40 MB and exits", "yes 'spam spam spam' | head -c 40000000\n", false, kGameLogLimit + cut.size(), cut},
        {"prints exactly the bound", "head -c " + std::to_string(kGameLogLimit) + " /dev/zero | tr '\\0' x\n", false,
         kGameLogLimit, "xxxx"},
        {"says little", "echo hello\n", false, 6, "hello\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_script(m_dir / "game" / "bin" / "game.sh", c.script);
        auto game = spawn_game_process(request());
        ASSERT_TRUE(game.has_value()) << game.error().text;
        // finish skips the wait for a negative writer, so a missing one has to fail here.
        ASSERT_GT(game->log_writer, 0);
        if (c.runs_on) {
            // Cut, and still printing: what it prints after the cut goes nowhere.
            ASSERT_TRUE(
                test::poll_until([&] { return fs::file_size(game->log_path) == c.size; }, std::chrono::seconds(60)))
                << fs::file_size(game->log_path);
            ASSERT_TRUE(test::poll_until([&] { return bytes_written_by(game->pid) > 3 * kGameLogLimit; },
                                         std::chrono::seconds(60)));
            int status = 0;
            // With WNOHANG, 0 means the child is still running; it is not reaped, so finish can
            // still collect it.
            EXPECT_EQ(::waitpid(game->pid, &status, WNOHANG), 0) << "the game ended while printing";
            EXPECT_EQ(fs::file_size(game->log_path), c.size);
            ::kill(game->pid, SIGKILL);
            finish(*game);
        } else {
            // A pipeline's status is that of its last command, so head or tr being ended by a
            // broken pipe would show here as a non-zero status.
            EXPECT_EQ(finish(*game), 0);
        }
        const std::string log = read_file(game->log_path);
        EXPECT_EQ(log.size(), c.size);
        EXPECT_TRUE(log.ends_with(c.tail)) << log.substr(log.size() - std::min<std::size_t>(log.size(), 200));
        if (c.tail == cut) {
            // The log keeps the start of the output, not its latest part.
            EXPECT_TRUE(log.starts_with(spam + spam));
        }
    }
}

// What a game prints reaches its log while the game runs, line by line (the console follows the log).
TEST_F(GameProcessTest, ALineTheGamePrintsIsInTheLogWhileTheGameRuns) {
    const fs::path hold = m_dir / "hold";
    ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0);
    // Opening a FIFO for reading blocks until someone opens it for writing, which holds the game
    // after its first line.
    write_script(m_dir / "game" / "bin" / "game.sh", "echo early\nread _ < '" + hold.string() + "'\n");
    auto game = spawn_game_process(request());
    ASSERT_TRUE(game.has_value()) << game.error().text;
    EXPECT_TRUE(test::poll_until([&] { return read_file(game->log_path) == "early\n"; }, std::chrono::seconds(60)))
        << read_file(game->log_path);
    int status = 0;
    EXPECT_EQ(::waitpid(game->pid, &status, WNOHANG), 0) << "the game ended";
    // Opening the FIFO lets the shell go on, and the newline makes its read succeed; that read is
    // the script's last command, so the game exits with 0.
    std::ofstream(hold) << "\n";
    EXPECT_EQ(finish(*game), 0);
}

TEST(TerminalLookup, NamesAreSearchedAlongPathAndPathsTakenAsTheyAre) {
    test::TempDir dir;
    write_script(dir / "b" / "term", "", fs::perms(0644));  // no execute bit needed
    fs::create_directories(dir / "a");
    // The empty entry between the two colons must not stop the search before it reaches b.
    test::ScopedEnv path("PATH", ((dir / "a").string() + "::" + (dir / "b").string()).c_str());
    EXPECT_EQ(find_terminal_program("term"), dir / "b" / "term");
    EXPECT_EQ(find_terminal_program((dir / "b" / "term").string()), dir / "b" / "term");
    // A name with a slash is not looked up along PATH: a/term does not exist, and b/term is not
    // taken in its place.
    EXPECT_EQ(find_terminal_program((dir / "a").string() + "/term"), std::nullopt);
    EXPECT_EQ(find_terminal_program("missing"), std::nullopt);
}

}  // namespace
}  // namespace halvenport::core::content::runner

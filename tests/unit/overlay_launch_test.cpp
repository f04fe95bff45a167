// Starting the overlay host for a game: names and tokens, reuse while it runs, a fresh host after it
// ended, the kill at game exit, and exactly what the host process inherits.

#include "app/overlay_host/launch.hpp"

#include "broken_pipes.hpp"
#include "poll.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

// POSIX leaves it to the program to declare this variable, and own_environment walks it.
extern char** environ;

namespace halvenport::app::overlay_host {
namespace {

using test::poll_until;
using test::process_gone;

// A file that is missing and one that is empty both come back as an empty string, so callers first
// wait until the file exists.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A stand-in host: records its environment, its arguments and its standard input, then stays (or ends
// at once when `stays` is false).
std::filesystem::path write_host_script(const std::filesystem::path& dir, bool stays) {
    const auto script = dir / (stays ? "host-stays.sh" : "host-ends.sh");
    std::ofstream out(script);
    // The environment goes to env.tmp and is renamed to env.txt as the last step before the script
    // stays or ends. A rename within one directory is atomic, so once env.txt exists, args.txt and
    // stdin.txt are complete too. With `exec`, sleep takes over the shell's process, so killing
    // the recorded pid leaves no child behind.
    out << "#!/bin/sh\n"
        << "env > '" << (dir / "env.tmp").string() << "'\n"
        << "echo \"$@\" > '" << (dir / "args.txt").string() << "'\n"
        << "readlink /proc/self/fd/0 > '" << (dir / "stdin.txt").string() << "'\n"
        << "mv '" << (dir / "env.tmp").string() << "' '" << (dir / "env.txt").string() << "'\n"
        << (stays ? "exec sleep 600\n" : "exit 0\n");
    // Closing flushes the text and gives up the write handle before the script is run, since Linux
    // can refuse to execute a file that is still open for writing.
    out.close();
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
}

// A variable whose value has line breaks is split into several entries here but stays whole in
// own_environment. Its pieces can therefore look like additions, which the later filter on ORVEK_
// removes.
std::set<std::string> environment_lines(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

std::set<std::string> own_environment() {
    std::set<std::string> lines;
    for (char** entry = environ; *entry != nullptr; ++entry) lines.insert(*entry);
    return lines;
}

// The lambda keeps its own copy of `dir`, because it is called after this function's reference
// parameter may be gone. An id of "ab" gives ui-ab.sock in that directory.
OverlayHostLaunchOptions options_for(const std::filesystem::path& program, const std::filesystem::path& dir) {
    return {
        .program = program, .sdk_endpoint = (dir / "sdk.sock").string(), .endpoint_path = [dir](std::string_view id) {
            return (dir / ("ui-" + std::string(id) + ".sock")).string();
        }};
}

TEST(OverlayHostLaunch, RandomHexTokensHaveTwiceTheBytesInLowerCaseHex) {
    const std::regex hex("[0-9a-f]*");
    // A count of 0 must give an empty token, which the `*` in the pattern lets through. A count of
    // 32 gives 64 digits.
    for (std::size_t count : {0, 1, 8, 32}) {
        const auto token = random_hex_token(count);
        EXPECT_EQ(token.size(), count * 2);
        EXPECT_TRUE(std::regex_match(token, hex)) << token;
    }
    EXPECT_NE(random_hex_token(32), random_hex_token(32));
}

TEST(OverlayHostLaunch, ReusesTheRunningHostAndStartsAFreshOneAfterTheGameExit) {
    test::TempDir dir;
    OverlayHostSlot slot(options_for(write_host_script(dir.path(), true), dir.path()));

    // The script never opens a socket, yet the start succeeds: it does not wait for the endpoint
    // to be listening.
    auto first = slot.start("ipc-token", "lanterns");
    ASSERT_TRUE(first) << first.error();
    EXPECT_TRUE(std::regex_match(std::filesystem::path(first->endpoint).filename().string(),
                                 std::regex("ui-[0-9a-f]{16}\\.sock")))
        << first->endpoint;
    EXPECT_TRUE(std::regex_match(first->token, std::regex("[0-9a-f]{64}")));

    // The script runs alongside the test, so its files can only be read after the rename to
    // env.txt.
    ASSERT_TRUE(poll_until([&] { return std::filesystem::exists(dir / "env.txt"); }));
    // Exactly the five variables on top of the launcher's environment.
    std::set<std::string> added;
    for (const auto& line : environment_lines(read_file(dir / "env.txt")))
        if (!own_environment().contains(line)) added.insert(line);
    // The shell sets a few of its own; only ORVEK_ names are ours.
    std::erase_if(added, [](const std::string& line) { return !line.starts_with("ORVEK_"); });
    EXPECT_EQ(added, (std::set<std::string>{"ORVEK_SDK_ENDPOINT=" + (dir / "sdk.sock").string(),
                                            "ORVEK_LAUNCHER_IPC_TOKEN=ipc-token", "ORVEK_GAME_ID=lanterns",
                                            "ORVEK_UI_ENDPOINT=" + first->endpoint, "ORVEK_UI_TOKEN=" + first->token}));
    EXPECT_EQ(read_file(dir / "args.txt"), "--overlay-ui-host\n");
    EXPECT_EQ(read_file(dir / "stdin.txt"), "/dev/null\n");

    // While a host runs, the arguments of a further start have no effect: the caller gets the
    // first pair even for another game and another IPC token.
    auto second = slot.start("other-token", "other-game");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->endpoint, first->endpoint);
    EXPECT_EQ(second->token, first->token);

    // Taking the record empties the slot, so from here the test has to end the host itself.
    auto record = slot.take();
    ASSERT_TRUE(record);
    const pid_t pid = record->pid;
    kill_overlay_host(*record);
    EXPECT_TRUE(process_gone(pid));  // killed and reaped
    EXPECT_FALSE(slot.take());

    // The arguments are those of the first start, so a new endpoint and token can only come from a
    // new host, not from different input.
    auto third = slot.start("ipc-token", "lanterns");
    ASSERT_TRUE(third);
    EXPECT_NE(third->endpoint, first->endpoint);
    EXPECT_NE(third->token, first->token);
    slot.end_host();
    EXPECT_FALSE(slot.take());
}

// The launcher ignores SIGPIPE; the host it starts must not inherit that.
TEST(OverlayHostLaunch, TheHostGetsSigpipeAtItsDefault) {
    // An ignored signal stays ignored across exec, while a handler would be reset. The signal must
    // therefore be ignored before the slot starts the host, or the test would pass without showing
    // anything.
    const test::IgnoredBrokenPipes ignored;
    test::TempDir dir;
    const auto script = dir / "host.sh";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before it is run. As above, the rename makes the status file appear only when
    // complete.
    std::ofstream(script) << "#!/bin/sh\n"
                          << test::record_process_status((dir / "status.tmp").string()) << "\nmv '"
                          << (dir / "status.tmp").string() << "' '" << (dir / "status").string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    OverlayHostSlot slot(options_for(script, dir.path()));
    ASSERT_TRUE(slot.start("ipc", "game"));
    ASSERT_TRUE(poll_until([&] { return std::filesystem::exists(dir / "status"); }));
    const auto status = read_file(dir / "status");
    EXPECT_EQ(test::ignores_sigpipe(status), false) << status;
    slot.end_host();
}

TEST(OverlayHostLaunch, AHostThatEndedByItselfIsReplacedByANewOne) {
    test::TempDir dir;
    OverlayHostSlot slot(options_for(write_host_script(dir.path(), false), dir.path()));
    auto first = slot.start("ipc", "game");
    ASSERT_TRUE(first);
    // The same pair while the stand-in still runs; a new one once it has ended.
    ASSERT_TRUE(poll_until([&] {
        auto next = slot.start("ipc", "game");
        return next && next->token != first->token && next->endpoint != first->endpoint;
    }));
    slot.end_host();
}

TEST(OverlayHostLaunch, AProgramThatCannotStartIsTheSystemsErrorAndLeavesTheSlotEmpty) {
    test::TempDir dir;
    OverlayHostSlot slot(options_for(dir / "missing", dir.path()));
    auto started = slot.start("ipc", "game");
    ASSERT_FALSE(started);
    // This is the system's text for ENOENT. The failed start is reported to the caller directly
    // and not as a host that started and then ended.
    EXPECT_EQ(started.error(), "No such file or directory");
    EXPECT_FALSE(slot.take());
}

}  // namespace
}  // namespace halvenport::app::overlay_host

#pragma once

// Starting a game's process: the command line with the optional wrapper, the environment, the
// working directory and the game's own log file; and the optional console that follows that log.

#include "core/content/launch_options.hpp"

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace halvenport::core::content::runner {

struct GameLaunchRequest {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    launch_options::LaunchOptions launch_options;
    std::string game_id;
    std::filesystem::path install_dir;
    std::string exec;  // relative to install_dir
    bool show_console = false;
};

struct GameProcess {
    pid_t pid = -1;
    std::filesystem::path log_path;
    // The log's writer, which ends soon after the game's output closes; -1 when the game writes its log
    // itself.
    pid_t log_writer = -1;
};

// The text is what the user sees; the code is the system's reason, when there is one.
struct RunnerError {
    std::string text;
    std::error_code code;
};

// The terminals tried after $TERMINAL, each with the arguments placed before the command.
struct KnownTerminal {
    std::string_view program;
    std::vector<std::string_view> args;
};
const std::vector<KnownTerminal>& known_terminals();

// Shows the log from its first line and follows it until the game has ended, then waits for Enter.
// $1 the game's process id, $2 the log path, $3 the game id.
inline constexpr std::string_view kConsoleScript =
    R"(printf '\033]0;%s - console\007' "$3"; tail -n +1 -F --pid="$1" "$2" 2>/dev/null; )"
    R"(printf '\n[%s encerrado. Pressione Enter para fechar]\n' "$3"; read _)";

// What a game's log keeps of its output: the first 8 MiB, then one line saying the rest was cut. The
// start of a run says what went wrong first (a game in an error loop repeats itself after it), and a log
// that only grows keeps every reader that follows it (the console's `tail -F`) right.
inline constexpr std::uint64_t kGameLogLimit = 8 * 1024 * 1024;
inline constexpr std::string_view kGameLogCutText =
    "[Halvenport: a saída do jogo passou de 8 MiB; o restante não foi gravado no log]";

// The game's output reaches its log through a pipe read by this small program, in a session of its own,
// which keeps the bound; it outlives the launcher (a game is left running on quit) and drains the pipe to
// its end, so the game never sees a broken pipe. `head` writes through a buffer of its own: unbuffered, each
// line reaches the log (and the console) as the game prints it. $1 the bound in bytes, $2 the cut line.
inline constexpr std::string_view kGameLogWriterScript =
    R"sh(stdbuf -o0 head -c "$1"; if [ "$(head -c 1 | wc -c)" -gt 0 ]; then printf '\n%s\n' "$2"; exec cat >/dev/null; fi)sh";

// The previous session's log beside the log: "<sanitised id>.previous.log".
std::filesystem::path previous_log_path(const std::filesystem::path& log_path);

// The full argv: wrapper words, the executable, the launcher's arguments, the launch options' ones.
std::vector<std::string> game_command_line(const GameLaunchRequest& request, const std::filesystem::path& executable);

// Starts the game; its standard input is the null device and both output streams share one pipe to
// its log's writer.
// The game inherits no other descriptor. The child is not waited for: that is the caller's watch.
std::expected<GameProcess, RunnerError> spawn_game_process(const GameLaunchRequest& request);

// Finds a terminal program: a name with "/" is taken when it is a regular file; any other name is
// looked up along PATH (an empty entry is the current directory).
std::optional<std::filesystem::path> find_terminal_program(std::string_view name);

// Opens a terminal that follows the log until the game ends; does not wait for the terminal.
std::expected<void, RunnerError> open_game_console(const std::filesystem::path& log_path, std::uint32_t pid,
                                                   const std::string& title);

}  // namespace halvenport::core::content::runner

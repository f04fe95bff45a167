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

// The previous session's log beside the log: "<sanitised id>.previous.log".
std::filesystem::path previous_log_path(const std::filesystem::path& log_path);

// The full argv: wrapper words, the executable, the launcher's arguments, the launch options' ones.
std::vector<std::string> game_command_line(const GameLaunchRequest& request, const std::filesystem::path& executable);

// Starts the game; its standard input is the null device and both output streams share its log.
// The game inherits no other descriptor. The child is not waited for: that is the caller's watch.
std::expected<GameProcess, RunnerError> spawn_game_process(const GameLaunchRequest& request);

// Finds a terminal program: a name with "/" is taken when it is a regular file; any other name is
// looked up along PATH (an empty entry is the current directory).
std::optional<std::filesystem::path> find_terminal_program(std::string_view name);

// Opens a terminal that follows the log until the game ends; does not wait for the terminal.
std::expected<void, RunnerError> open_game_console(const std::filesystem::path& log_path, std::uint32_t pid,
                                                   const std::string& title);

}  // namespace halvenport::core::content::runner

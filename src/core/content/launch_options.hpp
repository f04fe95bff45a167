#pragma once

// A game's launch-option line, read like a shell template: "VAR=1 wrapper --flag %command% -arg" runs
// the game through "wrapper --flag" with VAR=1 set and "-arg" appended. Nothing is expanded.

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvenport::core::content::launch_options {

inline constexpr std::string_view kCommandMarker = "%command%";
// Variables the launcher sets itself; launch options never override them.
inline constexpr std::string_view kReservedPrefix = "ORVEK_";

struct LaunchOptions {
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> wrapper;  // program and its arguments; empty runs the game directly
    std::vector<std::string> args;

    bool operator==(const LaunchOptions&) const = default;
};

// Shell-like word splitting: blanks separate words, single quotes are literal, double quotes honour
// \" \$ \\ and \`, a backslash outside quotes takes the next character literally.
std::expected<std::vector<std::string>, std::string> split_launch_words(std::string_view text);

std::expected<LaunchOptions, std::string> parse_launch_options(std::string_view text);

// A name made of ASCII letters, digits and "_", not starting with a digit.
bool is_env_name(std::string_view name);

}  // namespace halvenport::core::content::launch_options

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::base {

enum class LogLevel { trace = 0, debug = 1, info = 2, warn = 3, error = 4, off = 5 };

// Which records pass: comma-separated directives "level" or "target=level" (a bare "target"
// means every level). A directive's target covers itself and every "target::..." below it;
// the longest matching target decides.
class LogFilter {
public:
    // The filter used when the variable is unset or does not parse.
    static constexpr std::string_view kDefault = "info,halvenport=debug,qt.qpa.clipboard=error,libnice::agent=error";

    static LogFilter default_filter();
    static std::optional<LogFilter> parse(std::string_view directives);

    // The lowest level that passes for `target` (off: nothing passes).
    LogLevel threshold(std::string_view target) const;
    bool enabled(std::string_view target, LogLevel level) const { return level >= threshold(target); }

    bool operator==(const LogFilter&) const = default;

private:
    struct Directive {
        std::string target;
        LogLevel level;
        bool operator==(const Directive&) const = default;
    };
    LogLevel m_default = LogLevel::error;
    std::vector<Directive> m_directives;
};

std::optional<LogLevel> parse_log_level(std::string_view text);

}  // namespace halvenport::base

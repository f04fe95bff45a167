/*
 * Parses the text of a log filter and answers which level applies to a target. parse splits the
 * text at commas into one default level and a list of directives kept in written order; threshold
 * then searches that list. A single malformed directive rejects the whole text, so a caller never
 * gets a half-applied filter.
 */
#include "base/log_filter.hpp"

#include "base/text.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace halvenport::base {

std::optional<LogLevel> parse_log_level(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, LogLevel>, 6> names = {{
        {"trace", LogLevel::trace},
        {"debug", LogLevel::debug},
        {"info", LogLevel::info},
        {"warn", LogLevel::warn},
        {"error", LogLevel::error},
        {"off", LogLevel::off},
    }};
    for (const auto& [name, level] : names) {
        // Only `text` is folded, and only for ASCII letters, so the names in the table must stay
        // lower case.
        if (std::ranges::equal(text, name,
                               [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; }))
            return level;
    }
    return std::nullopt;
}

namespace {

bool valid_target(std::string_view target) {
    return !target.empty() && std::ranges::none_of(target, [](char c) {
        return c == '[' || c == ']' || c == '{' || c == '}' || c == '=' || c == ' ' || c == '\t';
    });
}

// `directive` covers `target` when equal, or when `target` continues with "::".
bool covers(std::string_view directive, std::string_view target) {
    // "halvenport" covers "halvenport::base" but not "halvenportx", since what follows the prefix
    // must be "::".
    return target.starts_with(directive) &&
           (target.size() == directive.size() || target.substr(directive.size()).starts_with("::"));
}

}  // namespace

LogFilter LogFilter::default_filter() {
    // The result is dereferenced unchecked, so kDefault must always be text that parse accepts.
    return *parse(kDefault);
}

std::optional<LogFilter> LogFilter::parse(std::string_view directives) {
    LogFilter filter;
    bool saw_default = false;
    while (true) {
        const auto comma = directives.find(',');
        const std::string_view part = trim(directives.substr(0, comma));
        // Empty parts are skipped, so a doubled or trailing comma does no harm.
        if (!part.empty()) {
            const auto eq = part.find('=');
            if (eq == std::string_view::npos) {
                // Level names are tried before targets, so a bare "debug" sets the default level
                // and never names a target. The last bare level wins.
                if (auto level = parse_log_level(part)) {
                    filter.m_default = *level;
                    saw_default = true;
                } else if (valid_target(part)) {
                    filter.m_directives.push_back({std::string(part), LogLevel::trace});
                } else {
                    return std::nullopt;
                }
            } else {
                const auto target = trim(part.substr(0, eq));
                // Only the first '=' splits the part; a second one ends up in the level text,
                // which then fails to parse.
                const auto level = parse_log_level(trim(part.substr(eq + 1)));
                if (!level || !valid_target(target)) return std::nullopt;
                filter.m_directives.push_back({std::string(target), *level});
            }
        }
        if (comma == std::string_view::npos) break;
        directives.remove_prefix(comma + 1);
    }
    if (!saw_default && filter.m_directives.empty()) return std::nullopt;
    return filter;
}

// Each covering directive is a prefix of `target`, so two of equal length name the same target and
// ">=" lets the later one win. With "a=info,a::b=error", "a::b::c" gets error and "a::x" gets
// info.
LogLevel LogFilter::threshold(std::string_view target) const {
    const Directive* best = nullptr;
    for (const auto& directive : m_directives) {
        // Later directives for the same target win, as they were written last.
        if (covers(directive.target, target) && (best == nullptr || directive.target.size() >= best->target.size()))
            best = &directive;
    }
    return best != nullptr ? best->level : m_default;
}

}  // namespace halvenport::base

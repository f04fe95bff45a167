#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace halvenport::json {

// A UTC instant read from an RFC 3339 date-time: whole seconds plus the fraction in nanoseconds.
struct UtcDateTime {
    std::chrono::sys_seconds seconds{};
    std::uint32_t nanoseconds = 0;

    std::chrono::sys_time<std::chrono::nanoseconds> as_sys_time() const {
        return seconds + std::chrono::nanoseconds(nanoseconds);
    }
    static UtcDateTime from_sys_time(std::chrono::sys_time<std::chrono::nanoseconds> time);

    friend auto operator<=>(const UtcDateTime&, const UtcDateTime&) = default;
};

// Parses "2024-05-01T12:00:00+02:00" (also "t" or a space as separator, "Z"/"z" or "UTC", a fraction of
// up to nine digits) and converts it to UTC. The error is the date parser's text, for example
// "input contains invalid characters" or "premature end of input".
std::expected<UtcDateTime, std::string> parse_rfc3339(std::string_view text);

// "2024-05-01T10:00:00Z", with ".123", ".123456" or ".123456789" when there is a fraction.
std::string format_rfc3339(const UtcDateTime& time);

}  // namespace halvenport::json

/*
 * Converts between RFC 3339-style text and a UTC instant held as whole seconds plus nanoseconds.
 * Parsing runs strictly left to right: the small helpers share one `string_view`, each cutting off
 * what it accepted, so they must be called in the order the parts appear in the text. A helper
 * that returns false has set `failure`, which `parse_rfc3339` turns into its error string. The
 * local time is checked as a calendar date first and only then shifted by its offset. Formatting
 * goes the other way and ends in `Z`, since the original offset is not kept.
 */
#include "json/date_time.hpp"

#include <array>
#include <cstdio>
#include <limits>

namespace halvenport::json {
namespace {

// `Kind<UtcDateTime>::read` passes these texts on to `Reader::error`, so they show up in JSON
// errors.
constexpr std::string_view kOutOfRange = "input is out of range";
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kTooLong = "trailing input";

using Failure = std::string_view;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

void skip_space(std::string_view& s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
}

// Between `min` and `max` digits; fewer than `min` is invalid, an empty input is too short.
bool number(std::string_view& s, std::size_t min, std::size_t max, std::int64_t& value, Failure& failure) {
    // The view is advanced only on success. Digits beyond `max` stay in it for the next step: a
    // month of "123" reads as 12, and the leftover "3" then fails where '-' is expected.
    if (s.size() < min) {
        failure = kTooShort;
        return false;
    }
    value = 0;
    std::size_t i = 0;
    for (; i < s.size() && i < max; ++i) {
        if (!is_digit(s[i])) break;
        // Tests before multiplying, because signed overflow is undefined. It matters for a signed
        // year, whose digit count has no limit.
        if (value > (std::numeric_limits<std::int64_t>::max() - (s[i] - '0')) / 10) {
            failure = kOutOfRange;
            return false;
        }
        value = value * 10 + (s[i] - '0');
    }
    if (i < min) {
        failure = kInvalid;
        return false;
    }
    s.remove_prefix(i);
    return true;
}

// White space is skipped before `c` but not after it, so "2024 -01" passes while "2024- 01" fails
// in the number that follows.
bool literal(std::string_view& s, char c, Failure& failure) {
    skip_space(s);
    if (s.empty()) {
        failure = kTooShort;
        return false;
    }
    if (s.front() != c) {
        failure = kInvalid;
        return false;
    }
    s.remove_prefix(1);
    return true;
}

// One digit is enough, so "2024-1-5" is accepted as a date.
bool ranged(std::string_view& s, std::int64_t low, std::int64_t high, std::int64_t& value, Failure& failure) {
    if (!number(s, 1, 2, value, failure)) return false;
    if (value < low || value > high) {
        failure = kOutOfRange;
        return false;
    }
    return true;
}

// "Z", "+02:00", "-0530", "+02 00"; returns the offset east of UTC in seconds.
bool offset(std::string_view& s, std::int64_t& seconds, Failure& failure) {
    if (!s.empty() && (s.front() == 'Z' || s.front() == 'z')) {
        s.remove_prefix(1);
        seconds = 0;
        return true;
    }
    if (s.size() >= 3 && (s[0] == 'U' || s[0] == 'u') && (s[1] == 'T' || s[1] == 't') && (s[2] == 'C' || s[2] == 'c')) {
        s.remove_prefix(3);
        seconds = 0;
        return true;
    }
    bool negative = false;
    if (s.empty()) {
        failure = kTooShort;
        return false;
    }
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    } else if (s.starts_with("\xE2\x88\x92")) {  // U+2212 MINUS SIGN
        negative = true;
        s.remove_prefix(3);
    } else {
        failure = kInvalid;
        return false;
    }
    if (s.size() < 2) {
        failure = kTooShort;
        return false;
    }
    if (!is_digit(s[0]) || !is_digit(s[1])) {
        failure = kInvalid;
        return false;
    }
    // Hours can be as high as 99 here; `parse_rfc3339` rejects totals of a day or more.
    const int hours = (s[0] - '0') * 10 + (s[1] - '0');
    s.remove_prefix(2);
    while (!s.empty() && (s.front() == ':' || is_space(s.front()))) s.remove_prefix(1);
    if (s.size() < 2) {
        failure = kTooShort;
        return false;
    }
    if (!is_digit(s[1]) || !is_digit(s[0])) {
        failure = kInvalid;
        return false;
    }
    // The first digit alone decides, as two-digit minutes from 60 up start with 6 or higher.
    if (s[0] >= '6') {
        failure = kOutOfRange;
        return false;
    }
    const int minutes = (s[0] - '0') * 10 + (s[1] - '0');
    s.remove_prefix(2);
    // The sign covers hours and minutes together: "-0530" gives -(5 * 3600 + 30 * 60) = -19800.
    seconds = (hours * 3600 + minutes * 60) * (negative ? -1 : 1);
    return true;
}

}  // namespace

// Rounds down rather than toward zero, so the nanoseconds are never negative: 1 ns before the
// epoch becomes second -1 with 999999999 ns.
UtcDateTime UtcDateTime::from_sys_time(std::chrono::sys_time<std::chrono::nanoseconds> time) {
    const auto whole = std::chrono::floor<std::chrono::seconds>(time);
    return {whole, static_cast<std::uint32_t>((time - whole).count())};
}

std::expected<UtcDateTime, std::string> parse_rfc3339(std::string_view s) {
    Failure failure;
    const auto fail = [&] { return std::unexpected(std::string(failure)); };
    std::int64_t year = 0;
    // More than four year digits need a sign; without one, "12345-01-01" stops after 1234 and
    // fails at the "5".
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        const bool negative = s.front() == '-';
        s.remove_prefix(1);
        if (!number(s, 1, std::numeric_limits<std::size_t>::max(), year, failure)) return fail();
        if (negative) year = -year;
    } else if (!number(s, 1, 4, year, failure)) {
        return fail();
    }
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
    if (!literal(s, '-', failure) || !ranged(s, 1, 12, month, failure)) return fail();
    if (!literal(s, '-', failure) || !ranged(s, 1, 31, day, failure)) return fail();
    if (s.empty()) return std::unexpected(std::string(kTooShort));
    if (s.front() != 'T' && s.front() != 't' && s.front() != ' ') return std::unexpected(std::string(kInvalid));
    s.remove_prefix(1);
    if (!ranged(s, 0, 23, hour, failure)) return fail();
    if (!literal(s, ':', failure) || !ranged(s, 0, 59, minute, failure)) return fail();
    if (!literal(s, ':', failure) || !ranged(s, 0, 60, second, failure)) return fail();
    std::int64_t nanoseconds = 0;
    if (!s.empty() && s.front() == '.') {
        s.remove_prefix(1);
        const std::size_t before = s.size();
        if (!number(s, 1, 9, nanoseconds, failure)) return fail();
        // Scales the fraction to nanoseconds by the digits consumed: ".5" is one digit, so 5
        // becomes 500000000. Digits past the ninth are then dropped without rounding.
        for (std::size_t digits = before - s.size(); digits < 9; ++digits) nanoseconds *= 10;
        while (!s.empty() && is_digit(s.front())) s.remove_prefix(1);
    }
    skip_space(s);
    std::int64_t offset_seconds = 0;
    if (!offset(s, offset_seconds, failure)) return fail();
    skip_space(s);
    if (!s.empty()) return std::unexpected(std::string(kTooLong));

    // Must come before the year is narrowed to `int` and `std::chrono::year`, which holds only
    // -32767 to 32767. An offset of "+23:59" passes, "+24:00" does not.
    if (year < -32767 || year > 32767 || offset_seconds <= -86400 || offset_seconds >= 86400) {
        return std::unexpected(std::string(kOutOfRange));
    }
    const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(year)),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // Catches days the 1 to 31 check lets through, such as 30 February.
    if (!date.ok()) return std::unexpected(std::string(kOutOfRange));
    // A leap second is kept as the last second of its minute.
    if (second == 60) second = 59;
    const auto local = std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
                       std::chrono::seconds(second);
    // Local time is ahead of UTC for a positive offset, hence the subtraction: 00:30 at +02:00 is
    // 22:30 UTC on the previous day.
    return UtcDateTime{local - std::chrono::seconds(offset_seconds), static_cast<std::uint32_t>(nanoseconds)};
}

std::string format_rfc3339(const UtcDateTime& time) {
    // Flooring keeps the time of day within 0 to 86399 seconds for instants before 1970 too.
    const auto days = std::chrono::floor<std::chrono::days>(time.seconds);
    const std::chrono::year_month_day date{days};
    const std::chrono::hh_mm_ss clock{time.seconds - days};
    std::array<char, 64> buffer{};
    const int year = static_cast<int>(date.year());
    // Years outside 0 to 9999 get a sign, which the parser needs to read five digits: 12345
    // becomes "+12345", -5 becomes "-0005".
    int length = year >= 0 && year <= 9999 ? std::snprintf(buffer.data(), buffer.size(), "%04d", year)
                                           : std::snprintf(buffer.data(), buffer.size(), "%+05d", year);
    length += std::snprintf(buffer.data() + length, buffer.size() - static_cast<std::size_t>(length),
                            "-%02u-%02uT%02d:%02d:%02d", static_cast<unsigned>(date.month()),
                            static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                            static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
    // Copies the date and time out, since `buffer` is reused for the fraction.
    std::string out(buffer.data(), static_cast<std::size_t>(length));
    const std::uint32_t nanos = time.nanoseconds;
    if (nanos != 0) {
        // Picks the shortest of 3, 6 or 9 digits that loses nothing: 500000000 gives ".500",
        // 1500000 gives ".001500". The zero padding keeps each digit in its decimal place.
        if (nanos % 1'000'000 == 0) {
            std::snprintf(buffer.data(), buffer.size(), ".%03u", nanos / 1'000'000);
        } else if (nanos % 1'000 == 0) {
            std::snprintf(buffer.data(), buffer.size(), ".%06u", nanos / 1'000);
        } else {
            std::snprintf(buffer.data(), buffer.size(), ".%09u", nanos);
        }
        out += buffer.data();
    }
    out += 'Z';
    return out;
}

}  // namespace halvenport::json

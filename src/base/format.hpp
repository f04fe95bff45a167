#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace halvenport::base {

// "0 B", "1.5 KB", "1024.0 KB", "1.0 GB": steps of 1024, one digit after a point, ties to even.
std::string format_bytes(std::uint64_t bytes);

// "Nunca jogado", "< 1 min jogado", "N min jogados" or "N.N h jogadas" for the game's seconds.
std::string format_playtime(const std::map<std::string, std::uint64_t, std::less<>>& playtime_seconds,
                            std::string_view game_id);

// One digit after a point, never a comma whatever the locale; exact ties go to the even digit.
std::string format_one_decimal(double value);

// A share as a whole percentage, "0%" to "100%": the fraction is clamped to [0, 1] (not-a-number
// reads 0) and rounded as fmt rounds the exact binary value, so only true ties go to even.
std::string format_percent(double fraction);

// The short play-time text: "Nunca", "< 1 min", "N min" or "N,N h".
std::string format_playtime_short(std::int64_t seconds);

// How long ago `stamp` was, seen from `now`: "agora", "há N min", "há N h", "ontem", "há N dias", or the
// stamp's local day and month "dd/mm" from a week on.
std::string format_local_date(std::chrono::system_clock::time_point stamp, std::chrono::system_clock::time_point now);

struct DiskSpace {
    std::uint64_t available = 0;
    std::uint64_t total = 0;
};

// Free and total space of the file system holding `path`, or of its nearest existing ancestor.
std::optional<DiskSpace> disk_space_at(const std::filesystem::path& path);

}  // namespace halvenport::base

/*
 * Turns numbers, times and paths into short display text, partly in Portuguese, and asks the
 * system how much disk space a path has. The functions share no state. The hour and byte texts go
 * through format_one_decimal, which gives a point, and only format_playtime_short then swaps it
 * for a comma.
 */
#include "base/format.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>

namespace halvenport::base {
namespace fs = std::filesystem;

std::string format_one_decimal(double value) {
    // fmt rounds the exact binary value, so only true ties meet the tie rule, and they go to even.
    return fmt::format("{:.1f}", value);
}

std::string format_percent(double fraction) {
    // The not-a-number test has to come first: every comparison with it is false, so std::clamp
    // would hand it back unchanged.
    const double share = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    return fmt::format("{:.0f}%", share * 100.0);
}

// Minutes are cut, not rounded: 119 seconds read "1 min". Hours are rounded to a tenth: 5400
// seconds read "1,5 h".
std::string format_playtime_short(std::int64_t seconds) {
    if (seconds <= 0) return "Nunca";
    if (seconds < 60) return "< 1 min";
    if (seconds < 3600) return fmt::format("{} min", seconds / 60);
    std::string hours = format_one_decimal(static_cast<double>(seconds) / 3600.0);
    std::ranges::replace(hours, '.', ',');
    return hours + " h";
}

std::string format_local_date(std::chrono::system_clock::time_point stamp, std::chrono::system_clock::time_point now) {
    // A stamp later than `now` gives a negative count, which falls into the first case and reads
    // "agora".
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - stamp).count();
    if (elapsed < 60) return "agora";
    if (elapsed < 3600) return fmt::format("há {} min", elapsed / 60);
    if (elapsed < 86400) return fmt::format("há {} h", elapsed / 3600);
    if (elapsed < 172800) return "ontem";
    if (elapsed < 604800) return fmt::format("há {} dias", elapsed / 86400);
    const std::time_t time = std::chrono::system_clock::to_time_t(stamp);
    std::tm local{};
    localtime_r(&time, &local);
    return fmt::format("{:02}/{:02}", local.tm_mday, local.tm_mon + 1);
}

std::string format_bytes(std::uint64_t bytes) {
    if (bytes < 1024) return fmt::format("{} B", bytes);
    constexpr std::array<std::string_view, 4> units = {"KB", "MB", "GB", "TB"};
    std::size_t unit = 0;
    double divisor = 1024.0;
    // The next unit starts at 2^20, 2^30 and 2^40 bytes. The test uses the exact byte count, so
    // 1048575 stays in KB and reads "1024.0 KB".
    while (unit + 1 < units.size() && bytes >= (std::uint64_t{1} << (10 * (unit + 2)))) {
        ++unit;
        divisor *= 1024.0;
    }
    return fmt::format("{} {}", format_one_decimal(static_cast<double>(bytes) / divisor), units[unit]);
}

std::string format_playtime(const std::map<std::string, std::uint64_t, std::less<>>& playtime_seconds,
                            std::string_view game_id) {
    const auto found = playtime_seconds.find(game_id);
    const std::uint64_t seconds = found == playtime_seconds.end() ? 0 : found->second;
    if (seconds == 0) return "Nunca jogado";
    if (seconds < 60) return "< 1 min jogado";
    if (seconds < 3600) return fmt::format("{} min jogados", seconds / 60);
    return format_one_decimal(static_cast<double>(seconds) / 3600.0) + " h jogadas";
}

std::optional<DiskSpace> disk_space_at(const fs::path& path) {
    fs::path probe = path;
    struct stat info {};
    // Any stat failure moves one level up, not just a missing entry. "/" is its own parent and a
    // one-part relative path has an empty one; both end the loop with no result.
    while (probe.empty() || ::stat(probe.c_str(), &info) != 0) {
        fs::path parent = probe.parent_path();
        if (parent.empty() || parent == probe) return std::nullopt;
        probe = std::move(parent);
    }
    struct statvfs stats {};
    if (statvfs(probe.c_str(), &stats) != 0) return std::nullopt;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. The cast makes
    // the product 64 bits wide.
    return DiskSpace{static_cast<std::uint64_t>(stats.f_frsize) * stats.f_bavail,
                     static_cast<std::uint64_t>(stats.f_frsize) * stats.f_blocks};
}

}  // namespace halvenport::base

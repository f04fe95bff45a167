#include "base/cpu_count.hpp"

#include "base/text.hpp"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace halvenport::base {

namespace {

template <class Number>
std::optional<Number> whole_number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<unsigned> cpus_of(std::uint64_t quota, std::uint64_t period) {
    if (quota == 0 || period == 0) return std::nullopt;
    const std::uint64_t cpus = quota / period + (quota % period != 0 ? 1 : 0);
    return static_cast<unsigned>(std::min<std::uint64_t>(cpus, std::numeric_limits<unsigned>::max()));
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

bool lists(std::string_view comma_separated, std::string_view name) {
    const auto names = split(comma_separated, ',');
    return std::ranges::find(names, name) != names.end();
}

// Kernel files here are small; a missing one reads as empty.
std::string read_small_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines = split(text, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// A cgroup hierarchy this process is in: where it is mounted and the path of the process's cgroup below.
struct Hierarchy {
    std::filesystem::path mount;
    std::filesystem::path below;
    bool v2 = false;
};

// Where each hierarchy holding the CPU controller is mounted (cgroup2 for v2, cgroup with the "cpu"
// option for v1), with the cgroup path its mount shows at its top.
struct Mount {
    std::string point;
    std::string top;
    bool v2 = false;
};

std::vector<Mount> cgroup_mounts(std::string_view mountinfo) {
    std::vector<Mount> mounts;
    for (const std::string_view line : lines_of(mountinfo)) {
        // "<id> <parent> <dev> <root> <mount point> <options> [optional...] - <type> <source> <super options>"
        const std::size_t dash = line.find(" - ");
        if (dash == std::string_view::npos) continue;
        const auto fields = split(line.substr(0, dash), ' ');
        const auto tail = split(line.substr(dash + 3), ' ');
        if (fields.size() < 5 || tail.empty()) continue;
        if (tail[0] == "cgroup2")
            mounts.push_back({std::string(fields[4]), std::string(fields[3]), true});
        else if (tail[0] == "cgroup" && tail.size() >= 3 && lists(tail[2], "cpu"))
            mounts.push_back({std::string(fields[4]), std::string(fields[3]), false});
    }
    return mounts;
}

std::vector<Hierarchy> own_hierarchies(const std::filesystem::path& root) {
    const std::string mountinfo = read_small_file(root / "proc/self/mountinfo");
    const std::string cgroups = read_small_file(root / "proc/self/cgroup");
    const std::vector<Mount> mounts = cgroup_mounts(mountinfo);
    std::vector<Hierarchy> found;
    for (const std::string_view line : lines_of(cgroups)) {
        // "<id>:<controllers>:<path>"; v2 has id 0 and no controllers.
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = line.substr(second + 1);
        const bool v2 = line.substr(0, first) == "0" && controllers.empty();
        if (!path.starts_with('/') || (!v2 && !lists(controllers, "cpu"))) continue;
        for (const Mount& mount : mounts) {
            if (mount.v2 != v2 || !mount.point.starts_with('/')) continue;
            // A mount of a cgroup below the top shows the path from there; in a cgroup namespace the
            // path is already relative to the mount.
            std::string_view below = path;
            if (mount.top != "/" && (path == mount.top || path.starts_with(mount.top + "/")))
                below = path.substr(mount.top.size());
            found.push_back({root / std::string_view(mount.point).substr(1),
                             std::filesystem::path(below).relative_path().lexically_normal(), v2});
        }
    }
    return found;
}

std::optional<unsigned> limit_in(const std::filesystem::path& folder, bool v2) {
    if (v2) return cpus_of_cpu_max(read_small_file(folder / "cpu.max"));
    return cpus_of_cfs_quota(read_small_file(folder / "cpu.cfs_quota_us"),
                             read_small_file(folder / "cpu.cfs_period_us"));
}

}  // namespace

unsigned affinity_cpu_count() {
    // The mask grows past cpu_set_t's 1024 CPUs on machines with more.
    for (int cpus = CPU_SETSIZE; cpus <= (1 << 16); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (set == nullptr) return 0;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int result = sched_getaffinity(0, size, set);
        const int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
        const bool too_small = result != 0 && errno == EINVAL;
        CPU_FREE(set);
        if (!too_small) return static_cast<unsigned>(count);
    }
    return 0;
}

std::optional<unsigned> cpus_of_cpu_max(std::string_view text) {
    const auto fields = split(trim(text), ' ');
    if (fields.size() != 2) return std::nullopt;
    const auto period = whole_number<std::uint64_t>(fields[1]);
    if (fields[0] == "max" || !period) return std::nullopt;
    const auto quota = whole_number<std::uint64_t>(fields[0]);
    return quota ? cpus_of(*quota, *period) : std::nullopt;
}

std::optional<unsigned> cpus_of_cfs_quota(std::string_view quota, std::string_view period) {
    const auto q = whole_number<std::int64_t>(trim(quota));
    const auto p = whole_number<std::int64_t>(trim(period));
    if (!q || !p || *q <= 0 || *p <= 0) return std::nullopt;
    return cpus_of(static_cast<std::uint64_t>(*q), static_cast<std::uint64_t>(*p));
}

std::optional<unsigned> cgroup_cpu_limit(const std::filesystem::path& root) {
    std::optional<unsigned> smallest;
    for (const Hierarchy& hierarchy : own_hierarchies(root)) {
        // A quota set above the process's own cgroup bounds it as well: every folder from the top down.
        std::filesystem::path folder = hierarchy.mount;
        auto step = hierarchy.below.begin();
        for (;;) {
            if (const auto limit = limit_in(folder, hierarchy.v2); limit && (!smallest || *limit < *smallest))
                smallest = limit;
            if (step == hierarchy.below.end() || *step == ".." || step->empty()) break;
            folder /= *step++;
        }
    }
    return smallest;
}

unsigned usable_cpu_count() {
    unsigned count = affinity_cpu_count();
    if (count == 0) count = std::thread::hardware_concurrency();
    if (const auto limit = cgroup_cpu_limit("/"); limit && (count == 0 || *limit < count)) count = *limit;
    return std::max(1u, count);
}

}  // namespace halvenport::base

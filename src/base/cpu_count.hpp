#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace halvenport::base {

// How many CPUs this process may keep busy at once: the CPUs of the calling thread's affinity mask,
// bounded by a cgroup CPU quota where one is set on its cgroup or above; at least 1. The machine's count
// when the mask cannot be read. Threads inherit the mask of the thread that makes them.
unsigned usable_cpu_count();

// The CPUs of the calling thread's affinity mask; 0 when it cannot be read.
unsigned affinity_cpu_count();

// The CPU quota of the cgroups this process is in, as read below `root` ("/" for this system): the
// smallest over its cgroup and the ones above it, in whole CPUs rounded up; none when no quota is set
// or nothing can be read.
std::optional<unsigned> cgroup_cpu_limit(const std::filesystem::path& root);

// A cgroup v2 "cpu.max" ("<quota> <period>" in microseconds, or "max <period>") in whole CPUs rounded
// up; none for "max" and for anything that is not such a line.
std::optional<unsigned> cpus_of_cpu_max(std::string_view text);

// The same from cgroup v1's "cpu.cfs_quota_us" and "cpu.cfs_period_us" (a quota of -1: no limit).
std::optional<unsigned> cpus_of_cfs_quota(std::string_view quota, std::string_view period);

}  // namespace halvenport::base

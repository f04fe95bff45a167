// The CPUs the process may use: its affinity mask and a cgroup CPU quota, and the runtime sized by them.
#include "base/cpu_count.hpp"
#include "base/runtime.hpp"

#include "test_env.hpp"

#include <gtest/gtest.h>

#include <sched.h>

#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hb = halvenport::base;

namespace {

// The parent directories are made first because std::ofstream creates the file but no directory
// above it. The stream is a temporary that closes at the end of its statement, so the text is on
// disk before the function returns.
void write_text(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

}  // namespace

// The mask is the thread's own and new threads inherit it, so the test narrows a thread of its own.
TEST(UsableCpuCount, TheRuntimeStartsOneWorkerPerCpuOfTheAffinityMask) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cpus;
    // The CPU numbers are collected, not just counted, because a mask may have gaps: with CPUs 2
    // and 5 allowed, front() is 2 and back() is 5, and a mask built from 0 and 1 would name CPUs
    // the process may not have.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    // With a single CPU, front() and back() would be the same one and the narrowed mask could not
    // hold two.
    if (cpus.size() < 2) GTEST_SKIP() << "this process may run on one CPU only";
    // A quota below two CPUs would bring the count under the mask's two. A limit of two or more,
    // or none, leaves the mask to decide the result.
    if (const auto limit = hb::cgroup_cpu_limit("/"); limit && *limit < 2)
        GTEST_SKIP() << "this process's cgroup allows one CPU only";

    // The thread writes these by reference and join() makes the writes visible here, so plain
    // variables will do. They are checked after the join because a fatal assertion inside the
    // lambda would end the lambda, not the test.
    bool narrowed = false;
    unsigned usable = 0;
    unsigned workers = 0;
    std::thread([&] {
        cpu_set_t two;
        CPU_ZERO(&two);
        CPU_SET(cpus.front(), &two);
        CPU_SET(cpus.back(), &two);
        narrowed = sched_setaffinity(0, sizeof two, &two) == 0;
        if (!narrowed) return;
        usable = hb::usable_cpu_count();
        // Built on the narrowed thread, so that it sizes itself by that thread's mask. The worker
        // count is read before the runtime is destroyed at the end of the lambda.
        hb::Runtime runtime;
        workers = runtime.worker_count();
    }).join();
    ASSERT_TRUE(narrowed);
    EXPECT_EQ(usable, 2u);
    EXPECT_EQ(workers, 2u);
}

TEST(UsableCpuCount, QuotaFilesGiveWholeCpusRoundedUp) {
    // Each text is a quota and a period, and any started CPU counts as a whole one: 150000 /
    // 100000 is 1.5 and gives 2, 50000 / 100000 is 0.5 and gives 1. A quotient too large for
    // unsigned gives its maximum instead of wrapping. One final newline is accepted; a zero, a
    // sign, an exponent, a double space, or a missing or extra field gives no limit.
    const std::pair<std::string, std::optional<unsigned>> cpu_max[] = {
        {"max 100000", std::nullopt},
        {"max 100000\n", std::nullopt},
        {"200000 100000", 2},
        {"200000 100000\n", 2},
        {"150000 100000", 2},
        {"100000 100000", 1},
        {"50000 100000", 1},
        {"1 1000000", 1},
        {"18446744073709551615 1", std::numeric_limits<unsigned>::max()},
        {"0 100000", std::nullopt},
        {"200000 0", std::nullopt},
        {"-200000 100000", std::nullopt},
        {"200000", std::nullopt},
        {"200000 100000 1", std::nullopt},
        {"200000  100000", std::nullopt},
        {"2e5 100000", std::nullopt},
        {"200000 100000x", std::nullopt},
        {"max", std::nullopt},
        {"garbage", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, cpus] : cpu_max) EXPECT_EQ(hb::cpus_of_cpu_max(text), cpus) << '"' << text << '"';

    // cgroup v1 keeps quota and period in two files, so they come as two texts. A quota of -1
    // means no limit there, and a zero in either text gives none as well.
    struct Cfs {
        std::string quota;
        std::string period;
        std::optional<unsigned> cpus;
    };
    const Cfs cfs[] = {
        {"-1\n", "100000\n", std::nullopt},
        {"200000\n", "100000\n", 2},
        {"150000", "100000", 2},
        {"0", "100000", std::nullopt},
        {"200000", "0", std::nullopt},
        {"abc", "100000", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cfs)
        EXPECT_EQ(hb::cpus_of_cfs_quota(c.quota, c.period), c.cpus) << c.quota << " / " << c.period;
}

// A quota set on a cgroup above the process's own bounds it too; v1's CPU hierarchy is read as well, and a
// container's mount of its own cgroup at the top.
TEST(UsableCpuCount, TheQuotaIsTheSmallestFromTheOwnCgroupUpToTheTop) {
    // In a mountinfo line the fourth field is the directory of the hierarchy that is mounted and
    // the fifth is where it is mounted. The file system type and its options follow the lone dash.
    const std::string v2_mount =
        "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 "
        "rw,nsdelegate\n";
    // Here each v1 hierarchy has a mount of its own, and the controllers stand in the options at
    // the line's end. The cpu mount's directory name has a comma in it.
    const std::string v1_mounts =
        "35 30 0:31 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid shared:15 - cgroup cgroup rw,cpu,cpuacct\n"
        "36 30 0:32 / /sys/fs/cgroup/memory rw,nosuid shared:16 - cgroup cgroup rw,memory\n";
    struct Case {
        const char* name;
        std::string mountinfo;
        std::string cgroup;
        std::vector<std::pair<std::string, std::string>> files;
        std::optional<unsigned> cpus;
    };
    // In the first case the parent allows 300000 / 100000 = 3 CPUs and the own cgroup sets no
    // limit, so 3 holds; in the second the own 1 is below the parent's 3. The container's mount
    // shows /docker/abc as its top, so the quota file lies directly in the mount, and 2.5 rounds
    // up to 3. In the v1 case the memory hierarchy has files that would give 1, so 2 proves that
    // the cpu one was read.
    const Case cases[] = {
        {"v2, quota on the parent",
         v2_mount,
         "0::/user.slice/app.scope\n",
         {{"sys/fs/cgroup/user.slice/cpu.max", "300000 100000\n"},
          {"sys/fs/cgroup/user.slice/app.scope/cpu.max", "max 100000\n"}},
         3},
        {"v2, own quota below the parent's",
         v2_mount,
         "0::/user.slice/app.scope\n",
         {{"sys/fs/cgroup/user.slice/cpu.max", "300000 100000\n"},
          {"sys/fs/cgroup/user.slice/app.scope/cpu.max", "100000 100000\n"}},
         1},
        {"v2, no quota anywhere",
         v2_mount,
         "0::/user.slice/app.scope\n",
         {{"sys/fs/cgroup/cpu.max", "max 100000\n"}, {"sys/fs/cgroup/user.slice/app.scope/cpu.max", "max 100000\n"}},
         std::nullopt},
        {"v2, unreadable quota", v2_mount, "0::/app\n", {{"sys/fs/cgroup/app/cpu.max", "lots\n"}}, std::nullopt},
        {"v2, a container's own cgroup mounted at the top",
         "30 23 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
         "0::/docker/abc\n",
         {{"sys/fs/cgroup/cpu.max", "250000 100000\n"}},
         3},
        {"v1, cpu hierarchy",
         v1_mounts,
         "5:memory:/user.slice\n4:cpu,cpuacct:/user.slice\n",
         {{"sys/fs/cgroup/cpu,cpuacct/user.slice/cpu.cfs_quota_us", "200000\n"},
          {"sys/fs/cgroup/cpu,cpuacct/user.slice/cpu.cfs_period_us", "100000\n"},
          {"sys/fs/cgroup/memory/user.slice/cpu.cfs_quota_us", "100000\n"},
          {"sys/fs/cgroup/memory/user.slice/cpu.cfs_period_us", "100000\n"}},
         2},
        {"no cgroup files", "", "", {}, std::nullopt},
        {"garbage", "no dash here\n - \n", "::\n0:/x\n", {}, std::nullopt},
    };
    // Each case gets a new root, so no quota file of an earlier case can count in a later one.
    for (const Case& c : cases) {
        halvenport::test::TempDir root;
        write_text(root / "proc/self/mountinfo", c.mountinfo);
        write_text(root / "proc/self/cgroup", c.cgroup);
        for (const auto& [path, text] : c.files) write_text(root / path, text);
        EXPECT_EQ(hb::cgroup_cpu_limit(root.path()), c.cpus) << c.name;
    }
}

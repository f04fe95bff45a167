// A game of 20,000 files of 4 KiB (in 100 folders), zstd objects in packs as the publisher lays them out,
// installed from the fake backend five times, each time beside `tar -x` of the same files (a tarball made
// here, read once before so it comes from the page cache) on the same disk:
// - on loopback, also beside `sha256sum` over the installed files;
// - from backends that hold every reply 20, 50 and 100 ms (servers that far away).
// Once, for contrast: the game with every file an object of its own, at 20 ms a request.
#include "content_fixture.hpp"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace halvenport::bench {
namespace {

using namespace std::chrono_literals;

constexpr int kRuns = 5;
// The order matters: entry d has its backend in distant[d] and its results in far_s[d] and
// far_vs_tar[d], and entry 0 also serves the install of unpacked files, whose counter name spells
// out 20ms.
constexpr std::array kRoundTrips{20ms, 50ms, 100ms};

struct Timed {
    double seconds = 0;
    // Summed over threads, so it can exceed the wall time in seconds when several cores are busy.
    double cpu_seconds = 0;
    std::uint64_t network_bytes = 0;
    // As the install itself reports it, while seconds is clocked from outside around the whole
    // call.
    double flush_seconds = 0;
};

// CPU seconds this process has used so far, on every thread.
double cpu_seconds() {
    // Zeroed because the result of getrusage is not checked: a failed call would read as 0
    // seconds.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // tv_usec counts microseconds: 2 s and 500000 us give 2.5.
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    // User plus system time, so the kernel's share of writing many small files counts too.
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Installs into an emptied library; stops the benchmark when the install fails.
std::optional<Timed> timed_install(benchmark::State& state, base::Runtime& runtime,
                                   const test::Publication& publication, const fs::path& library,
                                   const std::string& base_url) {
    // Emptying the library comes before both clocks start, so deleting the previous install's
    // files is not timed as part of this one.
    fs::remove_all(library);
    fs::create_directories(library);
    auto start = std::chrono::steady_clock::now();
    const double cpu_start = cpu_seconds();
    auto outcome = install_game(runtime, publication, library, base_url);
    double seconds = seconds_since(start);
    const double cpu = cpu_seconds() - cpu_start;
    // SkipWithError only marks the benchmark as failed and does not leave the function, so the
    // empty result tells the caller to return as well.
    if (outcome.kind != core::content::InstallOutcome::Kind::Finished) {
        state.SkipWithError(("install failed: " + outcome.message).c_str());
        return std::nullopt;
    }
    // Filled by position: three of the four fields are doubles, so reordering Timed without this
    // line would compile and swap figures silently.
    return Timed{seconds, cpu, outcome.network_bytes, std::chrono::duration<double>(outcome.flush_time).count()};
}

void BM_InstallSmallFiles(benchmark::State& state) {
    auto root = scratch_dir("install-small-files");
    write_packs_and_assets(root / "src", 0, 0, 20'000, 100);
    // The paths stand in single quotes for the shell, so the scratch path must not contain one.
    // With -C and "." the members are stored relative to src and unpack into whatever folder tar
    // is given.
    if (std::system(
            ("tar -c -f '" + (root / "game.tar").string() + "' -C '" + (root / "src").string() + "' .").c_str()) != 0) {
        state.SkipWithError("tar -c failed");
        return;
    }

    test::PublishOptions options = whole_zstd_objects();
    auto packed = publish_in_child(root / "src", root / "store", options);
    test::PublishOptions unpacked_options = options;
    // Both publications go into the same store, and the version tells them apart.
    unpacked_options.version = "1.0.0-unpacked";
    // No file is below a size of 0, so none goes into a pack.
    unpacked_options.pack_below = 0;
    auto unpacked = publish_in_child(root / "src", root / "store", unpacked_options);
    std::printf("%zu files in %zu packs\n", packed.manifest.files.size(), packed.manifest.packs.size());

    BackendProcess loopback(root / "store");
    std::vector<std::unique_ptr<BackendProcess>> distant;
    for (auto delay : kRoundTrips) distant.push_back(std::make_unique<BackendProcess>(root / "store", delay));
    // One runtime serves every install, which keeps its start-up out of the timings.
    base::Runtime runtime;
    const auto library = root / "library";

    for (auto _ : state) {
        std::vector<double> install_s, tar_s, sha_s, vs_tar, vs_sha;
        std::array<std::vector<double>, kRoundTrips.size()> far_s, far_vs_tar;
        for (int run = 0; run < kRuns; ++run) {
            auto local = timed_install(state, runtime, packed, library, loopback.base_url());
            if (!local) return;
            // Has to be listed and hashed before the distant installs below, since each of them
            // empties the library first.
            auto files = regular_files_below(library / options.game_id);
            double sha256sum = sha256sum_seconds(files);
            // Measured once per run and used as the divisor for all four installs of that run, so
            // a slow spell of the disk weighs on both sides. With tar at 0.50 s, an install of
            // 0.60 s is 1.20x.
            double tar = tar_extract_seconds(root / "game.tar", root / "untarred");
            std::printf(
                "run %d: tar -x %.3f s; loopback install %.3f s (%.2fx, commit flush %.3f s), sha256sum %.3f s (%.2fx)",
                run + 1, tar, local->seconds, local->seconds / tar, local->flush_seconds, sha256sum,
                local->seconds / sha256sum);
            // Continues the line printed above; the newline follows after the last delay.
            for (std::size_t d = 0; d < kRoundTrips.size(); ++d) {
                auto far = timed_install(state, runtime, packed, library, distant[d]->base_url());
                if (!far) return;
                std::printf("; at %lld ms a request %.3f s (%.2f s CPU, %.2fx)",
                            static_cast<long long>(kRoundTrips[d].count()), far->seconds, far->cpu_seconds,
                            far->seconds / tar);
                far_s[d].push_back(far->seconds);
                far_vs_tar[d].push_back(far->seconds / tar);
            }
            std::printf("\n");
            install_s.push_back(local->seconds);
            tar_s.push_back(tar);
            sha_s.push_back(sha256sum);
            vs_tar.push_back(local->seconds / tar);
            vs_sha.push_back(local->seconds / sha256sum);
        }
        // The unpacked install runs once, outside the runs, so it has no tar time of its own and
        // is compared with the medians.
        const double tar_median = spread(tar_s).median;
        auto unpacked_far = timed_install(state, runtime, unpacked, library, distant[0]->base_url());
        if (!unpacked_far) return;
        std::printf(
            "every file an object of its own, at %lld ms a request: install %.3f s (%.2fx tar -x, %.2fx the packed "
            "install)\n",
            static_cast<long long>(kRoundTrips[0].count()), unpacked_far->seconds, unpacked_far->seconds / tar_median,
            unpacked_far->seconds / spread(far_s[0]).median);
        state.counters["install_s_median"] = spread(install_s).median;
        state.counters["tar_x_s_median"] = tar_median;
        state.counters["sha256sum_s_median"] = spread(sha_s).median;
        state.counters["time_vs_tar_x_median"] = spread(vs_tar).median;
        state.counters["time_vs_tar_x_max"] = spread(vs_tar).max;
        state.counters["time_vs_sha256sum_median"] = spread(vs_sha).median;
        for (std::size_t d = 0; d < kRoundTrips.size(); ++d) {
            // Builds names such as at_50ms_install_s_median, so changing a delay renames its
            // counters.
            const auto ms = std::to_string(kRoundTrips[d].count());
            state.counters["at_" + ms + "ms_install_s_median"] = spread(far_s[d]).median;
            state.counters["at_" + ms + "ms_vs_tar_x_median"] = spread(far_vs_tar[d]).median;
            state.counters["at_" + ms + "ms_vs_tar_x_max"] = spread(far_vs_tar[d]).max;
        }
        state.counters["unpacked_at_20ms_vs_tar_x"] = unpacked_far->seconds / tar_median;
        state.counters["files"] = static_cast<double>(packed.manifest.files.size());
        // Judged on the median ratio and only printed: a missed target does not fail the
        // benchmark.
        std::printf("%s; targets: loopback install at most 1.3x tar -x: %s (median %.2fx)", machine_load().c_str(),
                    spread(vs_tar).median <= 1.3 ? "met" : "NOT met", spread(vs_tar).median);
        for (std::size_t d = 0; d < kRoundTrips.size(); ++d) {
            const double median = spread(far_vs_tar[d]).median;
            std::printf("; at %lld ms a request at most 1.0x tar -x: %s (median %.2fx)",
                        static_cast<long long>(kRoundTrips[d].count()), median <= 1.0 ? "met" : "NOT met", median);
        }
        std::printf("\n");
    }
    fs::remove_all(root);
}

// One iteration, because the body repeats the installs itself. The time the library reports
// therefore spans every install and reference together; the figures to read are the counters.
BENCHMARK(BM_InstallSmallFiles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace halvenport::bench

BENCHMARK_MAIN();

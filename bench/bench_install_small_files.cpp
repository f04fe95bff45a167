// A game of 20,000 files of 4 KiB (in 100 folders), zstd objects in packs as the publisher lays them out,
// installed from the fake backend five times:
// - on loopback, beside `tar -x` of the same files (a tarball made here, from the page cache) and
//   `sha256sum` over the installed files;
// - from a backend that holds every reply 20 ms (a server that far away), beside the same bytes published
//   as one large file through the same backend.
// Once, for scale: the game with every file an object of its own through the delayed backend.
#include "content_fixture.hpp"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace halvenport::bench {
namespace {

using namespace std::chrono_literals;

constexpr int kRuns = 5;
constexpr auto kRoundTrip = 20ms;

// The bytes of every file, one after another, as one file.
void write_concatenation(const std::vector<fs::path>& files, const fs::path& target) {
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    for (const auto& file : files) out << std::ifstream(file, std::ios::binary).rdbuf();
}

struct Timed {
    double seconds = 0;
    double cpu_seconds = 0;
    std::uint64_t network_bytes = 0;
};

// CPU seconds this process has used so far, on every thread.
double cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Installs into an emptied library; stops the benchmark when the install fails.
std::optional<Timed> timed_install(benchmark::State& state, base::Runtime& runtime,
                                   const test::Publication& publication, const fs::path& library,
                                   const std::string& base_url) {
    fs::remove_all(library);
    fs::create_directories(library);
    auto start = std::chrono::steady_clock::now();
    const double cpu_start = cpu_seconds();
    auto outcome = install_game(runtime, publication, library, base_url);
    double seconds = seconds_since(start);
    const double cpu = cpu_seconds() - cpu_start;
    if (outcome.kind != core::InstallOutcome::Kind::Finished) {
        state.SkipWithError(("install failed: " + outcome.message).c_str());
        return std::nullopt;
    }
    return Timed{seconds, cpu, outcome.network_bytes};
}

void BM_InstallSmallFiles(benchmark::State& state) {
    auto root = scratch_dir("install-small-files");
    write_packs_and_assets(root / "src", 0, 0, 20'000, 100);
    auto sources = regular_files_below(root / "src");
    std::ranges::sort(sources);
    write_concatenation(sources, root / "one" / "data" / "all.bin");
    if (std::system(
            ("tar -c -f '" + (root / "game.tar").string() + "' -C '" + (root / "src").string() + "' .").c_str()) != 0) {
        state.SkipWithError("tar -c failed");
        return;
    }

    test::PublishOptions options = whole_zstd_objects();
    auto packed = publish_in_child(root / "src", root / "store", options);
    test::PublishOptions unpacked_options = options;
    unpacked_options.version = "1.0.0-unpacked";
    unpacked_options.pack_below = 0;
    auto unpacked = publish_in_child(root / "src", root / "store", unpacked_options);
    test::PublishOptions one_options = options;
    one_options.version = "1.0.0-one";
    auto one_file = publish_in_child(root / "one", root / "store", one_options);
    std::printf("%zu files in %zu packs; the same bytes as one file of %llu bytes\n", packed.manifest.files.size(),
                packed.manifest.packs.size(), static_cast<unsigned long long>(one_file.manifest.files[0].size));

    BackendProcess loopback(root / "store");
    BackendProcess distant(root / "store", kRoundTrip);
    base::Runtime runtime;
    const auto library = root / "library";

    for (auto _ : state) {
        std::vector<double> install_s, tar_s, sha_s, vs_tar, vs_sha, distant_s, distant_one_s, vs_one;
        for (int run = 0; run < kRuns; ++run) {
            auto local = timed_install(state, runtime, packed, library, loopback.base_url());
            if (!local) return;
            auto files = regular_files_below(library / options.game_id);
            double sha256sum = sha256sum_seconds(files);
            double tar = tar_extract_seconds(root / "game.tar", root / "untarred");
            auto far = timed_install(state, runtime, packed, library, distant.base_url());
            if (!far) return;
            auto far_one = timed_install(state, runtime, one_file, library, distant.base_url());
            if (!far_one) return;
            std::printf(
                "run %d: loopback install %.3f s, tar -x %.3f s (%.2fx), sha256sum %.3f s (%.2fx); at %lld ms a "
                "request: install %.3f s (%.2f s CPU), one file %.3f s (%.2f s CPU, %.2fx)\n",
                run + 1, local->seconds, tar, local->seconds / tar, sha256sum, local->seconds / sha256sum,
                static_cast<long long>(kRoundTrip.count()), far->seconds, far->cpu_seconds, far_one->seconds,
                far_one->cpu_seconds, far->seconds / far_one->seconds);
            install_s.push_back(local->seconds);
            tar_s.push_back(tar);
            sha_s.push_back(sha256sum);
            vs_tar.push_back(local->seconds / tar);
            vs_sha.push_back(local->seconds / sha256sum);
            distant_s.push_back(far->seconds);
            distant_one_s.push_back(far_one->seconds);
            vs_one.push_back(far->seconds / far_one->seconds);
        }
        auto unpacked_far = timed_install(state, runtime, unpacked, library, distant.base_url());
        if (!unpacked_far) return;
        std::printf("every file an object of its own, at %lld ms a request: install %.3f s (%.2fx one file)\n",
                    static_cast<long long>(kRoundTrip.count()), unpacked_far->seconds,
                    unpacked_far->seconds / spread(distant_one_s).median);
        state.counters["install_s_median"] = spread(install_s).median;
        state.counters["tar_x_s_median"] = spread(tar_s).median;
        state.counters["sha256sum_s_median"] = spread(sha_s).median;
        state.counters["time_vs_tar_x_median"] = spread(vs_tar).median;
        state.counters["time_vs_tar_x_max"] = spread(vs_tar).max;
        state.counters["time_vs_sha256sum_median"] = spread(vs_sha).median;
        state.counters["distant_install_s_median"] = spread(distant_s).median;
        state.counters["distant_one_file_s_median"] = spread(distant_one_s).median;
        state.counters["distant_vs_one_file_median"] = spread(vs_one).median;
        state.counters["distant_vs_one_file_max"] = spread(vs_one).max;
        state.counters["distant_unpacked_vs_one_file"] = unpacked_far->seconds / spread(distant_one_s).median;
        state.counters["files"] = static_cast<double>(packed.manifest.files.size());
        std::printf(
            "targets: install at most 1.3x tar -x: %s (median %.2fx); at %lld ms at most 1.5x one file: %s "
            "(median %.2fx)\n",
            spread(vs_tar).median <= 1.3 ? "met" : "NOT met", spread(vs_tar).median,
            static_cast<long long>(kRoundTrip.count()), spread(vs_one).median <= 1.5 ? "met" : "NOT met",
            spread(vs_one).median);
    }
    fs::remove_all(root);
}

BENCHMARK(BM_InstallSmallFiles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace halvenport::bench

BENCHMARK_MAIN();

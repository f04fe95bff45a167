// A game of 20,000 files of 4 KiB (in 100 folders) plus a few large files, zstd objects, installed from
// the fake backend on loopback, five times, each beside `sha256sum` over the installed files measured
// in the same run.
#include "content_fixture.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace halvenport::bench {
namespace {

constexpr std::uint64_t kMiB = 1ull << 20;
constexpr int kRuns = 5;

void BM_InstallSmallFiles(benchmark::State& state) {
    auto root = scratch_dir("install-small-files");
    write_packs_and_assets(root / "src", 3, 32 * kMiB, 20'000, 100);
    const test::PublishOptions options = whole_zstd_objects();
    auto publication = publish_in_child(root / "src", root / "store", options);
    BackendProcess backend(root / "store");
    base::Runtime runtime;
    const auto library = root / "library";

    for (auto _ : state) {
        std::vector<double> install_seconds, reference_seconds, vs_sha256sum;
        for (int run = 0; run < kRuns; ++run) {
            fs::remove_all(library);
            fs::create_directories(library);
            auto start = std::chrono::steady_clock::now();
            auto outcome = install_game(runtime, publication, library, backend.base_url());
            double seconds = seconds_since(start);
            if (outcome.kind != core::InstallOutcome::Kind::Finished) {
                state.SkipWithError(("install failed: " + outcome.message).c_str());
                return;
            }
            auto files = regular_files_below(library / options.game_id);
            double sha256sum = sha256sum_seconds(files);
            std::printf("run %d: install %.2f s, sha256sum %.2f s over %zu files\n", run + 1, seconds, sha256sum,
                        files.size());
            install_seconds.push_back(seconds);
            reference_seconds.push_back(sha256sum);
            vs_sha256sum.push_back(sha256sum / seconds);
        }
        auto ratio = spread(vs_sha256sum);
        state.counters["install_s_median"] = spread(install_seconds).median;
        state.counters["sha256sum_s_median"] = spread(reference_seconds).median;
        state.counters["speed_vs_sha256sum_min"] = ratio.min;
        state.counters["speed_vs_sha256sum_median"] = ratio.median;
        state.counters["speed_vs_sha256sum_max"] = ratio.max;
        state.counters["files"] = static_cast<double>(publication.manifest.files.size());
    }
    fs::remove_all(root);
}

BENCHMARK(BM_InstallSmallFiles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace halvenport::bench

BENCHMARK_MAIN();

// A 1 GiB synthetic game (four large files, many small ones, zstd objects) installed from the fake
// backend on loopback, beside sha256sum over the same uncompressed bytes.
#include "content_fixture.hpp"

#include <benchmark/benchmark.h>

namespace halvenport::bench {
namespace {

constexpr std::uint64_t kMiB = 1ull << 20;

void BM_InstallFromLoopback(benchmark::State& state) {
    auto root = scratch_dir("install");
    for (int i = 0; i < 4; ++i)
        test::write_synthetic_file(root / "src" / "data" / ("pack" + std::to_string(i) + ".pak"), 192 * kMiB, i, true);
    for (int i = 0; i < 2048; ++i)
        test::write_synthetic_file(
            root / "src" / "assets" / std::to_string(i % 16) / ("asset" + std::to_string(i) + ".bin"), 128 * 1024,
            100 + i, true);
    test::PublishOptions options;
    options.zstd_from = 1;
    options.chunks_from = ~0ull;  // no delta blocks: this measures whole-file installs
    auto publication = publish_in_child(root / "src", root / "store", options);
    BackendProcess backend(root / "store");
    base::Runtime runtime;
    const auto library = root / "library";

    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(library);
        fs::create_directories(library);
        auto idle = memory_use();
        reset_peak_memory();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        auto outcome = install_game(runtime, publication, library, backend.base_url());
        double seconds = seconds_since(start);
        state.PauseTiming();
        if (outcome.kind != core::InstallOutcome::Kind::Finished) {
            state.SkipWithError(("install failed: " + outcome.message).c_str());
            break;
        }
        auto peak = memory_use().peak;
        auto files = regular_files_below(library / options.game_id);
        double bytes = static_cast<double>(total_size(files));
        double sha256sum = sha256sum_seconds(files);
        state.counters["install_MBps"] = bytes / seconds / 1e6;
        state.counters["sha256sum_MBps"] = bytes / sha256sum / 1e6;
        state.counters["ratio_vs_sha256sum"] = sha256sum / seconds;
        state.counters["peak_rss_above_idle_MiB"] = static_cast<double>(peak > idle.rss ? peak - idle.rss : 0) / kMiB;
        state.counters["network_MB"] = static_cast<double>(outcome.network_bytes) / 1e6;
        state.counters["game_MB"] = bytes / 1e6;
        state.ResumeTiming();
    }
    fs::remove_all(root);
}

BENCHMARK(BM_InstallFromLoopback)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace halvenport::bench

BENCHMARK_MAIN();

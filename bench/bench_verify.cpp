// Deep verification of a 1 GiB install (every file hashed, in parallel) beside sha256sum.
#include "content_fixture.hpp"

#include "base/cpu_count.hpp"
#include "core/content/installer.hpp"

#include <benchmark/benchmark.h>

namespace halvenport::bench {
namespace {

constexpr std::uint64_t kMiB = 1ull << 20;

void BM_DeepVerify(benchmark::State& state) {
    auto root = scratch_dir("verify");
    // The install is laid out directly: verification reads only the game directory and the manifest.
    auto game = root / "library" / "emberfold";
    // Four packs of 192 MiB make 768 MiB, and the 2048 assets of 128 KiB below add 256 MiB: 1 GiB
    // in all, split between a few large files and many small ones.
    for (int i = 0; i < 4; ++i)
        test::write_synthetic_file(game / "data" / ("pack" + std::to_string(i) + ".pak"), 192 * kMiB, i, true);
    for (int i = 0; i < 2048; ++i)
        test::write_synthetic_file(game / "assets" / std::to_string(i % 16) / ("asset" + std::to_string(i) + ".bin"),
                                   128 * 1024, 100 + i, true);
    test::PublishOptions options;
    // The largest 64-bit value is a threshold no file reaches, so neither compression nor chunking
    // applies to any file.
    options.zstd_from = ~0ull;
    options.chunks_from = ~0ull;
    auto publication = publish_in_child(game, root / "store", options);
    auto layout = *core::content::InstallLayout::make(root / "library", "emberfold");
    auto files = regular_files_below(game);
    double bytes = static_cast<double>(total_size(files));
    // At least two threads, so hashing is parallel even where one CPU is usable.
    unsigned threads = std::max(2u, base::usable_cpu_count());

    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto result = core::content::check_local_files(publication.manifest, layout, options.version,
                                                       core::content::CheckDepth::Deep, nullptr, nullptr, threads);
        double seconds = seconds_since(start);
        // sha256sum runs over the same files in each iteration, and the pause keeps it out of the
        // benchmark's time. It comes after the verification, which has just read those files.
        state.PauseTiming();
        // A pending file is one that differs from the manifest. The files were published from this
        // very folder, so any such file makes the timing meaningless.
        if (!result || !result->pending.empty()) {
            state.SkipWithError("verification found differences");
            break;
        }
        double sha256sum = sha256sum_seconds(files);
        state.counters["verify_MBps"] = bytes / seconds / 1e6;
        state.counters["sha256sum_MBps"] = bytes / sha256sum / 1e6;
        // Times are divided the other way round from speeds: 4 s for sha256sum and 1 s for the
        // verification give 4, so above 1 the verification is faster.
        state.counters["ratio_vs_sha256sum"] = sha256sum / seconds;
        state.counters["threads"] = threads;
        state.ResumeTiming();
    }
    fs::remove_all(root);
}

BENCHMARK(BM_DeepVerify)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace halvenport::bench

BENCHMARK_MAIN();

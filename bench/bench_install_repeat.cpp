// Ten installs in one process, as a launcher that runs for days does them: resident memory and thread
// count after each. A game of 4,000 files of 4 KiB plus two 64 MiB files, zstd objects, from the fake
// backend on loopback.
#include "content_fixture.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace halvenport::bench {
namespace {

constexpr std::uint64_t kMiB = 1ull << 20;
constexpr int kInstalls = 10;

void BM_InstallRepeat(benchmark::State& state) {
    auto root = scratch_dir("install-repeat");
    write_packs_and_assets(root / "src", 2, 64 * kMiB, 4'000, 40);
    const test::PublishOptions options = whole_zstd_objects();
    auto publication = publish_in_child(root / "src", root / "store", options);
    BackendProcess backend(root / "store");
    base::Runtime runtime;
    const auto library = root / "library";

    for (auto _ : state) {
        std::vector<double> rss;
        std::vector<unsigned> threads;
        std::printf("before: rss %.1f MiB, %u threads\n", static_cast<double>(memory_use().rss) / kMiB, thread_count());
        for (int n = 0; n < kInstalls; ++n) {
            fs::remove_all(library);
            fs::create_directories(library);
            auto outcome = install_game(runtime, publication, library, backend.base_url());
            if (outcome.kind != core::content::InstallOutcome::Kind::Finished) {
                state.SkipWithError(("install failed: " + outcome.message).c_str());
                return;
            }
            rss.push_back(static_cast<double>(memory_use().rss) / kMiB);
            threads.push_back(thread_count());
            std::printf("after install %d: rss %.1f MiB, %u threads\n", n + 1, rss.back(), threads.back());
        }
        state.counters["rss_after_first_MiB"] = rss.front();
        state.counters["rss_after_last_MiB"] = rss.back();
        state.counters["rss_growth_MiB"] = rss.back() - rss.front();
        state.counters["threads_after_first"] = threads.front();
        state.counters["threads_after_last"] = threads.back();
    }
    fs::remove_all(root);
}

BENCHMARK(BM_InstallRepeat)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace halvenport::bench

BENCHMARK_MAIN();

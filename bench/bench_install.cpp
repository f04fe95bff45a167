// A 1 GiB synthetic game (four large files, many small ones, zstd objects) installed from the fake
// backend on loopback, five times, each beside what bounds it on this machine measured in the same
// run: `zstd -d` of the same objects into files plus `sync -f` of them (the fair reference: an install
// ends with its files on the disk), the older reference of `zstd -d` to /dev/null plus writing the same
// bytes to new files unflushed, and `sha256sum` over the installed files. Each install is then read back
// from the disk with its pages dropped from the cache and checked byte for byte. Beside the time, the peak
// resident memory of the install above what the process held before it, judged on the largest of the
// runs, and the part of the commit's flush that is the install's own: its files flushed alone, apart
// from the whole file system's flush, which also waits for what other programs left unwritten.
#include "commit_flush.hpp"
#include "content_fixture.hpp"
#include "core/content/writeback.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace halvenport::bench {
namespace {

constexpr std::uint64_t kMiB = 1ull << 20;
constexpr int kRuns = 5;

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
    const auto objects = zstd_objects(publication, root / "store");
    BackendProcess backend(root / "store");
    base::Runtime runtime;
    const auto library = root / "library";

    for (auto _ : state) {
        std::vector<double> install_mbps, vs_fair, vs_sum, vs_sha256sum, flush_share, peaks;
        double bytes = 0;
        bool exact = true;
        for (int run = 0; run < kRuns; ++run) {
            fs::remove_all(library);
            fs::create_directories(library);
            // As for the reference: nothing of an earlier run (or of its removal) is left to flush in the timed
            // install.
            if (!core::content::flush_file_system(library)) {
                state.SkipWithError("could not flush the file system before the install");
                return;
            }
            auto idle = memory_use();
            reset_peak_memory();
            follow_commit_flush(library / options.game_id);
            auto start = std::chrono::steady_clock::now();
            auto outcome = install_game(runtime, publication, library, backend.base_url());
            double seconds = seconds_since(start);
            const auto commit = followed_commit_flush();
            if (outcome.kind != core::content::InstallOutcome::Kind::Finished) {
                state.SkipWithError(("install failed: " + outcome.message).c_str());
                return;
            }
            auto peak = memory_use().peak;
            const double peak_mib = static_cast<double>(peak > idle.rss ? peak - idle.rss : 0) / kMiB;
            auto files = regular_files_below(library / options.game_id);
            bytes = static_cast<double>(total_size(files));
            // A share of a flush that was not the game's would say nothing: that run fails instead.
            if (auto fault = commit_flush_fault(commit, files.size()); !fault.empty()) {
                state.SkipWithError(fault.c_str());
                return;
            }
            const double flush = std::chrono::duration<double>(outcome.flush_time).count();
            const double own_flush = std::chrono::duration<double>(commit.own.time).count();
            const double rest_flush = std::chrono::duration<double>(commit.rest).count();
            const bool from_disk = verified_from_disk(publication, library);
            exact = exact && from_disk;
            double fair = zstd_write_flush_seconds(objects, root / "fair");
            double zstd = zstd_decompress_seconds(objects);
            double write = write_copies_seconds(files, root / "copies");
            double sha256sum = sha256sum_seconds(files);
            std::printf(
                "run %d: install %.2f s (%.0f MB/s, commit flush %.3f s: the game's own files %.3f s = %.1f%% of "
                "the install, then the whole file system %.3f s; peak memory %.0f MiB above idle), zstd -d to files "
                "+ sync -f %.2f s (%.2fx), zstd -d %.2f s + write %.2f s (%.2fx), sha256sum %.2f s; read back from "
                "the disk: %s\n",
                run + 1, seconds, bytes / seconds / 1e6, flush, own_flush, own_flush / seconds * 100, rest_flush,
                peak_mib, fair, seconds / fair, zstd, write, seconds / (zstd + write), sha256sum,
                from_disk ? "byte-exact" : "MISMATCH");
            install_mbps.push_back(bytes / seconds / 1e6);
            vs_fair.push_back(seconds / fair);
            vs_sum.push_back(seconds / (zstd + write));
            vs_sha256sum.push_back(sha256sum / seconds);
            flush_share.push_back(own_flush / seconds);
            peaks.push_back(peak_mib);
        }
        auto fair = spread(vs_fair);
        auto sum = spread(vs_sum);
        auto sha = spread(vs_sha256sum);
        auto share = spread(flush_share);
        auto peak = spread(peaks);
        state.counters["install_MBps_median"] = spread(install_mbps).median;
        state.counters["time_vs_zstd_write_flush_min"] = fair.min;
        state.counters["time_vs_zstd_write_flush_median"] = fair.median;
        state.counters["time_vs_zstd_write_flush_max"] = fair.max;
        state.counters["time_vs_zstd_plus_write_median"] = sum.median;
        state.counters["own_flush_share_median"] = share.median;
        state.counters["own_flush_share_max"] = share.max;
        state.counters["speed_vs_sha256sum_min"] = sha.min;
        state.counters["speed_vs_sha256sum_median"] = sha.median;
        state.counters["speed_vs_sha256sum_max"] = sha.max;
        state.counters["peak_rss_above_idle_MiB_median"] = peak.median;
        state.counters["peak_rss_above_idle_MiB_max"] = peak.max;
        state.counters["game_MB"] = bytes / 1e6;
        state.counters["byte_exact_from_disk"] = exact ? 1 : 0;
        std::printf(
            "%s; targets: install at most 1.0x zstd -d + write + flush: %s (median %.2fx); peak memory of every "
            "install at most 64 MiB above idle: %s (max %.0f MiB, median %.0f MiB); the game's own flush under 10%% "
            "of the install: %s (median %.1f%%, max %.1f%%); every install byte-exact from the disk: %s\n",
            machine_load().c_str(), fair.median <= 1.0 ? "met" : "NOT met", fair.median,
            peak.max <= 64 ? "met" : "NOT met", peak.max, peak.median, share.median < 0.10 ? "met" : "NOT met",
            share.median * 100, share.max * 100, exact ? "yes" : "NO");
        if (!exact) state.SkipWithError("an install did not read back byte-exact from the disk");
    }
    fs::remove_all(root);
}

BENCHMARK(BM_InstallFromLoopback)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace halvenport::bench

BENCHMARK_MAIN();

// 16 edits of 4 KiB scattered over a 512 MiB file: the bytes an update fetches with delta blocks,
// beside the whole object a full download takes.
#include "content_fixture.hpp"

#include "core/content/installer.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace halvenport::bench {
namespace {

// Writes version 1.0.0 of a one-file game into a library folder, publishes a 2.0.0 with the
// scattered edits to a store, and times one install of it over the first through a backend serving
// that store. The counters then set the bytes fetched beside the object's size, the file's size
// and a target.
constexpr std::uint64_t kMiB = 1ull << 20;
constexpr std::uint64_t kFileSize = 512 * kMiB;

void BM_DeltaUpdate(benchmark::State& state) {
    auto root = scratch_dir("delta");
    auto game = root / "library" / "emberfold";
    test::write_synthetic_file(game / "world.pak", kFileSize, 7, true);
    test::write_file_bytes(game / ".halvenport_installed.json", R"({"version":"1.0.0"})");
    // Version 2: the same file with 16 scattered 4 KiB edits.
    fs::create_directories(root / "v2");
    fs::copy_file(game / "world.pak", root / "v2" / "world.pak");
    {
        int fd = ::open((root / "v2" / "world.pak").c_str(), O_WRONLY);
        std::string edit(4096, 'Z');
        for (int i = 0; i < 16; ++i) {
            // One edit per 32 MiB: i = 0 lands at 12345, i = 15 at 480 MiB + 12345, well inside
            // the file, so its size stays the same. 12345 is 3 * 4096 + 57, so each edit straddles
            // two 4 KiB pages.
            auto offset = static_cast<off_t>((kFileSize / 16) * static_cast<std::uint64_t>(i) + 12345);
            if (::pwrite(fd, edit.data(), edit.size(), offset) != static_cast<ssize_t>(edit.size())) std::abort();
        }
        ::close(fd);
    }
    test::PublishOptions options;
    options.version = "2.0.0";
    options.exec_linux = "world.pak";
    auto publication = publish_in_child(root / "v2", root / "store", options);
    BackendProcess backend(root / "store");
    base::Runtime runtime;

    for (auto _ : state) {
        auto outcome = install_game(runtime, publication, root / "library", backend.base_url());
        state.PauseTiming();
        if (outcome.kind != core::content::InstallOutcome::Kind::Finished) {
            state.SkipWithError(("update failed: " + outcome.message).c_str());
            break;
        }
        const auto& file = publication.manifest.files.front();
        state.counters["fetched_MiB"] = static_cast<double>(outcome.network_bytes) / kMiB;
        state.counters["full_object_MiB"] = static_cast<double>(file.object_size) / kMiB;
        state.counters["file_MiB"] = static_cast<double>(file.size) / kMiB;
        // Allows two average chunks per edit: an average of 64 KiB would give 2 * 16 * 64 KiB = 2
        // MiB.
        state.counters["target_MiB"] = 2.0 * 16.0 * publication.manifest.chunking.avg_size / kMiB;
        state.ResumeTiming();
    }
    fs::remove_all(root);
}

// One iteration only: the setup runs once, before the loop, so a second would start from the
// folder the first had already updated.
BENCHMARK(BM_DeltaUpdate)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace halvenport::bench

BENCHMARK_MAIN();

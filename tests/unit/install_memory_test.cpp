// What an install holds in memory while its writers fall behind the disk.
#include "api/client_factory.hpp"
#include "core/content/byte_budget.hpp"
#include "core/content/install/downloader.hpp"
#include "core/content/installer.hpp"
#include "core/content/sha256.hpp"
#include "fake_backend.hpp"
#include "held_threads.hpp"
#include "poll.hpp"
#include "publisher.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

namespace halvenport::core::content {
namespace {

namespace fs = std::filesystem;

// With every writer held, the transfers of all packs run ahead of them: each stream could hold a whole
// pack, and together they would hold the whole game. They hold no more than the run's budget, waiting
// for it, and the install completes once the writers go on.
TEST(InstallMemory, TransfersAheadOfHeldWritersHoldNoMoreThanTheBudget) {
    const fs::path root = test::process_temp_dir() / "hp_install_memory";
    fs::remove_all(root);
    // Eight packs of eight incompressible files of 128 KiB.
    for (int i = 0; i < 64; ++i)
        test::write_synthetic_file(root / "src" / "assets" / ("asset" + std::to_string(i) + ".bin"), 128u << 10,
                                   static_cast<std::uint64_t>(i), false);
    test::PublishOptions options;
    options.chunks_from = ~0ull;
    options.pack_size = 1u << 20;
    auto publication = test::publish_directory(root / "src", root / "store", options);
    testing::FakeBackend backend;
    test::serve_store(backend, root / "store", "/cdn/");
    std::uint64_t packs_bytes = 0;
    for (const auto& pack : publication.manifest.packs) packs_bytes += pack.size;
    ASSERT_EQ(publication.manifest.packs.size(), 8u);

    // More blocking threads than the run has streams: once opened, every stream's writer runs at once.
    constexpr unsigned kBlockingThreads = 16;
    base::Runtime runtime(base::Runtime::Options{.worker_threads = 2, .max_blocking_threads = kBlockingThreads});
    test::HeldThreads writers(runtime, test::HeldThreads::Where::BlockingPool, kBlockingThreads);
    ASSERT_TRUE(writers.all_held());

    auto accepted = accept_manifest(options.game_id, "", publication.manifest_bytes, publication.signature,
                                    test::dev_public_key(), "0.3.19");
    ASSERT_TRUE(accepted.has_value());
    auto layout = *InstallLayout::make(root / "library", options.game_id);
    auto check = check_local_files(accepted->manifest, layout, std::nullopt, CheckDepth::Quick, nullptr, nullptr, 2);
    ASSERT_TRUE(check.has_value());
    auto budget = std::make_shared<ByteBudget>(1u << 20);
    InstallContext context{&runtime,
                           api::DownloadHandle{api::make_http_client({})},
                           api::HttpClient(),
                           std::make_shared<PlainObjectLocator>(backend.base_url() + "/cdn"),
                           {},
                           1,
                           64,
                           8};
    context.stream_buffers = budget;
    InstallJob job{layout, std::move(*accepted), check->pending, std::nullopt};
    auto running =
        asio::co_spawn(runtime.executor(), run_install(std::move(job), std::move(context)), asio::use_future);

    // The transfers stop: waiting for the budget, or past it already.
    const bool stopped = test::poll_until([&] { return budget->waiting() > 0 || budget->held() > budget->limit(); });
    const std::size_t held_while_stopped = budget->most_held();
    writers.open();
    const auto outcome = running.get();
    ASSERT_TRUE(stopped) << "held " << budget->held() << " of " << budget->limit();
    // The streams alone would have held every pack.
    ASSERT_GT(packs_bytes, 2 * budget->limit());
    EXPECT_LE(held_while_stopped, budget->limit());
    EXPECT_LE(budget->most_held(), budget->limit());

    ASSERT_EQ(outcome.kind, InstallOutcome::Kind::Finished) << outcome.message;
    for (const auto& entry : fs::recursive_directory_iterator(root / "src")) {
        if (!entry.is_regular_file()) continue;
        const auto relative = fs::relative(entry.path(), root / "src");
        EXPECT_EQ(sha256_file(layout.game_dir() / relative), sha256_file(entry.path())) << relative;
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace halvenport::core::content

#include "api/client_factory.hpp"
#include "api/game_catalog.hpp"
#include "api/requests.hpp"
#include "build_paths.hpp"
#include "core/content/content_source.hpp"
#include "core/content/install/downloader.hpp"
#include "core/content/installer.hpp"
#include "core/content/safe_paths.hpp"
#include "core/content/writeback.hpp"
#include "core/content/zstd_stream.hpp"
#include "fake_backend.hpp"
#include "held_threads.hpp"
#include "poll.hpp"
#include "publisher.hpp"
#include "run_task.hpp"
#include "sync_calls.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_future.hpp>

#include <atomic>
#include <condition_variable>
#include <csignal>

#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <set>

namespace halvenport::core::content {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Publication;
using test::PublishOptions;

// Signs object URLs the way the content API does: a query the storage ignores, a new one per signing.
class CountingSigner final : public ObjectLocator {
public:
    explicit CountingSigner(std::string base) : m_base(std::move(base)) {}
    asio::awaitable<std::expected<std::string, std::string>> url_for(const std::string& object_path,
                                                                     api::TransferFlags) override {
        std::lock_guard lock(m_mutex);
        auto& count = m_signed[object_path];
        if (count == 0) count = 1;
        co_return m_base + "/" + object_path + "?sig=" + std::to_string(count);
    }
    asio::awaitable<bool> forget(const std::string& object_path) override {
        std::lock_guard lock(m_mutex);
        ++m_signed[object_path];
        ++forgotten;
        co_return true;
    }
    int forgotten = 0;

private:
    std::string m_base;
    std::mutex m_mutex;
    std::map<std::string, int> m_signed;
};

// Holds every signing until opened, counting the signings held at once for large and for small objects:
// a transfer holds its slot while its URL is signed, so while the gate is shut each held signing is a
// transfer that has taken a slot.
class GatedLocator final : public ObjectLocator {
public:
    GatedLocator(std::string base, std::set<std::string> large_objects, const asio::any_io_executor& executor)
        : m_plain(std::move(base)), m_large(std::move(large_objects)), m_gate(executor, 4096) {}

    asio::awaitable<std::expected<std::string, std::string>> url_for(const std::string& object_path,
                                                                     api::TransferFlags) override {
        const bool large = m_large.contains(object_path);
        bool wait = false;
        {
            std::lock_guard lock(m_mutex);
            auto& held = large ? m_held_large : m_held_small;
            auto& most = large ? most_large : most_small;
            most = std::max(most, ++held);
            wait = !m_open;
            if (wait) ++m_waiting;
            m_changed.notify_all();
        }
        if (wait) co_await m_gate.async_receive(asio::use_awaitable);
        {
            std::lock_guard lock(m_mutex);
            --(large ? m_held_large : m_held_small);
        }
        const api::TransferFlags flags;
        co_return co_await m_plain.url_for(object_path, flags);
    }
    asio::awaitable<bool> forget(const std::string&) override { co_return false; }

    // Waits until this many signings of each kind are held at once.
    bool wait_held(int large, int small) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 60s, [&] { return m_held_large == large && m_held_small == small; });
    }
    void open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        for (; m_waiting > 0; --m_waiting) m_gate.try_send(boost::system::error_code());
    }

    // Guarded by the mutex; read once the run has ended.
    int most_large = 0;
    int most_small = 0;

private:
    PlainObjectLocator m_plain;
    std::set<std::string> m_large;
    asio::experimental::concurrent_channel<void(boost::system::error_code)> m_gate;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
    int m_held_large = 0;
    int m_held_small = 0;
};

class InstallPipeline : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = halvenport::test::process_temp_dir() /
                 ("hp_install_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "library");
        m_options.chunking = {16u << 10, 64u << 10, 256u << 10};
        m_options.zstd_from = 4096;
        m_options.chunks_from = 128u << 10;
        // Every file its own object, unless a case asks for packs.
        m_options.pack_below = 0;
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path source(const std::string& version) const { return m_root / "src" / version; }
    fs::path store() const { return m_root / "store"; }
    fs::path game_dir() const { return m_root / "library" / m_options.game_id; }
    InstallLayout layout() const { return *InstallLayout::make(m_root / "library", m_options.game_id); }

    // Publishes a version and serves everything in the store under "/cdn/".
    Publication publish(const std::string& version) {
        m_options.version = version;
        auto publication = test::publish_directory(source(version), store(), m_options);
        for (const auto& entry : fs::recursive_directory_iterator(store())) {
            if (!entry.is_regular_file()) continue;
            auto path = "/cdn/" + fs::relative(entry.path(), store()).generic_string();
            if (!m_backend.object(path)) m_backend.put_object(path, test::read_file_bytes(entry.path()));
        }
        return publication;
    }

    void write_version_one() {
        test::write_synthetic_file(source("1.0.0") / "emberfold.x86_64", 300'000, 1, false);
        test::write_synthetic_file(source("1.0.0") / "data/world.pak", 1'500'000, 2, true);
        test::write_file_bytes(source("1.0.0") / "README.txt", "Emberfold\n");
        test::write_file_bytes(source("1.0.0") / "data/old_level.pak", "level that v2 drops");
    }

    api::DownloadHandle handle(std::chrono::seconds low_speed = 30s) const {
        return api::DownloadHandle{api::make_http_client(api::HttpClientOptions{.low_speed_time = low_speed})};
    }

    struct Run {
        InstallOutcome outcome;
        std::vector<DownloadProgress> events;
    };

    Run install(const Publication& publication, api::DownloadHandle download,
                std::shared_ptr<ObjectLocator> locator = {}, CheckDepth depth = CheckDepth::Quick,
                std::chrono::seconds patcher_low_speed = 30s) {
        auto accepted = accept_manifest(m_options.game_id, "", publication.manifest_bytes, publication.signature,
                                        test::dev_public_key(), "0.3.19");
        EXPECT_TRUE(accepted.has_value());
        auto marker = read_installed_marker(game_dir());
        auto check =
            check_local_files(accepted->manifest, layout(), marker ? std::optional(marker->version) : std::nullopt,
                              depth, nullptr, nullptr, 2);
        EXPECT_TRUE(check.has_value());
        auto events = std::make_shared<std::vector<DownloadProgress>>();
        auto mutex = std::make_shared<std::mutex>();
        InstallContext context{&m_runtime,
                               std::move(download),
                               api::make_http_client(api::HttpClientOptions{.low_speed_time = patcher_low_speed}),
                               locator ? locator : std::make_shared<PlainObjectLocator>(m_backend.base_url() + "/cdn"),
                               [events, mutex](const DownloadProgress& e) {
                                   std::lock_guard lock(*mutex);
                                   events->push_back(e);
                               },
                               4};
        InstallJob job{layout(), std::move(*accepted), check->pending, std::nullopt};
        auto outcome = testing::run_task(m_runtime, run_install(std::move(job), std::move(context)));
        std::lock_guard lock(*mutex);
        return Run{outcome, *events};
    }

    void expect_installed(const std::string& version) {
        for (const auto& entry : fs::recursive_directory_iterator(source(version))) {
            if (!entry.is_regular_file()) continue;
            auto relative = fs::relative(entry.path(), source(version));
            EXPECT_EQ(sha256_file(game_dir() / relative), sha256_file(entry.path())) << relative;
        }
        auto marker = read_installed_marker(game_dir());
        ASSERT_TRUE(marker.has_value());
        EXPECT_EQ(marker->version, version);
        EXPECT_FALSE(fs::exists(layout().staging_dir()));
    }

    // Installs version 1, then publishes version 2 with 4 KiB of the large file rewritten at `at`.
    std::pair<Publication, Publication> install_one_and_publish_edit(std::size_t at) {
        return install_one_and_publish_edits({at});
    }
    std::pair<Publication, Publication> install_one_and_publish_edits(const std::vector<std::size_t>& offsets) {
        write_version_one();
        auto v1 = publish("1.0.0");
        EXPECT_EQ(install(v1, handle()).outcome.kind, InstallOutcome::Kind::Finished);
        fs::copy(source("1.0.0"), source("2.0.0"), fs::copy_options::recursive);
        auto pak = test::read_file_bytes(source("2.0.0") / "data/world.pak");
        for (auto at : offsets)
            for (std::size_t i = 0; i < 4096; ++i) pak[at + i] = static_cast<char>('A' + i % 7);
        test::write_file_bytes(source("2.0.0") / "data/world.pak", pak);
        return {std::move(v1), publish("2.0.0")};
    }

    // The blocks of the large file in `after` whose content the one in `before` does not hold.
    static std::vector<FileChunk> new_blocks(const Publication& before, const Publication& after) {
        std::set<std::string> old_blocks;
        for (const auto& f : before.manifest.files)
            if (f.path == "data/world.pak")
                for (const auto& block : f.chunks) old_blocks.insert(block.sha256);
        std::vector<FileChunk> added;
        for (const auto& f : after.manifest.files)
            if (f.path == "data/world.pak")
                for (const auto& block : f.chunks)
                    if (!old_blocks.contains(block.sha256)) added.push_back(block);
        return added;
    }

    std::string object_path(const Publication& publication, std::string_view file) const {
        for (const auto& f : publication.manifest.files) {
            if (f.path == file) return "/cdn/" + f.object;
        }
        ADD_FAILURE() << "no file " << file;
        return {};
    }

    fs::path m_root;
    PublishOptions m_options;
    testing::FakeBackend m_backend;
    base::Runtime m_runtime{base::Runtime::Options{.worker_threads = 2}};
};

TEST_F(InstallPipeline, FullInstallCommitsEveryFileWithModesAndMarker) {
    write_version_one();
    auto v1 = publish("1.0.0");
    auto run = install(v1, handle());
    ASSERT_EQ(run.outcome.kind, InstallOutcome::Kind::Finished) << run.outcome.message;
    expect_installed("1.0.0");
    EXPECT_EQ(fs::status(game_dir() / "emberfold.x86_64").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::status(game_dir() / "README.txt").permissions() & fs::perms::all, fs::perms(0644));
    EXPECT_EQ(test::read_file_bytes(game_dir() / ".halvenport_manifest.json"), v1.manifest_bytes);
    EXPECT_EQ(test::read_file_bytes(game_dir() / ".halvenport_manifest.json.sig"), v1.signature);
    ASSERT_FALSE(run.events.empty());
    EXPECT_EQ(run.events.front().file_count, 4u);
    for (const auto& e : run.events) {
        EXPECT_GE(e.fraction, 0.0f);
        EXPECT_LE(e.fraction, 1.0f);
        EXPECT_LE(e.done_bytes, e.total_bytes);
    }
    // A second check finds nothing to do.
    auto accepted = accept_manifest("emberfold", "", v1.manifest_bytes, v1.signature, test::dev_public_key(), "0.3.19");
    auto check = check_local_files(accepted->manifest, layout(), "1.0.0", CheckDepth::Deep, nullptr, nullptr, 2);
    EXPECT_TRUE(check->pending.empty());
}

TEST_F(InstallPipeline, KilledTransferResumesWithRangeWithoutRefetchingBytesOnDisk) {
    write_version_one();
    auto v1 = publish("1.0.0");
    auto exe = object_path(v1, "emberfold.x86_64");
    auto pak = object_path(v1, "data/world.pak");
    // Every attempt dies after 100000 bytes of the body: the run gives up with those bytes staged.
    m_backend.put_object(exe, *m_backend.object(exe), testing::ObjectFaults{.drop_after = 100'000, .drops = 3});
    m_backend.put_object(pak, *m_backend.object(pak), testing::ObjectFaults{.drop_after = 50'000, .drops = 3});
    auto first = install(v1, handle());
    ASSERT_EQ(first.outcome.kind, InstallOutcome::Kind::Interrupted);
    EXPECT_TRUE(fs::exists(layout().partial_dir() / "emberfold.x86_64.zst.part"));
    auto exe_requests = m_backend.requests_to(exe);
    ASSERT_EQ(exe_requests.size(), 3u);  // two retries, each resuming
    EXPECT_FALSE(exe_requests[0].header("range").has_value());
    EXPECT_EQ(exe_requests[1].header("range"), "bytes=100000-");
    EXPECT_EQ(exe_requests[2].header("range"), "bytes=200000-");

    m_backend.clear_requests();
    auto second = install(v1, handle());
    ASSERT_EQ(second.outcome.kind, InstallOutcome::Kind::Finished) << second.outcome.message;
    expect_installed("1.0.0");
    ASSERT_EQ(m_backend.requests_to(exe).size(), 1u);
    EXPECT_EQ(m_backend.requests_to(exe)[0].header("range"), "bytes=300000-");
    ASSERT_EQ(m_backend.requests_to(pak).size(), 1u);
    EXPECT_EQ(m_backend.requests_to(pak)[0].header("range"), "bytes=150000-");
}

// Small objects come through memory and large ones decompress while they arrive; both keep the resume,
// retry and rejection rules of staged transfers.
TEST_F(InstallPipeline, SmallAndStreamedObjectsResumeRetryAndRejectLikeStagedOnes) {
    test::write_synthetic_file(source("1.0.0") / "small.bin", 100'000, 3, true);
    test::write_synthetic_file(source("1.0.0") / "data/world.pak", 1'500'000, 2, true);
    auto v1 = publish("1.0.0");
    auto small = object_path(v1, "small.bin");
    auto pak = object_path(v1, "data/world.pak");
    const auto small_body = *m_backend.object(small);
    const auto pak_body = *m_backend.object(pak);
    ASSERT_LT(small_body.size(), 100'000u);  // compressed, so it stays well inside the small size

    // Dropped three times: staged bytes survive the failed run and the next run fetches only the rest.
    m_backend.put_object(small, small_body, testing::ObjectFaults{.drop_after = 10'000, .drops = 3});
    // Dropped twice while streaming: the same run resumes and finishes the file.
    m_backend.put_object(pak, pak_body, testing::ObjectFaults{.drop_after = 200'000, .drops = 2});
    auto first = install(v1, handle());
    ASSERT_EQ(first.outcome.kind, InstallOutcome::Kind::Interrupted);
    EXPECT_TRUE(fs::exists(layout().partial_dir() / "small.bin.zst.part"));
    auto ranges = [&](const std::string& object) {
        std::vector<std::string> out;
        for (const auto& request : m_backend.requests_to(object))
            out.push_back(std::string(request.header("range").value_or("")));
        return out;
    };
    EXPECT_EQ(ranges(small), (std::vector<std::string>{"", "bytes=10000-", "bytes=20000-"}));
    EXPECT_EQ(ranges(pak), (std::vector<std::string>{"", "bytes=200000-", "bytes=400000-"}));
    m_backend.clear_requests();
    auto second = install(v1, handle());
    ASSERT_EQ(second.outcome.kind, InstallOutcome::Kind::Finished) << second.outcome.message;
    expect_installed("1.0.0");
    EXPECT_EQ(ranges(small), (std::vector<std::string>{"bytes=30000-"}));
    EXPECT_TRUE(ranges(pak).empty());

    // Corrupted bytes: each object is fetched once more, then the run fails and installs neither.
    struct Case {
        std::string object;
        std::string body;
        std::string path;
    };
    for (const auto& c : {Case{small, small_body, "small.bin"}, Case{pak, pak_body, "data/world.pak"}}) {
        SCOPED_TRACE(c.path);
        fs::remove_all(m_root / "library");
        auto bad = c.body;
        bad[bad.size() / 2] ^= 0x10;
        m_backend.put_object(c.object, bad);
        m_backend.clear_requests();
        auto run = install(v1, handle());
        ASSERT_EQ(run.outcome.kind, InstallOutcome::Kind::Interrupted);
        EXPECT_EQ(run.outcome.message, "SHA-256 inválido para " + c.path);
        EXPECT_EQ(m_backend.requests_to(c.object).size(), 2u);
        EXPECT_FALSE(fs::exists(game_dir() / c.path));
        EXPECT_FALSE(fs::exists(layout().complete_dir() / c.path));
        m_backend.put_object(c.object, c.body);
    }

    // Longer than declared: cut off at the declared size and rejected without a second fetch.
    fs::remove_all(m_root / "library");
    m_backend.put_object(small, small_body + "trailing");
    m_backend.clear_requests();
    auto longer = install(v1, handle());
    ASSERT_EQ(longer.outcome.kind, InstallOutcome::Kind::Interrupted);
    EXPECT_EQ(longer.outcome.message, "SHA-256 inválido para small.bin");
    EXPECT_EQ(m_backend.requests_to(small).size(), 1u);
}

TEST_F(InstallPipeline, StalledServerHitsTheLowSpeedLimitAndKeepsStaging) {
    write_version_one();
    auto v1 = publish("1.0.0");
    auto pak = object_path(v1, "data/world.pak");
    m_backend.put_object(pak, *m_backend.object(pak), testing::ObjectFaults{.stall = true});
    auto run = install(v1, handle(1s));
    ASSERT_EQ(run.outcome.kind, InstallOutcome::Kind::Interrupted);
    EXPECT_TRUE(run.outcome.message.starts_with("Falha ao baixar data/world.pak")) << run.outcome.message;
    EXPECT_TRUE(fs::exists(layout().staging_dir()));
    EXPECT_FALSE(read_installed_marker(game_dir()).has_value());
}

// A quit while a server sends nothing more: the transfer feeding a stream never resumes once the runtime
// stops, so the thread that decodes the stream must end with the stop instead of holding the quit, and
// what arrived stays staged for the next run.
TEST_F(InstallPipeline, AQuitEndsTheDecoderOfAStreamWhoseServerSendsNothingMore) {
    write_version_one();
    // Incompressible, so its first blocks reach the decoder long before the object's end.
    test::write_synthetic_file(source("1.0.0") / "data/big.bin", 2'000'000, 7, false);
    auto v1 = publish("1.0.0");
    auto big = object_path(v1, "data/big.bin");
    m_backend.put_object(big, *m_backend.object(big), testing::ObjectFaults{.stall_after = 700'000});
    auto accepted =
        accept_manifest(m_options.game_id, "", v1.manifest_bytes, v1.signature, test::dev_public_key(), "0.3.19");
    ASSERT_TRUE(accepted.has_value());
    auto check = check_local_files(accepted->manifest, layout(), std::nullopt, CheckDepth::Quick, nullptr, nullptr, 2);
    ASSERT_TRUE(check.has_value());
    InstallContext context{
        &m_runtime, handle(), api::HttpClient(), std::make_shared<PlainObjectLocator>(m_backend.base_url() + "/cdn"),
        {},         4};
    InstallJob job{layout(), std::move(*accepted), check->pending, std::nullopt};
    asio::co_spawn(m_runtime.executor(), run_install(std::move(job), std::move(context)), asio::detached);

    // The decoder has taken bytes and written them: it is running, and next waits for more.
    const fs::path part = layout().partial_dir() / InstallLayout::part_name("data/big.bin");
    ASSERT_TRUE(halvenport::test::poll_until([&] {
        std::error_code error;
        return fs::file_size(part, error) > 0 && !error;
    }));

    m_runtime.shutdown(std::chrono::seconds(20));
    EXPECT_EQ(m_runtime.blocking_thread_count(), 0u) << "a stream's decoder holds the quit";
    // What arrived is staged for the next run to resume from.
    std::error_code error;
    EXPECT_GT(fs::file_size(layout().partial_dir() / InstallLayout::zst_part_name("data/big.bin"), error), 0u);
    EXPECT_FALSE(read_installed_marker(game_dir()).has_value());
}

TEST_F(InstallPipeline, RejectedSignedUrlIsSignedAgainOnce) {
    write_version_one();
    auto v1 = publish("1.0.0");
    auto readme = object_path(v1, "README.txt");
    auto body = *m_backend.object(readme);
    m_backend.route("GET", readme, [body](const testing::RecordedRequest& request) {
        testing::ScriptedReply reply;
        reply.status = request.query == "sig=1" ? 403 : 200;
        reply.body = reply.status == 200 ? body : "expired";
        return reply;
    });
    auto signer = std::make_shared<CountingSigner>(m_backend.base_url() + "/cdn");
    auto run = install(v1, handle(), signer);
    ASSERT_EQ(run.outcome.kind, InstallOutcome::Kind::Finished) << run.outcome.message;
    EXPECT_EQ(signer->forgotten, 1);
    auto requests = m_backend.requests_to(readme);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].query, "sig=2");

    // Refused again after re-signing: the run stops with the status.
    m_backend.route("GET", readme, testing::ScriptedReply{.status = 403, .body = "no"});
    fs::remove_all(game_dir());
    auto refused = install(v1, handle(), std::make_shared<CountingSigner>(m_backend.base_url() + "/cdn"));
    ASSERT_EQ(refused.outcome.kind, InstallOutcome::Kind::Interrupted);
    EXPECT_EQ(refused.outcome.message, "Servidor de conteúdo retornou HTTP 403");
}

TEST_F(InstallPipeline, CorruptedObjectsAreRejectedRetriedOnceThenFail) {
    write_version_one();
    auto v1 = publish("1.0.0");
    auto exe = object_path(v1, "emberfold.x86_64");
    auto pak = object_path(v1, "data/world.pak");
    auto bad = *m_backend.object(exe);
    bad[1234] ^= 0x40;
    m_backend.put_object(exe, bad);
    auto bad_pak = *m_backend.object(pak);
    bad_pak[bad_pak.size() / 2] ^= 0x01;
    m_backend.put_object(pak, bad_pak);
    auto run = install(v1, handle());
    ASSERT_EQ(run.outcome.kind, InstallOutcome::Kind::Interrupted);
    EXPECT_TRUE(run.outcome.message.starts_with("SHA-256 inválido para ")) << run.outcome.message;
    EXPECT_EQ(m_backend.requests_to(exe).size() + m_backend.requests_to(pak).size() >= 2u, true);
    EXPECT_LE(m_backend.requests_to(exe).size(), 2u);
    EXPECT_LE(m_backend.requests_to(pak).size(), 2u);
    EXPECT_FALSE(fs::exists(game_dir() / "emberfold.x86_64"));

    // An object longer than declared is cut off at its declared size.
    m_backend.put_object(exe, *m_backend.object(exe) + std::string(10, 'x'));
    m_backend.put_object(pak, bad_pak.substr(0, 10));
    auto longer = install(v1, handle());
    EXPECT_EQ(longer.outcome.kind, InstallOutcome::Kind::Interrupted);
}

TEST_F(InstallPipeline, CorruptedPlainObjectIsRejectedRetriedOnceThenFails) {
    write_version_one();
    m_options.zstd_from = 1ull << 40;  // every object is the file itself
    auto v1 = publish("1.0.0");
    auto exe = object_path(v1, "emberfold.x86_64");
    auto bad = *m_backend.object(exe);
    bad[4321] ^= 0x20;
    m_backend.put_object(exe, bad);
    auto run = install(v1, handle());
    ASSERT_EQ(run.outcome.kind, InstallOutcome::Kind::Interrupted);
    EXPECT_EQ(run.outcome.message, "SHA-256 inválido para emberfold.x86_64");
    EXPECT_EQ(m_backend.requests_to(exe).size(), 2u);
    EXPECT_FALSE(fs::exists(game_dir() / "emberfold.x86_64"));
}

TEST_F(InstallPipeline, UpdateFetchesOnlyChangedBlocksAndPrunesDroppedFiles) {
    write_version_one();
    auto v1 = publish("1.0.0");
    ASSERT_EQ(install(v1, handle()).outcome.kind, InstallOutcome::Kind::Finished);
    test::write_file_bytes(game_dir() / "saves/slot1.sav", "player progress");

    // Version 2: one 4 KiB edit in the middle of the large file, one file dropped.
    fs::copy(source("1.0.0"), source("2.0.0"), fs::copy_options::recursive);
    fs::remove(source("2.0.0") / "data/old_level.pak");
    auto pak = test::read_file_bytes(source("2.0.0") / "data/world.pak");
    for (std::size_t i = 0; i < 4096; ++i) pak[700'000 + i] = static_cast<char>('A' + i % 7);
    test::write_file_bytes(source("2.0.0") / "data/world.pak", pak);
    auto v2 = publish("2.0.0");
    m_backend.clear_requests();
    auto run = install(v2, handle());
    ASSERT_EQ(run.outcome.kind, InstallOutcome::Kind::Finished) << run.outcome.message;
    expect_installed("2.0.0");
    EXPECT_FALSE(fs::exists(game_dir() / "data/old_level.pak"));
    EXPECT_EQ(test::read_file_bytes(game_dir() / "saves/slot1.sav"), "player progress");
    // Only blocks were fetched, far less than the whole object.
    EXPECT_TRUE(m_backend.requests_to(object_path(v2, "data/world.pak")).empty());
    std::uint64_t whole = 0;
    for (const auto& f : v2.manifest.files) {
        if (f.path == "data/world.pak") whole = f.object_size;
    }
    EXPECT_LT(run.outcome.network_bytes, whole / 4) << run.outcome.network_bytes << " of " << whole;
    // Exactly the blocks whose content the old file does not hold, each once.
    const auto added = new_blocks(v1, v2);
    ASSERT_FALSE(added.empty());
    std::uint64_t added_bytes = 0;
    for (const auto& block : added) {
        added_bytes += block.object_size;
        EXPECT_EQ(m_backend.requests_to("/cdn/" + block.object).size(), 1u) << block.offset;
    }
    EXPECT_EQ(run.outcome.network_bytes, added_bytes);
}

TEST_F(InstallPipeline, ACorruptBlockFallsBackToTheWholeFile) {
    auto [v1, v2] = install_one_and_publish_edit(700'000);
    for (const auto& block : new_blocks(v1, v2)) {
        auto bytes = *m_backend.object("/cdn/" + block.object);
        bytes[bytes.size() / 2] ^= 0x10;
        m_backend.put_object("/cdn/" + block.object, bytes);
    }
    m_backend.clear_requests();
    auto run = install(v2, handle());
    ASSERT_EQ(run.outcome.kind, InstallOutcome::Kind::Finished) << run.outcome.message;
    expect_installed("2.0.0");
    EXPECT_EQ(m_backend.requests_to(object_path(v2, "data/world.pak")).size(), 1u);
}

TEST_F(InstallPipeline, AStalledBlockHitsThePatchersLowSpeedLimitAndTheWholeFileIsFetched) {
    auto [v1, v2] = install_one_and_publish_edit(300'000);
    for (const auto& block : new_blocks(v1, v2))
        m_backend.put_object("/cdn/" + block.object, *m_backend.object("/cdn/" + block.object),
                             testing::ObjectFaults{.stall = true});
    auto run = install(v2, handle(), {}, CheckDepth::Quick, 1s);
    ASSERT_EQ(run.outcome.kind, InstallOutcome::Kind::Finished) << run.outcome.message;
    expect_installed("2.0.0");
    EXPECT_EQ(m_backend.requests_to(object_path(v2, "data/world.pak")).size(), 1u);
}

// An object of independent frames keeps no copy of itself in staging: a run that broke off resumes at
// the last frame end whose bytes reached the file. A damaged one is fetched once more, then refused.
TEST_F(InstallPipeline, AnObjectOfFramesResumesAtAFrameEndWithoutACopyOfIt) {
    constexpr std::uint64_t kFrame = 128u << 10;
    m_options.frame_size = kFrame;
    test::write_synthetic_file(source("1.0.0") / "data/world.pak", 1'500'000, 2, true);
    test::write_file_bytes(source("1.0.0") / "README.txt", "Emberfold\n");
    auto v1 = publish("1.0.0");
    const auto pak = object_path(v1, "data/world.pak");
    const auto body = *m_backend.object(pak);
    // Where each frame ends in the object.
    const auto file_bytes = test::read_file_bytes(source("1.0.0") / "data/world.pak");
    std::vector<std::uint64_t> frame_ends;
    for (std::uint64_t at = 0, end = 0; at < file_bytes.size(); at += kFrame) {
        auto piece = std::string_view(file_bytes).substr(at, kFrame);
        end += zstd_compress(std::as_bytes(std::span(piece.data(), piece.size())), m_options.zstd_level).size();
        frame_ends.push_back(end);
    }
    ASSERT_EQ(frame_ends.back(), body.size());
    ASSERT_GT(frame_ends.size(), 4u);

    m_backend.put_object(pak, body, testing::ObjectFaults{.drop_after = 150'000, .drops = 3});
    auto first = install(v1, handle());
    ASSERT_EQ(first.outcome.kind, InstallOutcome::Kind::Interrupted);
    auto ranges = [&] {
        std::vector<std::string> out;
        for (const auto& request : m_backend.requests_to(pak))
            out.push_back(std::string(request.header("range").value_or("")));
        return out;
    };
    // Within a run the transfer goes on from the byte where it broke off.
    EXPECT_EQ(ranges(), (std::vector<std::string>{"", "bytes=150000-", "bytes=300000-"}));
    EXPECT_FALSE(fs::exists(layout().partial_dir() / "data/world.pak.zst.part"));
    EXPECT_TRUE(fs::exists(layout().partial_dir() / "data/world.pak.part"));

    m_backend.clear_requests();
    auto second = install(v1, handle());
    ASSERT_EQ(second.outcome.kind, InstallOutcome::Kind::Finished) << second.outcome.message;
    expect_installed("1.0.0");
    const auto resume_at = *std::prev(std::ranges::upper_bound(frame_ends, 450'000u));
    EXPECT_EQ(ranges(), (std::vector<std::string>{"bytes=" + std::to_string(resume_at) + "-"}));
    EXPECT_EQ(second.outcome.network_bytes, body.size() - resume_at);

    auto bad = body;
    bad[bad.size() / 2] ^= 0x10;
    m_backend.put_object(pak, bad);
    fs::remove_all(m_root / "library");
    m_backend.clear_requests();
    auto damaged = install(v1, handle());
    ASSERT_EQ(damaged.outcome.kind, InstallOutcome::Kind::Interrupted);
    EXPECT_EQ(damaged.outcome.message, "SHA-256 inválido para data/world.pak");
    EXPECT_EQ(ranges(), (std::vector<std::string>{"", ""}));
    EXPECT_FALSE(fs::exists(game_dir() / "data/world.pak"));
}

// A paused (or killed) update keeps the blocks it rebuilt: the next run fetches only the blocks it had
// not written yet.
TEST_F(InstallPipeline, AResumedUpdateFetchesOnlyTheBlocksNotYetWritten) {
    auto [v1, v2] = install_one_and_publish_edits({200'000, 700'000, 1'200'000});
    const auto added = new_blocks(v1, v2);
    ASSERT_GE(added.size(), 3u);
    // The request for the last new block pauses the run: the blocks before it are on disk by then.
    auto first = handle();
    const auto last = "/cdn/" + added.back().object;
    auto last_body = *m_backend.object(last);
    auto asked = std::make_shared<std::atomic<int>>(0);
    m_backend.route("GET", last, [last_body, asked, pause = first.pause](const testing::RecordedRequest&) {
        if (asked->fetch_add(1) == 0) pause->store(true);
        return testing::ScriptedReply{.status = 200, .body = last_body, .content_type = "application/octet-stream"};
    });
    m_backend.clear_requests();
    ASSERT_EQ(install(v2, first).outcome.kind, InstallOutcome::Kind::Paused);
    for (const auto& block : added) EXPECT_EQ(m_backend.requests_to("/cdn/" + block.object).size(), 1u);

    m_backend.clear_requests();
    auto resumed = install(v2, handle());
    ASSERT_EQ(resumed.outcome.kind, InstallOutcome::Kind::Finished) << resumed.outcome.message;
    expect_installed("2.0.0");
    for (std::size_t i = 0; i + 1 < added.size(); ++i)
        EXPECT_TRUE(m_backend.requests_to("/cdn/" + added[i].object).empty()) << added[i].offset;
    EXPECT_EQ(m_backend.requests_to(last).size(), 1u);
    EXPECT_TRUE(m_backend.requests_to(object_path(v2, "data/world.pak")).empty());
    EXPECT_EQ(resumed.outcome.network_bytes, added.back().object_size);
}

// A link planted where a folder of the game belongs is removed, never written through, and the
// install completes.
TEST_F(InstallPipeline, APlantedFolderLinkIsRemovedAndTheInstallCompletes) {
    write_version_one();
    auto v1 = publish("1.0.0");
    ASSERT_EQ(install(v1, handle()).outcome.kind, InstallOutcome::Kind::Finished);
    const auto outside = m_root / "outside";
    fs::create_directories(outside);
    fs::copy(game_dir() / "data", outside, fs::copy_options::recursive);
    fs::remove_all(game_dir() / "data");
    fs::create_directory_symlink(outside, game_dir() / "data");
    const auto before = test::read_file_bytes(outside / "world.pak");

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto repaired = install(v1, handle(), {}, CheckDepth::Deep);
        ASSERT_EQ(repaired.outcome.kind, InstallOutcome::Kind::Finished) << repaired.outcome.message;
        expect_installed("1.0.0");
        EXPECT_FALSE(fs::is_symlink(game_dir() / "data"));
    }
    EXPECT_EQ(test::read_file_bytes(outside / "world.pak"), before);
    std::set<std::string> outside_names;
    for (const auto& entry : fs::directory_iterator(outside)) outside_names.insert(entry.path().filename().string());
    EXPECT_EQ(outside_names, (std::set<std::string>{"old_level.pak", "world.pak"}));
}

// Every failed write says why, the way a full disk reads "No space left on device".
TEST_F(InstallPipeline, AFailedWriteNamesItsCause) {
    test::write_synthetic_file(source("1.0.0") / "small.bin", 100'000, 3, true);
    test::write_synthetic_file(source("1.0.0") / "data/world.pak", 1'500'000, 2, true);
    auto v1 = publish("1.0.0");
    const auto small = object_path(v1, "small.bin");
    const auto small_body = *m_backend.object(small);

    // A file size limit below the decoded large file stands in for a full disk.
    struct FileSizeLimit {
        explicit FileSizeLimit(rlim_t bytes) {
            ::getrlimit(RLIMIT_FSIZE, &saved);
            previous = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = saved;
            limit.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~FileSizeLimit() {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);
        }
        rlimit saved{};
        void (*previous)(int) = nullptr;
    };
    struct Case {
        std::string name;
        std::string planted_folder;  // below staging, where a staging file goes
        bool drop_small = false;
        rlim_t size_limit = 0;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"decoded small file", "complete/small.bin", false, 0, "Falha ao gravar small.bin: Is a directory"},
        {"broken-off small object", "partial/small.bin.zst.part", true, 0, "Falha ao gravar small.bin: Is a directory"},
        {"decoded large file", "", false, 1u << 20, "Falha ao gravar data/world.pak: File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_root / "library");
        ASSERT_TRUE(create_staging(layout()).has_value());
        if (!c.planted_folder.empty()) fs::create_directories(layout().staging_dir() / c.planted_folder);
        m_backend.put_object(
            small, small_body,
            c.drop_small ? testing::ObjectFaults{.drop_after = 10'000, .drops = 1} : testing::ObjectFaults{});
        Run run;
        {
            std::optional<FileSizeLimit> limit;
            if (c.size_limit) limit.emplace(c.size_limit);
            run = install(v1, handle());
        }
        EXPECT_EQ(run.outcome.kind, InstallOutcome::Kind::Interrupted);
        EXPECT_EQ(run.outcome.message, c.expected);
        EXPECT_FALSE(read_installed_marker(game_dir()).has_value());
    }
}

TEST_F(InstallPipeline, PauseKeepsStagingAndCancelRemovesIt) {
    write_version_one();
    auto v1 = publish("1.0.0");
    auto pak = object_path(v1, "data/world.pak");
    // The server sends the start of the object and then holds the transfer, so the run cannot finish
    // first.
    constexpr std::uintmax_t kSent = 64u << 10;
    ASSERT_GT(m_backend.object(pak)->size(), 2 * kSent);
    m_backend.put_object(pak, *m_backend.object(pak), testing::ObjectFaults{.stall_after = kSent});
    const auto resume_point = layout().partial_dir() / InstallLayout::zst_part_name("data/world.pak");
    auto sent_on_disk = [&] {
        std::error_code error;
        return fs::file_size(resume_point, error) == kSent;
    };
    auto download = handle();
    // Pause once those bytes are on disk. Not at the first file in staging: a file that holds nothing
    // to resume from (the decoder's output of a stream not yet under way) is dropped by the pause.
    bool reached = false;
    std::thread pauser([&, flag = download.pause] {
        reached = test::poll_until(sent_on_disk);
        flag->store(true);
    });
    auto paused = install(v1, download);
    pauser.join();
    ASSERT_TRUE(reached);
    EXPECT_EQ(paused.outcome.kind, InstallOutcome::Kind::Paused);
    EXPECT_EQ(paused.outcome.message, kDownloadPausedText);
    EXPECT_TRUE(sent_on_disk());
    EXPECT_TRUE(staging_has_files(layout()));

    auto cancelled_handle = handle();
    cancelled_handle.cancel->store(true);
    auto cancelled = install(v1, cancelled_handle);
    EXPECT_EQ(cancelled.outcome.kind, InstallOutcome::Kind::Cancelled);
    EXPECT_EQ(cancelled.outcome.message, kDownloadCancelledText);
    EXPECT_FALSE(fs::exists(layout().staging_dir()));
}

// A resumed download reports what staging holds from its first event on, though its files are reached one
// by one, and the run after a pause starts from what the paused one showed; in every event the fraction is
// the done bytes over the total, and the done bytes never go down.
TEST_F(InstallPipeline, AResumedRunCountsWhatIsStagedFromItsFirstEventAndNeverStepsBack) {
    m_options.zstd_from = 1u << 30;
    m_options.chunks_from = 1u << 30;
    test::write_synthetic_file(source("1.0.0") / "a.bin", 700'000, 1, false);
    test::write_synthetic_file(source("1.0.0") / "b.bin", 500'000, 2, false);
    test::write_synthetic_file(source("1.0.0") / "c.bin", 20'000, 3, false);
    test::write_synthetic_file(source("1.0.0") / "d.bin", 30'000, 4, false);
    auto v1 = publish("1.0.0");
    // An earlier run left c.bin verified and the starts of a.bin and b.bin.
    ASSERT_TRUE(create_staging(layout()).has_value());
    fs::create_directories(layout().complete_dir());
    fs::copy_file(source("1.0.0") / "c.bin", layout().complete_dir() / "c.bin");
    const auto a = test::read_file_bytes(source("1.0.0") / "a.bin");
    const auto b = test::read_file_bytes(source("1.0.0") / "b.bin");
    test::write_file_bytes(layout().partial_dir() / InstallLayout::part_name("a.bin"), a.substr(0, 300'000));
    test::write_file_bytes(layout().partial_dir() / InstallLayout::part_name("b.bin"), b.substr(0, 150'000));
    constexpr std::uint64_t kStaged = 20'000 + 300'000 + 150'000;
    // One transfer of a large file at a time, and a.bin's holds: b.bin waits its turn all the run long.
    const auto a_object = object_path(v1, "a.bin");
    m_backend.put_object(a_object, a, testing::ObjectFaults{.stall_after = 10'000});

    struct Events {
        std::mutex mutex;
        std::vector<DownloadProgress> seen;
    };
    auto run = [&](api::DownloadHandle download, std::uint64_t shown, std::size_t pause_after) {
        auto events = std::make_shared<Events>();
        auto accepted =
            accept_manifest("emberfold", "", v1.manifest_bytes, v1.signature, test::dev_public_key(), "0.3.19");
        EXPECT_TRUE(accepted.has_value());
        std::vector<std::size_t> all(accepted->manifest.files.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        InstallContext context{&m_runtime,
                               download,
                               api::HttpClient(),
                               std::make_shared<PlainObjectLocator>(m_backend.base_url() + "/cdn"),
                               [events, pause_after, flag = download.pause](const DownloadProgress& e) {
                                   std::lock_guard lock(events->mutex);
                                   events->seen.push_back(e);
                                   if (events->seen.size() == pause_after) flag->store(true);
                               },
                               1};
        context.shown_bytes = shown;
        InstallJob job{layout(), std::move(*accepted), all, std::nullopt};
        auto outcome = testing::run_task(m_runtime, run_install(std::move(job), std::move(context)));
        std::lock_guard lock(events->mutex);
        return Run{outcome, events->seen};
    };
    auto expect_one_count_from = [](const std::vector<DownloadProgress>& events, std::uint64_t from) {
        std::uint64_t before = from;
        for (const auto& e : events) {
            EXPECT_FLOAT_EQ(e.fraction, download_fraction(e.done_bytes, e.total_bytes));
            EXPECT_GE(e.done_bytes, before);
            before = e.done_bytes;
        }
    };

    // The check that finds this staging counts as staged what the run counts from.
    {
        auto accepted =
            accept_manifest("emberfold", "", v1.manifest_bytes, v1.signature, test::dev_public_key(), "0.3.19");
        ASSERT_TRUE(accepted.has_value());
        auto checked =
            check_local_files(accepted->manifest, layout(), std::nullopt, CheckDepth::Quick, nullptr, nullptr, 1);
        ASSERT_TRUE(checked.has_value());
        EXPECT_TRUE(checked->partial_found);
        EXPECT_EQ(checked->staged_bytes, kStaged);
    }

    auto paused = run(handle(), 0, 3);
    ASSERT_EQ(paused.outcome.kind, InstallOutcome::Kind::Paused) << paused.outcome.message;
    ASSERT_GE(paused.events.size(), 3u);
    EXPECT_EQ(paused.events.front().total_bytes, 1'250'000u);
    expect_one_count_from(paused.events, kStaged);

    // Resumed: storage answers again, and the run goes on from what the paused one showed.
    m_backend.put_object(a_object, a);
    const std::uint64_t shown = paused.events.back().done_bytes;
    auto resumed = run(handle(), shown, 0);
    ASSERT_EQ(resumed.outcome.kind, InstallOutcome::Kind::Finished) << resumed.outcome.message;
    expect_one_count_from(resumed.events, shown);
    expect_installed("1.0.0");
}

// A partial file longer than the object storage now serves: the ranged request is refused with 416, and
// the transfer starts once more from zero; a second 416 ends the run instead of looping.
TEST_F(InstallPipeline, ARangeTheObjectCannotSatisfyRestartsTheTransferOnceFromZero) {
    write_version_one();
    auto v1 = publish("1.0.0");
    const auto exe = object_path(v1, "emberfold.x86_64");
    const auto body = *m_backend.object(exe);
    struct Case {
        const char* what;
        bool whole_object_served;
        InstallOutcome::Kind outcome;
    };
    for (const auto& c : {Case{"served from zero", true, InstallOutcome::Kind::Finished},
                          Case{"refused from zero too", false, InstallOutcome::Kind::Interrupted}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_root / "library");
        fs::create_directories(m_root / "library");
        ASSERT_TRUE(create_staging(layout()).has_value());
        test::write_file_bytes(layout().partial_dir() / "emberfold.x86_64.zst.part", std::string(1000, 'x'));
        m_backend.route("GET", exe, [&, c](const testing::RecordedRequest& request) {
            if (request.header("range") || !c.whole_object_served)
                return testing::ScriptedReply{.status = 416, .body = ""};
            return testing::ScriptedReply{.status = 200, .body = body, .content_type = "application/octet-stream"};
        });
        m_backend.clear_requests();
        auto run = install(v1, handle());
        ASSERT_EQ(run.outcome.kind, c.outcome) << run.outcome.message;
        const auto requests = m_backend.requests_to(exe);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].header("range"), "bytes=1000-");
        EXPECT_FALSE(requests[1].header("range").has_value());
        if (c.whole_object_served) {
            expect_installed("1.0.0");
        } else {
            EXPECT_EQ(run.outcome.message, "Servidor de conteúdo retornou HTTP 416");
        }
    }
}

// Pause and cancel take effect within the transfer under way: once asked for, at most one more object
// is fetched before the run stops.
TEST_F(InstallPipeline, PauseAndCancelStopTheRunWithinOneTransfer) {
    for (int i = 0; i < 12; ++i)
        test::write_synthetic_file(source("1.0.0") / ("data/part" + std::to_string(i) + ".bin"), 20'000 + 1000 * i,
                                   static_cast<std::uint64_t>(i), false);
    m_options.zstd_from = 1u << 30;
    m_options.chunks_from = 1u << 30;
    auto v1 = publish("1.0.0");
    std::vector<std::size_t> all(v1.manifest.files.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    const auto order = install_fetch_order(v1.manifest, all);
    // The request arrives while the third object is being served.
    const std::string trigger = "/cdn/" + v1.manifest.files[order[2]].object;
    const std::string trigger_body = *m_backend.object(trigger);

    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "pause");
        fs::remove_all(m_root / "library");
        fs::create_directories(m_root / "library");
        auto download = handle();
        auto flag = cancel ? download.cancel : download.pause;
        m_backend.route("GET", trigger, [flag, trigger_body](const testing::RecordedRequest&) {
            flag->store(true);
            return testing::ScriptedReply{
                .status = 200, .body = trigger_body, .content_type = "application/octet-stream"};
        });
        m_backend.clear_requests();
        auto accepted =
            accept_manifest("emberfold", "", v1.manifest_bytes, v1.signature, test::dev_public_key(), "0.3.19");
        ASSERT_TRUE(accepted.has_value());
        InstallContext context{&m_runtime,
                               download,
                               api::HttpClient(),
                               std::make_shared<PlainObjectLocator>(m_backend.base_url() + "/cdn"),
                               {},
                               1,
                               1};
        InstallJob job{layout(), std::move(*accepted), all, std::nullopt};
        auto outcome = testing::run_task(m_runtime, run_install(std::move(job), std::move(context)));
        EXPECT_EQ(outcome.kind, cancel ? InstallOutcome::Kind::Cancelled : InstallOutcome::Kind::Paused);

        const auto requests = m_backend.requests();
        const auto asked = std::ranges::find(requests, trigger, &testing::RecordedRequest::path);
        ASSERT_NE(asked, requests.end());
        const auto later = std::count_if(asked + 1, requests.end(),
                                         [](const testing::RecordedRequest& r) { return r.path.starts_with("/cdn/"); });
        EXPECT_LE(later, 1);
        EXPECT_EQ(fs::exists(layout().staging_dir()), !cancel);
        EXPECT_FALSE(read_installed_marker(game_dir()).has_value());
    }
}

// Large objects and small ones each have their own number of transfers at once: the small ones run
// beside the long transfers instead of queueing behind them, and neither limit is passed.
TEST_F(InstallPipeline, LargeAndSmallObjectsKeepTheirOwnTransferLimits) {
    for (int i = 0; i < 3; ++i)
        test::write_synthetic_file(source("1.0.0") / ("data/pack" + std::to_string(i) + ".pak"), 400'000,
                                   static_cast<std::uint64_t>(i), false);
    // Small objects both compressed and plain (below zstd_from).
    for (int i = 0; i < 6; ++i)
        test::write_synthetic_file(source("1.0.0") / ("assets/a" + std::to_string(i) + ".bin"), 20'000,
                                   static_cast<std::uint64_t>(10 + i), true);
    for (int i = 0; i < 4; ++i)
        test::write_file_bytes(source("1.0.0") / ("text/t" + std::to_string(i) + ".txt"), "line " + std::to_string(i));
    m_options.chunks_from = 1u << 30;
    auto v1 = publish("1.0.0");
    std::set<std::string> large;
    for (const auto& f : v1.manifest.files) {
        if (f.path.starts_with("data/")) {
            ASSERT_GT(f.object_size, 256u << 10) << f.path;
            large.insert(f.object);
        } else {
            ASSERT_LT(f.object_size, 256u << 10) << f.path;
        }
    }
    auto locator = std::make_shared<GatedLocator>(m_backend.base_url() + "/cdn", large, m_runtime.executor());
    auto accepted = accept_manifest("emberfold", "", v1.manifest_bytes, v1.signature, test::dev_public_key(), "0.3.19");
    ASSERT_TRUE(accepted.has_value());
    std::vector<std::size_t> all(v1.manifest.files.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    InstallContext context{&m_runtime, handle(), api::HttpClient(), locator, {}, 2, 3};
    InstallJob job{layout(), std::move(*accepted), all, std::nullopt};
    auto running =
        asio::co_spawn(m_runtime.executor(), run_install(std::move(job), std::move(context)), asio::use_future);
    const bool both_full = locator->wait_held(2, 3);
    locator->open();
    const auto outcome = running.get();
    ASSERT_TRUE(both_full) << "large " << locator->most_large << ", small " << locator->most_small;
    ASSERT_EQ(outcome.kind, InstallOutcome::Kind::Finished) << outcome.message;
    expect_installed("1.0.0");
    EXPECT_EQ(locator->most_large, 2);
    EXPECT_EQ(locator->most_small, 3);
}

// Small files of a game in packs: `count` files of `size` bytes under assets/ (incompressible every
// seventh, stored when below 4 KiB), beside the large file of version one.
void write_small_files(const fs::path& dir, int count, std::uint64_t size) {
    for (int i = 0; i < count; ++i)
        test::write_synthetic_file(dir / "assets" / std::to_string(i % 7) / ("asset" + std::to_string(i) + ".bin"),
                                   size + static_cast<std::uint64_t>(i % 5) * 1000, 100 + i, i % 7 != 0);
}

std::string file_digest(const fs::path& path) {
    auto digest = sha256_file(path);
    return digest ? to_hex(*digest) : std::string();
}

// The packed files of a publication, by pack, in pack order.
std::map<std::string, std::vector<ManifestFile>> packed_files(const Publication& publication) {
    std::map<std::string, std::vector<ManifestFile>> packs;
    for (const auto& f : publication.manifest.files)
        if (f.packed()) packs[f.object].push_back(f);
    for (auto& [object, files] : packs)
        std::ranges::sort(files, {}, [](const ManifestFile& f) { return *f.pack_offset; });
    return packs;
}

TEST_F(InstallPipeline, ThePublisherPacksSmallFilesEachReadableAlone) {
    m_options.pack_below = 1u << 20;
    m_options.pack_size = 64u << 10;
    write_version_one();
    write_small_files(source("1.0.0"), 40, 9000);
    test::write_file_bytes(source("1.0.0") / "empty.txt", "");
    auto v1 = publish("1.0.0");

    const auto packs = packed_files(v1);
    ASSERT_GE(packs.size(), 3u);
    ASSERT_EQ(v1.manifest.packs.size(), packs.size());
    for (const auto& f : v1.manifest.files) {
        // Files from the threshold up, and empty ones, keep objects of their own.
        EXPECT_EQ(f.packed(), f.size > 0 && f.size < (1u << 20)) << f.path;
        if (!f.packed()) {
            EXPECT_TRUE(f.object.starts_with("emberfold/files/")) << f.path;
        }
    }
    std::uint64_t largest = 0;
    for (const auto& f : v1.manifest.files)
        if (f.packed()) largest = std::max(largest, f.object_size);
    for (std::size_t p = 0; p < v1.manifest.packs.size(); ++p) {
        const auto& pack = v1.manifest.packs[p];
        const auto body = m_backend.object("/cdn/" + pack.object);
        ASSERT_TRUE(body.has_value()) << pack.object;
        EXPECT_EQ(body->size(), pack.size);
        EXPECT_TRUE(pack.object.starts_with("emberfold/packs/"));
        // Closed once full: every pack but the last holds about the pack size.
        if (p + 1 < v1.manifest.packs.size()) {
            EXPECT_GE(pack.size, m_options.pack_size);
            EXPECT_LT(pack.size, m_options.pack_size + largest);
        }
        // The files lie one after another in path order, and each range is the file's object alone.
        const auto& files = packs.at(pack.object);
        std::uint64_t at = 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto& f = files[i];
            EXPECT_EQ(*f.pack_offset, at) << f.path;
            if (i > 0) {
                EXPECT_LT(files[i - 1].path, f.path);
            }
            at += f.object_size;
            const auto range = std::string_view(*body).substr(*f.pack_offset, f.object_size);
            std::string bytes;
            if (f.zstd()) {
                ZstdStreamDecoder decoder(f.size);
                ASSERT_TRUE(decoder.feed(std::as_bytes(std::span(range.data(), range.size())),
                                         [&](std::span<const std::byte> out) {
                                             bytes.append(reinterpret_cast<const char*>(out.data()), out.size());
                                             return true;
                                         }));
                ASSERT_TRUE(decoder.finish());
            } else {
                bytes = range;
            }
            EXPECT_EQ(bytes, test::read_file_bytes(source("1.0.0") / f.path)) << f.path;
        }
        EXPECT_EQ(at, pack.size);
    }
    EXPECT_TRUE(std::ranges::any_of(v1.manifest.files, [](const auto& f) { return f.packed() && !f.zstd(); }));

    // Without packs the manifest is what it was: no pack and no range anywhere.
    m_options.pack_below = 0;
    m_options.manifest_object = "emberfold/unpacked/manifest.json";
    auto unpacked = publish("1.0.0");
    EXPECT_TRUE(unpacked.manifest.packs.empty());
    EXPECT_EQ(unpacked.manifest_bytes.find("pack_offset"), std::string::npos);

    // A fresh install takes each pack in one request, and each other object in one.
    m_backend.clear_requests();
    auto run = install(v1, handle());
    ASSERT_EQ(run.outcome.kind, InstallOutcome::Kind::Finished) << run.outcome.message;
    expect_installed("1.0.0");
    for (const auto& pack : v1.manifest.packs) {
        const auto requests = m_backend.requests_to("/cdn/" + pack.object);
        ASSERT_EQ(requests.size(), 1u) << pack.object;
        EXPECT_EQ(requests[0].header("range"), "bytes=0-" + std::to_string(pack.size - 1));
    }
    EXPECT_EQ(m_backend.requests().size(), v1.manifest.packs.size() + 1);  // world.pak; empty.txt needs none
    EXPECT_EQ(run.events.back().file_count, v1.manifest.files.size());
    // Modes as for files of their own.
    EXPECT_EQ(fs::status(game_dir() / "emberfold.x86_64").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::status(game_dir() / "README.txt").permissions() & fs::perms::all, fs::perms(0644));
}

// Sends the first request for one object to a second copy of it, and every later one to the object.
class FirstFetchElsewhere final : public ObjectLocator {
public:
    FirstFetchElsewhere(std::string base, std::string object, std::string first_copy)
        : m_plain(std::move(base)), m_object(std::move(object)), m_first_copy(std::move(first_copy)) {}
    asio::awaitable<std::expected<std::string, std::string>> url_for(const std::string& object_path,
                                                                     api::TransferFlags) override {
        const bool first = object_path == m_object && !m_sent.exchange(true);
        const std::string& path = first ? m_first_copy : object_path;
        const api::TransferFlags flags;
        co_return co_await m_plain.url_for(path, flags);
    }
    asio::awaitable<bool> forget(const std::string&) override { co_return false; }

private:
    PlainObjectLocator m_plain;
    std::string m_object;
    std::string m_first_copy;
    std::atomic<bool> m_sent{false};
};

// Packed files whose bytes do not check out mark their pack bad: the files that failed come once more in
// one request, from the first of them to the last, however many they are; failing again refuses the
// install, and the files around them are kept.
TEST_F(InstallPipeline, BadPackedFilesFetchThePackOnceMoreThenRefuse) {
    m_options.pack_below = 1u << 20;
    write_small_files(source("1.0.0"), 40, 9000);
    test::write_file_bytes(source("1.0.0") / "README.txt", "Emberfold\n");
    auto v1 = publish("1.0.0");
    ASSERT_EQ(v1.manifest.packs.size(), 1u);
    const auto& pack = v1.manifest.packs[0];
    const auto files = packed_files(v1).at(pack.object);
    const std::string pack_path = "/cdn/" + pack.object;
    const std::string good = *m_backend.object(pack_path);

    struct Case {
        std::string name;
        std::vector<std::size_t> victims;  // positions in the pack
        bool corrupt_again = true;         // false: only the first reply is corrupt
    };
    std::vector<std::size_t> every_other;
    for (std::size_t i = 1; i < files.size(); i += 2) every_other.push_back(i);
    const std::vector<Case> cases{
        {"one file", {5}},
        {"every other file", every_other},
        {"every other file, good the second time", every_other, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_root / "library");
        fs::create_directories(m_root / "library");
        std::string corrupt = good;
        for (auto i : c.victims) corrupt[*files[i].pack_offset + files[i].object_size / 2] ^= 0x20;
        const std::string copy = "corrupt/" + pack.object;
        m_backend.put_object("/cdn/" + copy, corrupt);
        m_backend.put_object(pack_path, c.corrupt_again ? corrupt : good);
        m_backend.clear_requests();

        auto run = install(v1, handle(),
                           std::make_shared<FirstFetchElsewhere>(m_backend.base_url() + "/cdn", pack.object, copy));
        const ManifestFile& first = files[c.victims.front()];
        const ManifestFile& last = files[c.victims.back()];
        // The whole pack, then the stretch from the first bad file to the last: two requests in all.
        const auto whole = m_backend.requests_to("/cdn/" + copy);
        ASSERT_EQ(whole.size(), 1u);
        EXPECT_EQ(whole[0].header("range"), "bytes=0-" + std::to_string(pack.size - 1));
        const auto again = m_backend.requests_to(pack_path);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0].header("range"), "bytes=" + std::to_string(*first.pack_offset) + "-" +
                                                std::to_string(*last.pack_offset + last.object_size - 1));
        if (!c.corrupt_again) {
            ASSERT_EQ(run.outcome.kind, InstallOutcome::Kind::Finished) << run.outcome.message;
            expect_installed("1.0.0");
            continue;
        }
        ASSERT_EQ(run.outcome.kind, InstallOutcome::Kind::Interrupted);
        EXPECT_EQ(run.outcome.message, "SHA-256 inválido para " + first.path);
        for (std::size_t i = 0; i < files.size(); ++i) {
            const bool victim = std::ranges::find(c.victims, i) != c.victims.end();
            EXPECT_EQ(fs::exists(layout().complete_dir() / files[i].path), !victim) << files[i].path;
            if (!victim) {
                EXPECT_EQ(file_digest(layout().complete_dir() / files[i].path), files[i].sha256) << files[i].path;
            }
        }
    }
}

// An install killed in the middle of a pack: the files it had verified stay in staging, and the next run
// asks for the pack from the first file it did not have.
TEST_F(InstallPipeline, AnInstallKilledInsideAPackResumesWithoutRefetchingWhatItCommitted) {
    m_options.pack_below = 1u << 20;
    for (int i = 0; i < 300; ++i)
        test::write_synthetic_file(source("1.0.0") / "assets" / ("asset" + std::to_string(i) + ".bin"), 10'000, i,
                                   false);
    auto v1 = publish("1.0.0");
    ASSERT_EQ(v1.manifest.packs.size(), 1u);
    const auto& pack = v1.manifest.packs[0];
    const auto pack_path = "/cdn/" + pack.object;
    const auto files = packed_files(v1).at(pack.object);
    // The server sends the first MiB and then holds the transfer.
    constexpr std::uint64_t kSent = 1u << 20;
    ASSERT_GT(pack.size, 2 * kSent);
    m_backend.put_object(pack_path, *m_backend.object(pack_path), testing::ObjectFaults{.stall_after = kSent});
    const auto manifest_file = m_root / "manifest.json";
    const auto signature_file = m_root / "manifest.json.sig";
    test::write_file_bytes(manifest_file, v1.manifest_bytes);
    test::write_file_bytes(signature_file, v1.signature);

    const std::vector<std::string> args{
        test::build::install_child_exe, (m_root / "library").string(), "emberfold",
        manifest_file.string(),         signature_file.string(),       m_backend.base_url() + "/cdn"};
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    auto committed = [&](const ManifestFile& f) {
        return fs::exists(layout().complete_dir() / f.path) &&
               file_digest(layout().complete_dir() / f.path) == f.sha256;
    };
    // Every file whose bytes came before the last hand-off block of the first MiB is verified by then.
    const bool reached = test::poll_until(
        [&] {
            return std::ranges::all_of(files, [&](const ManifestFile& f) {
                return *f.pack_offset + f.object_size > kSent - (256u << 10) || committed(f);
            });
        },
        60s);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(reached);
    ASSERT_TRUE(WIFSIGNALED(status));

    // Whatever the kill left: a prefix of the pack's files verified, then the one in flight at most.
    const auto first_missing = std::ranges::find_if(files, [&](const ManifestFile& f) { return !committed(f); });
    ASSERT_NE(first_missing, files.end());
    const std::uint64_t resume_at = *first_missing->pack_offset;
    EXPECT_LE(resume_at, kSent);
    EXPECT_GE(resume_at + first_missing->object_size, kSent - (256u << 10));

    m_backend.put_object(pack_path, *m_backend.object(pack_path));
    m_backend.clear_requests();
    auto resumed = install(v1, handle());
    ASSERT_EQ(resumed.outcome.kind, InstallOutcome::Kind::Finished) << resumed.outcome.message;
    expect_installed("1.0.0");
    const auto requests = m_backend.requests_to(pack_path);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("range"), "bytes=" + std::to_string(resume_at) + "-" + std::to_string(pack.size - 1));
    EXPECT_EQ(resumed.outcome.network_bytes, pack.size - resume_at);
}

// Every file of an install or an update is on the disk before the marker names its version: each file's
// writeback starts once its bytes are written, one flush of the file system waits for them once they
// are all in place, and only then is the marker written, then its folder flushed.
TEST_F(InstallPipeline, EveryFileIsOnTheDiskBeforeTheMarkerNamesItsVersion) {
    m_options.pack_below = 1u << 20;
    write_version_one();
    write_small_files(source("1.0.0"), 12, 9000);
    auto v1 = publish("1.0.0");
    ASSERT_FALSE(v1.manifest.packs.empty());
    fs::copy(source("1.0.0"), source("2.0.0"), fs::copy_options::recursive);
    auto pak = test::read_file_bytes(source("2.0.0") / "data/world.pak");
    for (std::size_t i = 0; i < 4096; ++i) pak[700'000 + i] = static_cast<char>('A' + i % 7);
    test::write_file_bytes(source("2.0.0") / "data/world.pak", pak);
    test::write_file_bytes(source("2.0.0") / "assets/0/asset0.bin", "changed in 2.0.0");
    auto v2 = publish("2.0.0");

    const std::string game = (fs::canonical(m_root / "library") / m_options.game_id).string();
    const std::string marker = game + "/" + std::string(kInstalledMarkerName);
    for (const auto* publication : {&v1, &v2}) {
        const std::string& version = publication->manifest.version;
        SCOPED_TRACE(version);
        // The files this run writes: all of them, then those that changed.
        std::vector<const ManifestFile*> written;
        for (const auto& f : publication->manifest.files) {
            const bool same_as_v1 = publication == &v2 && std::ranges::any_of(v1.manifest.files, [&](const auto& old) {
                                        return old.path == f.path && old.sha256 == f.sha256;
                                    });
            if (!same_as_v1) written.push_back(&f);
        }
        ASSERT_FALSE(written.empty());
        std::vector<std::string> at_flush;  // what was wrong when the file system was flushed
        test::start_recording_syncs([&](const test::SyncCall& call) {
            if (call.path != game) return;
            if (auto found = read_installed_marker(game_dir()); found && found->version == version)
                at_flush.push_back("the marker names the version already");
            for (const auto& f : publication->manifest.files)
                if (file_digest(game_dir() / f.path) != f.sha256) at_flush.push_back(f.path + " is not in place");
        });
        auto run = install(*publication, handle());
        const auto calls = test::stop_recording_syncs();
        ASSERT_EQ(run.outcome.kind, InstallOutcome::Kind::Finished) << run.outcome.message;
        expect_installed(version);
        EXPECT_EQ(at_flush, std::vector<std::string>());

        auto position = [&](test::SyncCall::Kind kind, const std::string& path) {
            return std::ranges::find_if(calls, [&](const auto& c) { return c.kind == kind && c.path == path; }) -
                   calls.begin();
        };
        const auto flushed = position(test::SyncCall::Kind::FileSystemFlush, game);
        const auto marked = position(test::SyncCall::Kind::Rename, marker);
        ASSERT_LT(flushed, static_cast<std::ptrdiff_t>(calls.size()));
        ASSERT_LT(marked, static_cast<std::ptrdiff_t>(calls.size()));
        EXPECT_LT(flushed, marked);
        // Then the marker's folder, so the marker's name is on the disk too.
        EXPECT_TRUE(std::any_of(calls.begin() + marked, calls.end(), [&](const auto& c) {
            return c.kind == test::SyncCall::Kind::FileFlush && c.path == game;
        }));
        // The writeback of each large file of its own object started in staging, before the flush (small
        // and packed ones go in batches).
        const std::string staging = (fs::canonical(m_root / "library") / kStagingDirName / m_options.game_id).string();
        for (const ManifestFile* f : written) {
            if (f->packed() || f->size <= (256u << 10)) continue;
            const auto started = std::find_if(calls.begin(), calls.begin() + flushed, [&](const auto& c) {
                return c.kind == test::SyncCall::Kind::Writeback &&
                       (c.path == staging + "/complete/" + f->path ||
                        c.path == staging + "/partial/" + f->path + ".part");
            });
            EXPECT_NE(started, calls.begin() + flushed) << f->path;
        }
    }
}

// A small install comes in one pack, whose bytes may all be fetched before the disk takes any: the bar
// follows the bytes fetched while every writer waits (a disk busy with another program), and the wait
// for the disk at the end, the commit's flush, is said as what it is rather than as a check.
TEST_F(InstallPipeline, ASmallInstallsBarFollowsTheBytesFetchedAndItsWaitForTheDiskIsSaid) {
    m_options.pack_below = 1u << 20;
    write_small_files(source("1.0.0"), 12, 9000);
    auto v1 = publish("1.0.0");
    ASSERT_FALSE(v1.manifest.packs.empty());
    for (const auto& f : v1.manifest.files) ASSERT_TRUE(f.packed()) << f.path;
    auto accepted = accept_manifest("emberfold", "", v1.manifest_bytes, v1.signature, test::dev_public_key(), "0.3.19");
    ASSERT_TRUE(accepted.has_value());
    std::vector<std::size_t> all(v1.manifest.files.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;

    constexpr unsigned kWriters = 2;
    base::Runtime runtime(base::Runtime::Options{.worker_threads = 2, .max_blocking_threads = kWriters});
    std::mutex mutex;
    std::vector<DownloadProgress> events;
    auto last = [&] {
        std::lock_guard lock(mutex);
        return events.empty() ? DownloadProgress{} : events.back();
    };
    InstallContext context{&runtime,
                           handle(),
                           api::HttpClient(),
                           std::make_shared<PlainObjectLocator>(m_backend.base_url() + "/cdn"),
                           [&](const DownloadProgress& e) {
                               std::lock_guard lock(mutex);
                               events.push_back(e);
                           },
                           4};
    InstallJob job{layout(), std::move(*accepted), all, std::nullopt};
    test::HeldThreads writers(runtime, test::HeldThreads::Where::BlockingPool, kWriters);
    ASSERT_TRUE(writers.all_held());
    std::optional<DownloadProgress> at_flush;
    const std::string game = (fs::canonical(m_root / "library") / m_options.game_id).string();
    test::start_recording_syncs([&](const test::SyncCall& call) {
        if (call.kind == test::SyncCall::Kind::FileSystemFlush && call.path == game && !at_flush) at_flush = last();
    });
    auto running =
        asio::co_spawn(runtime.executor(), run_install(std::move(job), std::move(context)), asio::use_future);

    const bool fetched_shown = test::poll_until([&] {
        const DownloadProgress e = last();
        return e.total_bytes > 0 && e.done_bytes == e.total_bytes;
    });
    const DownloadProgress while_held = last();
    writers.open();
    const auto outcome = running.get();
    test::stop_recording_syncs();
    ASSERT_EQ(outcome.kind, InstallOutcome::Kind::Finished) << outcome.message;
    EXPECT_TRUE(fetched_shown) << while_held.done_bytes << " of " << while_held.total_bytes;
    EXPECT_FLOAT_EQ(while_held.fraction, 1.0f);
    ASSERT_TRUE(at_flush.has_value());
    EXPECT_EQ(at_flush->phase, DownloadPhase::Writing);
    EXPECT_EQ(at_flush->done_bytes, at_flush->total_bytes);
    EXPECT_FLOAT_EQ(at_flush->fraction, 1.0f);
    expect_installed("1.0.0");
}

// A large file is written no faster than the disk takes it a few windows back: its older windows are
// waited for while it is written, so the commit's flush finds only its last few windows unwritten.
TEST_F(InstallPipeline, ALargeFileLeavesOnlyItsLastWindowsForTheCommitsFlush) {
    constexpr std::uint64_t kSize = 32u << 20;
    constexpr std::uint64_t kLeftAtMost = (WritebackWindow::kWindowsInFlight + 1) * WritebackWindow::kWindowBytes;
    struct Case {
        const char* name;
        const char* version;
        std::uint64_t zstd_from;
        std::uint64_t frame_size;
    };
    for (const auto& c :
         {Case{"the file as its own object", "1.0.0", 1ull << 40, 0}, Case{"one zstd stream", "1.1.0", 4096, 0},
          Case{"independent zstd frames", "1.2.0", 4096, 1u << 20}}) {
        SCOPED_TRACE(c.name);
        const std::string version = c.version;
        fs::remove_all(m_root / "library");
        fs::create_directories(m_root / "library");
        m_options.zstd_from = c.zstd_from;
        m_options.frame_size = c.frame_size;
        m_options.chunks_from = ~0ull;  // whole-file installs only
        test::write_synthetic_file(source(version) / "data/huge.pak", kSize, 5, true);
        auto publication = publish(version);
        const std::string game = (fs::canonical(m_root / "library") / m_options.game_id).string();

        test::start_recording_syncs();
        auto run = install(publication, handle());
        const auto calls = test::stop_recording_syncs();
        ASSERT_EQ(run.outcome.kind, InstallOutcome::Kind::Finished) << run.outcome.message;
        expect_installed(version);

        const auto flushed = std::ranges::find_if(calls, [&](const auto& call) {
            return call.kind == test::SyncCall::Kind::FileSystemFlush && call.path == game;
        });
        ASSERT_NE(flushed, calls.end());
        // The waits on the file cover it from its start, in order, and end before the commit's flush.
        long long waited = 0;
        for (auto call = calls.begin(); call != calls.end(); ++call) {
            if (call->kind != test::SyncCall::Kind::Waited || !call->path.contains("huge.pak")) continue;
            EXPECT_LT(call, flushed);
            EXPECT_EQ(call->offset, waited);
            EXPECT_GT(call->length, 0);
            waited = call->offset + call->length;
        }
        EXPECT_GE(static_cast<std::uint64_t>(waited), kSize - kLeftAtMost);
    }
}

// From a packed version to a packed one: changed small files come from the new packs by ranges, the
// large file by its blocks, and what did not change is not fetched; a deep verification repairs a
// packed file with one range.
TEST_F(InstallPipeline, AnUpdateBetweenPackedVersionsFetchesOnlyWhatChanged) {
    m_options.pack_below = 1u << 20;
    m_options.pack_size = 256u << 10;
    write_version_one();
    write_small_files(source("1.0.0"), 60, 9000);
    auto v1 = publish("1.0.0");
    ASSERT_GE(v1.manifest.packs.size(), 2u);
    ASSERT_EQ(install(v1, handle()).outcome.kind, InstallOutcome::Kind::Finished);

    fs::copy(source("1.0.0"), source("2.0.0"), fs::copy_options::recursive);
    auto pak = test::read_file_bytes(source("2.0.0") / "data/world.pak");
    for (std::size_t i = 0; i < 4096; ++i) pak[700'000 + i] = static_cast<char>('A' + i % 7);
    test::write_file_bytes(source("2.0.0") / "data/world.pak", pak);
    const std::vector<std::string> changed{"assets/3/asset10.bin", "assets/4/asset11.bin", "assets/1/asset50.bin"};
    for (const auto& path : changed) test::write_file_bytes(source("2.0.0") / path, "changed " + path);
    fs::remove(source("2.0.0") / "data/old_level.pak");
    auto v2 = publish("2.0.0");

    m_backend.clear_requests();
    auto run = install(v2, handle());
    ASSERT_EQ(run.outcome.kind, InstallOutcome::Kind::Finished) << run.outcome.message;
    expect_installed("2.0.0");
    EXPECT_FALSE(fs::exists(game_dir() / "data/old_level.pak"));
    EXPECT_TRUE(m_backend.requests_to(object_path(v2, "data/world.pak")).empty()) << "rebuilt from blocks";
    std::uint64_t expected_bytes = 0;
    for (const auto& block : new_blocks(v1, v2)) expected_bytes += block.object_size;
    // Each changed small file is a range of its own (two of them side by side share one).
    std::set<std::string> ranges_asked;
    for (const auto& request : m_backend.requests()) {
        if (request.path.starts_with("/cdn/emberfold/packs/")) {
            ASSERT_TRUE(request.header("range").has_value());
            ranges_asked.insert(request.path + " " + *request.header("range"));
        }
    }
    std::set<std::string> ranges_expected;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> runs;  // by pack, when side by side
    for (const auto& [object, files] : packed_files(v2)) {
        std::optional<std::pair<std::uint64_t, std::uint64_t>> open;
        for (const auto& f : files) {
            const bool wanted = std::ranges::find(changed, f.path) != changed.end();
            if (wanted) expected_bytes += f.object_size;
            if (wanted && open && open->second == *f.pack_offset) {
                open->second += f.object_size;
                continue;
            }
            if (open)
                ranges_expected.insert("/cdn/" + object + " bytes=" + std::to_string(open->first) + "-" +
                                       std::to_string(open->second - 1));
            open.reset();
            if (wanted) open = std::pair(*f.pack_offset, *f.pack_offset + f.object_size);
        }
        if (open)
            ranges_expected.insert("/cdn/" + object + " bytes=" + std::to_string(open->first) + "-" +
                                   std::to_string(open->second - 1));
    }
    EXPECT_EQ(ranges_asked, ranges_expected);
    EXPECT_EQ(run.outcome.network_bytes, expected_bytes);

    // A damaged packed file is found by a deep check and repaired with one range of its pack.
    const std::string victim = "assets/2/asset30.bin";
    auto bytes = test::read_file_bytes(game_dir() / victim);
    bytes[3] ^= 1;
    test::write_file_bytes(game_dir() / victim, bytes);
    m_backend.clear_requests();
    auto repaired = install(v2, handle(), {}, CheckDepth::Deep);
    ASSERT_EQ(repaired.outcome.kind, InstallOutcome::Kind::Finished) << repaired.outcome.message;
    expect_installed("2.0.0");
    ASSERT_EQ(m_backend.requests().size(), 1u);
    for (const auto& f : v2.manifest.files) {
        if (f.path == victim) {
            EXPECT_EQ(m_backend.requests()[0].path, "/cdn/" + f.object);
            EXPECT_EQ(m_backend.requests()[0].header("range"), "bytes=" + std::to_string(*f.pack_offset) + "-" +
                                                                   std::to_string(*f.pack_offset + f.object_size - 1));
        }
    }
}

TEST_F(InstallPipeline, DeepCheckAfterInstallFindsAModifiedFile) {
    write_version_one();
    auto v1 = publish("1.0.0");
    ASSERT_EQ(install(v1, handle()).outcome.kind, InstallOutcome::Kind::Finished);
    auto pak = test::read_file_bytes(game_dir() / "data/world.pak");
    pak[10] ^= 1;
    test::write_file_bytes(game_dir() / "data/world.pak", pak);
    auto accepted = accept_manifest("emberfold", "", v1.manifest_bytes, v1.signature, test::dev_public_key(), "0.3.19");
    auto quick = check_local_files(accepted->manifest, layout(), "1.0.0", CheckDepth::Quick, nullptr, nullptr, 2);
    EXPECT_TRUE(quick->pending.empty()) << "same size and version: the quick check trusts it";
    auto deep = check_local_files(accepted->manifest, layout(), "1.0.0", CheckDepth::Deep, nullptr, nullptr, 2);
    ASSERT_EQ(deep->pending.size(), 1u);
    EXPECT_EQ(accepted->manifest.files[deep->pending[0]].path, "data/world.pak");
    // Repairing fetches just that file (by blocks: the old copy is mostly right).
    m_backend.clear_requests();
    auto repaired = install(v1, handle(), {}, CheckDepth::Deep);
    ASSERT_EQ(repaired.outcome.kind, InstallOutcome::Kind::Finished);
    expect_installed("1.0.0");
    EXPECT_TRUE(m_backend.requests_to(object_path(v1, "data/world.pak")).empty());
}

api::GameEntry catalogue_entry(std::optional<std::uint32_t> app_id, std::optional<std::string> linux_manifest) {
    api::GameEntry entry;
    entry.id = "emberfold";
    entry.app_id = app_id;
    entry.name = "Emberfold";
    if (linux_manifest) entry.platforms["linux"].manifest = *linux_manifest;
    return entry;
}

TEST(ContentSourceChoice, SignedWithASessionPlainFromTheCatalogueElseNone) {
    ContentSourceInputs inputs;
    inputs.server_url = "http://cdn.test/";
    auto plain = choose_content_source(catalogue_entry(1002, "emberfold/manifest-linux.json"), inputs);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->mode, ContentSource::Mode::Plain);
    EXPECT_EQ(plain->manifest_url, "http://cdn.test/emberfold/manifest-linux.json");

    inputs.content_api = new_content_api_client(
        api::new_session_api_client("http://api.test", api::make_http_client(), api::SessionToken("token")));
    inputs.branch = "beta";
    inputs.access_code = "s3cret";
    auto signed_source = choose_content_source(catalogue_entry(1002, std::nullopt), inputs);
    ASSERT_TRUE(signed_source.has_value());
    EXPECT_EQ(signed_source->mode, ContentSource::Mode::Signed);
    EXPECT_EQ(signed_source->app_id, "1002");
    EXPECT_EQ(signed_source->branch, "beta");
    inputs.branch = "default";
    EXPECT_FALSE(choose_content_source(catalogue_entry(1002, std::nullopt), inputs)->branch.has_value());

    inputs.offline_mode = true;
    EXPECT_EQ(choose_content_source(catalogue_entry(1002, "m.json"), inputs)->mode, ContentSource::Mode::Plain);
    EXPECT_FALSE(choose_content_source(catalogue_entry(1002, std::nullopt), inputs).has_value());
    inputs.offline_mode = false;
    EXPECT_FALSE(choose_content_source(catalogue_entry(std::nullopt, std::nullopt), inputs).has_value());
}

class ManifestFetch : public InstallPipeline {
protected:
    std::expected<AcceptedManifest, ManifestFetchError> fetch(const ContentSource& source) {
        return testing::run_task(m_runtime,
                                 fetch_manifest(source, api::make_http_client(), test::dev_public_key(), "0.3.19"));
    }
    ContentSource plain_source(const Publication& publication) {
        ContentSourceInputs inputs;
        inputs.server_url = m_backend.base_url() + "/cdn/";
        return *choose_content_source(catalogue_entry(std::nullopt, publication.manifest_object), inputs);
    }
    // The content service of game 1002 on the fake backend: its manifest route hands out signed URLs of
    // `publication`, and its URL route signs any paths asked for. Returns the source a signed-in launcher uses.
    ContentSource signed_source(const Publication& publication) {
        auto base = m_backend.base_url();
        m_backend.route(
            "GET", "/api/content/1002/linux/manifest", [base, publication](const testing::RecordedRequest&) {
                return testing::json_reply(
                    200, nlohmann::json{{"manifest_url", base + "/cdn/" + publication.manifest_object + "?sig=m"},
                                        {"signature_url", base + "/cdn/" + publication.signature_object + "?sig=s"}}
                             .dump());
            });
        m_backend.route("POST", "/api/content/1002/linux/urls", [base](const testing::RecordedRequest& request) {
            nlohmann::json urls = nlohmann::json::object();
            const auto asked = nlohmann::json::parse(request.body);
            for (const auto& path : asked.at("paths"))
                urls[path.get<std::string>()] = base + "/cdn/" + path.get<std::string>() + "?sig=1";
            return testing::json_reply(200, nlohmann::json{{"urls", urls}, {"expires_in", 3600}}.dump());
        });
        ContentSourceInputs inputs;
        inputs.content_api = new_content_api_client(
            api::new_session_api_client(base, api::make_http_client(), api::SessionToken("session-token")));
        return *choose_content_source(catalogue_entry(1002, std::nullopt), inputs);
    }
};

TEST_F(ManifestFetch, PlainModeAcceptsOnlyASignedUsableManifest) {
    write_version_one();
    auto v1 = publish("1.0.0");
    auto source = plain_source(v1);
    auto accepted = fetch(source);
    ASSERT_TRUE(accepted.has_value()) << accepted.error().detail_text;
    EXPECT_EQ(accepted->bytes, v1.manifest_bytes);

    auto sig_path = "/cdn/" + v1.signature_object;
    m_backend.route("GET", sig_path, testing::ScriptedReply{.status = 404, .body = "none"});
    auto unsigned_manifest = fetch(source);
    ASSERT_FALSE(unsigned_manifest.has_value());
    EXPECT_EQ(unsigned_manifest.error().status_text, "Falha na conexão com o servidor");
    EXPECT_EQ(unsigned_manifest.error().detail_text, kBadSignatureFormatError);

    auto forged = test::sign_manifest(test::generate_signing_key(), "emberfold", v1.manifest_bytes);
    m_backend.route("GET", sig_path, testing::ScriptedReply{.status = 200, .body = forged});
    EXPECT_EQ(fetch(source).error().detail_text, kSignatureMismatchError);

    m_backend.route("GET", "/cdn/" + v1.manifest_object, testing::ScriptedReply{.status = 404, .body = "none"});
    auto gone = fetch(source);
    EXPECT_EQ(gone.error().kind, ManifestFetchError::Kind::Missing);
    EXPECT_EQ(gone.error().status_text, "Versão não disponível");

    m_backend.route("GET", "/cdn/" + v1.manifest_object, testing::ScriptedReply{.status = 500, .body = "oops"});
    EXPECT_EQ(fetch(source).error().detail_text, "Servidor de conteúdo retornou HTTP 500");
}

TEST_F(ManifestFetch, AnOlderSignedManifestIsRefusedOnceANewerOneIsInstalled) {
    write_version_one();
    m_options.sequence = 7;
    auto v1 = publish("1.0.0");
    ASSERT_EQ(install(v1, handle()).outcome.kind, InstallOutcome::Kind::Finished);
    const auto installed = read_installed_marker(game_dir());
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(installed->sequence, 7u);

    // The same manifest bytes, signed again under other numbers, as storage could serve them.
    const auto sig_path = "/cdn/" + v1.signature_object;
    auto fetch_signed_as = [&](std::uint64_t sequence, std::optional<InstalledMarker> marker, std::string branch) {
        m_backend.route("GET", sig_path,
                        testing::ScriptedReply{.status = 200,
                                               .body = test::sign_manifest(test::dev_signing_key(), "emberfold",
                                                                           v1.manifest_bytes, sequence)});
        ContentSourceInputs inputs;
        inputs.server_url = m_backend.base_url() + "/cdn/";
        inputs.installed = std::move(marker);
        inputs.branch = std::move(branch);
        return fetch(*choose_content_source(catalogue_entry(std::nullopt, v1.manifest_object), inputs));
    };
    auto older = fetch_signed_as(6, installed, "");
    ASSERT_FALSE(older.has_value());
    EXPECT_EQ(older.error().status_text, "Falha na conexão com o servidor");
    EXPECT_EQ(older.error().detail_text, "Manifesto inválido.");
    EXPECT_TRUE(fetch_signed_as(7, installed, "").has_value());
    EXPECT_EQ(fetch_signed_as(8, installed, "")->sequence, 8u);
    // The public manifest keeps the public floor with a beta chosen (storage serves only the public one);
    // a public manifest over a beta's install starts from its own number; an install from before the
    // numbers updates.
    EXPECT_FALSE(fetch_signed_as(1, installed, "beta").has_value());
    auto beta_install = *installed;
    beta_install.branch = "beta";
    EXPECT_TRUE(fetch_signed_as(1, beta_install, "").has_value());
    auto unnumbered = *installed;
    unnumbered.sequence.reset();
    EXPECT_TRUE(fetch_signed_as(1, unnumbered, "").has_value());
}

// A genuine beta build, served where the public manifest belongs or handed out for another branch, is
// refused: its signature names its branch. Its number would otherwise go into the public install's marker.
TEST_F(ManifestFetch, AGenuineBetaManifestServedAsThePublicOneIsRefused) {
    write_version_one();
    m_options.branch = "beta";
    m_options.sequence = 40;
    auto beta = publish("1.0.0");

    auto as_public = fetch(plain_source(beta));
    ASSERT_FALSE(as_public.has_value());
    EXPECT_EQ(as_public.error().status_text, "Falha na conexão com o servidor");
    EXPECT_EQ(as_public.error().detail_text, kSignatureMismatchError);

    auto source = signed_source(beta);
    ASSERT_FALSE(source.branch.has_value());
    EXPECT_EQ(fetch(source).error().detail_text, kSignatureMismatchError);
    source.branch = "playtest";
    EXPECT_EQ(fetch(source).error().detail_text, kSignatureMismatchError);
    source.branch = "beta";
    auto accepted = fetch(source);
    ASSERT_TRUE(accepted.has_value()) << accepted.error().detail_text;
    EXPECT_EQ(accepted->sequence, 40u);
}

// With public 2.0.0 installed, public 1.0.0 served again is refused whichever branch is chosen: signed in,
// a beta asks for the beta, whose name the older public signature does not carry; offline, the public
// manifest is fetched whatever the choice, so the public install's number is its floor.
TEST_F(ManifestFetch, AnOlderPublicManifestIsRefusedInBothModesWhicheverBranchIsChosen) {
    test::write_synthetic_file(source("2.0.0") / "emberfold.x86_64", 20'000, 1, false);
    m_options.sequence = 2;
    const auto v2 = publish("2.0.0");
    ASSERT_EQ(install(v2, handle()).outcome.kind, InstallOutcome::Kind::Finished);
    const auto installed = read_installed_marker(game_dir());
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(installed->sequence, 2u);
    EXPECT_FALSE(installed->branch.has_value());

    test::write_synthetic_file(source("1.0.0") / "emberfold.x86_64", 10'000, 1, false);
    m_options.sequence = 1;
    const auto v1 = publish("1.0.0");
    (void)signed_source(v1);  // the content service hands out the older public manifest

    struct Case {
        bool offline;
        std::string branch;
        std::string_view refusal;
    };
    for (const auto& c : {Case{false, "", "Manifesto inválido."}, Case{false, "beta", kSignatureMismatchError},
                          Case{true, "", "Manifesto inválido."}, Case{true, "beta", "Manifesto inválido."}}) {
        SCOPED_TRACE(std::string(c.offline ? "offline" : "signed in") + ", branch '" + c.branch + "'");
        ContentSourceInputs inputs;
        inputs.server_url = m_backend.base_url() + "/cdn/";
        inputs.content_api = new_content_api_client(api::new_session_api_client(
            m_backend.base_url(), api::make_http_client(), api::SessionToken("session-token")));
        inputs.offline_mode = c.offline;
        inputs.branch = c.branch;
        inputs.installed = installed;
        const auto source = choose_content_source(catalogue_entry(1002, v1.manifest_object), inputs);
        ASSERT_TRUE(source.has_value());
        EXPECT_EQ(source->mode, c.offline ? ContentSource::Mode::Plain : ContentSource::Mode::Signed);
        auto fetched = fetch(*source);
        ASSERT_FALSE(fetched.has_value()) << "version " << fetched->manifest.version << " accepted";
        EXPECT_EQ(fetched.error().status_text, "Falha na conexão com o servidor");
        EXPECT_EQ(fetched.error().detail_text, c.refusal);
    }
}

// Installs made before the branch was bound kept a signature over the first statement beside their copy:
// the network no longer gets that signature accepted, but the stored copy still verifies the install
// offline.
TEST_F(ManifestFetch, AnInstallKeepingAFirstStatementSignatureStillDeepVerifiesOffline) {
    write_version_one();
    auto v1 = publish("1.0.0");
    ASSERT_EQ(install(v1, handle()).outcome.kind, InstallOutcome::Kind::Finished);
    const auto first_statement = test::sign_manifest_v1(test::dev_signing_key(), "emberfold", v1.manifest_bytes);
    m_backend.route("GET", "/cdn/" + v1.signature_object,
                    testing::ScriptedReply{.status = 200, .body = first_statement});
    EXPECT_EQ(fetch(plain_source(v1)).error().detail_text, kSignatureMismatchError);

    test::write_file_bytes(game_dir() / ".halvenport_manifest.json.sig", first_statement);
    auto readme = test::read_file_bytes(game_dir() / "README.txt");
    readme[0] ^= 1;
    test::write_file_bytes(game_dir() / "README.txt", readme);
    auto stored = read_installed_manifest(game_dir(), "emberfold", test::dev_public_key(), "0.3.19");
    ASSERT_TRUE(stored.has_value()) << stored.error().detail;
    EXPECT_EQ(stored->bytes, v1.manifest_bytes);
    auto deep = check_local_files(stored->manifest, layout(), "1.0.0", CheckDepth::Deep, nullptr, nullptr, 2);
    ASSERT_TRUE(deep.has_value());
    ASSERT_EQ(deep->pending.size(), 1u);
    EXPECT_EQ(stored->manifest.files[deep->pending[0]].path, "README.txt");

    // The copy's bytes are still what the signature covers.
    test::write_file_bytes(game_dir() / ".halvenport_manifest.json", v1.manifest_bytes + "\n");
    EXPECT_FALSE(read_installed_manifest(game_dir(), "emberfold", test::dev_public_key(), "0.3.19").has_value());
}

TEST_F(ManifestFetch, ManifestNeedingANewerLauncherIsUnavailable) {
    write_version_one();
    m_options.min_launcher_version = "9.0.0";
    auto newer = publish("1.0.0");
    auto result = fetch(plain_source(newer));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ManifestFetchError::Kind::Missing);
    EXPECT_EQ(result.error().detail_text, kLauncherTooOldText);
}

TEST_F(ManifestFetch, SignedModeInstallsThroughTheContentApi) {
    write_version_one();
    auto v1 = publish("1.0.0");
    auto source = signed_source(v1);
    auto accepted = fetch(source);
    ASSERT_TRUE(accepted.has_value()) << accepted.error().detail_text;
    auto check = check_local_files(accepted->manifest, layout(), std::nullopt, CheckDepth::Quick, nullptr, nullptr, 2);
    auto locator = make_object_locator(source, object_paths_of(accepted->manifest, check->pending));
    Publication publication = v1;
    auto run = install(publication, handle(), locator);
    ASSERT_EQ(run.outcome.kind, InstallOutcome::Kind::Finished) << run.outcome.message;
    expect_installed("1.0.0");
    auto object_requests = m_backend.requests_to(object_path(v1, "data/world.pak"));
    ASSERT_FALSE(object_requests.empty());
    EXPECT_EQ(object_requests[0].query, "sig=1");
    EXPECT_FALSE(m_backend.requests_to("/api/content/1002/linux/urls").empty());
}

// A cancel or a pause ends the run at once though the content service has stopped answering the request
// that signs its URLs (here it never answers, and the client sets no limit): the request is cut short, and
// the run stops as the user asked, not with a network failure.
TEST_F(ManifestFetch, ACancelOrPauseCutsShortASigningRequestThatGetsNoAnswer) {
    write_version_one();
    auto v1 = publish("1.0.0");
    auto source = signed_source(v1);
    auto accepted = fetch(source);
    ASSERT_TRUE(accepted.has_value()) << accepted.error().detail_text;
    auto check = check_local_files(accepted->manifest, layout(), std::nullopt, CheckDepth::Quick, nullptr, nullptr, 2);
    ASSERT_TRUE(check.has_value());
    struct Case {
        const char* name;
        bool cancel;
        InstallOutcome::Kind kind;
        std::string_view message;
        bool staging_kept;
    };
    const Case cases[] = {
        {"cancel", true, InstallOutcome::Kind::Cancelled, kDownloadCancelledText, false},
        {"pause", false, InstallOutcome::Kind::Paused, kDownloadPausedText, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::ReplyHold held;
        m_backend.route("POST", "/api/content/1002/linux/urls",
                        testing::ScriptedReply{.status = 200, .body = "{}", .hold = held});
        auto download = handle();
        InstallContext context{&m_runtime,
                               download,
                               api::make_http_client(),
                               make_object_locator(source, object_paths_of(accepted->manifest, check->pending)),
                               {},
                               4};
        InstallJob job{layout(), *accepted, check->pending, std::nullopt};
        auto ended =
            asio::co_spawn(m_runtime.executor(), run_install(std::move(job), std::move(context)), asio::use_future);
        ASSERT_TRUE(test::poll_until([&] { return held.waiting() > 0; }));
        (c.cancel ? download.cancel : download.pause)->store(true);
        const bool stopped = ended.wait_for(10s) == std::future_status::ready;
        held.release();
        ASSERT_TRUE(stopped) << "the run waited for the unanswered request";
        const InstallOutcome outcome = ended.get();
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(fs::exists(layout().staging_dir()), c.staging_kept);
    }
}

// Small and large files are fetched at once, each kind in the order the signer batches its paths in,
// so a run of many small files still asks the content service about once per thousand paths.
TEST_F(ManifestFetch, ManySmallFilesAreSignedInBatchesNotOneByOne) {
    write_version_one();
    for (int i = 0; i < 60; ++i)
        test::write_synthetic_file(source("1.0.0") / ("assets/a" + std::to_string(i) + ".bin"), 6'000 + 10 * i,
                                   static_cast<std::uint64_t>(20 + i), true);
    auto v1 = publish("1.0.0");
    auto source = signed_source(v1);
    auto accepted = fetch(source);
    ASSERT_TRUE(accepted.has_value()) << accepted.error().detail_text;
    auto check = check_local_files(accepted->manifest, layout(), std::nullopt, CheckDepth::Quick, nullptr, nullptr, 2);
    auto run = install(v1, handle(), make_object_locator(source, object_paths_of(accepted->manifest, check->pending)));
    ASSERT_EQ(run.outcome.kind, InstallOutcome::Kind::Finished) << run.outcome.message;
    expect_installed("1.0.0");
    // One batch from where the large files start and at most one from where the small ones do.
    EXPECT_LE(m_backend.requests_to("/api/content/1002/linux/urls").size(), 2u);
}

// Every game the demo store sells is in the demo catalogue, so a bought one reaches the library. Each game
// the demo world publishes is there with an app id and a Linux manifest, installs the way a signed-in
// launcher fetches it, and has a manifest a signed-out launcher can verify.
TEST_F(ManifestFetch, DemoWorldServesItsInstallableGames) {
    testing::FakeBackend demo;
    testing::install_demo_world(demo);
    test::install_demo_game(demo);
    test::install_demo_lanterns(demo);
    test::install_demo_store_games(demo);
    const auto catalog = testing::run_task(
        m_runtime, api::fetch_game_catalog(api::make_http_client(), api::catalog_url(demo.base_url() + "/cdn/")));
    ASSERT_TRUE(catalog.has_value());

    const auto sold = testing::run_task(
        m_runtime, api::fetch_store_catalog(api::api_client_for(demo.base_url(), api::make_http_client())));
    ASSERT_TRUE(sold.has_value());
    ASSERT_FALSE(sold->empty());
    for (const auto& game : *sold)
        EXPECT_NE(std::ranges::find(catalog->games, game.id, &api::GameEntry::id), catalog->games.end()) << game.id;

    struct Game {
        std::string id;
        std::uint32_t app_id;
        std::string executable;
    };
    std::vector<Game> games{{"emberfold", 1002, "emberfold.x86_64"}, {"lanterns", 1003, "lanterns.x86_64"}};
    for (const auto& game : testing::demo_store_catalog_games())
        if (game.linux_build) games.push_back({game.id, game.app_id, game.id + ".x86_64"});
    for (const auto& game : games) {
        SCOPED_TRACE(game.id);
        const auto entry = std::ranges::find(catalog->games, game.id, &api::GameEntry::id);
        ASSERT_NE(entry, catalog->games.end());
        EXPECT_EQ(entry->app_id, game.app_id);
        EXPECT_EQ(entry->platforms.at("linux").manifest, game.id + "/manifest-linux.json");
        m_options.game_id = game.id;

        // As a signed-in launcher asks for it.
        ContentSourceInputs inputs;
        inputs.server_url = demo.base_url() + "/cdn/";
        inputs.content_api = new_content_api_client(
            api::new_session_api_client(demo.base_url(), api::make_http_client(), api::SessionToken("demo-session")));
        auto source = *choose_content_source(*entry, inputs);
        ASSERT_EQ(source.mode, ContentSource::Mode::Signed);
        auto accepted = testing::run_task(
            m_runtime, fetch_manifest(source, api::make_http_client(), test::dev_public_key(), "0.3.19"));
        ASSERT_TRUE(accepted.has_value()) << accepted.error().detail_text;
        EXPECT_EQ(accepted->manifest.game_id, game.id);
        auto check =
            check_local_files(accepted->manifest, layout(), std::nullopt, CheckDepth::Quick, nullptr, nullptr, 2);
        InstallContext context{&m_runtime,
                               handle(),
                               api::new_patcher_http_client(),
                               make_object_locator(source, object_paths_of(accepted->manifest, check->pending)),
                               {},
                               4};
        InstallJob job{layout(), std::move(*accepted), check->pending, std::nullopt};
        auto outcome = testing::run_task(m_runtime, run_install(std::move(job), std::move(context)));
        ASSERT_EQ(outcome.kind, InstallOutcome::Kind::Finished) << outcome.message;
        auto marker = read_installed_marker(game_dir());
        ASSERT_TRUE(marker.has_value());
        EXPECT_EQ(marker->exec_linux, game.executable);
        EXPECT_EQ(fs::status(game_dir() / game.executable).permissions() & fs::perms::owner_exec,
                  fs::perms::owner_exec);
        EXPECT_FALSE(demo.requests_to("/api/content/" + std::to_string(game.app_id) + "/linux/urls").empty());

        // Signed out, the catalogue's manifest under the storage base.
        inputs.content_api.reset();
        source = *choose_content_source(*entry, inputs);
        ASSERT_EQ(source.mode, ContentSource::Mode::Plain);
        EXPECT_TRUE(testing::run_task(
            m_runtime, fetch_manifest(source, api::make_http_client(), test::dev_public_key(), "0.3.19")));
    }
}

// `make run` publishes the demo games once: a later backend given the same folder serves that
// publication without publishing again, installs from it alike, and publishes again once the game's
// program changed.
TEST_F(ManifestFetch, DemoGamesKeptFromAnEarlierRunAreServedAgainUntilTheirProgramChanges) {
    test::TempDir kept;
    const fs::path program = kept.path() / "program";
    test::write_file_bytes(program, "#!/bin/sh\necho one\n");
    const fs::path recipe = kept.path() / "published" / "emberfold" / "recipe";
    const auto publish = [&](testing::FakeBackend& backend) {
        testing::install_demo_world(backend);
        test::install_demo_game(backend, program, kept.path() / "published");
        test::install_demo_lanterns(backend, std::nullopt, kept.path() / "published");
    };
    // The manifest a signed-in launcher gets of `branch`, and the backend's answer to it.
    const auto manifest_of = [&](testing::FakeBackend& backend, const char* branch) {
        const auto catalog = testing::run_task(
            m_runtime,
            api::fetch_game_catalog(api::make_http_client(), api::catalog_url(backend.base_url() + "/cdn/")));
        EXPECT_TRUE(catalog.has_value());
        const auto entry = std::ranges::find(catalog->games, std::string("emberfold"), &api::GameEntry::id);
        ContentSourceInputs inputs;
        inputs.server_url = backend.base_url() + "/cdn/";
        inputs.branch = branch;
        inputs.content_api = new_content_api_client(api::new_session_api_client(
            backend.base_url(), api::make_http_client(), api::SessionToken("demo-session")));
        auto source = *choose_content_source(*entry, inputs);
        return std::pair{source, fetch(source)};
    };

    std::string first_manifest;
    {
        testing::FakeBackend first;
        publish(first);
        auto [source, accepted] = manifest_of(first, "default");
        ASSERT_TRUE(accepted.has_value()) << accepted.error().detail_text;
        first_manifest = core::content::serialize_manifest(accepted->manifest);
    }
    ASSERT_TRUE(fs::exists(recipe));
    const auto published_at = fs::last_write_time(recipe);

    testing::FakeBackend second;
    publish(second);
    EXPECT_EQ(fs::last_write_time(recipe), published_at) << "published again";
    auto [source, accepted] = manifest_of(second, "default");
    ASSERT_TRUE(accepted.has_value()) << accepted.error().detail_text;
    EXPECT_EQ(core::content::serialize_manifest(accepted->manifest), first_manifest);
    const auto beta = manifest_of(second, "beta").second;
    ASSERT_TRUE(beta.has_value()) << beta.error().detail_text;
    EXPECT_EQ(beta->manifest.version, "1.1.0");
    m_options.game_id = "emberfold";
    auto check = check_local_files(accepted->manifest, layout(), std::nullopt, CheckDepth::Quick, nullptr, nullptr, 2);
    InstallContext context{&m_runtime,
                           handle(),
                           api::new_patcher_http_client(),
                           make_object_locator(source, object_paths_of(accepted->manifest, check->pending)),
                           {},
                           4};
    InstallJob job{layout(), std::move(*accepted), check->pending, std::nullopt};
    auto outcome = testing::run_task(m_runtime, run_install(std::move(job), std::move(context)));
    ASSERT_EQ(outcome.kind, InstallOutcome::Kind::Finished) << outcome.message;
    EXPECT_EQ(test::read_file_bytes(game_dir() / "emberfold.x86_64"), "#!/bin/sh\necho one\n");

    // A rebuilt program is published again.
    test::write_file_bytes(program, "#!/bin/sh\necho two, longer\n");
    testing::FakeBackend third;
    publish(third);
    EXPECT_NE(test::read_file_bytes(recipe), "") << "no recipe";
    auto [third_source, republished] = manifest_of(third, "default");
    ASSERT_TRUE(republished.has_value()) << republished.error().detail_text;
    EXPECT_NE(core::content::serialize_manifest(republished->manifest), first_manifest);
}

}  // namespace
}  // namespace halvenport::core::content

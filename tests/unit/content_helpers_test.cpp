/*
 * Covers the building blocks of installing content: streaming decompression, path and id checks,
 * work on directory trees, version parsing, size and time texts, and progress reports. Most cases
 * are tables in which each row fixes one boundary, so a changed row is a changed rule. The tree
 * tests run on real files below a directory of their own, since symbolic links are what they are
 * about. The progress tests drive `ProgressMeter` with a hand-moved clock, which makes throttling
 * and rates exact.
 */
#include "core/content/manifest.hpp"
#include "core/content/progress.hpp"
#include "core/content/safe_paths.hpp"
#include "core/content/zstd_stream.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zstd.h>

#include <filesystem>
#include <fstream>

namespace halvenport::core::content {
namespace {

namespace fs = std::filesystem;

std::span<const std::byte> bytes_of(std::string_view text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

// Feeds the input in pieces of `step` bytes, which must not be zero or the loop would never
// advance. A failed piece ends decoding and returns what was produced so far. `finish` has to be
// called after the last piece, because only then is an incomplete frame known to be an error.
std::string decode_all(std::string_view compressed, std::uint64_t limit, std::size_t step,
                       std::expected<void, ZstdError>* status) {
    ZstdStreamDecoder decoder(limit);
    std::string out;
    // Returning true tells the decoder to carry on; these tests never stop it from the sink.
    auto sink = [&](std::span<const std::byte> b) {
        out.append(reinterpret_cast<const char*>(b.data()), b.size());
        return true;
    };
    for (std::size_t i = 0; i < compressed.size(); i += step) {
        *status = decoder.feed(bytes_of(compressed.substr(i, step)), sink);
        if (!*status) return out;
    }
    *status = decoder.finish();
    return out;
}

TEST(ZstdStream, DecodesInAnyPieceSize) {
    std::string text;
    for (int i = 0; i < 200'000; ++i) text += std::to_string(i * 7919 % 1000);
    std::string compressed = zstd_compress(bytes_of(text), 3);
    ASSERT_LT(compressed.size(), text.size());
    // One-byte pieces split every header and block, while the full size delivers the frame in a
    // single call. The limit equals the output size, so reaching it exactly is allowed.
    for (std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, compressed.size()}) {
        std::expected<void, ZstdError> status;
        EXPECT_EQ(decode_all(compressed, text.size(), step, &status), text) << step;
        EXPECT_TRUE(status.has_value());
    }
}

TEST(ZstdStream, FrameEndingExactlyAtTheOutputBufferSizeIsComplete) {
    // When the output exactly fills the buffer, a full buffer alone does not tell whether more is
    // waiting. The decoder must still see that the frame has ended, for one buffer and for two.
    for (std::size_t size : {ZSTD_DStreamOutSize(), 2 * ZSTD_DStreamOutSize()}) {
        std::string text(size, '\0');
        for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i * 7919 % 16);
        std::expected<void, ZstdError> status;
        EXPECT_EQ(decode_all(zstd_compress(bytes_of(text), 3), text.size(), 1 << 20, &status), text);
        EXPECT_TRUE(status.has_value()) << size;
    }
}

TEST(ZstdStream, RejectsBombsTruncationGarbageAndHugeWindows) {
    std::string zeros(1 << 20, '\0');
    std::string bomb = zstd_compress(bytes_of(zeros), 19);
    std::expected<void, ZstdError> status;
    // The limit is one byte short of the real output, the tightest case that must fail. A megabyte
    // of zeros packs into very little input, so the input size gives no warning.
    decode_all(bomb, zeros.size() - 1, 4096, &status);
    EXPECT_EQ(status.error(), ZstdError::too_large);

    std::string text(100'000, 'x');
    for (std::size_t i = 0; i < text.size(); i += 3) text[i] = static_cast<char>('a' + i % 26);
    std::string compressed = zstd_compress(bytes_of(text), 3);
    // Losing the last five bytes leaves everything before them valid, so this must be reported as
    // `truncated` and not as `corrupt`.
    decode_all(compressed.substr(0, compressed.size() - 5), text.size(), 4096, &status);
    EXPECT_EQ(status.error(), ZstdError::truncated);

    decode_all("this is not zstd at all", 1000, 4096, &status);
    EXPECT_EQ(status.error(), ZstdError::corrupt);

    // A frame made with a 64 MiB window is refused before the decoder allocates it.
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, 26);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 0);
    std::string big_window(ZSTD_compressBound(text.size()), '\0');
    big_window.resize(ZSTD_compress2(cctx, big_window.data(), big_window.size(), text.data(), text.size()));
    ZSTD_freeCCtx(cctx);
    decode_all(big_window, text.size(), 4096, &status);
    EXPECT_EQ(status.error(), ZstdError::corrupt);
}

TEST(SafePaths, RelativePathTable) {
    struct Case {
        std::string_view path;
        bool safe;
    };
    // Rules apply to whole components: `..data` is an ordinary name, while `..` alone is refused
    // wherever it stands. Empty components are refused too, which rules out a leading, doubled or
    // trailing slash. The explicit length of 3 keeps the embedded NUL, which would otherwise end
    // the string at `a` and make it pass.
    for (auto [path, safe] : {Case{"game.x86_64", true}, Case{"data/level 1/map.bin", true}, Case{"..data", true},
                              Case{"a/.hidden", true}, Case{"", false}, Case{"/etc/passwd", false}, Case{"../x", false},
                              Case{"a/../../x", false}, Case{"a/./b", false}, Case{".", false}, Case{"a//b", false},
                              Case{"a/", false}, Case{"a/..", false}, Case{std::string_view("a\0b", 3), false}}) {
        EXPECT_EQ(is_safe_relative_path(path), safe) << path;
    }
}

TEST(SafePaths, GameIdTable) {
    struct Case {
        std::string_view id;
        bool plain;
    };
    // An id must be a single path component, so separators and dot names are refused, though
    // spaces are fine. `downloading` is refused as a reserved word even though its form is valid.
    for (auto [id, plain] : {Case{"emberfold", true}, Case{"the-gloam", true}, Case{"Game 2", true}, Case{"", false},
                             Case{".", false}, Case{"..", false}, Case{"downloading", false}, Case{"a/b", false},
                             Case{"/abs", false}, Case{std::string_view("a\0", 2), false}}) {
        EXPECT_EQ(is_plain_game_id(id), plain) << id;
    }
}

// Gives each test an empty directory named after it. Clearing it in `SetUp` as well as in
// `TearDown` removes anything that a crashed run left under the same name.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = halvenport::test::process_temp_dir() /
                 ("hp_core_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }
    static void write(const fs::path& path, std::string_view text) {
        fs::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and can be read at once.
        std::ofstream(path, std::ios::binary) << text;
    }
    fs::path m_root;
};

using SafeTree = TempDir;

TEST_F(SafeTree, CreateRealDirectoriesRefusesToGoThroughLinksOrFiles) {
    fs::create_directories(m_root / "game");
    fs::create_directories(m_root / "outside");
    fs::create_directory_symlink(m_root / "outside", m_root / "game" / "link");
    write(m_root / "game" / "file", "x");
    // Missing levels are created one below the other, all of them real directories.
    EXPECT_TRUE(create_real_directories(m_root / "game", "a/b/c").has_value());
    EXPECT_TRUE(fs::is_directory(m_root / "game/a/b/c"));
    EXPECT_FALSE(create_real_directories(m_root / "game", "link/sub").has_value());
    // The error alone is not enough: this shows that nothing was created through the link before
    // the call gave up.
    EXPECT_FALSE(fs::exists(m_root / "outside" / "sub"));
    EXPECT_FALSE(create_real_directories(m_root / "game", "file/sub").has_value());
    EXPECT_FALSE(create_real_directories(m_root / "game", "../escape").has_value());
}

// Links to a directory and to a file are both placed in the tree, since following either would
// destroy data outside it.
TEST_F(SafeTree, RemoveTreeDeletesLinksNotTheirTargets) {
    write(m_root / "outside" / "precious.txt", "keep me");
    write(m_root / "game" / "data" / "a.bin", "a");
    fs::create_directory_symlink(m_root / "outside", m_root / "game" / "data" / "to_outside");
    fs::create_symlink(m_root / "outside" / "precious.txt", m_root / "game" / "file_link");
    ASSERT_TRUE(remove_tree(m_root / "game").has_value());
    // `symlink_status` does not follow links, so a leftover dangling link would still count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_root / "game")));
    EXPECT_TRUE(fs::exists(m_root / "outside" / "precious.txt"));
    // A missing tree counts as already removed, so callers need no check beforehand.
    EXPECT_TRUE(remove_tree(m_root / "missing").has_value());
}

TEST_F(SafeTree, CopyTreeKeepsModesAndCopiesLinksAsLinks) {
    write(m_root / "src" / "bin" / "game", "#!/bin/sh\n");
    fs::permissions(m_root / "src" / "bin" / "game", fs::perms(0755));
    write(m_root / "src" / "readme.txt", "hello");
    write(m_root / "outside" / "big.bin", std::string(10000, 'z'));
    fs::create_directory_symlink(m_root / "outside", m_root / "src" / "escape");
    auto stats = copy_tree(m_root / "src", m_root / "dst");
    ASSERT_TRUE(stats.has_value());
    // Two files hold 15 bytes: 10 for the script line with its newline and 5 for `hello`. The two
    // ones are the link and the `bin` directory; the tree's root is not counted, nor are the
    // 10,000 bytes behind the link.
    EXPECT_EQ(*stats, (CopyStats{2, 15, 1, 1}));
    EXPECT_EQ(*stats, *measure_tree(m_root / "dst"));
    EXPECT_EQ(fs::status(m_root / "dst" / "bin" / "game").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_TRUE(fs::is_symlink(m_root / "dst" / "escape"));
    // The target is copied word for word, so an absolute link still points to the original place
    // and not into the copy.
    EXPECT_EQ(fs::read_symlink(m_root / "dst" / "escape"), m_root / "outside");
    // The copy never follows the link: the outside file was not duplicated.
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_root / "dst" / "escape" / "big.bin")) &&
                 !fs::is_symlink(m_root / "dst" / "escape"));
    // An existing target is refused.
    EXPECT_FALSE(copy_tree(m_root / "src", m_root / "dst").has_value());
}

TEST(ParseVersion, Table) {
    struct Case {
        std::string_view text;
        Version version;
    };
    // Parsing never fails; a part that cannot be read becomes 0 and the others keep their places.
    // Lowercase `v`s are stripped before uppercase ones, so `vvV2.0` works while `Vv2.0` leaves
    // `v2` and gives 0. A suffix is cut from each part by itself, so `1-rc.2` still has minor 2.
    // Overflow gives 0 rather than the largest value, and parts after the third are ignored.
    for (auto [text, version] : {
             Case{"0.3.19", {0, 3, 19}},
             Case{" v1.2.3 ", {1, 2, 3}},
             Case{"vvV2.0", {2, 0, 0}},
             Case{"Vv2.0", {0, 0, 0}},
             Case{"1.2.3-beta.4", {1, 2, 3}},
             Case{"1-rc.2", {1, 2, 0}},
             Case{"+4.+5.6", {4, 5, 6}},
             Case{"1.x.3", {1, 0, 3}},
             Case{"", {0, 0, 0}},
             Case{"1..3", {1, 0, 3}},
             Case{"99999999999.1.1", {0, 1, 1}},
             Case{"1.2.3.4", {1, 2, 3}},
             Case{"-1.2", {0, 2, 0}},
             Case{"4294967295.0.1", {4294967295u, 0, 1}},
             Case{"1.2 .3", {1, 0, 3}},
         }) {
        EXPECT_EQ(parse_version(text), version) << text;
    }
}

TEST(DownloadFormats, SizeTable) {
    struct Case {
        std::uint64_t bytes;
        std::string_view text;
    };
    // The unit is picked from the raw byte count before rounding, so one byte under a megabyte
    // reads `1024 KB` and not `1.0 MB`. Kilobytes have no decimals, megabytes one and gigabytes
    // two. There is no larger unit, hence 5120 GB for the last row.
    for (auto [bytes, text] :
         {Case{0, "0 B"}, Case{1023, "1023 B"}, Case{1024, "1 KB"}, Case{1536, "2 KB"}, Case{(1 << 20) - 1, "1024 KB"},
          Case{1 << 20, "1.0 MB"}, Case{1572864, "1.5 MB"}, Case{(1ull << 30) - 1, "1024.0 MB"},
          Case{1ull << 30, "1.00 GB"}, Case{5ull << 40, "5120.00 GB"}}) {
        EXPECT_EQ(format_download_size(bytes), text) << bytes;
    }
    EXPECT_EQ(format_download_rate(2048), "2 KB/s");
}

TEST(DownloadFormats, EtaTable) {
    struct Case {
        std::uint64_t secs;
        std::string_view text;
    };
    // Two units at most are shown and the smaller remainder is dropped: 7500 s is 2 h and 300 s,
    // so `2h 5m`. Hours do not roll over into days, so 90000 s reads `25h 0m`.
    for (auto [secs, text] : {Case{0, "0s restantes"}, Case{59, "59s restantes"}, Case{60, "1m 0s"}, Case{187, "3m 7s"},
                              Case{3599, "59m 59s"}, Case{3600, "1h 0m"}, Case{7500, "2h 5m"}, Case{90000, "25h 0m"}}) {
        EXPECT_EQ(format_eta(secs), text) << secs;
    }
}

TEST(ProgressMeterTest, ThrottlesEventsAndMeasuresRatesOverTheWindow) {
    using namespace std::chrono_literals;
    // Declared before `meter`, whose callbacks refer to both this clock and `events`.
    ProgressMeter::Clock::time_point now{};
    std::vector<DownloadProgress> events;
    ProgressMeter meter(
        10'000'000, 4, [&](const DownloadProgress& e) { events.push_back(e); }, [&] { return now; });
    meter.set_phase(DownloadPhase::Downloading, 1, "a.bin");
    // 1 MB/s on the network, 2 MB/s to disk, for 3 s in 50 ms steps.
    for (int i = 0; i < 60; ++i) {
        now += 50ms;
        meter.add_network(50'000);
        meter.add_done(50'000);
        meter.add_disk(100'000);
        meter.tick();
    }
    // Events fall on every other step, from 50 ms to 2950 ms, which makes 30.
    ASSERT_EQ(events.size(), 30u);  // one every 100 ms, never more often
    const auto& last = events.back();
    // Each 50 ms step adds 50,000 network bytes, hence 1,000,000 per second, and twice that for
    // the disk.
    EXPECT_EQ(last.network_bps, 1'000'000u);
    EXPECT_EQ(last.disk_bps, 2'000'000u);
    EXPECT_EQ(last.done_bytes, 2'950'000u);  // the last event was at 2.95 s
    EXPECT_FLOAT_EQ(last.fraction, 0.295f);
    // 7,050,000 bytes are left at 1,000,000 per second, and 7.05 s is cut to 7.
    EXPECT_EQ(last.remaining_secs, 7u);
    EXPECT_EQ(last.file_index, 1u);
    EXPECT_EQ(last.file_count, 4u);
    EXPECT_EQ(last.current_file, "a.bin");

    // A stall: the rate falls to zero once the window holds no new bytes, and no time is promised.
    for (int i = 0; i < 20; ++i) {
        now += 100ms;
        meter.tick();
    }
    EXPECT_EQ(events.back().network_bps, 0u);
    // With a rate of zero there is nothing to divide by, so the value is absent instead of huge or
    // zero.
    EXPECT_FALSE(events.back().remaining_secs.has_value());

    meter.set_phase(DownloadPhase::Verifying, 2, "b.bin");
    meter.file_finished();
    now += 200ms;
    meter.tick();
    // One of four files is finished, which gives 0.25. The 3,000,000 downloaded bytes would have
    // given 0.3, so this phase is not measured by them.
    EXPECT_FLOAT_EQ(events.back().fraction, 0.25f);

    // A phase no tick will follow is told at once, however recent the last event.
    const std::size_t before = events.size();
    meter.set_phase(DownloadPhase::Writing, 4, {});
    // The clock has not moved since the last event, so an ordinary `tick` would be held back by
    // the throttle.
    meter.emit_now();
    ASSERT_EQ(events.size(), before + 1);
    EXPECT_EQ(events.back().phase, DownloadPhase::Writing);
    EXPECT_EQ(events.back().file_index, 4u);
}

// The bar and the byte counts are one count: every event's fraction is its done bytes over its total, and
// that count starts at what a resumed download showed and never goes down, even when counted bytes are
// taken back (a transfer thrown away is earned again before the count moves on).
TEST(ProgressMeterTest, ReportsOneCountThatStartsWhereItWasHeldAndNeverGoesDown) {
    using namespace std::chrono_literals;
    ProgressMeter::Clock::time_point now{};
    std::vector<DownloadProgress> events;
    ProgressMeter meter(
        1000, 2, [&](const DownloadProgress& e) { events.push_back(e); }, [&] { return now; });
    // Sets a floor of 300 without counting any bytes as done, so new bytes show only once they
    // exceed it.
    meter.hold_at_least(300);
    enum class Op { Add, Undo, Hold };
    struct Step {
        Op op;
        std::uint64_t bytes;
        std::uint64_t shown;
    };
    // The shown value follows the larger of the floor and the real count, and never drops. Adding
    // 200 and 150 makes 350; undoing 250 leaves a real count of 100 while 350 stays on show;
    // adding 100 and 180 makes 380. Holding 200 changes nothing, holding 500 lifts the display,
    // and 400 more gives 780. The last 500 would reach 1280 and is capped at the total of 1000.
    const Step steps[] = {
        {Op::Add, 0, 300},   {Op::Add, 200, 300},  {Op::Add, 150, 350},  {Op::Undo, 250, 350}, {Op::Add, 100, 350},
        {Op::Add, 180, 380}, {Op::Hold, 200, 380}, {Op::Hold, 500, 500}, {Op::Add, 400, 780},  {Op::Add, 500, 1000},
    };
    for (const auto& step : steps) {
        if (step.op == Op::Add) meter.add_done(step.bytes);
        if (step.op == Op::Undo) meter.undo_done(step.bytes);
        if (step.op == Op::Hold) meter.hold_at_least(step.bytes);
        // A full throttle interval passes on each step, so every step produces its own event and
        // `events.back()` belongs to it.
        now += 100ms;
        meter.tick();
        ASSERT_FALSE(events.empty());
        const auto& e = events.back();
        EXPECT_EQ(e.done_bytes, step.shown);
        EXPECT_EQ(e.total_bytes, 1000u);
        EXPECT_FLOAT_EQ(e.fraction, download_fraction(e.done_bytes, e.total_bytes));
        EXPECT_FLOAT_EQ(e.fraction, static_cast<float>(step.shown) / 1000.0f);
    }
    EXPECT_EQ(events.size(), std::size(steps));
    // An empty download counts as complete, which also avoids dividing by zero.
    EXPECT_FLOAT_EQ(download_fraction(0, 0), 1.0f);
}

}  // namespace
}  // namespace halvenport::core::content

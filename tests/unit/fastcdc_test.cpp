/*
 * Runs the content-defined chunker over seeded pseudo-random buffers and checks where it cuts. One
 * helper makes the bytes and another gathers the reported chunks into a vector, so most tests
 * compare plain lists of offsets, sizes and digests. The cuts are held against fixed numbers,
 * against a slower reference form and against the size bounds. Further tests cover an edited copy
 * of the input, the same bytes read from a file, and the parameter check.
 */
#include "core/content/fastcdc.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

namespace halvenport::core::content {
namespace {

// Reproducible pseudo-random bytes (xorshift64*), so golden vectors stay valid.
std::vector<std::byte> pseudo_random_bytes(std::size_t size, std::uint64_t seed) {
    // The seed must not be zero: shifts and xors keep a zero state at zero, and every byte would
    // come out the same.
    std::vector<std::byte> data(size);
    std::uint64_t state = seed;
    for (auto& b : data) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        // The multiplication is modulo 2^64, and the byte is taken from the top eight bits of the
        // product.
        b = static_cast<std::byte>((state * 0x2545f4914f6cdd1dULL) >> 56);
    }
    return data;
}

std::vector<ChunkInfo> chunks_of(std::span<const std::byte> data, const ChunkingParams& params) {
    std::vector<ChunkInfo> chunks;
    // The sink answers true for each chunk; the tiling test relies on the whole input being
    // reported this way.
    chunk_bytes(data, params, [&](const ChunkInfo& c) {
        chunks.push_back(c);
        return true;
    });
    return chunks;
}

constexpr ChunkingParams kSmall{2048, 8192, 65536};

TEST(FastCdc, GearTableAndMasksAreFixed) {
    const auto& gear = fastcdc_gear_table();
    EXPECT_EQ(gear[0], 0x8958b45618573591ULL);
    EXPECT_EQ(gear[255], 0x92e4c6a55b8816d8ULL);
    FastCdc cdc(kSmall);
    // The average of 8192 is 2^13, and the two masks lie one bit either side of 13. The 14-bit
    // mask matches about one hash in 16384 and the 12-bit mask about one in 4096, so cutting is
    // harder with the first and easier with the second.
    EXPECT_EQ(std::popcount(cdc.mask_small()), 14);
    EXPECT_EQ(std::popcount(cdc.mask_large()), 12);
    EXPECT_EQ(cdc.mask_small() >> 63, 0u);
}

// Cut points computed by an independent one-byte-per-step script written from docs/formats.md.
TEST(FastCdc, GoldenVectors) {
    // Size and seed belong to the expected numbers below: changing either, or the generator, makes
    // them all stale.
    auto data = pseudo_random_bytes(1 << 20, 0x1234'5678'9abc'def1ULL);
    std::vector<std::uint64_t> offsets;
    for (const auto& c : chunks_of(data, kSmall)) offsets.push_back(c.offset);
    // Must stop the test when it fails, because the next line reads eight elements from the start.
    ASSERT_GE(offsets.size(), 8u);
    std::vector<std::uint64_t> first(offsets.begin(), offsets.begin() + 8);
    // Neighbouring offsets give the sizes: the first chunk has 2446 bytes and the second 11751 -
    // 2446 = 9305.
    EXPECT_EQ(first, (std::vector<std::uint64_t>{0, 2446, 11751, 17226, 26074, 39660, 55880, 60439}));
    EXPECT_EQ(offsets.size(), 101u);
    EXPECT_EQ(offsets.back(), 1030835u);
    auto chunks = chunks_of(data, kSmall);
    EXPECT_EQ(to_hex(chunks.front().sha256), "575fad40696ecadbbb1f50e790c420d4cf729b1dbad1cb1b46f27a7b77c35322");
}

TEST(FastCdc, FastFormCutsWhereTheReferenceCuts) {
    // The last set has a minimum and a maximum that are not powers of two, with the maximum less
    // than twice the average.
    for (const auto& params : {kSmall, ChunkingParams{64, 256, 1024}, ChunkingParams{100, 512, 777}}) {
        auto data = pseudo_random_bytes(300'000, params.avg_size);
        FastCdc cdc(params);
        std::size_t offset = 0;
        while (offset < data.size()) {
            auto rest = std::span(data).subspan(offset);
            std::size_t fast = cdc.cut(rest);
            // The walk advances by the fast cut, so both forms are compared from the same start at
            // each step.
            ASSERT_EQ(fast, fastcdc_cut_reference(rest, params)) << "offset " << offset;
            offset += fast;
        }
    }
}

TEST(FastCdc, ChunksTileTheInputWithinTheirBounds) {
    // Zero bytes must give no chunk at all; 2047 and 2049 lie just either side of the minimum size
    // of 2048.
    for (std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{2047}, std::size_t{2049}, std::size_t{700'001}}) {
        auto data = pseudo_random_bytes(size, size + 7);
        auto chunks = chunks_of(data, kSmall);
        std::uint64_t expected = 0;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].offset, expected);
            EXPECT_GT(chunks[i].size, 0u);
            EXPECT_LE(chunks[i].size, kSmall.max_size);
            // The last chunk is whatever remains and may be shorter than the minimum.
            if (i + 1 < chunks.size()) {
                EXPECT_GE(chunks[i].size, kSmall.min_size);
            }
            EXPECT_EQ(chunks[i].sha256,
                      sha256_of(std::string_view(reinterpret_cast<const char*>(data.data()) + chunks[i].offset,
                                                 chunks[i].size)));
            expected += chunks[i].size;
        }
        EXPECT_EQ(expected, size);
    }
    // Input without any cut point (all zero) is cut at max_size.
    std::vector<std::byte> zeros(200'000);
    // 200000 zero bytes give three chunks of 65536 and a tail of 3392, which the second half of
    // the condition admits.
    for (const auto& c : chunks_of(zeros, kSmall)) {
        EXPECT_TRUE(c.size == kSmall.max_size || c.offset + c.size == zeros.size());
    }
}

TEST(FastCdc, BoundariesResynchroniseAfterAnInsertion) {
    auto data = pseudo_random_bytes(1 << 20, 99);
    auto edited = data;
    std::vector<std::byte> insert(100, std::byte{0x5a});
    edited.insert(edited.begin() + 300'000, insert.begin(), insert.end());
    // Chunks are matched by digest because every offset behind the insertion moves by 100 bytes.
    std::set<Sha256Digest> before;
    for (const auto& c : chunks_of(data, kSmall)) before.insert(c.sha256);
    auto after = chunks_of(edited, kSmall);
    std::size_t changed = 0;
    for (const auto& c : after) changed += before.contains(c.sha256) ? 0 : 1;
    // Without enough chunks, the small limit on changed ones would prove little.
    EXPECT_GE(after.size(), 50u);
    EXPECT_LE(changed, 3u) << "an insertion should disturb only the chunks around it";
}

TEST(FastCdc, FileChunkingMatchesInMemoryChunking) {
    auto data = pseudo_random_bytes(3 * 65536 + 12345, 5);
    auto path = halvenport::test::process_temp_dir() / "fastcdc_file_test.bin";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before it is chunked.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    std::vector<ChunkInfo> from_file;
    ASSERT_TRUE(chunk_file(path, kSmall, [&](const ChunkInfo& c) {
                    from_file.push_back(c);
                    return true;
                }).has_value());
    auto in_memory = chunks_of(data, kSmall);
    ASSERT_EQ(from_file.size(), in_memory.size());
    for (std::size_t i = 0; i < in_memory.size(); ++i) {
        EXPECT_EQ(from_file[i].offset, in_memory[i].offset);
        EXPECT_EQ(from_file[i].sha256, in_memory[i].sha256);
    }
    std::filesystem::remove(path);
}

TEST(FastCdc, ChunkingSizesAreBounded) {
    struct Case {
        ChunkingParams params;
        bool ok;
    };
    for (const auto& [params, ok] : {
             Case{{256u << 10, 1u << 20, 4u << 20}, true},
             Case{{64, 256, 1024}, true},
             Case{{64, 1000, 4096}, false},              // not a power of two
             Case{{32, 256, 1024}, false},               // min too small
             Case{{256, 256, 1024}, false},              // min not below avg
             Case{{64, 256, 256}, false},                // max not above avg
             Case{{1024, 32u << 20, 64u << 20}, false},  // avg too large
             Case{{1024, 1u << 20, 65u << 20}, false},   // max too large
             Case{{0, 0, 0}, false},
         }) {
        // An empty problem text means the sizes are accepted.
        EXPECT_EQ(chunking_params_problem(params).empty(), ok)
            << params.min_size << "/" << params.avg_size << "/" << params.max_size;
    }
}

}  // namespace
}  // namespace halvenport::core::content

#pragma once

#include "core/content/sha256.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <system_error>

namespace halvenport::core::content {

inline constexpr std::string_view kFastCdcScheme = "fastcdc-2020";

// Sizes a publisher may choose; anything outside is refused so that a manifest cannot make the
// launcher cut absurdly small or large blocks.
inline constexpr std::uint32_t kMinChunkSizeFloor = 64;
inline constexpr std::uint32_t kMinAvgChunkSize = 256;
inline constexpr std::uint32_t kMaxAvgChunkSize = 16u << 20;
inline constexpr std::uint32_t kMaxChunkSizeCeiling = 64u << 20;

struct ChunkingParams {
    std::uint32_t min_size = 256u << 10;
    std::uint32_t avg_size = 1u << 20;
    std::uint32_t max_size = 4u << 20;
};

// Empty when usable; otherwise what is wrong, for the log.
std::string chunking_params_problem(const ChunkingParams& params);

// FastCDC (2020): gear hash, normalised chunking at level 1, two bytes per step, cut-point skipping
// below min_size. The gear table and masks are fixed by docs/formats.md; the publisher uses this same
// code, so changing anything here breaks every delta update.
class FastCdc {
public:
    // `params` must pass chunking_params_problem().
    explicit FastCdc(const ChunkingParams& params);

    // The length of the chunk that starts at data[0]; `data` is the rest of the input (or at least
    // max_size bytes of it). Never 0 for non-empty data, never more than max_size.
    std::size_t cut(std::span<const std::byte> data) const;

    const ChunkingParams& params() const { return m_params; }
    std::uint64_t mask_small() const { return m_mask_s; }
    std::uint64_t mask_large() const { return m_mask_l; }

private:
    ChunkingParams m_params;
    std::uint64_t m_mask_s = 0;
    std::uint64_t m_mask_l = 0;
    std::uint64_t m_mask_s_ls = 0;
    std::uint64_t m_mask_l_ls = 0;
};

// The reference form: one byte per step, exactly as docs/formats.md states it. Slow; kept for tests
// that prove the fast form cuts at the same places.
std::size_t fastcdc_cut_reference(std::span<const std::byte> data, const ChunkingParams& params);

// The 256-entry gear table.
const std::array<std::uint64_t, 256>& fastcdc_gear_table();

struct ChunkInfo {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    Sha256Digest sha256{};
};

using ChunkVisitor = std::function<bool(const ChunkInfo&)>;  // false stops the walk

// Cuts a file into chunks and hashes each, reading it sequentially once.
std::expected<void, std::error_code> chunk_file(const std::filesystem::path& path, const ChunkingParams& params,
                                                const ChunkVisitor& visit);

// The same over what remains to be read from an open descriptor (which stays open).
std::expected<void, std::error_code> chunk_fd(int fd, const ChunkingParams& params, const ChunkVisitor& visit);

// The same over bytes in memory.
void chunk_bytes(std::span<const std::byte> data, const ChunkingParams& params, const ChunkVisitor& visit);

}  // namespace halvenport::core::content

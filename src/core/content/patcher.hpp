#pragma once

#include "core/content/manifest.hpp"
#include "core/content/sha256.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <system_error>
#include <vector>

namespace halvenport::core::content {

// How to rebuild one file from the old copy on disk and the manifest's blocks.
struct DeltaPlan {
    struct Step {
        std::size_t chunk = 0;                    // index into ManifestFile::chunks
        std::optional<std::uint64_t> old_offset;  // copy from the old file here, else fetch the block
    };
    std::vector<Step> steps;
    std::uint64_t fetch_object_bytes = 0;  // compressed block bytes to download
    std::uint64_t reused_bytes = 0;        // bytes copied from the old file
};

// Cuts the old file (an open descriptor) with the manifest's chunking, indexes its chunks by SHA-256,
// and maps each new chunk to an old one with the same content, or to its block download.
std::expected<DeltaPlan, std::error_code> plan_delta(int old_fd, const ManifestFile& file,
                                                     const ChunkingParams& params);

// Copies `size` bytes at `offset` of `from` to the end of `to` (both open descriptors), hashing them.
std::expected<void, std::error_code> copy_range_hashed(int from, std::uint64_t offset, std::uint64_t size, int to,
                                                       Sha256& hash);

}  // namespace halvenport::core::content

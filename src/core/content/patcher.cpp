#include "core/content/patcher.hpp"

#include "core/content/io_buffer.hpp"

#include <unistd.h>

#include <cerrno>
#include <map>

namespace halvenport::core::content {

std::expected<DeltaPlan, std::error_code> plan_delta(int old_fd, const ManifestFile& file,
                                                     const ChunkingParams& params) {
    std::map<Sha256Digest, std::uint64_t> old_chunks;
    std::map<Sha256Digest, std::uint32_t> old_sizes;
    auto walked = chunk_fd(old_fd, params, [&](const ChunkInfo& chunk) {
        if (old_chunks.emplace(chunk.sha256, chunk.offset).second) old_sizes.emplace(chunk.sha256, chunk.size);
        return true;
    });
    if (!walked) return std::unexpected(walked.error());

    DeltaPlan plan;
    plan.steps.reserve(file.chunks.size());
    for (std::size_t i = 0; i < file.chunks.size(); ++i) {
        const auto& chunk = file.chunks[i];
        DeltaPlan::Step step{i, std::nullopt};
        // The digest was validated with the manifest; a size check guards against a collision in name only.
        if (auto digest = parse_sha256_hex(chunk.sha256)) {
            auto found = old_chunks.find(*digest);
            if (found != old_chunks.end() && old_sizes[*digest] == chunk.size) step.old_offset = found->second;
        }
        if (step.old_offset)
            plan.reused_bytes += chunk.size;
        else
            plan.fetch_object_bytes += chunk.object_size;
        plan.steps.push_back(step);
    }
    return plan;
}

std::expected<void, std::error_code> copy_range_hashed(int from, std::uint64_t offset, std::uint64_t size, int to,
                                                       Sha256& hash) {
    auto buffer = thread_io_buffer();
    while (size > 0) {
        ssize_t n =
            ::pread(from, buffer.data(), std::min<std::uint64_t>(size, buffer.size()), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
        if (n == 0) return std::unexpected(std::make_error_code(std::errc::io_error));  // the old file shrank
        auto piece = std::span(buffer.data(), static_cast<std::size_t>(n));
        hash.update(piece);
        for (std::size_t done = 0; done < piece.size();) {
            ssize_t w = ::write(to, piece.data() + done, piece.size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
            done += static_cast<std::size_t>(w);
        }
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::uint64_t>(n);
    }
    return {};
}

}  // namespace halvenport::core::content

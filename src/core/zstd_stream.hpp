#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>

struct ZSTD_DCtx_s;

namespace halvenport::core {

// The largest back-reference window a frame may ask for (32 MiB): bounds what decoding allocates,
// whatever the object claims.
inline constexpr int kZstdWindowLogMax = 25;

enum class ZstdError {
    corrupt,      // not a zstd frame, damaged, or asks for a window above the limit
    too_large,    // more output than the caller allowed
    truncated,    // input ended inside a frame
    sink_failed,  // the output sink refused the bytes
};

// Streaming decoder for one or more concatenated zstd frames, with a hard cap on the output.
class ZstdStreamDecoder {
public:
    using Sink = std::function<bool(std::span<const std::byte>)>;

    explicit ZstdStreamDecoder(std::uint64_t max_output);
    ZstdStreamDecoder(const ZstdStreamDecoder&) = delete;
    ZstdStreamDecoder& operator=(const ZstdStreamDecoder&) = delete;
    ~ZstdStreamDecoder();

    // Decodes `input` and hands every produced block to `sink`.
    std::expected<void, ZstdError> feed(std::span<const std::byte> input, const Sink& sink);
    // Fails when the input stopped inside a frame.
    std::expected<void, ZstdError> finish() const;

    std::uint64_t produced() const { return m_produced; }

private:
    ZSTD_DCtx_s* m_ctx = nullptr;
    std::uint64_t m_max_output;
    std::uint64_t m_produced = 0;
    std::size_t m_pending_hint = 0;  // last return of ZSTD_decompressStream; 0 = at a frame boundary
    std::unique_ptr<char[]> m_out;
    std::size_t m_out_size = 0;
};

// Compresses bytes into one frame (publisher and test support).
std::string zstd_compress(std::span<const std::byte> input, int level);

}  // namespace halvenport::core

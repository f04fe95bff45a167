#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>

struct ZSTD_DCtx_s;

namespace halvenport::core::content {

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

    // Called at the end of each frame with the input consumed and the output produced since the start
    // (or the last reset), after the frame's last output went to the sink.
    using FrameEnd = std::function<void(std::uint64_t consumed, std::uint64_t produced)>;

    // Decodes `input` and hands every produced block to `sink`.
    std::expected<void, ZstdError> feed(std::span<const std::byte> input, const Sink& sink,
                                        const FrameEnd& frame_end = {});
    // Fails when the input stopped inside a frame.
    std::expected<void, ZstdError> finish() const;
    // Starts a new stream with a new cap, keeping the decoder's buffers.
    void reset(std::uint64_t max_output);

    std::uint64_t produced() const { return m_produced; }

private:
    ZSTD_DCtx_s* m_ctx = nullptr;
    std::uint64_t m_max_output;
    std::uint64_t m_produced = 0;
    std::uint64_t m_consumed = 0;
    std::size_t m_pending_hint = 0;  // last return of ZSTD_decompressStream; 0 = at a frame boundary
    std::unique_ptr<char[]> m_out;
    std::size_t m_out_size = 0;
};

// Compresses bytes into one frame (publisher and test support).
std::string zstd_compress(std::span<const std::byte> input, int level);

// Compresses bytes into independent frames of `frame_size` input bytes each (the last one the rest),
// so that decoding can start again at any frame end (publisher and test support).
std::string zstd_compress_frames(std::span<const std::byte> input, int level, std::uint64_t frame_size);

}  // namespace halvenport::core::content

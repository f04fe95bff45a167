/*
 * Decodes concatenated zstd frames piece by piece under an output cap, and compresses buffers into
 * such frames. feed carries the decoder's state, the byte counts and the last hint from call to
 * call, and finish reads that hint to tell a complete stream from a cut one. After an error, call
 * reset before feeding again.
 */
#include "core/content/zstd_stream.hpp"

#include <zstd.h>

#include <algorithm>
#include <new>

namespace halvenport::core::content {

ZstdStreamDecoder::ZstdStreamDecoder(std::uint64_t max_output)
    : m_ctx(ZSTD_createDCtx()),
      m_max_output(max_output),
      m_out(std::make_unique_for_overwrite<char[]>(ZSTD_DStreamOutSize())),
      m_out_size(ZSTD_DStreamOutSize()) {
    if (m_ctx == nullptr) throw std::bad_alloc();
    ZSTD_DCtx_setParameter(m_ctx, ZSTD_d_windowLogMax, kZstdWindowLogMax);
}

ZstdStreamDecoder::~ZstdStreamDecoder() {
    ZSTD_freeDCtx(m_ctx);
}

std::expected<void, ZstdError> ZstdStreamDecoder::feed(std::span<const std::byte> input, const Sink& sink,
                                                       const FrameEnd& frame_end) {
    ZSTD_inBuffer in{input.data(), input.size(), 0};
    for (;;) {
        ZSTD_outBuffer out{m_out.get(), m_out_size, 0};
        const std::size_t before = in.pos;
        std::size_t ret = ZSTD_decompressStream(m_ctx, &out, &in);
        if (ZSTD_isError(ret)) return std::unexpected(ZstdError::corrupt);
        m_consumed += in.pos - before;
        // A zero return counts as a frame end if this call moved bytes or the frame was still open
        // before it; otherwise an idle call could report the same end twice.
        const bool ended_now = ret == 0 && (m_pending_hint != 0 || in.pos != before || out.pos > 0);
        m_pending_hint = ret;
        if (out.pos > 0) {
            // The subtraction cannot wrap, as m_produced stays within the cap. With a cap of 100
            // and 90 produced, a block of 11 exceeds the 10 left and is withheld from the sink,
            // which already has the earlier blocks.
            if (out.pos > m_max_output - m_produced) return std::unexpected(ZstdError::too_large);
            m_produced += out.pos;
            if (!sink(std::as_bytes(std::span(m_out.get(), out.pos)))) return std::unexpected(ZstdError::sink_failed);
        }
        if (ended_now && frame_end) frame_end(m_consumed, m_produced);
        // A full output buffer may hide more output for input already consumed, unless the frame just
        // ended (asking again would only start waiting for another frame).
        if (in.pos == in.size && (out.pos < out.size || ret == 0)) return {};
    }
}

std::expected<void, ZstdError> ZstdStreamDecoder::finish() const {
    if (m_pending_hint != 0) return std::unexpected(ZstdError::truncated);
    return {};
}

void ZstdStreamDecoder::reset(std::uint64_t max_output) {
    // A session-only reset keeps the window limit set in the constructor.
    ZSTD_DCtx_reset(m_ctx, ZSTD_reset_session_only);
    m_max_output = max_output;
    m_produced = 0;
    m_consumed = 0;
    m_pending_hint = 0;
}

std::string zstd_compress(std::span<const std::byte> input, int level) {
    std::string out(ZSTD_compressBound(input.size()), '\0');
    std::size_t n = ZSTD_compress(out.data(), out.size(), input.data(), input.size(), level);
    // Even empty input compresses to a non-empty frame, so an empty result means failure;
    // zstd_compress_frames relies on this.
    if (ZSTD_isError(n)) return {};
    out.resize(n);
    return out;
}

std::string zstd_compress_frames(std::span<const std::byte> input, int level, std::uint64_t frame_size) {
    if (frame_size == 0 || input.size() <= frame_size) return zstd_compress(input, level);
    std::string out;
    // With a frame_size of 4, 10 bytes become frames of 4, 4 and 2.
    for (std::size_t at = 0; at < input.size(); at += frame_size) {
        auto frame = zstd_compress(input.subspan(at, std::min<std::size_t>(frame_size, input.size() - at)), level);
        if (frame.empty()) return {};
        out += frame;
    }
    return out;
}

}  // namespace halvenport::core::content

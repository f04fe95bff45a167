#include "core/zstd_stream.hpp"

#include <zstd.h>

#include <new>

namespace halvenport::core {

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

std::expected<void, ZstdError> ZstdStreamDecoder::feed(std::span<const std::byte> input, const Sink& sink) {
    ZSTD_inBuffer in{input.data(), input.size(), 0};
    for (;;) {
        ZSTD_outBuffer out{m_out.get(), m_out_size, 0};
        std::size_t ret = ZSTD_decompressStream(m_ctx, &out, &in);
        if (ZSTD_isError(ret)) return std::unexpected(ZstdError::corrupt);
        m_pending_hint = ret;
        if (out.pos > 0) {
            if (out.pos > m_max_output - m_produced) return std::unexpected(ZstdError::too_large);
            m_produced += out.pos;
            if (!sink(std::as_bytes(std::span(m_out.get(), out.pos)))) return std::unexpected(ZstdError::sink_failed);
        }
        // A full output buffer may hide more output for input already consumed, unless the frame just
        // ended (asking again would only start waiting for another frame).
        if (in.pos == in.size && (out.pos < out.size || ret == 0)) return {};
    }
}

std::expected<void, ZstdError> ZstdStreamDecoder::finish() const {
    if (m_pending_hint != 0) return std::unexpected(ZstdError::truncated);
    return {};
}

std::string zstd_compress(std::span<const std::byte> input, int level) {
    std::string out(ZSTD_compressBound(input.size()), '\0');
    std::size_t n = ZSTD_compress(out.data(), out.size(), input.data(), input.size(), level);
    if (ZSTD_isError(n)) return {};
    out.resize(n);
    return out;
}

}  // namespace halvenport::core

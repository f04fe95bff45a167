#pragma once

// Decoding of downloaded pictures: PNG, JPEG and WebP only, recognised by their leading bytes, within
// fixed size limits, bounded in width. Blocking and CPU-bound: callers run it on the blocking pool.

#include "api/request_error.hpp"

#include <QImage>

#include <cstdint>
#include <expected>
#include <string_view>

namespace halvenport::ui {

inline constexpr int kMaxDecodedSide = 8192;
inline constexpr int kDecoderAllocationMiB = 256;

// The picture as 8-bit RGBA (straight alpha), scaled with a bilinear filter to exactly `width_bound`
// pixels wide when it is wider (height max(1, floor(bound × height ÷ width))). A tall, narrow picture
// is not reduced. Fails with "imagem inválida" (GIF and every other format included) or, for bytes
// that cannot be inspected, "formato de imagem desconhecido".
std::expected<QImage, api::RequestError> decode_image_bytes(std::string_view bytes, std::uint32_t width_bound);

}  // namespace halvenport::ui

#pragma once

// Decoding of downloaded pictures: PNG, JPEG and WebP only, recognised by their leading bytes, within
// fixed size limits, bounded in width. Blocking and CPU-bound: callers run it on the blocking pool.

#include "api/request_error.hpp"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <expected>
#include <string_view>

namespace halvenport::ui {

inline constexpr int kMaxDecodedSide = 8192;
inline constexpr int kDecoderAllocationMiB = 256;

// The size a picture of `size` has within `width_bound`: exactly the bound wide when it is wider (height
// max(1, floor(bound × height ÷ width))), else its own. A tall, narrow picture is not reduced.
QSize bounded_image_size(QSize size, std::uint32_t width_bound);

// The picture's bounded size, read from its header alone: how big it is shown at most, before any pixel
// is decoded. Fails like decode_image_bytes for every format it refuses and for a header it cannot read.
std::expected<QSize, api::RequestError> image_bytes_size(std::string_view bytes, std::uint32_t width_bound);

// The picture as 8-bit RGBA (straight alpha), scaled with a bilinear filter to its bounded size. Fails
// with "imagem inválida" (GIF and every other format included) or, for bytes that cannot be inspected,
// "formato de imagem desconhecido".
std::expected<QImage, api::RequestError> decode_image_bytes(std::string_view bytes, std::uint32_t width_bound);

// The same picture decoded straight at `size` (any size up to the file's own; an invalid size is the
// file's own): the decoder scales while it reads where it can (JPEG), and the result is the one image
// it made, converted in place.
std::expected<QImage, api::RequestError> decode_image_bytes_at(std::string_view bytes, QSize size);

}  // namespace halvenport::ui

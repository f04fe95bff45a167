#include "ui/image_decode.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <mutex>

namespace halvenport::ui {

namespace {

// The Qt format name of the file the bytes begin with; "" for anything we do not decode.
QByteArray sniff_format(std::string_view bytes) {
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "png";
    if (bytes.starts_with("\xFF\xD8\xFF")) return "jpeg";
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "webp";
    return {};
}

api::RequestError invalid(const QString& cause) {
    return api::RequestError("imagem inválida", api::RequestError(cause.toStdString()));
}

}  // namespace

std::expected<QImage, api::RequestError> decode_image_bytes(std::string_view bytes, std::uint32_t width_bound) {
    if (bytes.empty())
        return std::unexpected(api::RequestError("formato de imagem desconhecido", api::RequestError("sem dados")));
    // Qt would decode GIF and other formats too: only the three the store serves are read.
    if (bytes.starts_with("GIF8")) return std::unexpected(invalid(QStringLiteral("GIF não é aceito")));
    const QByteArray format = sniff_format(bytes);
    if (format.isEmpty()) return std::unexpected(invalid(QStringLiteral("formato não aceito")));

    static std::once_flag limit_once;
    std::call_once(limit_once, [] { QImageReader::setAllocationLimit(kDecoderAllocationMiB); });

    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid()) return std::unexpected(invalid(reader.errorString()));
    if (size.width() > kMaxDecodedSide || size.height() > kMaxDecodedSide)
        return std::unexpected(invalid(QStringLiteral("%1 x %2 passa de 8192").arg(size.width()).arg(size.height())));
    QImage image;
    if (!reader.read(&image) || image.isNull()) return std::unexpected(invalid(reader.errorString()));

    if (width_bound > 0 && static_cast<std::uint32_t>(image.width()) > width_bound) {
        const auto height = static_cast<std::uint64_t>(width_bound) * static_cast<std::uint64_t>(image.height()) /
                            static_cast<std::uint64_t>(image.width());
        image = image.scaled(static_cast<int>(width_bound), static_cast<int>(std::max<std::uint64_t>(1, height)),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (image.format() != QImage::Format_RGBA8888) image = image.convertToFormat(QImage::Format_RGBA8888);
    // Detach from the caller's bytes before they go away.
    image.detach();
    return image;
}

}  // namespace halvenport::ui

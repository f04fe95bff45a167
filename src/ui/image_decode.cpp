#include "ui/image_decode.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <mutex>
#include <optional>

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

// A reader over bytes the caller keeps alive, refusing what we never decode before it reads a pixel.
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : m_data(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))), m_buffer(&m_data) {
        static std::once_flag limit_once;
        std::call_once(limit_once, [] { QImageReader::setAllocationLimit(kDecoderAllocationMiB); });
        m_buffer.open(QIODevice::ReadOnly);
        if (bytes.empty()) {
            m_error = api::RequestError("formato de imagem desconhecido", api::RequestError("sem dados"));
            return;
        }
        // Qt would decode GIF and other formats too: only the three the store serves are read.
        if (bytes.starts_with("GIF8")) {
            m_error = invalid(QStringLiteral("GIF não é aceito"));
            return;
        }
        const QByteArray format = sniff_format(bytes);
        if (format.isEmpty()) {
            m_error = invalid(QStringLiteral("formato não aceito"));
            return;
        }
        m_reader.setDevice(&m_buffer);
        m_reader.setFormat(format);
        m_reader.setAutoTransform(false);
        m_size = m_reader.size();
        if (!m_size.isValid()) {
            m_error = invalid(m_reader.errorString());
        } else if (m_size.width() > kMaxDecodedSide || m_size.height() > kMaxDecodedSide) {
            m_error = invalid(QStringLiteral("%1 x %2 passa de 8192").arg(m_size.width()).arg(m_size.height()));
        }
    }

    const std::optional<api::RequestError>& error() const { return m_error; }
    QSize size() const { return m_size; }

    std::expected<QImage, api::RequestError> read(QSize size) {
        if (m_error) return std::unexpected(*m_error);
        if (size.isValid() && !size.isEmpty() && size != m_size) m_reader.setScaledSize(size.boundedTo(m_size));
        QImage image;
        if (!m_reader.read(&image) || image.isNull()) return std::unexpected(invalid(m_reader.errorString()));
        // In place where the formats have one depth (the 32-bit ones every decoder gives for colour).
        image.convertTo(QImage::Format_RGBA8888);
        // Detach from the caller's bytes before they go away.
        image.detach();
        return image;
    }

private:
    QByteArray m_data;
    QBuffer m_buffer;
    QImageReader m_reader;
    QSize m_size;
    std::optional<api::RequestError> m_error;
};

}  // namespace

QSize bounded_image_size(QSize size, std::uint32_t width_bound) {
    if (width_bound == 0 || size.width() <= 0 || static_cast<std::uint32_t>(size.width()) <= width_bound) return size;
    const auto height = static_cast<std::uint64_t>(width_bound) * static_cast<std::uint64_t>(size.height()) /
                        static_cast<std::uint64_t>(size.width());
    return {static_cast<int>(width_bound), static_cast<int>(std::max<std::uint64_t>(1, height))};
}

std::expected<QSize, api::RequestError> image_bytes_size(std::string_view bytes, std::uint32_t width_bound) {
    const Reader reader(bytes);
    if (reader.error()) return std::unexpected(*reader.error());
    return bounded_image_size(reader.size(), width_bound);
}

std::expected<QImage, api::RequestError> decode_image_bytes(std::string_view bytes, std::uint32_t width_bound) {
    Reader reader(bytes);
    return reader.read(bounded_image_size(reader.size(), width_bound));
}

std::expected<QImage, api::RequestError> decode_image_bytes_at(std::string_view bytes, QSize size) {
    Reader reader(bytes);
    return reader.read(size);
}

}  // namespace halvenport::ui

// Decoding downloaded pictures: width bounding, the formats refused, and the size limit checked
// before pixels are read.
#include "ui/image_decode.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <string>

namespace halvenport::ui {
namespace {

// Encodes in memory, so the tests need no picture files. A failed write is reported with the
// writer's own error text, which is where a format the Qt installation cannot write would show up,
// before any decoding is blamed.
std::string encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes.toStdString();
}

// RGB32 has no alpha channel and differs from the RGBA8888 the decoder must return, so the format
// checks prove a conversion. Red is far from green and blue, so swapped channels would miss the
// colour tolerances.
QImage filled(int width, int height, QColor color = QColor(200, 40, 30)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST(ImageDecode, WidthBoundTable) {
    struct Case {
        QSize source;
        std::uint32_t bound;
        QSize expected;
    };
    // Only the width is bounded: 2560 is halved to 1280 and 1440 follows to 720, while 1000x3000
    // stays as it is despite its height. For 5000x2 the scaled height is 2 * 1280 / 5000 = 0.512,
    // which must come out as 1 and not as an empty image. A width equal to the bound is left
    // alone.
    const Case cases[] = {{{2560, 1440}, 1280, {1280, 720}},
                          {{1000, 3000}, 1280, {1000, 3000}},
                          {{5000, 2}, 1280, {1280, 1}},
                          {{1280, 10}, 1280, {1280, 10}}};
    for (const Case& c : cases) {
        auto decoded = decode_image_bytes(encode(filled(c.source.width(), c.source.height()), "png"), c.bound);
        ASSERT_TRUE(decoded) << decoded.error().detailed();
        EXPECT_EQ(decoded->size(), c.expected) << c.source.width() << "x" << c.source.height();
        EXPECT_EQ(decoded->format(), QImage::Format_RGBA8888);
    }
}

TEST(ImageDecode, AcceptedFormatsKeepTheirColours) {
    for (const char* format : {"png", "jpeg", "webp"}) {
        auto decoded = decode_image_bytes(encode(filled(64, 32), format), 1280);
        ASSERT_TRUE(decoded) << format << ": " << decoded.error().detailed();
        EXPECT_EQ(decoded->size(), QSize(64, 32)) << format;
        const QColor pixel = decoded->pixelColor(32, 16);
        // Lossy formats move colours a little; the picture must still be the red one.
        EXPECT_NEAR(pixel.red(), 200, 12) << format;
        EXPECT_NEAR(pixel.green(), 40, 12) << format;
        EXPECT_NEAR(pixel.blue(), 30, 12) << format;
    }
}

TEST(ImageDecode, RefusedInputTable) {
    // One flat row compresses to very few bytes, so this is refused for its width and not for the
    // amount of data. The width table above shows 5000 still being accepted.
    const std::string wide = encode(filled(8193, 1), "png");
    struct Case {
        std::string bytes;
        const char* error;
        const char* why;
    };
    // Only empty input gets the "unknown format" message; unrecognised or damaged bytes count as
    // an invalid picture. The GIF needs its explicit length because it contains zero bytes, at
    // which a plain string literal would be cut off.
    const Case cases[] = {
        {std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x00\x00\x00\x00\x00,"
                     "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                     "D\x01\x00;",
                     43),
         "imagem inválida", "GIF, which Qt itself would decode"},
        {wide, "imagem inválida", "8193 pixels wide"},
        {"<html><body>Entrar na rede</body></html>", "imagem inválida", "an HTML page"},
        {std::string("\x89PNG\r\n\x1a\n", 8) + "broken", "imagem inválida", "a broken PNG"},
        {"", "formato de imagem desconhecido", "no bytes"},
    };
    for (const Case& c : cases) {
        auto decoded = decode_image_bytes(c.bytes, 1280);
        ASSERT_FALSE(decoded) << c.why;
        EXPECT_EQ(decoded.error().message(), c.error) << c.why;
    }
}

TEST(ImageDecode, HeaderSizeAndDecodeAtAskedSizeTable) {
    struct Case {
        const char* format;
        QSize asked;
        QSize expected;
    };
    // An asked size is met exactly, even off the source's ratio: 460 wide at 16:9 would be 258.75
    // high, and 259 is delivered. A default QSize, which is invalid, and a size larger than the
    // source both give the full 1920x1080, so nothing is scaled up.
    const Case cases[] = {{"jpeg", {460, 259}, {460, 259}},
                          {"webp", {460, 259}, {460, 259}},
                          {"png", {460, 259}, {460, 259}},
                          {"jpeg", {}, {1920, 1080}},
                          {"png", {3840, 2160}, {1920, 1080}}};
    for (const Case& c : cases) {
        const std::string bytes = encode(filled(1920, 1080), c.format);
        // Reports the size after bounding, not the stored one: 1920x1080 times 1280/1920 gives
        // 1280x720.
        const auto header = image_bytes_size(bytes, 1280);
        ASSERT_TRUE(header) << c.format << ": " << header.error().detailed();
        EXPECT_EQ(*header, QSize(1280, 720)) << c.format;
        auto decoded = decode_image_bytes_at(bytes, c.asked);
        ASSERT_TRUE(decoded) << c.format << ": " << decoded.error().detailed();
        EXPECT_EQ(decoded->size(), c.expected) << c.format << " at " << c.asked.width();
        EXPECT_EQ(decoded->format(), QImage::Format_RGBA8888) << c.format;
        // Samples the centre, so a result of the right size but without the picture's content
        // still fails.
        EXPECT_NEAR(decoded->pixelColor(decoded->width() / 2, decoded->height() / 2).red(), 200, 12) << c.format;
    }
    // The header check refuses what decoding refuses.
    EXPECT_FALSE(image_bytes_size(encode(filled(8193, 1), "png"), 1280));
    EXPECT_FALSE(image_bytes_size("<html></html>", 1280));
}

}  // namespace
}  // namespace halvenport::ui

// The picture cache: pictures decoded at the size they are shown, and the byte budget of the decoded
// copies with its least-recently-used eviction.
#include "ui/image_cache.hpp"
#include "qml_harness.hpp"
#include "ui/rounded_image.hpp"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace halvenport::ui {
namespace {

using testing::QmlHarness;

// Gives a flat colour, so a pixel read back later can be checked at any position, provided the
// format is lossless. "png" keeps the colour exactly. "jpeg" is used only where sizes matter.
std::string encoded(QSize size, const char* format, QColor colour = QColor(30, 120, 200)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes.toStdString();
}

// The encoded bytes of one picture, counting how often they are read.
struct Stored {
    std::string bytes;
    // Lives on the heap behind a shared pointer, so a Stored that is copied or moved, as happens
    // when a vector of them grows, still shares one count with the sources it handed out.
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);

    ImageCache::Encoded source() const {
        // Captures copies of the bytes and of the counter's pointer, not the Stored itself, so the
        // source stays valid when the Stored moves or ends. It can be called again and again,
        // which a second decode after an eviction needs.
        return [bytes = bytes, reads = reads]() -> std::optional<std::string> {
            ++*reads;
            return bytes;
        };
    }
};

TEST(ImageCacheDecode, APictureIsDecodedAtTheSizeItIsShown) {
    const Stored still{encoded({1920, 1080}, "jpeg")};
    const auto& cache = ImageCache::shared();
    const ImageRef ref = cache->insert_encoded(QStringLiteral("test/shown/still"), {1920, 1080}, still.source());
    EXPECT_EQ(ref.size(), QSize(1920, 1080)) << "the reference tells the picture's own size";
    EXPECT_EQ(*still.reads, 0) << "nothing is decoded before it is shown";

    // At a width of 460 the height is 460 * 1080 / 1920 = 258.75, rounded to 259.
    EXPECT_EQ(cache->load(ref.url, {460, 259}).size(), QSize(460, 259));
    EXPECT_EQ(cache->load(ref.url, {4000, 3000}).size(), QSize(1920, 1080)) << "never beyond its own size";

    ImageCacheProvider provider(cache);
    QSize own;
    const QImage asked = provider.requestImage(ref.url.mid(11), &own, {640, 0});
    EXPECT_EQ(asked.size(), QSize(640, 360));
    EXPECT_EQ(own, QSize(1920, 1080));

    QmlHarness harness;
    auto* item = qobject_cast<RoundedImage*>(harness.load(
        QStringLiteral("RoundedImage"),
        {{QStringLiteral("source"), ref.url}, {QStringLiteral("width"), 480}, {QStringLiteral("height"), 270}},
        {480, 270}));
    ASSERT_NE(item, nullptr);
    harness.settle();
    EXPECT_TRUE(item->loaded());
    EXPECT_EQ(item->image_size(), QSize(480, 270));
    EXPECT_EQ(item->implicitWidth(), 1920);
    // The shared cache may count pictures drawn elsewhere in the process, so the test compares
    // against this number rather than against 0 and 1.
    const int drawn = cache->pictures_drawn();
    EXPECT_GE(drawn, 1);
    item->set_source(QString());
    EXPECT_FALSE(item->loaded());
    EXPECT_EQ(cache->pictures_drawn(), drawn - 1);
}

TEST(ImageCacheDecode, DecodeSizeFollowsTheFillMode) {
    struct Case {
        QSize picture;
        QSizeF item;
        RoundedImage::FillMode mode;
        QSize expected;
    };
    // Cover takes the larger of the two scales: for 460 x 460 that is 460 / 1080, giving 817.8 x
    // 460, rounded to 818. Contain takes the smaller, 460 / 1920. Stretch expects the same size as
    // Cover. In the last case a scale of 2 is capped, so the picture keeps its 300 x 200.
    const Case cases[] = {
        {{1920, 1080}, {460, 100}, RoundedImage::Cover, {460, 259}},
        {{1920, 1080}, {460, 460}, RoundedImage::Cover, {818, 460}},
        {{1920, 1080}, {460, 460}, RoundedImage::Contain, {460, 259}},
        {{1920, 1080}, {460, 460}, RoundedImage::Stretch, {818, 460}},
        {{300, 200}, {600, 400}, RoundedImage::Cover, {300, 200}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundedImage::decode_size(c.picture, c.item, c.mode), c.expected)
            << c.item.width() << "x" << c.item.height() << " mode " << c.mode;
}

// Uses a cache of its own, so the budget is known and decodes and bytes start from zero.
TEST(ImageCacheBudget, TheLeastRecentlyUsedGoFirstAndTheDrawnLast) {
    // Room for two 100 x 50 RGBA copies (20,000 bytes each), not three.
    const auto cache = std::make_shared<ImageCache>(45'000);
    std::vector<Stored> stored;
    std::vector<ImageRef> refs;
    for (int i = 0; i < 4; ++i) {
        stored.push_back(Stored{encoded({100, 50}, "png", QColor::fromHsv(i * 80, 200, 200))});
        refs.push_back(cache->insert_encoded(QStringLiteral("budget/%1").arg(i), {100, 50}, stored.back().source()));
    }
    const auto held = [&](int i) { return cache->holds_decoded(refs[i].url, {100, 50}); };

    EXPECT_FALSE(cache->load(refs[0].url).isNull());
    EXPECT_FALSE(cache->load(refs[1].url).isNull());
    EXPECT_FALSE(cache->load(refs[0].url).isNull()) << "a hit";
    EXPECT_EQ(cache->decodes(), 2);
    // Uses so far ran 0, 1, 0, which leaves 1 as the oldest. A third copy would make 60,000 bytes,
    // so 1 has to go. The loaded images are temporaries, so none of them counts as drawn here.
    EXPECT_FALSE(cache->load(refs[2].url).isNull());
    EXPECT_LE(cache->decoded_bytes(), 45'000u);
    EXPECT_TRUE(held(0));
    EXPECT_FALSE(held(1)) << "the least recently used goes";
    EXPECT_TRUE(held(2));

    // A picture an item draws stays over one that nothing draws, though it was used longer ago.
    const QImage drawn = cache->load(refs[0].url);
    // Holding the returned image plays the part of an item that draws it. Picture 0 is now the
    // oldest by use, yet loading 3 must push out 2.
    EXPECT_FALSE(cache->load(refs[2].url).isNull());
    EXPECT_FALSE(cache->load(refs[3].url).isNull());
    EXPECT_TRUE(held(0));
    EXPECT_FALSE(held(2));
    EXPECT_TRUE(held(3));

    // The evicted one comes back from its bytes, decoded again.
    const int decodes = cache->decodes();
    const QImage back = cache->load(refs[1].url);
    // Picture 1 was made with hue 1 * 80, and PNG is lossless, so the centre pixel must match
    // exactly.
    EXPECT_EQ(back.pixelColor(50, 25).rgb(), QColor::fromHsv(80, 200, 200).rgb());
    EXPECT_EQ(cache->decodes(), decodes + 1);
    EXPECT_EQ(*stored[1].reads, 2);
    EXPECT_LE(cache->decoded_bytes(), 45'000u);
}

TEST(ImageCacheBudget, AReplacedPictureLetsItsDecodedCopiesGo) {
    const auto cache = std::make_shared<ImageCache>();
    const Stored first{encoded({64, 64}, "png")};
    const ImageRef old = cache->insert_encoded(QStringLiteral("replaced"), {64, 64}, first.source());
    EXPECT_FALSE(cache->load(old.url).isNull());
    EXPECT_EQ(cache->decoded_bytes(), 64u * 64u * 4u);
    const ImageRef now = cache->insert_encoded(QStringLiteral("replaced"), {64, 64}, first.source());
    EXPECT_EQ(cache->decoded_bytes(), 0u);
    // The key and the bytes are the same both times, yet the old reference loads nothing while the
    // new one works: a reference stands for one insertion, not for the key.
    EXPECT_TRUE(cache->load(old.url).isNull());
    EXPECT_FALSE(cache->load(now.url).isNull());
}

}  // namespace
}  // namespace halvenport::ui

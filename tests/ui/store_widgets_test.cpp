/*
 * Loads store widgets written in QML one at a time and checks their texts, colours, sizes and
 * positions. The fixture puts the widget in a small window and keeps its root item, the tests
 * change properties on that root, and the children are then looked up by name and compared. A
 * lookup that gives null is itself a result here: it means the widget did not create that part for
 * the current properties. Rectangles are in window coordinates, so expected numbers follow from
 * the width and height given at load.
 */
#include "qml_harness.hpp"

#include "store/interface/store_game_item.hpp"
#include "ui/image_cache.hpp"
#include "ui/image_ref.hpp"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using namespace halvenport::ui;
using namespace halvenport::store;
using namespace halvenport::ui::testing;

// Fills only the fields that decide the price display. The texts go through fromUtf8 because some
// hold accented letters. The amount and its text are independent, so a test can pass 0 cents with
// any wording.
StoreGameItem priced(int cents, const char* text, int discount = 0, const char* full = "", bool soon = false) {
    StoreGameItem game;
    game.price_cents = cents;
    game.price_text = QString::fromUtf8(text);
    game.discount_percent = discount;
    game.original_price_text = QString::fromUtf8(full);
    game.coming_soon = soon;
    return game;
}

// googletest builds a new fixture for each test, so no widget, property or pointer position
// carries over from one test to the next.
class StoreWidget : public ::testing::Test {
protected:
    // The type name follows the import line to make the QML source. Afterwards the pointer is
    // parked in the window's bottom right corner, so that a widget smaller than the window starts
    // without its hover colours. A failed load returns null, which the tests assert on before
    // anything else.
    QQuickItem* load(const char* type, QVariantMap properties, QSize size = {300, 40}) {
        root = harness.load(QStringLiteral("import Halvenport.Store\n") + QString::fromLatin1(type), properties, size);
        if (root != nullptr) harness.hover({size.width() - 1, size.height() - 1});
        return root;
    }
    // Searches from the root on every call. A change of properties can remove or recreate
    // children, so look an item up again after set instead of keeping an old pointer.
    QQuickItem* item(const char* name) { return find(root, QString::fromLatin1(name)); }
    // Dereferences the result unchecked: use it only for an item that must exist at that point.
    QString text_of(const char* name) { return item(name)->property("text").toString(); }
    // Settles after the write, so the lines after it see bindings and layout already updated.
    void set(const char* property, const QVariant& value) {
        root->setProperty(property, value);
        harness.settle();
    }

    QmlHarness harness;
    // Null until load succeeds, and set dereferences it without a check.
    QQuickItem* root = nullptr;
};

TEST_F(StoreWidget, PriceTagChoosesOneDisplayFromComingSoonAndTheDiscount) {
    ASSERT_NE(load("PriceTag", {{"width", 120}}), nullptr);
    // The first row has a discount of 30 as well, which shows that coming soon wins over a
    // discount. A default game counts as a regular price, while a negative discount selects none
    // of the displays.
    const struct {
        StoreGameItem game;
        bool soon, discount, regular;
    } cases[] = {
        {priced(5990, "R$ 59,90", 30, "R$ 85,57", true), true, false, false},
        {priced(7500, "R$ 75,00", 25, "R$ 100,00"), false, true, false},
        {priced(5990, "R$ 59,90"), false, false, true},
        {StoreGameItem{}, false, false, true},
        {priced(5990, "R$ 59,90", -5), false, false, false},
    };
    // One loaded tag goes through all the rows, so this also checks that the previous display
    // disappears when the game changes.
    for (const auto& c : cases) {
        set("game", QVariant::fromValue(c.game));
        EXPECT_EQ(item("PriceTagComingSoon") != nullptr, c.soon) << c.game.discount_percent;
        EXPECT_EQ(item("PriceTagDiscount") != nullptr, c.discount) << c.game.discount_percent;
        EXPECT_EQ(item("PriceTagSalePrice") != nullptr, c.discount) << c.game.discount_percent;
        EXPECT_EQ(item("PriceTagRegularPrice") != nullptr, c.regular) << c.game.discount_percent;
    }
    // Depends on the negative discount being the last row of the table, since the tag still holds
    // that game here.
    EXPECT_DOUBLE_EQ(root->implicitWidth(), 0);  // the negative discount asks for nothing
}

TEST_F(StoreWidget, DiscountChipAndPriceBoxShowTheTextsAndLineUp) {
    ASSERT_NE(
        load("PriceTag", {{"width", 300}, {"game", QVariant::fromValue(priced(5000, "R$ 50,00", 50, "R$ 100,00"))}}),
        nullptr);
    EXPECT_EQ(text_of("discountText"), "-50%");
    EXPECT_EQ(text_of("fullPriceText"), "R$ 100,00");
    EXPECT_EQ(text_of("salePriceText"), "R$ 50,00");
    EXPECT_EQ(colour_of(item("fullPriceText")), QColor("#6f6f6f"));
    auto* chip = item("PriceTagDiscount");
    auto* box = item("PriceTagSalePrice");
    EXPECT_DOUBLE_EQ(chip->height(), 24);
    EXPECT_DOUBLE_EQ(box->height(), 24);
    // Packed against the right edge, chip then box with no gap; both amounts end 7 px inside.
    EXPECT_DOUBLE_EQ(window_rect(box).right(), 300);
    EXPECT_DOUBLE_EQ(window_rect(chip).right(), window_rect(box).x());
    // 300 - 7 = 293 for both amounts, whatever their own widths.
    EXPECT_DOUBLE_EQ(window_rect(item("fullPriceText")).right(), 293);
    EXPECT_DOUBLE_EQ(window_rect(item("salePriceText")).right(), 293);
    const double wider = std::max(item("fullPriceText")->implicitWidth(), item("salePriceText")->implicitWidth());
    // The longer of the two amounts sets the width, plus 7 px on each side: 7 + 7 = 14.
    EXPECT_DOUBLE_EQ(box->width(), wider + 14);

    set("large", true);
    EXPECT_DOUBLE_EQ(item("PriceTagDiscount")->height(), 34);
    EXPECT_DOUBLE_EQ(item("PriceTagSalePrice")->height(), 34);
    EXPECT_EQ(item("salePriceText")->property("font").value<QFont>().pixelSize(), 13);
    EXPECT_EQ(item("fullPriceText")->property("font").value<QFont>().pixelSize(), 9);

    // A full discount shows the row's own free text in the box, never "Gratuito".
    set("game", QVariant::fromValue(priced(0, "GRÁTIS", 100, "R$ 20,00")));
    EXPECT_EQ(text_of("discountText"), "-100%");
    EXPECT_EQ(text_of("salePriceText"), QString::fromUtf8("GRÁTIS"));
}

TEST_F(StoreWidget, RegularPriceIsWhiteOrGreenGratuitoAndTakesTheTagsHeight) {
    ASSERT_NE(
        load("PriceTag", {{"width", 170}, {"height", 34}, {"game", QVariant::fromValue(priced(5990, "R$ 59,90"))}}),
        nullptr);
    EXPECT_EQ(text_of("PriceTagRegularPrice"), "R$ 59,90");
    EXPECT_EQ(colour_of(item("PriceTagRegularPrice")), QColor("#ffffff"));
    // The height comes from the tag's own 34, without the large property being set.
    EXPECT_DOUBLE_EQ(item("PriceTagRegularPrice")->height(), 34);
    set("game", QVariant::fromValue(priced(0, "GRÁTIS")));
    // At 0 cents with no discount the tag shows its own word and ignores the game's text "GRÁTIS".
    EXPECT_EQ(text_of("PriceTagRegularPrice"), "Gratuito");
    EXPECT_EQ(colour_of(item("PriceTagRegularPrice")), QColor("#22c55e"));
}

TEST_F(StoreWidget, ComingSoonChipSitsAtTheChosenEdgeAndGrowsWhenLarge) {
    ASSERT_NE(load("PriceTag", {{"width", 120}, {"game", QVariant::fromValue(priced(0, "", 0, "", true))}}), nullptr);
    auto* chip = item("PriceTagComingSoon");
    EXPECT_DOUBLE_EQ(chip->height(), 20);
    // No alignment was given, so this is the default: the chip ends at the tag's right edge.
    EXPECT_DOUBLE_EQ(window_rect(chip).right(), 120);
    EXPECT_DOUBLE_EQ(window_rect(chip).y(), 0);
    set("alignment", "start");
    EXPECT_DOUBLE_EQ(window_rect(item("PriceTagComingSoon")).x(), 0);
    set("large", true);
    EXPECT_DOUBLE_EQ(item("PriceTagComingSoon")->height(), 26);
}

TEST_F(StoreWidget, CoverArtShowsTheTitleUntilAPictureArrives) {
    ASSERT_NE(load("StoreCoverArt", {{"width", 116}, {"height", 66}, {"title", "Nebula Drift"}, {"corner_radius", 4}}),
              nullptr);
    ASSERT_NE(item("StoreCoverArtTitle"), nullptr);
    EXPECT_EQ(text_of("StoreCoverArtTitle"), "Nebula Drift");
    EXPECT_EQ(window_rect(item("StoreCoverArtTitle")).x(), 8);
    // 8 px are kept free on both sides: 116 - 2 * 8 = 100.
    EXPECT_EQ(item("StoreCoverArtTitle")->width(), 100);
    QImage picture(64, 32, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::blue);
    set("image", QVariant::fromValue(ImageCache::shared()->insert(QStringLiteral("test/cover"), picture)));
    EXPECT_EQ(item("StoreCoverArtTitle"), nullptr);
    ASSERT_NE(item("StoreCoverArtPicture"), nullptr);
    // The picture is 64 x 32, a different shape from the cover, yet its item still fills the whole
    // 116 x 66.
    EXPECT_EQ(window_rect(item("StoreCoverArtPicture")), QRectF(0, 0, 116, 66));
    set("image", QVariant::fromValue(ImageRef{}));
    // An empty reference counts as no picture, so the title comes back after one was shown.
    EXPECT_NE(item("StoreCoverArtTitle"), nullptr);
}

TEST_F(StoreWidget, PlatformIconsPackFromTheLeftAndCentreVertically) {
    ASSERT_NE(load("PlatformIcons", {{"width", 100}, {"height", 20}, {"icon_size", 15}, {"show_linux", true}}),
              nullptr);
    EXPECT_EQ(item("PlatformIconsWindows"), nullptr);
    // Alone, the icon starts at x 0 with no space held for the hidden one. Vertically (20 - 15) /
    // 2 = 2.5.
    EXPECT_EQ(window_rect(item("PlatformIconsLinux")), QRectF(0, 2.5, 15, 15));
    set("show_windows", true);
    EXPECT_EQ(window_rect(item("PlatformIconsWindows")), QRectF(0, 2.5, 15, 15));
    // The second icon starts after the first and a 6 px gap: 15 + 6 = 21. The total is 21 + 15 =
    // 36, with no gap after the last icon.
    EXPECT_DOUBLE_EQ(window_rect(item("PlatformIconsLinux")).x(), 21);
    EXPECT_DOUBLE_EQ(root->implicitWidth(), 36);
    set("show_windows", false);
    set("show_linux", false);
    EXPECT_DOUBLE_EQ(root->implicitWidth(), 0);
}

TEST_F(StoreWidget, PlatformBadgeLooksActiveOrDimAndMakesRoomForItsIcon) {
    ASSERT_NE(load("PlatformBadge", {{"width", 200}, {"height", 24}}), nullptr);
    EXPECT_EQ(text_of("platformBadgeLabel"), "WINDOWS");
    EXPECT_EQ(colour_of(root), QColor("#222222"));
    EXPECT_EQ(colour_of(root, "border.color"), QColor("#3b82f6"));
    EXPECT_EQ(item("PlatformBadgeIcon"), nullptr);
    // Measured once and reused below, which holds because the label text stays the same until the
    // last step.
    const double label_width = item("platformBadgeLabel")->implicitWidth();
    EXPECT_DOUBLE_EQ(root->implicitWidth(), label_width + 16);
    set("show_icon", true);
    // The icon adds 17 px to the 16 px of padding.
    EXPECT_DOUBLE_EQ(root->implicitWidth(), label_width + 33);
    ASSERT_NE(item("PlatformBadgeIcon"), nullptr);
    EXPECT_DOUBLE_EQ(window_rect(item("PlatformBadgeIcon")).y(), 6.5);
    // Wider than its content: icon and label centred together.
    const QRectF icon = window_rect(item("PlatformBadgeIcon"));
    const QRectF label = window_rect(item("platformBadgeLabel"));
    // The space left of the icon equals the space right of the label. The tolerance allows for
    // half a pixel of rounding.
    EXPECT_NEAR(icon.x(), 200 - label.right(), 0.5);
    set("active", false);
    EXPECT_EQ(colour_of(root), QColor("#151515"));
    EXPECT_EQ(colour_of(root, "border.color"), QColor("#383838"));
    EXPECT_EQ(colour_of(item("platformBadgeLabel")), QColor("#6f6f6f"));
    EXPECT_EQ(colour_of(item("PlatformBadgeIcon")), QColor("#6f6f6f"));
    set("label", QString());
    // With an empty label only the fixed part is left: 0 + 33.
    EXPECT_DOUBLE_EQ(root->implicitWidth(), 33);
}

TEST_F(StoreWidget, FactRowKeepsTheLabelColumnAndElidesTheValue) {
    ASSERT_NE(load("StoreFactRow", {{"width", 300}, {"height", 20}, {"label", "DESENVOLVEDOR"}, {"value", "Orvek"}}),
              nullptr);
    EXPECT_EQ(window_rect(item("factLabel")), QRectF(0, 0, 100, 20));
    // The value starts 12 px after the 100 px label column and takes the rest: 300 - 112 = 188.
    EXPECT_EQ(window_rect(item("factValue")), QRectF(112, 0, 188, 20));
    EXPECT_EQ(colour_of(item("factValue")), QColor("#d9d9d9"));
    set("accent", true);
    EXPECT_EQ(colour_of(item("factValue")), QColor("#60a5fa"));
    EXPECT_EQ(colour_of(item("factLabel")), QColor("#6f6f6f"));
    EXPECT_EQ(item("factValue")->property("elide").toInt(), int(Qt::ElideRight));
}

TEST_F(StoreWidget, FilterChipIsItsTextPlusTwentyAndReportsEveryClick) {
    ASSERT_NE(load("StoreShelfStrip", {{"label", "Todos"}, {"selected", true}}), nullptr);
    // The signal is named by string because the root is held as a plain QQuickItem, which has no
    // clicked signal to point to in C++.
    QSignalSpy clicked(root, SIGNAL(clicked()));
    auto* label = item("chipLabel");
    EXPECT_DOUBLE_EQ(root->width(), label->implicitWidth() + 20);
    EXPECT_DOUBLE_EQ(root->height(), 24);
    EXPECT_DOUBLE_EQ(label->x(), 10);
    // The selected fill is the blue of the border at alpha 38 of 255, about 15 percent.
    EXPECT_EQ(colour_of(root), QColor::fromRgb(0x3b, 0x82, 0xf6, 38));
    harness.click_item(root);
    harness.click_item(root);
    EXPECT_EQ(clicked.count(), 2);
    // Two clicks were reported and the chip is still selected: it does not toggle itself, so its
    // owner has to change the property.
    EXPECT_TRUE(root->property("selected").toBool());
    EXPECT_EQ(colour_of(root, "border.color"), QColor("#3b82f6"));  // hovered, still blue
    set("selected", false);
    // The pointer still rests on the chip after the clicks, so this is the border of a hovered
    // chip that is not selected.
    EXPECT_EQ(colour_of(root, "border.color"), QColor("#6f6f6f"));
    EXPECT_EQ(colour_of(root), QColor("#2b2b2b"));
    set("label", QString());
    EXPECT_DOUBLE_EQ(root->width(), 20);
}

TEST_F(StoreWidget, TextLinkIsAsWideAsItsLabelAndTurnsBlueWhenActiveOrHovered) {
    ASSERT_NE(load("StoreBackBarWidget", {{"label", QString::fromUtf8("← Voltar")}, {"height", 44}}, {300, 60}),
              nullptr);
    QSignalSpy clicked(root, SIGNAL(clicked()));
    auto* label = item("linkLabel");
    EXPECT_DOUBLE_EQ(root->width(), label->implicitWidth());
    EXPECT_DOUBLE_EQ(label->y(), (44 - label->height()) / 2);
    EXPECT_EQ(colour_of(label), QColor("#a3a3a3"));
    harness.click_item(root);
    EXPECT_EQ(clicked.count(), 1);
    // The click left the pointer on the link, so this blue comes from hovering.
    EXPECT_EQ(colour_of(label), QColor("#60a5fa"));
    set("active", true);
    // Moves the pointer below the 44 px high link, so the blue checked next can come only from
    // active.
    harness.hover({299, 59});
    EXPECT_EQ(colour_of(label), QColor("#60a5fa"));
    set("label", QString());
    EXPECT_DOUBLE_EQ(root->width(), 0);
}

TEST_F(StoreWidget, SectionLabelIsClippedNotWrapped) {
    ASSERT_NE(load("StoreSectionLabel", {{"width", 40}, {"height", 20}, {"text", "DESTAQUES E RECOMENDADOS"}}),
              nullptr);
    EXPECT_TRUE(root->clip());
    // 0 is Text.NoWrap. With eliding off as well, text wider than the 40 px is simply cut at the
    // edge by the clip.
    EXPECT_EQ(root->property("wrapMode").toInt(), 0);
    EXPECT_EQ(root->property("elide").toInt(), int(Qt::ElideNone));
    EXPECT_EQ(colour_of(root), QColor("#a3a3a3"));
}

}  // namespace

/*
 * Checks the download status box alone and then the whole bottom bar, by loading the QML through
 * the harness and reading back texts, colours and geometry. Each fixture's load() fixes the size,
 * keeps the loaded root item and parks the pointer where it lights nothing. A test then sets
 * properties or clicks, calls settle() after a property change so that bindings and layout catch
 * up, and looks items up by name. A part that does not apply is expected to be missing from the
 * lookup, not just hidden, hence the comparisons with nullptr.
 */
#include "qml_harness.hpp"

#include <QColor>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <tuple>

#include <gtest/gtest.h>

namespace {

using namespace halvenport::ui::testing;

// GoogleTest builds a new fixture for each test, so properties set on one box do not reach the
// next test.
class DownloadBox : public ::testing::Test {
protected:
    // The map is taken by value so that the fixed width can be added to it. With a width of 400, a
    // progress fraction turns into pixels directly: 0.5 fills 200. The return type has to be void
    // for ASSERT_NE.
    void load(QVariantMap properties) {
        properties.insert("download_box_width", 400);
        box = harness.load(QStringLiteral("DownloadStatusWidget"), properties, {400, 60});
        ASSERT_NE(box, nullptr);
        harness.hover({399, 59});  // below the box
    }
    QQuickItem* item(const char* name) { return find(box, QString::fromLatin1(name)); }
    // The named item must exist, as the result of item() is dereferenced. Where a part may be
    // absent, the tests ask item() itself.
    QString text_of(const char* name) { return item(name)->property("text").toString(); }

    QmlHarness harness;
    QQuickItem* box = nullptr;
};

TEST_F(DownloadBox, IdleShowsOnlyTheIconAndTheWayToTheDownloadsPage) {
    load({});
    EXPECT_NE(item("DownloadStatusManageLabel"), nullptr);
    for (const char* absent : {"DownloadStatusActive", "DownloadStatusProgressTint", "DownloadStatusProgressBar"})
        EXPECT_EQ(item(absent), nullptr) << absent;
    EXPECT_EQ(text_of("DownloadStatusManageLabel"), "GERENCIAR DOWNLOADS");
    EXPECT_EQ(colour_of(item("downloadIcon")), QColor("#a3a3a3"));
    EXPECT_EQ(colour_of(box, "border.color"), QColor("#262626"));
    // Centred: equal room before the icon and after the label.
    const QRectF icon = window_rect(item("downloadIcon"));
    const QRectF label = window_rect(item("DownloadStatusManageLabelLoader"));
    // The window is as wide as the box, so 400 minus the label's right edge is the room on the
    // right. Half a pixel of slack covers a remainder that does not split into whole pixels.
    EXPECT_NEAR(icon.x(), 400 - label.right(), 0.5);

    // The same icon was grey above, so this also shows why load() must leave the pointer outside
    // the box.
    harness.hover(centre_of(box));
    EXPECT_EQ(colour_of(item("downloadIcon")), QColor("#ffffff"));
    EXPECT_EQ(colour_of(item("DownloadStatusManageLabel")), QColor("#ffffff"));
}

TEST_F(DownloadBox, DownloadingShowsNameRatePercentAndHalfFills) {
    load({{"download_active", true},
          {"download_progress", 0.5},
          {"download_game_name", "Nebula Drift"},
          {"download_rate_text", "2.4 MB/s"}});
    EXPECT_EQ(item("DownloadStatusManageLabel"), nullptr);
    EXPECT_EQ(text_of("downloadTitle"), "BAIXANDO: Nebula Drift");
    EXPECT_EQ(text_of("downloadPercent"), QString::fromUtf8("• 50%"));
    EXPECT_EQ(text_of("DownloadStatusRate"), "(2.4 MB/s)");
    EXPECT_EQ(colour_of(item("downloadTitle")), QColor("#60a5fa"));
    EXPECT_EQ(colour_of(item("downloadIcon")), QColor("#60a5fa"));
    EXPECT_EQ(colour_of(item("DownloadStatusProgressBar")), QColor("#3b82f6"));
    // The fourth argument is the alpha out of 255: 51 makes the tint 20% opaque, while the bar
    // above it in this list is solid.
    EXPECT_EQ(colour_of(item("DownloadStatusProgressTint")), QColor::fromRgb(0x1d, 0x4e, 0xd8, 51));
    EXPECT_EQ(colour_of(box, "border.color"), QColor::fromRgb(0x1d, 0x4e, 0xd8, 135));
    EXPECT_DOUBLE_EQ(item("DownloadStatusProgressTint")->width(), 200);
    // Half of 400 is 200 wide, and the 2-pixel bar at y 34 ends at 36, above the point at y 59
    // where the pointer rests.
    EXPECT_EQ(window_rect(item("DownloadStatusProgressBar")), QRectF(0, 34, 200, 2));

    // An empty rate removes the label altogether, so no empty pair of brackets is left behind.
    box->setProperty("download_rate_text", QString());
    harness.settle();
    EXPECT_EQ(item("DownloadStatusRate"), nullptr);
}

TEST_F(DownloadBox, PausedIsAmberAndHasNoRateEvenWhileActive) {
    load({{"download_paused", true},
          {"download_progress", 0.25},
          {"download_game_name", "Tides"},
          {"download_rate_text", "0 B/s"}});
    EXPECT_EQ(text_of("downloadTitle"), "PAUSADO: Tides");
    EXPECT_EQ(colour_of(item("downloadTitle")), QColor("#f59e0b"));
    EXPECT_EQ(colour_of(item("downloadIcon")), QColor("#f59e0b"));
    EXPECT_EQ(colour_of(item("DownloadStatusProgressTint")), QColor::fromRgb(0xf5, 0x9e, 0x0b, 33));
    // The rate hangs on download_active and not on the pause: here a rate text is given but the
    // flag is not set, so nothing shows. Setting the flag below brings the label back although the
    // download is still paused.
    EXPECT_EQ(item("DownloadStatusRate"), nullptr);
    // Both flags: the paused colours win, the rate shows.
    box->setProperty("download_active", true);
    harness.settle();
    EXPECT_EQ(colour_of(item("DownloadStatusProgressBar")), QColor("#f59e0b"));
    EXPECT_NE(item("DownloadStatusRate"), nullptr);
}

// A download stopped by a failure is paused too, and says what the downloads page says of it.
TEST_F(DownloadBox, AnInterruptedDownloadSaysSoInThePausedColours) {
    // Both flags are set, and the interrupted one decides the title while the colours stay those
    // of a pause.
    load({{"download_paused", true},
          {"download_interrupted", true},
          {"download_progress", 0.25},
          {"download_game_name", "Tides"}});
    EXPECT_EQ(text_of("downloadTitle"), "INTERROMPIDO: Tides");
    EXPECT_EQ(colour_of(item("downloadTitle")), QColor("#f59e0b"));
    EXPECT_EQ(colour_of(item("DownloadStatusProgressBar")), QColor("#f59e0b"));
    // With download_paused still set, dropping the interruption falls back to the plain paused
    // title.
    box->setProperty("download_interrupted", false);
    harness.settle();
    EXPECT_EQ(text_of("downloadTitle"), "PAUSADO: Tides");
}

TEST_F(DownloadBox, PercentReadsAsTheStatusLineAndFillsStayInsideTheBox) {
    load({{"download_active", true}});
    // The text shows a whole percent but the fill uses the exact fraction: 0.125 reads 12% and
    // fills 50 of 400 pixels, and 0.004 reads 0% yet fills 1.6. Values outside 0 to 1 are held to
    // the ends, so 1.5 gives 100% and 400, and -0.005 gives "0%" without a minus sign.
    const struct {
        double progress;
        const char* percent;
        double fill;
    } cases[] = {{0.125, "• 12%", 50}, {0.004, "• 0%", 1.6}, {1.0, "• 100%", 400},
                 {1.5, "• 100%", 400}, {-0.2, "• 0%", 0},    {-0.005, "• 0%", 0}};
    for (const auto& c : cases) {
        box->setProperty("download_progress", c.progress);
        harness.settle();
        EXPECT_EQ(text_of("downloadPercent"), QString::fromUtf8(c.percent)) << c.progress;
        EXPECT_DOUBLE_EQ(item("DownloadStatusProgressTint")->width(), c.fill) << c.progress;
        EXPECT_DOUBLE_EQ(item("DownloadStatusProgressBar")->width(), c.fill) << c.progress;
    }
}

TEST_F(DownloadBox, DownloadsPageLightsTheIdleBoxAndAnyClickOpensDownloads) {
    load({{"downloads_page_active", true}});
    QSignalSpy open(box, SIGNAL(open_downloads()));
    EXPECT_EQ(colour_of(box, "border.color"), QColor::fromRgb(0x3b, 0x82, 0xf6, 135));
    harness.click(centre_of(box));
    box->setProperty("download_active", true);
    harness.settle();
    harness.click(centre_of(box));
    // The spy adds up over the test: one click on the idle box and one after it has switched to
    // the active layout.
    EXPECT_EQ(open.count(), 2);
}

class BottomBarView : public ::testing::Test {
protected:
    // The width goes both to the bar and to the window, so window coordinates can be compared with
    // the bar's own measures, such as a right padding that starts at width - 16.
    void load(QVariantMap properties = {}, int width = 1040) {
        properties.insert("width", width);
        properties.insert("height", 50);
        bar = harness.load(QStringLiteral("BottomBar"), properties, {width, 50});
        ASSERT_NE(bar, nullptr);
        harness.hover({width - 1, 49});  // the right padding
    }
    QQuickItem* item(const char* name) { return find(bar, QString::fromLatin1(name)); }

    QmlHarness harness;
    QQuickItem* bar = nullptr;
};

TEST_F(BottomBarView, ClicksRaiseTheirCallbacks) {
    load();
    QSignalSpy add(bar, SIGNAL(add_game()));
    QSignalSpy downloads(bar, SIGNAL(open_downloads()));
    QSignalSpy friends(bar, SIGNAL(open_friends()));
    harness.click_item(item("addGameButton"));
    harness.click_item(item("downloadStatusWidget"));
    harness.click_item(item("friendsButton"));
    // Comparing the three counts together also catches a click that raises a neighbour's signal as
    // well as its own.
    EXPECT_EQ(std::tuple(add.count(), downloads.count(), friends.count()), std::tuple(1, 1, 1));
}

TEST_F(BottomBarView, WideBarPinsTheButtonsToThePaddingAndCentresTheBoxBetweenThem) {
    load({}, 1400);
    const QRectF add = window_rect(item("addGameButton"));
    const QRectF box = window_rect(item("downloadStatusWidget"));
    const QRectF friends = window_rect(item("friendsButton"));
    EXPECT_DOUBLE_EQ(add.x(), 16);
    // Centring in the height of 50 gives the tops: (50 - 34) / 2 = 8 for the buttons and (50 - 36)
    // / 2 = 7 for the box.
    EXPECT_DOUBLE_EQ(add.y(), 8);
    EXPECT_DOUBLE_EQ(add.height(), 34);
    EXPECT_DOUBLE_EQ(friends.right(), 1400 - 16);
    EXPECT_DOUBLE_EQ(box.y(), 7);
    EXPECT_DOUBLE_EQ(box.height(), 36);
    EXPECT_DOUBLE_EQ(box.width(), 320);
    // The box is centred in the room between the buttons, not in the bar, so unequal button widths
    // shift it off the bar's middle.
    EXPECT_NEAR(box.x() - add.right(), friends.x() - box.right(), 0.5);
}

TEST_F(BottomBarView, AtItsMinimumWidthTheCellsTouchAndTheBoxKeeps320) {
    load({{"download_active", true},
          {"download_game_name", "A Very Long Game Name That Wants Much More Room Than There Is"}});
    // Read after the long game name is loaded, so a name that pushed the minimum up would be part
    // of this number.
    const double minimum = bar->property("minimum_width").toDouble();
    // The minimum may be fractional while a window has whole pixels. Rounding up avoids going
    // below it, and the 1-pixel tolerances further down absorb the difference.
    harness.window()->resize(int(std::ceil(minimum)), 50);
    bar->setWidth(std::ceil(minimum));
    harness.settle();
    const QRectF add = window_rect(item("addGameButton"));
    const QRectF cell = window_rect(item("downloadCell"));
    const QRectF friends = window_rect(item("friendsButton"));
    EXPECT_NEAR(cell.x(), add.right(), 1);
    EXPECT_NEAR(friends.x(), cell.right(), 1);
    EXPECT_NEAR(window_rect(item("downloadStatusWidget")).width(), 320, 1);
}

TEST_F(BottomBarView, FriendBadgeShowsForPositiveCountsAndWidensTheButtonFlushRight) {
    load();
    EXPECT_EQ(item("friendCountBadge"), nullptr);
    // Measured before a badge exists, as the base for the growth checked below.
    const double plain = item("friendsButton")->width();
    bar->setProperty("friends_count", 3);
    harness.settle();
    auto* badge = item("friendCountBadge");
    ASSERT_NE(badge, nullptr);
    EXPECT_DOUBLE_EQ(badge->width(), 20);
    EXPECT_DOUBLE_EQ(badge->height(), 18);
    // The button starts at 8 and the badge is centred in it: (34 - 18) / 2 = 8 more.
    EXPECT_DOUBLE_EQ(window_rect(badge).y(), 8 + 8);
    // The button grows by the badge's 20 and a gap of 8. Its right edge stays at 1040 - 16, so the
    // growth goes to the left.
    EXPECT_DOUBLE_EQ(item("friendsButton")->width(), plain + 20 + 8);
    EXPECT_DOUBLE_EQ(window_rect(item("friendsButton")).right(), 1040 - 16);
    bar->setProperty("friends_count", 1234);
    harness.settle();
    auto* text = find(item("friendCountBadge"), "friendCountText");
    EXPECT_EQ(text->property("text").toString(), "1234");
    // For a longer number the badge follows its text, rounded up to whole pixels, plus 10 in all
    // for the sides.
    EXPECT_DOUBLE_EQ(item("friendCountBadge")->width(), std::ceil(text->implicitWidth()) + 10);
    // The badge is present when the loop starts, so 0 has to remove it, and -2 must not bring it
    // back.
    for (int count : {0, -2}) {
        bar->setProperty("friends_count", count);
        harness.settle();
        EXPECT_EQ(item("friendCountBadge"), nullptr) << count;
    }
}

TEST_F(BottomBarView, HoverLightsOnlyTheButtonUnderThePointer) {
    load();
    auto* add_label = item("addGameLabel");
    auto* friends_label = item("friendsLabel");
    harness.hover(centre_of(item("friendsButton")));
    EXPECT_EQ(colour_of(friends_label), QColor("#ffffff"));
    EXPECT_EQ(colour_of(item("friendsIcon")), QColor("#60a5fa"));
    // The other button keeps its resting grey, so the highlight belongs to the button and not to
    // the bar.
    EXPECT_EQ(colour_of(add_label), QColor("#a3a3a3"));
}

}  // namespace

/*
 * Drives the top bar and the main window through simulated pointer input and checks what they show
 * and ask for. One fixture loads the bar alone, writes its properties directly and spies on its
 * signals, so it covers the bar's contract: properties go in, requests come out. The other loads
 * the whole window over a state object and checks that clicks reach the state's callbacks and that
 * state changes reach the bars. Both find items by name and read colours, texts and geometry from
 * the live scene. Changes made through properties or state need the harness to settle before the
 * results are read.
 */
#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "account/account_state.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "library/downloads_state.hpp"
#include "social/friends_state.hpp"
#include "store/store_state.hpp"
#include "ui/image_cache.hpp"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace halvenport::ui;
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// Each test calls load() first, since bar is null until then, and creates its signal spies after
// it, because a spy needs an existing object.
class TopBarView : public ::testing::Test {
protected:
    // The size is inserted after the caller's properties, so it replaces any width or height they
    // hold. The layout test relies on this 1040 by 72 start. The function returns void because
    // ASSERT_NE can only be used in such a function.
    void load(QVariantMap properties = {}) {
        properties.insert("width", 1040);
        properties.insert("height", 72);
        bar = harness.load(QStringLiteral("TopBar"), properties, {1040, 72});
        ASSERT_NE(bar, nullptr);
        harness.hover({1039, 71});  // the filler: nothing lit by a pointer left from before
    }
    // Gives null when no such item is found, which the tests use to check that optional parts such
    // as dots and chips are absent. Look such an item up again after changing what controls it
    // instead of keeping the old pointer.
    QQuickItem* item(const char* name) { return find(bar, QString::fromLatin1(name)); }
    // The named item must exist, as the result is dereferenced without a check.
    QString text_of(const char* name) { return item(name)->property("text").toString(); }
    // Settles after the write so that the checks that follow see the updated bar. The name must
    // match a declared property exactly: QObject::setProperty stores an unknown name as a dynamic
    // property instead of failing.
    void set(const char* property, const QVariant& value) {
        bar->setProperty(property, value);
        harness.settle();
    }

    QmlHarness harness;
    QQuickItem* bar = nullptr;
};

// Each button has its own menu number, and 0 means no menu. A button asks for 0 when its own menu
// is open and for its own number otherwise: Friends with 3 open asks for 0, while Help with 3 open
// asks for 5, switching directly without closing first.
TEST_F(TopBarView, MenuButtonsAskToOpenTheirMenuOrCloseTheOpenOne) {
    load({{"open_menu", 3}});
    // The signals are declared in QML and bar is a plain QQuickItem pointer, so the spy has to use
    // the string form; there is no C++ member to point to.
    QSignalSpy asked(bar, SIGNAL(open_menu_requested(int)));
    const struct {
        const char* button;
        int open_menu;
        int expected;
    } cases[] = {
        {"menuButtonFriends", 3, 0}, {"menuButtonHelp", 3, 5}, {"brandMenuButton", 5, 1},     {"menuButtonView", 0, 2},
        {"menuButtonGames", 4, 0},   {"noticesButton", 0, 6},  {"notificationsButton", 6, 7},
    };
    for (const auto& c : cases) {
        set("open_menu", c.open_menu);
        // Drops the previous case's signal, so that the count of 1 and the index 0 below refer to
        // this click alone.
        asked.clear();
        harness.click_item(item(c.button));
        ASSERT_EQ(asked.count(), 1) << c.button;
        EXPECT_EQ(asked.at(0).at(0).toInt(), c.expected) << c.button;
    }
    // The top bar never writes the value itself: the window does.
    EXPECT_EQ(bar->property("open_menu").toInt(), 6);
}

// Menu 4 belongs to the Games button and menu 1 to the brand button. Moving from 4 to 1 shows that
// the outline leaves the first as the second lights up.
TEST_F(TopBarView, OpenMenuButtonIsOutlinedAndItsContentLit) {
    load();
    auto* games = item("menuButtonGames");
    auto* label = find(games, QStringLiteral("menuLabel"));
    EXPECT_EQ(colour_of(games, "border.color").alpha(), 0);
    EXPECT_EQ(colour_of(label), QColor("#a3a3a3"));
    set("open_menu", 4);
    // Alpha 102 of 255 makes the outline 40 percent opaque; a closed menu's button keeps a border
    // with alpha 0.
    EXPECT_EQ(colour_of(games, "border.color"), QColor::fromRgb(0x3b, 0x82, 0xf6, 102));
    EXPECT_EQ(colour_of(label), QColor("#ffffff"));
    EXPECT_EQ(colour_of(item("brandCaret")), QColor("#6f6f6f"));
    set("open_menu", 1);
    EXPECT_EQ(colour_of(games, "border.color").alpha(), 0);
    EXPECT_EQ(colour_of(item("brandName")), QColor("#ffffff"));
    EXPECT_EQ(colour_of(item("brandCaret")), QColor("#60a5fa"));
}

TEST_F(TopBarView, SignedOutAccountButtonOffersSignInAndLeavesTheMenuAlone) {
    load();
    QSignalSpy sign_in(bar, SIGNAL(sign_in_requested()));
    QSignalSpy asked(bar, SIGNAL(open_menu_requested(int)));
    EXPECT_EQ(text_of("accountName"), "Entrar");
    EXPECT_EQ(colour_of(item("accountName")), QColor("#d9d9d9"));
    EXPECT_EQ(text_of("TopBarAvatarLetter"), "O");
    EXPECT_EQ(colour_of(item("avatarFrame"), "border.color"), QColor("#383838"));
    harness.click_item(item("accountButton"));
    EXPECT_EQ(sign_in.count(), 1);
    EXPECT_EQ(asked.count(), 0);
}

// The name shown falls back from display_name to user_name to an empty text. The user menu is
// number 8, so the button asks for 0 while 8 is open and for 8 while 2 is open.
TEST_F(TopBarView, SignedInAccountButtonShowsTheBestNameAndTogglesTheUserMenu) {
    load({{"signed_in", true}, {"display_name", "Ana Souza"}, {"user_name", "ana"}, {"open_menu", 8}});
    QSignalSpy sign_in(bar, SIGNAL(sign_in_requested()));
    QSignalSpy asked(bar, SIGNAL(open_menu_requested(int)));
    EXPECT_EQ(text_of("accountName"), "Ana Souza");
    harness.click_item(item("accountButton"));
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toInt(), 0);
    set("open_menu", 2);
    harness.click_item(item("accountButton"));
    // The spy is not cleared between the clicks, so the second request is at index 1.
    EXPECT_EQ(asked.at(1).at(0).toInt(), 8);
    EXPECT_EQ(sign_in.count(), 0);

    set("display_name", QString());
    EXPECT_EQ(text_of("accountName"), "ana");
    set("user_name", QString());
    EXPECT_EQ(text_of("accountName"), "");
    // Avatar 18 + paddings 6 and 8 + spacing 6 around an empty name, no chip.
    EXPECT_DOUBLE_EQ(item("accountButton")->width(), 38);
}

// Matching is case sensitive, and an unknown or empty key gets the same grey as offline: "online"
// gives blue but "Online" gives grey.
TEST_F(TopBarView, AvatarFrameTakesThePresenceColourOfExactKeysOnly) {
    load();
    const struct {
        const char* key;
        const char* colour;
    } cases[] = {{"in_game", "#22c55e"}, {"online", "#3b82f6"}, {"away", "#f59e0b"},  {"offline", "#383838"},
                 {"busy", "#383838"},    {"", "#383838"},       {"Online", "#383838"}};
    for (const auto& c : cases) {
        set("presence_status", QString::fromLatin1(c.key));
        EXPECT_EQ(colour_of(item("avatarFrame"), "border.color"), QColor(c.colour)) << c.key;
    }
}

// The pairs {-1, 1} and {1, 0} light one dot without the other, so a dot tied to the wrong count
// would fail. Zero and negative counts show none.
TEST_F(TopBarView, UnreadDotsShowForPositiveCountsEachOnItsOwn) {
    load();
    const struct {
        int notices;
        int notifications;
    } cases[] = {{0, 0}, {-1, 1}, {1, 0}, {999, 999}};
    for (const auto& c : cases) {
        set("unread_notice_count", c.notices);
        set("unread_notification_count", c.notifications);
        EXPECT_EQ(item("TopBarNoticesDot") != nullptr, c.notices > 0) << c.notices;
        EXPECT_EQ(item("TopBarNotificationsDot") != nullptr, c.notifications > 0) << c.notifications;
    }
    // The last case leaves both counts at 999, so both dots exist here. A case added at the end of
    // the table must keep both positive.
    auto* dot = item("TopBarNoticesDot");
    // The position is relative to the dot's parent item, not to the window; the click below uses
    // centre_of instead.
    EXPECT_EQ(QRectF(dot->x(), dot->y(), dot->width(), dot->height()), QRectF(21, 3, 6, 6));
    EXPECT_EQ(colour_of(dot), QColor("#3b82f6"));
    EXPECT_EQ(colour_of(item("TopBarNotificationsDot")), QColor("#22c55e"));

    // A click over a dot still reaches the button under it.
    QSignalSpy asked(bar, SIGNAL(open_menu_requested(int)));
    harness.click(centre_of(dot));
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toInt(), 6);
}

// Visibility depends on signed_in and wallet_cents, never on the text. The 500 cents are paired
// with "R$ 0,00" on purpose: the chip still appears and repeats that text unchanged.
TEST_F(TopBarView, WalletChipNeedsASignedInUserWithAPositiveBalanceAndShowsTheTextAsGiven) {
    load({{"wallet_cents", 500}, {"wallet_text", "R$ 0,00"}});
    EXPECT_EQ(item("TopBarWalletChip"), nullptr);
    set("signed_in", true);
    auto* chip = item("TopBarWalletChip");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(find(chip, "walletText")->property("text").toString(), "R$ 0,00");
    EXPECT_DOUBLE_EQ(chip->height(), 18);
    // The chip is as wide as its text plus 12 in all, so the expected width follows the font
    // instead of being fixed.
    EXPECT_DOUBLE_EQ(chip->width(), find(chip, "walletText")->implicitWidth() + 12);
    set("wallet_cents", 0);
    EXPECT_EQ(item("TopBarWalletChip"), nullptr);
    set("wallet_cents", -3);
    EXPECT_EQ(item("TopBarWalletChip"), nullptr);
}

// The letter and the picture exclude each other. An empty ImageRef brings the letter back, and the
// 32 pixel picture is displayed 18 wide.
TEST_F(TopBarView, AvatarShowsThePictureOnceItHasAWidthElseTheLetter) {
    load({{"avatar_letter", "A"}});
    EXPECT_NE(item("TopBarAvatarLetter"), nullptr);
    EXPECT_EQ(item("TopBarAvatarImage"), nullptr);
    QImage picture(32, 32, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    set("avatar_image", QVariant::fromValue(ImageCache::shared()->insert(QStringLiteral("test/avatar"), picture)));
    EXPECT_EQ(item("TopBarAvatarLetter"), nullptr);
    ASSERT_NE(item("TopBarAvatarImage"), nullptr);
    EXPECT_DOUBLE_EQ(item("TopBarAvatarImage")->width(), 18);
    set("avatar_image", QVariant::fromValue(ImageRef{}));
    EXPECT_EQ(text_of("TopBarAvatarLetter"), "A");
}

// Page 1 is current by default, as its tab is lit without anything being set. Page 4 has no tab,
// so none of tabs 0 to 3 is highlighted there.
TEST_F(TopBarView, TabsFollowTheCurrentPageAndAskForTheirPage) {
    load();
    QSignalSpy navigate(bar, SIGNAL(navigate(int)));
    // Looks the label up on each call, building the item name from the page, so 2 reads the label
    // inside "tab2". The pointer from qPrintable lives until the full expression ends, which
    // covers the lookup.
    auto label_colour = [&](int page) {
        return colour_of(find(item(qPrintable(QStringLiteral("tab%1").arg(page))), QStringLiteral("tabLabel")));
    };
    EXPECT_EQ(label_colour(1), QColor("#60a5fa"));
    EXPECT_EQ(colour_of(item("tab1"), "border.color"), QColor("#3b82f6"));
    EXPECT_EQ(label_colour(0), QColor("#a3a3a3"));
    set("current_page", 4);
    for (int page = 0; page < 4; ++page) EXPECT_EQ(label_colour(page), QColor("#a3a3a3")) << page;

    harness.click_item(item("tab2"));
    ASSERT_EQ(navigate.count(), 1);
    EXPECT_EQ(navigate.at(0).at(0).toInt(), 2);
    EXPECT_EQ(bar->property("current_page").toInt(), 4);  // only the window changes the page
    EXPECT_EQ(label_colour(2), QColor("#ffffff"));        // still under the pointer
}

// The label reads "MEU PERFIL" alone without a name and puts one in brackets otherwise, with
// display_name ahead of user_name. Both widths are taken before any name is set, as the baseline
// for the comparisons at the end.
TEST_F(TopBarView, ProfileTabNamesTheUserAndOnlyItGrows) {
    load();
    auto* label = find(item("tab3"), QStringLiteral("tabLabel"));
    EXPECT_EQ(label->property("text").toString(), "MEU PERFIL");
    const double store_width = item("tab0")->width();
    const double profile_width = item("tab3")->width();
    set("user_name", "ana");
    EXPECT_EQ(label->property("text").toString(), "MEU PERFIL (ana)");
    set("display_name", "Ana Souza");
    EXPECT_EQ(label->property("text").toString(), "MEU PERFIL (Ana Souza)");
    EXPECT_GT(item("tab3")->width(), profile_width);
    EXPECT_DOUBLE_EQ(item("tab0")->width(), store_width);
}

TEST_F(TopBarView, WindowButtonsRaiseTheirCallbacksAndTheMaximizeIconFollowsTheState) {
    load();
    QSignalSpy minimize(bar, SIGNAL(minimize_window()));
    QSignalSpy maximize(bar, SIGNAL(toggle_maximize()));
    QSignalSpy close(bar, SIGNAL(close_window()));
    harness.click_item(item("minimizeButton"));
    harness.click_item(item("maximizeButton"));
    harness.click_item(item("closeButton"));
    EXPECT_EQ(minimize.count(), 1);
    EXPECT_EQ(maximize.count(), 1);
    EXPECT_EQ(close.count(), 1);
    // Compares the file name only, so the check does not depend on where the icons are stored.
    auto icon = [&] { return find(item("maximizeButton"), "icon")->property("source").toUrl().fileName(); };
    EXPECT_EQ(icon(), "maximize.svg");
    set("window_maximized", true);
    EXPECT_EQ(icon(), "restore.svg");

    // A press that leaves the close button before the release raises nothing.
    auto* close_button = item("closeButton");
    harness.press(centre_of(close_button));
    harness.move_pressed({500, 50});
    harness.release({500, 50});
    // Still 1 from the earlier full click: releasing at (500, 50), away from the button, cancelled
    // the press.
    EXPECT_EQ(close.count(), 1);
}

// A right click and a plain hover ask for nothing. The left press asks once, and moving 20 pixels
// with the button held does not ask again.
TEST_F(TopBarView, LeftPressOnTheDragAreaAsksToDragOncePerPress) {
    load();
    QSignalSpy drag(bar, SIGNAL(drag_window()));
    const QPoint inside = centre_of(item("topBarDragArea"));
    harness.click(inside, Qt::RightButton);
    EXPECT_EQ(drag.count(), 0);
    harness.hover(inside + QPoint(10, 0));
    EXPECT_EQ(drag.count(), 0);
    harness.press(inside);
    harness.move_pressed(inside + QPoint(20, 0));
    harness.release(inside + QPoint(20, 0));
    EXPECT_EQ(drag.count(), 1);
}

// Takes the geometry at 1040 wide, widens to 1400 and compares. The drag area takes all 360 extra
// pixels of its row, the left menus and the tabs stay put, and the right group moves but keeps its
// width.
TEST_F(TopBarView, SpareWidthGoesOnlyToTheDragAreaAndTheFiller) {
    load();
    auto rect = [&](const char* name) { return window_rect(item(name)); };
    const QRectF left = rect("leftMenuGroup");
    const QRectF drag = rect("topBarDragArea");
    const QRectF right = rect("rightGroup");
    const QRectF tabs = rect("tabGroup");
    EXPECT_DOUBLE_EQ(left.x(), 8);
    EXPECT_DOUBLE_EQ(drag.x(), left.right() + 4);
    EXPECT_DOUBLE_EQ(right.x(), drag.right() + 4);
    EXPECT_DOUBLE_EQ(right.right(), 1040);
    EXPECT_DOUBLE_EQ(rect("closeButton").right(), 1040);
    EXPECT_EQ(rect("windowControls").size(), QSizeF(134, 32));
    EXPECT_EQ(rect("noticesButton"), QRectF(right.x(), 4, 28, 24));
    EXPECT_DOUBLE_EQ(tabs.x(), 10);

    // Both are resized because load() gave the bar an explicit width.
    harness.window()->resize(1400, 72);
    bar->setWidth(1400);
    harness.settle();
    EXPECT_EQ(rect("leftMenuGroup"), left);
    EXPECT_DOUBLE_EQ(rect("topBarDragArea").width(), drag.width() + 360);
    EXPECT_DOUBLE_EQ(rect("rightGroup").width(), right.width());
    EXPECT_EQ(rect("tabGroup"), tabs);
    EXPECT_DOUBLE_EQ(rect("navFiller").right(), 1400 - 12);
}

// The main window connects the bars to its own state and callbacks.
class MainWindowBars : public ::testing::Test {
protected:
    // The fixture leaves the state at its defaults, so a test that needs a signed-in account or
    // another page sets that itself.
    void SetUp() override {
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &state);
        ASSERT_NE(window, nullptr);
    }
    QQuickItem* item(const char* name) { return find(window->contentItem(), QString::fromLatin1(name)); }

    // Declared before the harness on purpose: members are destroyed in reverse order, so the state
    // outlives the harness whose window was given its address.
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = nullptr;
};

// The click only reports the page number. The handler installed here makes the switch, standing in
// for the application, and the store page and the lit tab then follow from the state.
TEST_F(MainWindowBars, TabsReachRefreshAllAndTheWindowSwitchesThePage) {
    std::vector<int> pages;
    state.on_refresh_all().set_handler([&](int page) {
        pages.push_back(page);
        state.set_current_page(page);
    });
    harness.click_item(item("tab0"));
    EXPECT_EQ(pages, std::vector<int>{0});
    EXPECT_NE(item("storePage"), nullptr);
    EXPECT_EQ(find(item("tab0"), "tabLabel")->property("color").value<QColor>(), QColor("#60a5fa"));
}

TEST_F(MainWindowBars, MenuButtonsWriteOpenMenuAndTheAccountButtonOpensTheSignInDialog) {
    int sign_in = 0;
    state.account().on_open_account_dialog().set_handler([&] { ++sign_in; });
    harness.click_item(item("menuButtonGames"));
    EXPECT_EQ(state.open_menu(), 4);
    // Closes the menu first, so that the final check for 0 shows the account button opened none;
    // otherwise it would still read 4. The account is signed out by default, which is why the
    // click leads to the dialog callback.
    state.set_open_menu(0);
    harness.settle();
    harness.click_item(item("accountButton"));
    EXPECT_EQ(sign_in, 1);
    EXPECT_EQ(state.open_menu(), 0);
}

TEST_F(MainWindowBars, WindowButtonsAndTheDragAreaReachTheWindowCallbacks) {
    int minimized = 0, maximized = 0, closed = 0, pressed = 0;
    state.on_minimize_window().set_handler([&] { ++minimized; });
    state.on_toggle_maximize_window().set_handler([&] { ++maximized; });
    state.on_close_main_window().set_handler([&] { ++closed; });
    state.on_title_bar_pressed().set_handler([&] { ++pressed; });
    harness.click_item(item("minimizeButton"));
    harness.click_item(item("maximizeButton"));
    harness.click_item(item("closeButton"));
    harness.click_item(item("topBarDragArea"));
    EXPECT_EQ(std::tuple(minimized, maximized, closed, pressed), std::tuple(1, 1, 1, 1));
}

// Unlike the tabs, these buttons change the page without any handler: the first click gives page
// 0, the second page 4.
TEST_F(MainWindowBars, BottomBarSwitchesPagesItselfBeforeRaisingTheHandlersCallbacks) {
    // No handlers yet: the page still switches.
    harness.click_item(item("addGameButton"));
    EXPECT_EQ(state.current_page(), 0);
    harness.click_item(item("downloadStatusWidget"));
    EXPECT_EQ(state.current_page(), 4);

    int store_front = 0, downloads = 0;
    // Adds 1 only if the page has already changed when the callback runs, since the comparison is
    // evaluated first and true counts as 1. A callback raised before the switch would leave the
    // counter at 0.
    state.store().on_reset_store_view().set_handler([&] { store_front += state.current_page() == 0; });
    state.downloads().on_open_downloads_page().set_handler([&] { downloads += state.current_page() == 4; });
    harness.click_item(item("addGameButton"));
    harness.click_item(item("downloadStatusWidget"));
    // A second click while already on page 4 still raises the callback, hence the expected 2.
    harness.click_item(item("downloadStatusWidget"));
    harness.click_item(item("friendsButton"));
    EXPECT_EQ(std::tuple(store_front, downloads), std::tuple(1, 2));
    EXPECT_TRUE(state.friends().friends_panel_open()) << "the friends open in the panel";
}

// Fills the state through its setters alone and reads the result from the bars. The chip needs
// both the signed-in flag and the positive 12590 cents; the text is set separately, as it is not
// derived from the cents.
TEST_F(MainWindowBars, BarsShowTheWindowsAccountDownloadAndFriendState) {
    state.account().set_signed_in(true);
    state.account().set_display_name(QStringLiteral("Ana"));
    state.account().set_wallet_cents(12590);
    state.account().set_wallet_text(QStringLiteral("R$ 125,90"));
    state.top_bar().set_unread_notice_count(2);
    state.friends().set_friends_count(3);
    state.downloads().set_download_active(true);
    state.downloads().set_download_game_name(QStringLiteral("Nebula Drift"));
    state.downloads().set_download_progress(0.5);
    state.set_window_maximized(true);
    harness.settle();
    EXPECT_EQ(find(item("accountButton"), "accountName")->property("text").toString(), "Ana");
    EXPECT_NE(item("TopBarWalletChip"), nullptr);
    EXPECT_NE(item("TopBarNoticesDot"), nullptr);
    EXPECT_EQ(find(item("friendCountBadge"), "friendCountText")->property("text").toString(), "3");
    EXPECT_EQ(item("downloadTitle")->property("text").toString(), "BAIXANDO: Nebula Drift");
    EXPECT_EQ(find(item("maximizeButton"), "icon")->property("source").toUrl().fileName(), "restore.svg");
    // Page 4 is the downloads page, and the status widget is told when it is current.
    state.set_current_page(4);
    harness.settle();
    EXPECT_TRUE(item("downloadStatusWidget")->property("downloads_page_active").toBool());
}

}  // namespace

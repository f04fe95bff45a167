// The main window's menu layer with the platform notices panel, the notifications panel and the user
// menu, driven through the window state as the handlers drive it.

#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "account/account_state.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "profile/profile_state.hpp"
#include "social/friends_state.hpp"
#include "store/store_state.hpp"

#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using namespace halvenport::ui;
using namespace halvenport::ui::testing;
using halvenport::account::NotificationRowItem;
using halvenport::account::PlatformNoticeItem;
using halvenport::launcher::MainWindowState;

// Builds a notification row in which only kind, actor, body and unread vary. Each row gets the
// same id, title and time, so the tests find rows by position, as in notificationRow0. Rows are
// unread unless the caller says otherwise.
NotificationRowItem notification(QString kind, QString actor, QString body = {}, bool unread = true) {
    NotificationRowItem row;
    row.kind = std::move(kind);
    row.actor_username = std::move(actor);
    row.body = std::move(body);
    row.id = "n";
    row.title = "Título";
    row.time = "há 5 min";
    row.unread = unread;
    return row;
}

// The platform notice counterpart, but read by default, the opposite of notification(). An empty
// game_id makes a notice that belongs to no game, and clicking its row does nothing.
PlatformNoticeItem notice(QString level, QString game_id = {}, QString body = {}, bool unread = false) {
    PlatformNoticeItem row;
    row.level = std::move(level);
    row.game_id = std::move(game_id);
    row.body = std::move(body);
    row.id = "a";
    row.title = "Aviso";
    row.time = "agora";
    row.unread = unread;
    return row;
}

// Runs the real main window over a live MainWindowState and logs the callbacks in raised. Tests
// write to the state, let the window settle, then compare both the items on screen and the log.
// GoogleTest builds a new fixture for each test, so rows, handlers and log entries never carry
// over between tests, only between the cases of one test's loop.
class MenuLayerView : public ::testing::Test {
protected:
    // The handlers go in before the window is loaded, so that a callback raised during loading
    // would be logged too.
    void SetUp() override {
        state.top_bar().on_load_notifications().set_handler([this] { raised << "load_notifications"; });
        state.top_bar().on_load_platform_notices().set_handler([this] { raised << "load_platform_notices"; });
        // Unlike the other handlers, this one also changes the state: it empties the rows, which
        // lets a test watch the open panel react to the clear.
        state.top_bar().on_clear_notifications().set_handler([this] {
            raised << "clear_notifications";
            state.top_bar().notification_rows().set_rows({});
        });
        state.friends().on_open_friends_window().set_handler([this] { raised << "open_friends_window"; });
        // The signal reports a change in either direction, so the lambda reads the value and logs
        // only an opening. Tests can therefore close the friends panel as a reset without leaving
        // an entry in the log.
        QObject::connect(&state.friends(), &halvenport::social::FriendsState::friends_panel_open_changed, &state,
                         [this] {
                             if (state.friends().friends_panel_open()) raised << "friends panel on its list";
                         });
        // The page number becomes part of the entry, so a test can tell "refresh_all 1", raised by
        // a purchase, from "refresh_all 3", raised by the profile entry.
        state.on_refresh_all().set_handler([this](int page) { raised << QStringLiteral("refresh_all %1").arg(page); });
        state.profile().on_open_profile().set_handler(
            [this](const QString& id) { raised << QStringLiteral("open_profile %1").arg(id); });
        state.store().on_open_store_game_details().set_handler(
            [this](const QString& id) { raised << QStringLiteral("open_store_game_details %1").arg(id); });
        state.account().on_switch_account().set_handler([this] { raised << "switch_account"; });
        state.account().on_sign_out().set_handler([this] { raised << "sign_out"; });
        state.account().on_sign_out_everywhere().set_handler([this] { raised << "sign_out_everywhere"; });
        state.account().set_signed_in(true);
        // The geometry tests take their expected x positions from this 1040 pixel width.
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1040, 640});
        // A fatal failure here leaves SetUp before the null window is used, and GoogleTest then
        // skips the test body.
        ASSERT_NE(window, nullptr);
        root = window->contentItem();
    }

    // Searches from the window's content item on every call and gives null when nothing matches,
    // which the tests use to prove absence. Look an item up again after the menu changes, because
    // a drop-down is destroyed and recreated and an old pointer would dangle.
    QQuickItem* item(const char* name) { return find(root, QString::fromLatin1(name)); }
    QQuickItem* item_in(QQuickItem* parent, const char* name) { return find(parent, QString::fromLatin1(name)); }
    // The open user menu's width: 200, or its widest entry's label with the row's padding and the panel's.
    qreal user_menu_width() {
        // 184 is the 200 minimum less the 16 added on return. A label 100 wide needs 29 + 100 + 8
        // = 137, so the menu stays at 200; one 180 wide needs 217, so the menu becomes 233. The
        // labels are measured on the live entries, so the user menu must be open when this is
        // called.
        qreal widest = 184;
        for (const char* entry : {"profileEntry", "switchAccountEntry", "signOutEntry", "signOutEverywhereEntry"})
            widest = std::max(widest, 29 + item_in(item(entry), "label")->implicitWidth() + 8);
        return widest + 16;
    }
    QString text_in(QQuickItem* parent, const char* name) {
        auto* found = item_in(parent, name);
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    // Sets the menu value directly, without a click on the top bar, and settles so that later
    // lookups see the new drop-down. Passing 0 closes whatever is open.
    void open(int menu) {
        state.set_open_menu(menu);
        harness.settle();
    }
    // Polls for up to three seconds, processing events meanwhile. The ASSERT returns only from
    // this helper, so after a timeout the calling test goes on with the failure recorded.
    void finish_fade(QQuickItem* panel) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->opacity() == 1.0; }, 3000));
    }

    // Declared before the harness because members are destroyed in reverse order: the harness goes
    // first, while the state its window was given still exists.
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QQuickItem* root = nullptr;
    // Entries stand in the order the callbacks ran, so comparing the whole list checks order and
    // count as well as content.
    QStringList raised;
};

// The cases follow one another without closing in between, so each step also proves that the
// previous drop-down is gone. Value 9 has the layer but none of the eight drop-downs, and -1 does
// not even have the layer.
TEST_F(MenuLayerView, EachValueHostsItsDropDownAndOthersNone) {
    const struct {
        int open_menu;
        bool layer;
        const char* child;
    } cases[] = {
        {6, true, "platformNoticesPanel"},
        {7, true, "notificationsPanel"},
        {8, true, "userMenu"},
        {1, true, "launcherMenu"},
        {2, true, "viewMenu"},
        {3, true, "friendsMenu"},
        {4, true, "gamesMenu"},
        {5, true, "helpMenu"},
        {9, true, nullptr},
        {-1, false, nullptr},
    };
    for (const auto& c : cases) {
        open(c.open_menu);
        EXPECT_EQ(item("menuLayer") != nullptr, c.layer) << c.open_menu;
        // Each name is checked for every value: with 6, platformNoticesPanel must exist and the
        // other seven must not.
        for (const char* child : {"launcherMenu", "viewMenu", "friendsMenu", "gamesMenu", "helpMenu",
                                  "platformNoticesPanel", "notificationsPanel", "userMenu"})
            EXPECT_EQ(item(child) != nullptr, c.child != nullptr && qstrcmp(child, c.child) == 0)
                << c.open_menu << child;
    }
}

TEST_F(MenuLayerView, DropDownsKeepTheirDistanceFromTheRightEdgeAsTheWindowResizes) {
    const struct {
        int menu;
        const char* child;
        // At 1040 wide, the notices panel ends 1040 - 650 - 340 = 50 from the right edge and the
        // notifications panel 1040 - 690 - 320 = 30. For the user menu the fixed distance is from
        // its left edge, 1040 - 700 = 340.
        QRectF at_1040;  // height not compared
    } cases[] = {
        {6, "platformNoticesPanel", {650, 32, 340, 0}},
        {7, "notificationsPanel", {690, 32, 320, 0}},
        {8, "userMenu", {700, 32, 200, 0}},
    };
    for (const auto& c : cases) {
        // The previous case left the window 1300 wide, so the starting width has to be restored.
        window->resize(1040, 640);
        open(c.menu);
        auto* child = item(c.child);
        ASSERT_NE(child, nullptr) << c.child;
        QRectF rect = window_rect(child);
        QRectF expected = c.at_1040;
        // The 200 in the table is only the minimum; the real width depends on how wide the font
        // draws the labels.
        if (c.menu == 8) expected.setWidth(user_menu_width());
        EXPECT_EQ(QRectF(rect.x(), rect.y(), rect.width(), 0), expected) << c.child;
        window->resize(1300, 640);
        harness.settle();
        // The window grew by 260, so a drop-down tied to the right edge moves by the same amount,
        // for example from 650 to 910.
        EXPECT_EQ(window_rect(child).x(), c.at_1040.x() + 260) << c.child;
        EXPECT_EQ(window_rect(item("menuDismissArea")).width(), 1300) << c.child;
    }
}

// Covers a value without a drop-down, 9, and one with a panel, 7. The click is aimed at a top bar
// button lying under the layer.
TEST_F(MenuLayerView, AClickOutsideClosesTheDropDownAndNeverReachesTheTopBar) {
    for (int menu : {9, 7}) {
        open(menu);
        harness.click(centre_of(item("noticesButton")));
        EXPECT_EQ(state.open_menu(), 0) << menu << ": the click only closed the layer";
        EXPECT_EQ(item("menuLayer"), nullptr);
    }
    // Had a click got through and opened the notices panel, the log would also hold
    // "load_platform_notices".
    EXPECT_EQ(raised, QStringList{"load_notifications"}) << "only the opening of the notifications panel loaded";
}

TEST_F(MenuLayerView, AnotherValueRecreatesAndFadesTheSameValueRecreatesNothing) {
    open(6);
    // A QPointer turns null when its object is destroyed, so the later isNull() check proves the
    // panel was deleted and not merely hidden.
    QPointer<QQuickItem> notices = item("platformNoticesPanel");
    ASSERT_TRUE(notices);
    finish_fade(notices);
    // Looked at before any event is processed: a loaded machine can finish the 110 ms fade within one settle.
    state.set_open_menu(7);
    QPointer<QQuickItem> panel = item("notificationsPanel");
    ASSERT_TRUE(panel);
    EXPECT_LT(panel->opacity(), 1.0) << "the new panel fades in";
    harness.settle();
    EXPECT_TRUE(notices.isNull());
    finish_fade(panel);
    // Writing the value already set must leave the same item at full opacity, and the log below
    // must show no second load.
    state.set_open_menu(7);
    harness.settle();
    EXPECT_EQ(item("notificationsPanel"), panel.data());
    EXPECT_EQ(panel->opacity(), 1.0);
    EXPECT_EQ(raised, (QStringList{"load_platform_notices", "load_notifications"}));
}

TEST_F(MenuLayerView, PanelsShowTheirListOrTheirLoadingOrEmptyLine) {
    const struct {
        int menu;
        bool rows;
        bool loading;
        // When rows exist the list wins even while loading is true; the loading line appears only
        // when there is nothing to show yet.
        const char* empty_text;  // nullptr: the list shows
    } cases[] = {
        {7, false, true, "Carregando..."}, {7, false, false, "Você não tem notificações."}, {7, true, true, nullptr},
        {6, false, true, "Carregando..."}, {6, false, false, "Nenhum aviso no momento."},   {6, true, true, nullptr},
    };
    for (const auto& c : cases) {
        state.top_bar().notification_rows().set_rows(c.rows ? QList{notification("purchase", "")}
                                                            : QList<NotificationRowItem>{});
        state.top_bar().notice_rows().set_rows(c.rows ? QList{notice("update")} : QList<PlatformNoticeItem>{});
        // Rows and the loading flag are set before the panel opens, so this checks what a newly
        // created panel shows.
        state.top_bar().set_inbox_loading(c.loading);
        open(c.menu);
        auto* panel = item(c.menu == 7 ? "notificationsPanel" : "platformNoticesPanel");
        ASSERT_NE(panel, nullptr);
        const char* empty = c.menu == 7 ? "notificationsEmptyState" : "platformNoticesEmptyState";
        const char* list = c.menu == 7 ? "notificationsList" : "platformNoticesList";
        if (c.empty_text) {
            EXPECT_EQ(text_in(panel, empty), c.empty_text);
            EXPECT_EQ(item_in(panel, list), nullptr);
        } else {
            EXPECT_EQ(item_in(panel, empty), nullptr);
            EXPECT_NE(item_in(panel, list), nullptr);
        }
        // The clear action exists exactly when there are rows, even during a load. It is looked
        // for only in the notifications panel.
        if (c.menu == 7) {
            EXPECT_EQ(item_in(panel, "notificationsClearAllAction") != nullptr, c.rows) << c.empty_text;
        }
        // Closing matters because consecutive cases use the same menu value, and setting an
        // unchanged value would not recreate the panel.
        open(0);
    }
}

// A list whose load failed says so, never that there is nothing; a row or a load under way comes first.
TEST_F(MenuLayerView, AnInboxListThatCouldNotBeLoadedSaysSo) {
    const struct {
        int menu;
        const char* empty;
        const char* error;
    } panels[] = {{7, "notificationsEmptyState", "Não foi possível carregar as notificações"},
                  {6, "platformNoticesEmptyState", "Não foi possível carregar os avisos"}};
    for (const auto& c : panels) {
        SCOPED_TRACE(c.menu);
        // Both panels read this one error text, so each pass overwrites it with its own message,
        // which must appear unchanged.
        state.top_bar().set_inbox_error(QString::fromUtf8(c.error));
        open(c.menu);
        auto* panel = item(c.menu == 7 ? "notificationsPanel" : "platformNoticesPanel");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(text_in(panel, c.empty), c.error);
        // The error is still set here, so the loading line has to take precedence over it in a
        // panel that is already open.
        state.top_bar().set_inbox_loading(true);
        harness.settle();
        EXPECT_EQ(text_in(panel, c.empty), "Carregando...");
        // Loading is switched off again so that the next panel's first check sees the error and
        // not the loading line.
        state.top_bar().set_inbox_loading(false);
        open(0);
    }
}

TEST_F(MenuLayerView, ClearAllEmptiesTheListAndThePanelStaysOpen) {
    state.top_bar().notification_rows().set_rows({notification("purchase", ""), notification("x", "rafa")});
    open(7);
    auto* action = item("notificationsClearAllAction");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(text_in(action, "label"), "Limpar todas");
    // The click runs the fixture's clear handler, which empties the rows; the empty line and the
    // vanished action below follow from that, without reopening the panel.
    harness.click_item(action);
    EXPECT_EQ(raised, (QStringList{"load_notifications", "clear_notifications"}));
    EXPECT_EQ(state.open_menu(), 7);
    EXPECT_EQ(text_in(item("notificationsPanel"), "notificationsEmptyState"), "Você não tem notificações.");
    EXPECT_EQ(item("notificationsClearAllAction"), nullptr);

    harness.click(centre_of(item("notificationsEmptyState")));
    EXPECT_EQ(state.open_menu(), 7) << "a click inside the panel keeps it open";
}

TEST_F(MenuLayerView, ANotificationClickClosesThePanelAndRaisesOneCallbackByKind) {
    const struct {
        const char* kind;
        const char* actor;
        // nullopt means that the click closes the panel but raises nothing, which happens when the
        // kind is not a special one and there is no actor to show. Kinds match by exact case:
        // "Purchase" is not "purchase", so it falls through to the actor and opens tiago's
        // profile.
        std::optional<QString> raised;
    } cases[] = {
        {"friend_request", "rafa", "friends panel on its list"},
        {"friend_request", "", "friends panel on its list"},
        {"purchase", "rafa", "refresh_all 1"},
        {"profile_comment", "amiga", "open_profile amiga"},
        {"Purchase", "tiago", "open_profile tiago"},
        {"", "", std::nullopt},
        {"profile_comment", "", std::nullopt},
    };
    for (const auto& c : cases) {
        state.top_bar().notification_rows().set_rows({notification(c.kind, c.actor)});
        // Each friend_request case must start with the friends panel closed, or there would be no
        // change to open for the handler to log.
        state.friends().set_friends_panel_open(false);
        open(7);
        // Opening the panel logged "load_notifications"; clearing leaves only what the row click
        // raises.
        raised.clear();
        auto* row = item("notificationRow0");
        ASSERT_NE(row, nullptr) << c.kind;
        harness.click_item(row);
        EXPECT_EQ(state.open_menu(), 0) << c.kind;
        EXPECT_EQ(item("notificationsPanel"), nullptr) << c.kind;
        EXPECT_EQ(raised, c.raised ? QStringList{*c.raised} : QStringList{}) << c.kind << c.actor;
    }
}

// A purchase shows the library on the game bought: the notice's body goes to the library first, then the
// library page is shown.
TEST_F(MenuLayerView, APurchaseNotificationHandsItsBodyToTheLibraryBeforeShowingIt) {
    // Set in this test alone, which is why the purchase case in the table of kinds expects just
    // "refresh_all 1".
    state.library().on_select_bought_game().set_handler(
        [this](const QString& notice) { raised << QStringLiteral("select_bought_game %1").arg(notice); });
    state.top_bar().notification_rows().set_rows(
        {notification("purchase", "", "Lanterns foi adicionado à sua biblioteca.")});
    open(7);
    raised.clear();
    harness.click_item(item("notificationRow0"));
    EXPECT_EQ(state.open_menu(), 0);
    // The library receives the whole body sentence, not an extracted game name, and the list
    // comparison fixes the order of the two calls.
    EXPECT_EQ(raised, (QStringList{"select_bought_game Lanterns foi adicionado à sua biblioteca.", "refresh_all 1"}));
}

TEST_F(MenuLayerView, ANoticeWithAGameOpensItsStorePageAndOneWithoutIgnoresClicks) {
    state.top_bar().notice_rows().set_rows({notice("update", "emberfold"), notice("warning")});
    open(6);
    raised.clear();
    // The row without a game is clicked first because it leaves the panel open; clicking row 0
    // closes the panel and row 1 with it.
    harness.click_item(item("platformNoticeRow1"));
    EXPECT_EQ(state.open_menu(), 6);
    EXPECT_TRUE(raised.isEmpty());
    harness.click_item(item("platformNoticeRow0"));
    EXPECT_EQ(state.open_menu(), 0);
    EXPECT_EQ(raised, QStringList{"open_store_game_details emberfold"});
}

// Levels match by exact case, so "Warning" gets the same default megaphone as an empty level. The
// badge is a faint tint with alpha 0x21, about 13%. For warning and update it tints the symbol's
// own colour, while the default uses a different blue from its symbol.
TEST_F(MenuLayerView, NoticeLevelsPickTheirBadge) {
    const struct {
        const char* level;
        const char* icon;
        QColor symbol;
        QColor badge;
    } cases[] = {
        {"warning", "warning", QColor("#f59e0b"), QColor::fromRgb(0xf5, 0x9e, 0x0b, 0x21)},
        {"update", "download", QColor("#22c55e"), QColor::fromRgb(0x22, 0xc5, 0x5e, 0x21)},
        {"Warning", "megaphone", QColor("#60a5fa"), QColor::fromRgb(0x3b, 0x82, 0xf6, 0x21)},
        {"", "megaphone", QColor("#60a5fa"), QColor::fromRgb(0x3b, 0x82, 0xf6, 0x21)},
    };
    for (const auto& c : cases) {
        state.top_bar().notice_rows().set_rows({notice(c.level)});
        open(6);
        auto* badge = item_in(item("platformNoticeRow0"), "badge");
        ASSERT_NE(badge, nullptr);
        auto* symbol = item_in(badge, "symbol");
        // The slash before the name makes the whole file name match, not just its ending.
        EXPECT_TRUE(symbol->property("source").toUrl().toString().endsWith(QStringLiteral("/%1.svg").arg(c.icon)))
            << c.level;
        EXPECT_EQ(colour_of(symbol), c.symbol) << c.level;
        EXPECT_EQ(colour_of(badge), c.badge) << c.level;
        open(0);
    }
}

TEST_F(MenuLayerView, UnreadRowsHaveABlueEdgeAndUnreadNotificationsAWhiteTitle) {
    // The alpha of 84 out of 255 makes the edge about one third opaque.
    const QColor blue_edge = QColor::fromRgb(0x3b, 0x82, 0xf6, 84);
    for (const bool unread : {true, false}) {
        state.top_bar().notification_rows().set_rows({notification("purchase", "", {}, unread)});
        state.top_bar().notice_rows().set_rows({notice("update", "", {}, unread)});
        open(7);
        auto* row = item("notificationRow0");
        EXPECT_EQ(colour_of(row, "border.color"), unread ? blue_edge : QColor("#383838")) << unread;
        EXPECT_EQ(colour_of(item_in(row, "title")), unread ? QColor("#ffffff") : QColor("#d9d9d9")) << unread;
        open(6);
        row = item("platformNoticeRow0");
        EXPECT_EQ(colour_of(row, "border.color"), unread ? blue_edge : QColor("#383838")) << unread;
        // A notice title stays white whether read or not, so only the edge marks an unread notice;
        // a notification changes both edge and title.
        EXPECT_EQ(colour_of(item_in(row, "title")), QColor("#ffffff")) << unread;
        EXPECT_EQ(colour_of(row), QColor("#1b1b1b")) << unread;
        open(0);
    }
}

// The bodies sit right at the line limits, 62 graphemes for a notice and 54 for a notification, at
// 14 pixels a line. For a notice, 61 letters plus the accented one make 62 graphemes but 63 UTF-16
// units, and must still take one line. The emoji makes 63 graphemes, hence two lines and 28
// pixels. Counting units would already give two lines in the first case.
TEST_F(MenuLayerView, BodyHeightsCountGraphemesNotUtf16Units) {
    const QString accent = QStringLiteral("e\u0301");             // one letter, two units
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one emoji, two units
    const struct {
        int menu;
        QString body;
        int height;
    } cases[] = {
        {6, QString(61, u'a') + accent, 14},
        {6, QString(61, u'a') + accent + emoji, 28},
        {7, QString(53, u'a') + accent, 14},
        {7, QString(53, u'a') + accent + emoji, 28},
    };
    for (const auto& c : cases) {
        if (c.menu == 6)
            state.top_bar().notice_rows().set_rows({notice("update", "", c.body)});
        else
            state.top_bar().notification_rows().set_rows({notification("purchase", "", c.body)});
        open(c.menu);
        auto* body = item(c.menu == 6 ? "platformNoticeBody" : "notificationBody");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->height(), c.height) << c.menu << " " << c.body.size();
        open(0);
    }
}

TEST_F(MenuLayerView, ListsAreAsTallAsTheirRowsUpTo340AndShowTextsLiterally) {
    NotificationRowItem marked_up = notification("purchase", "", "<b>x</b>");
    marked_up.title = "<i>título</i>";
    state.top_bar().notification_rows().set_rows({marked_up});
    open(7);
    auto* list = item("notificationsList");
    auto* row = item("notificationRow0");
    ASSERT_NE(list, nullptr);
    // With a single short row the list takes exactly that row's height, leaving no blank space
    // below it.
    EXPECT_EQ(list->height(), row->height());
    // The panel is 320 wide and keeps 10 on each side, leaving 300 for the list; the next check
    // confirms the left margin.
    EXPECT_EQ(list->width(), 300);
    EXPECT_EQ(window_rect(list).x() - window_rect(item("notificationsPanel")).x(), 10);
    auto* body = item("notificationBody");
    EXPECT_EQ(body->property("text").toString(), "<b>x</b>");
    // With PlainText the tags appear as typed, so markup inside a notification's title or body is
    // never interpreted.
    EXPECT_EQ(body->property("textFormat").toInt(), Qt::PlainText);
    auto* title = item_in(row, "title");
    EXPECT_EQ(title->property("text").toString(), "<i>título</i>");
    EXPECT_EQ(title->property("textFormat").toInt(), Qt::PlainText);
    open(0);

    QList<NotificationRowItem> many;
    // Twelve rows are more than fit in 340, so the list stops at that height while its
    // contentHeight runs past it and the rest is reached by scrolling.
    for (int i = 0; i < 12; ++i) many << notification("purchase", "", "corpo");
    state.top_bar().notification_rows().set_rows(many);
    open(7);
    list = item("notificationsList");
    EXPECT_EQ(list->height(), 340);
    EXPECT_GT(list->property("contentHeight").toDouble(), 340);
    EXPECT_LE(item("notificationsPanel")->height(), 420);
}

// The label combines two values: in_game with a chosen status of away reads "Em jogo (Ausente)",
// while a chosen online adds no suffix. An empty or unknown presence, including "Online" with a
// capital, shows as Offline, in the same colours as invisible.
TEST_F(MenuLayerView, UserMenuShowsThePresenceAndTheName) {
    const struct {
        const char* presence;
        const char* chosen;
        const char* label;
        QColor dot;
        QColor label_colour;
    } cases[] = {
        {"in_game", "away", "Em jogo (Ausente)", QColor("#22c55e"), QColor("#22c55e")},
        {"in_game", "online", "Em jogo", QColor("#22c55e"), QColor("#22c55e")},
        {"online", "online", "Disponível", QColor("#3b82f6"), QColor("#60a5fa")},
        {"away", "away", "Ausente", QColor("#f59e0b"), QColor("#f59e0b")},
        {"invisible", "invisible", "Invisível", QColor("#383838"), QColor("#6f6f6f")},
        {"Online", "online", "Offline", QColor("#383838"), QColor("#6f6f6f")},
        {"", "online", "Offline", QColor("#383838"), QColor("#6f6f6f")},
    };
    state.account().set_user_name("demo");
    state.account().set_avatar_letter("D");
    open(8);
    auto* menu = item("userMenu");
    ASSERT_NE(menu, nullptr);
    // Only the user name has been set so far. Setting the display name below replaces it in the
    // menu that is already open.
    EXPECT_EQ(text_in(menu, "name"), "demo") << "the user name when there is no display name";
    state.account().set_display_name("Demo");
    EXPECT_EQ(text_in(menu, "name"), "Demo");
    EXPECT_EQ(text_in(menu, "avatarLetter"), "D");
    for (const auto& c : cases) {
        state.account().write_presence_status(c.presence);
        state.account().set_chosen_presence_status(c.chosen);
        harness.settle();
        EXPECT_EQ(text_in(menu, "presenceLabel"), c.label) << c.presence;
        EXPECT_EQ(colour_of(item_in(menu, "presenceDot")), c.dot) << c.presence;
        // The avatar's border follows the dot's colour, not the label's; the two differ for
        // online, invisible and offline.
        EXPECT_EQ(colour_of(item_in(menu, "avatar"), "border.color"), c.dot) << c.presence;
        EXPECT_EQ(colour_of(item_in(menu, "presenceLabel")), c.label_colour) << c.presence;
    }
    // Height and position are fixed, with the left edge at 1040 - 340 = 700; only the width
    // depends on the labels.
    EXPECT_EQ(window_rect(menu), QRectF(1040 - 340, 32, user_menu_width(), 212));
    EXPECT_EQ(window_rect(item_in(menu, "header")).height(), 40);
}

TEST_F(MenuLayerView, EachUserMenuEntryClosesTheMenuAndRaisesItsCallbackOnce) {
    const struct {
        const char* entry;
        const char* label;
        const char* raised;
    } cases[] = {
        {"profileEntry", "Ver meu perfil", "refresh_all 3"},
        {"switchAccountEntry", "Trocar de conta", "switch_account"},
        {"signOutEntry", "Encerrar sessão", "sign_out"},
        {"signOutEverywhereEntry", "Sair de todos os dispositivos", "sign_out_everywhere"},
    };
    for (const auto& c : cases) {
        open(8);
        // The header is part of the menu but not an entry, so this click must neither close the
        // menu nor fall through to the dismiss area.
        harness.click(centre_of(item_in(item("userMenu"), "header")));
        EXPECT_EQ(state.open_menu(), 8) << "a click on the header keeps the menu open";
        raised.clear();
        auto* entry = item(c.entry);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(text_in(entry, "label"), c.label);
        // The whole label shows: the menu is as wide as its widest entry needs, and never narrower than 200.
        const QRectF menu_rect = window_rect(item("userMenu"));
        EXPECT_GE(menu_rect.width(), 200) << c.entry;
        // The entry ends 8 short of the menu's edge, one half of the 16 that user_menu_width()
        // adds for the panel.
        EXPECT_EQ(window_rect(entry).right(), menu_rect.right() - 8) << c.entry;
        EXPECT_LE(window_rect(item_in(entry, "label")).right(), window_rect(entry).right() - 8) << c.entry;
        harness.click_item(entry);
        EXPECT_EQ(state.open_menu(), 0) << c.entry;
        EXPECT_EQ(item("userMenu"), nullptr);
        // The whole log is compared, so a callback raised twice, or a second one beside it, fails
        // the case.
        EXPECT_EQ(raised, QStringList{c.raised}) << c.entry;
    }
}

}  // namespace

/*
 * Loads MainWindow.qml through a QML harness, bound to one C++ state object, and checks that the
 * two stay in step. A test writes to the state, clicks an item or invokes a method on it, lets the
 * harness settle so that loaders and bindings catch up, then reads item existence, geometry, text
 * or the callbacks that ran. Items are looked up by object name, and a null result is how a page,
 * dialog or menu that is not loaded shows itself. The fixture builds state, harness and window
 * anew for each test, but the rows of a table inside one test share them, so a row must set
 * whatever it depends on.
 */
#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "account/account_state.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "library/downloads_state.hpp"
#include "library/library_state.hpp"
#include "profile/profile_state.hpp"
#include "social/friends_state.hpp"
#include "social/interface/friend_item.hpp"
#include "store/store_state.hpp"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using namespace halvenport::ui;
using halvenport::social::FriendItem;
using namespace halvenport::ui::testing;
using halvenport::account::NotificationRowItem;
using halvenport::launcher::MainWindowState;

class MainWindowView : public ::testing::Test {
protected:
    // The ASSERT only leaves SetUp, but googletest then skips the test body, so tests can use root
    // without a null check.
    void SetUp() override {
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &state);
        ASSERT_NE(window, nullptr);
        root = window->contentItem();
    }

    // Searches again on every call. Pages are destroyed and rebuilt on a switch, so a pointer kept
    // from before one must not be used after it.
    QQuickItem* item(const char* name) { return find(root, QString::fromLatin1(name)); }
    bool exists(const char* name) { return item(name) != nullptr; }

    // Declared before the harness and so destroyed after it, which keeps the state alive while the
    // harness shuts down.
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QQuickItem* root = nullptr;
};

// No page is set here, so this also fixes page 1, the library, as the default. navDropdownMenus is
// absent because nobody is signed in yet.
TEST_F(MainWindowView, FreshWindowShowsLibraryPageBetweenTheBarsAndNothingElse) {
    EXPECT_TRUE(exists("libraryPage"));
    EXPECT_TRUE(exists("topBar"));
    EXPECT_TRUE(exists("bottomBar"));
    for (const char* absent :
         {"storePage", "communityPage", "profilePage", "downloadsPage", "accountSwitcher", "checkoutDialog",
          "friendsChatPanel", "moveInstallDialog", "menuLayer", "navDropdownMenus"})
        EXPECT_FALSE(exists(absent)) << absent;
    EXPECT_EQ(window->title().toStdString(), "Halvenport");
    EXPECT_EQ(window->minimumSize(), QSize(980, 580));
    EXPECT_TRUE(window->flags().testFlag(Qt::FramelessWindowHint));
}

// The bars keep 72 and 50 pixels and the page area takes what is left: 580 - 72 - 50 = 458, which
// puts the bottom bar at 72 + 458 = 530. The state has to report the same page area as the
// laid-out items.
TEST_F(MainWindowView, ColumnGivesTheBarsTheirHeightsAndThePageAreaTheRest) {
    window->resize(1040, 580);
    harness.settle();
    EXPECT_EQ(window_rect(item("topBar")), QRectF(0, 0, 1040, 72));
    EXPECT_EQ(window_rect(item("pageArea")), QRectF(0, 72, 1040, 458));
    EXPECT_EQ(window_rect(item("bottomBar")), QRectF(0, 530, 1040, 50));
    EXPECT_DOUBLE_EQ(state.page_area_height(), 458);
    EXPECT_DOUBLE_EQ(state.page_area_width(), 1040);

    window->resize(1440, 900);
    harness.settle();
    EXPECT_DOUBLE_EQ(state.page_area_height(), 900 - 72 - 50);
    // The expected insets fit content 1280 wide, centred in the window: (1440 - 1280) / 2 = 80 on
    // either side, and nothing left over at 1280. The overlay width ignores the inset and spans
    // the window.
    EXPECT_DOUBLE_EQ(state.content_inset(), 80);
    EXPECT_DOUBLE_EQ(state.overlay_width(), 1440);
    window->resize(1280, 900);
    harness.settle();
    EXPECT_DOUBLE_EQ(state.content_inset(), 0);
}

// The name stands alone while no game is selected: no dangling " - " for an account without games.
TEST_F(MainWindowView, TitleFollowsTheSelectedGame) {
    // A title of blanks counts as no selection. The last row follows a blank one, so the suffix
    // must also come back after it was dropped.
    const struct {
        const char* selected;
        const char* title;
    } cases[] = {
        {"Nebula Drift", "Halvenport - Nebula Drift"},
        {"", "Halvenport"},
        {"   ", "Halvenport"},
        {"Lanterns", "Halvenport - Lanterns"},
    };
    for (const auto& c : cases) {
        state.library().set_selected_game_title(QString::fromUtf8(c.selected));
        EXPECT_EQ(window->title().toStdString(), c.title) << '"' << c.selected << '"';
    }
}

// Page numbers used throughout: 0 store, 1 library, 2 community, 3 profile, 4 downloads.
TEST_F(MainWindowView, PageSwitchCreatesOnePageAndDropsTheOther) {
    state.set_current_page(0);
    harness.settle();
    EXPECT_TRUE(exists("storePage"));
    EXPECT_FALSE(exists("libraryPage"));

    // The first element has to spell out std::pair: the element type is deduced from it alone, and
    // the plain braces after it are converted to that type.
    for (const auto& [page, name] : {std::pair{2, "communityPage"}, {3, "profilePage"}, {4, "downloadsPage"}}) {
        state.set_current_page(page);
        harness.settle();
        EXPECT_TRUE(exists(name)) << page;
    }

    // One past the last page and one below the first. Both must unload the downloads page left by
    // the loop above and leave the bars in place.
    for (int nowhere : {5, -1}) {
        state.set_current_page(nowhere);
        harness.settle();
        for (const char* page : {"libraryPage", "storePage", "communityPage", "profilePage", "downloadsPage"})
            EXPECT_FALSE(exists(page)) << nowhere << page;
        EXPECT_TRUE(exists("topBar"));
        EXPECT_TRUE(exists("bottomBar"));
    }
}

TEST_F(MainWindowView, ComingBackBuildsAFreshPageThatFadesIn) {
    auto* first = item("libraryPage");
    // Puts the page into a non-default state, so that a page kept alive and shown again could be
    // told from a new one. The pointer is not used after the switch below.
    first->setProperty("options_menu_open", true);
    state.set_current_page(0);
    harness.settle();
    state.set_current_page(1);
    // One pass over the pending events instead of a settle, because the opacity has to be read
    // while the fade is still running.
    QCoreApplication::processEvents();
    auto* second = item("libraryPage");
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->property("options_menu_open").toBool()) << "page state starts from its defaults";
    EXPECT_LT(second->opacity(), 1.0) << "the page starts transparent and fades in";
    // qWaitFor runs the event loop while it polls, so the animation advances. It returns false if
    // the page is not opaque within two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return second->opacity() == 1.0; }, 2000));
}

// Qt Quick paints siblings with equal z in child order, so the later child lies on top. The
// dialogs are opened here in a different order from the expected one, which shows that the
// stacking does not depend on which was opened first.
TEST_F(MainWindowView, DialogsStackInChildOrderAboveThePage) {
    state.friends().set_friends_panel_open(true);
    state.store().checkout().set_checkout_open(true);
    state.account().set_account_dialog_open(true);
    state.library().set_move_install_open(true);
    harness.settle();
    auto* host = item("pageHost");
    QStringList order;
    for (QQuickItem* loader : host->childItems()) {
        // Each child of the host is treated as a loader whose first child is the loaded item. A
        // loader with nothing loaded has no children and is skipped, so order lists just what is
        // on screen.
        const auto children = loader->childItems();
        if (!children.isEmpty()) order << children.first()->objectName();
    }
    EXPECT_EQ(order, (QStringList{"libraryPage", "accountSwitcher", "checkoutDialog", "friendsChatPanel",
                                  "moveInstallDialog"}));
    // Closing a dialog in the middle of the stack must unload that one and leave its neighbours.
    state.store().checkout().set_checkout_open(false);
    harness.settle();
    EXPECT_FALSE(exists("checkoutDialog"));
    EXPECT_TRUE(exists("friendsChatPanel"));
}

// Two conditions are at work: the drop-down holder needs a signed-in user and open_menu at 0,
// while the menu layer needs an open menu.
TEST_F(MainWindowView, OpenMenuSwapsDropDownsForTheMenuLayer) {
    state.account().set_signed_in(true);
    harness.settle();
    EXPECT_TRUE(exists("navDropdownMenus"));
    EXPECT_FALSE(exists("menuLayer"));

    state.set_open_menu(1);
    harness.settle();
    EXPECT_FALSE(exists("navDropdownMenus"));
    EXPECT_TRUE(exists("menuLayer"));

    // Signing out and closing the menu together separates the conditions: the layer goes because
    // the menu closed, yet the holder stays away because of the sign-out.
    state.account().set_signed_in(false);
    state.set_open_menu(0);
    harness.settle();
    EXPECT_FALSE(exists("navDropdownMenus")) << "drop-downs come back only while signed in";
    EXPECT_FALSE(exists("menuLayer"));
}

// The query answers true for a hidden window and false for a visible one. It is asked after
// attach_window, which hands the state the window to look at.
TEST_F(MainWindowView, WindowStateQueryFollowsVisibility) {
    state.attach_window(window);
    EXPECT_FALSE(state.query_main_window_state()) << "shown by the harness";
    window->hide();
    EXPECT_TRUE(state.query_main_window_state());
}

TEST_F(MainWindowView, BottomBarEventsReachTheirCallbacks) {
    int resets = 0;
    int downloads = 0;
    int friends = 0;
    state.store().on_reset_store_view().set_handler([&] { ++resets; });
    state.downloads().on_open_downloads_page().set_handler([&] { ++downloads; });
    state.friends().on_open_friends_window().set_handler([&] { ++friends; });
    auto* bar = item("bottomBar");
    state.store().set_store_view(1);

    // invokeMethod calls directly when the target lives in the calling thread, so the effects can
    // be checked on the next line without settling.
    QMetaObject::invokeMethod(bar, "add_game");
    EXPECT_EQ(state.current_page(), 0);
    EXPECT_EQ(resets, 1);
    QMetaObject::invokeMethod(bar, "open_downloads");
    EXPECT_EQ(state.current_page(), 4);
    EXPECT_EQ(downloads, 1);
    QMetaObject::invokeMethod(bar, "open_friends");
    EXPECT_EQ(friends, 0) << "the bottom bar opens the friends panel, not the friends window";
    EXPECT_TRUE(state.friends().friends_panel_open());
}

// Where the friends are reached from: the friend list entries, the bottom bar and the bell's friend
// request open the panel on its friend list (requests are answered there), a page's message button
// opens it on that conversation, and only "Enviar Pedido de Amizade" opens the friends window.
TEST_F(MainWindowView, FriendEntryPointsOpenThePanelOnTheirView) {
    // Collects the callbacks with their arguments in one list, so a row can demand exactly one
    // call, or none, by comparing the whole list.
    QStringList raised;
    state.friends().on_open_chat().set_handler([&](const QString& id) { raised << "open_chat " + id; });
    state.friends().on_open_friends_window().set_handler([&] { raised << "open_friends_window"; });
    state.account().set_signed_in(true);
    // Data for the rows further down: bia is the friend behind the community message button, the
    // request from rafa becomes notificationRow0, and u-2 is the profile that the profile message
    // button must name.
    FriendItem bia;
    bia.user_id = QStringLiteral("u-bia");
    bia.username = bia.display_name = QStringLiteral("bia");
    bia.status = QStringLiteral("online");
    bia.friendship_status = QStringLiteral("accepted");
    state.friends().friend_rows().set_rows({bia});
    NotificationRowItem request;
    request.kind = QStringLiteral("friend_request");
    request.actor_username = QStringLiteral("rafa");
    request.id = QStringLiteral("n");
    state.top_bar().notification_rows().set_rows({request});
    state.profile().set_profile_is_own(false);
    state.profile().set_profile_user_id(QStringLiteral("u-2"));
    window->resize(1280, 1400);

    // panel_view 0 is the friend list and 1 a conversation. The friend request row expects 1 only
    // because the loop writes 1 before the click and that entry leaves the panel alone. Menu 7 is
    // the bell, outside the five drop-downs of the menu bar.
    const struct {
        const char* entry;
        int page;
        int menu;
        const char* clicked;
        bool panel_open;
        int panel_view;
        const char* raised;
    } cases[] = {
        {"View > Amigos e Conversas", 1, 2, "friendsEntry", true, 0, nullptr},
        {"Friends > Ver Lista de Amigos", 1, 3, "friendListEntry", true, 0, nullptr},
        {"Friends > Enviar Pedido de Amizade", 1, 3, "friendRequestEntry", false, 1, "open_friends_window"},
        {"AMIGOS E CONVERSAS", 1, 0, "friendsButton", true, 0, nullptr},
        {"bell, friend request", 1, 7, "notificationRow0", true, 0, nullptr},
        {"community MENSAGEM", 2, 0, "communityMessageArea", true, 1, "open_chat u-bia"},
        {"profile ENVIAR MENSAGEM", 3, 0, "ProfileMessageButton", true, 1, "open_chat u-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // As after a conversation was shown and the panel closed.
        state.friends().set_friends_panel_open(false);
        // Starting from 1 gives the rows that expect 0 their force: they pass only if the click
        // itself switched the view.
        state.friends().set_friends_panel_view(1);
        state.set_current_page(c.page);
        state.set_open_menu(c.menu);
        harness.settle();
        // Cleared after settling, so that the list holds what the click raised and nothing from
        // the setup.
        raised.clear();
        QQuickItem* target = item(c.clicked);
        ASSERT_NE(target, nullptr);
        harness.click_item(target);
        harness.settle();
        EXPECT_EQ(state.open_menu(), 0);
        EXPECT_EQ(state.friends().friends_panel_open(), c.panel_open);
        EXPECT_EQ(exists("friendsChatPanel"), c.panel_open);
        EXPECT_EQ(state.friends().friends_panel_view(), c.panel_view);
        // The list view has to be absent both when the panel is closed and when it is open on a
        // conversation.
        EXPECT_EQ(exists("friendsListView"), c.panel_open && c.panel_view == 0);
        EXPECT_EQ(raised, c.raised ? QStringList{QString::fromLatin1(c.raised)} : QStringList{});
    }
}

// The friends panel's notice tells the offline mode the user chose apart from a server that cannot be
// reached, as the window's own notice does; while the connection is still being tried it says neither.
TEST_F(MainWindowView, TheFriendsPanelSaysWhetherOfflineWasChosenOrTheServerCannotBeReached) {
    state.account().set_signed_in(true);
    state.friends().set_friends_list_known(true);
    state.friends().set_friends_panel_open(true);
    // shown is the effective presence and chosen is what the user picked. Offline in both gives
    // the offline mode notice with its button. Shown offline with another choice gives the
    // connection notice if the server is unreachable, and no notice while unreachable is still
    // false.
    const struct {
        const char* scene;
        const char* shown;
        const char* chosen;
        bool unreachable;
        const char* title;  // nullptr: no notice
        bool go_online;
    } cases[] = {
        {"offline mode chosen", "offline", "offline", false, "Você está no Modo Offline", true},
        {"the server cannot be reached", "offline", "online", true, "Sem conexão com o servidor", false},
        {"away, the server cannot be reached", "offline", "away", true, "Sem conexão com o servidor", false},
        {"still connecting", "offline", "online", false, nullptr, false},
        {"online", "online", "online", false, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        state.account().write_presence_status(QString::fromLatin1(c.shown));
        state.account().set_chosen_presence_status(QString::fromLatin1(c.chosen));
        state.set_server_unreachable(c.unreachable);
        harness.settle();
        QQuickItem* notice = item("panelOfflineNotice");
        // These rows come after ones that had a notice, so a null here also proves that the
        // earlier notice was removed.
        if (c.title == nullptr) {
            EXPECT_EQ(notice, nullptr);
            continue;
        }
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(find(notice, QStringLiteral("offlineTitle"))->property("text").toString().toStdString(), c.title);
        QQuickItem* button = find(notice, QStringLiteral("goOnlineButton"));
        // The button may be missing or merely hidden; either counts as not offered.
        EXPECT_EQ(button != nullptr && button->isVisible(), c.go_online);
        if (!c.go_online) {
            EXPECT_EQ(find(notice, QStringLiteral("offlineSubtitle"))->property("text").toString().toStdString(),
                      "Não é possível acessar a lista de amigos agora. O Halvenport reconecta sozinho.");
        }
    }
}

TEST_F(MainWindowView, TopBarEventsReachTheirCallbacks) {
    QStringList raised;
    state.on_close_main_window().set_handler([&] { raised << "close"; });
    state.on_toggle_maximize_window().set_handler([&] { raised << "maximize"; });
    state.on_minimize_window().set_handler([&] { raised << "minimize"; });
    state.account().on_open_account_dialog().set_handler([&] { raised << "account"; });
    state.on_refresh_all().set_handler([&](int page) { raised << QStringLiteral("page %1").arg(page); });
    state.on_title_bar_pressed().set_handler([&] { raised << "title"; });

    harness.click_item(item("closeButton"));
    harness.click_item(item("maximizeButton"));
    harness.click_item(item("minimizeButton"));
    auto* bar = item("topBar");
    QMetaObject::invokeMethod(bar, "sign_in_requested");
    QMetaObject::invokeMethod(bar, "navigate", Q_ARG(int, 2));
    // The point lies in the 72 pixel high top bar. A press and release there must add a single
    // "title", and the exact list below also shows that the clicks on the three window buttons did
    // not count as title bar presses.
    harness.press({600, 10});
    harness.release({600, 10});
    EXPECT_EQ(raised, (QStringList{"close", "maximize", "minimize", "account", "page 2", "title"}));
}

// What a screen reader finds in the window: each node's role and name, depth first.
void collect_accessible(QAccessibleInterface* node, std::vector<std::pair<QAccessible::Role, QString>>& out) {
    // Ends the recursion on a missing interface, whether for the window itself or for a child.
    // With no interface for the window the list stays empty and each expected node below is
    // reported as not found.
    if (node == nullptr) return;
    out.emplace_back(node->role(), node->text(QAccessible::Name));
    for (int i = 0; i < node->childCount(); ++i) collect_accessible(node->child(i), out);
}

TEST_F(MainWindowView, AccessibleTreeNamesButtonsIconsAndLabels) {
    std::vector<std::pair<QAccessible::Role, QString>> nodes;
    collect_accessible(QAccessible::queryAccessibleInterface(window), nodes);
    const std::pair<QAccessible::Role, QString> expected[] = {
        {QAccessible::Button, QStringLiteral("BIBLIOTECA")},
        {QAccessible::Graphic, QStringLiteral("megaphone")},
        {QAccessible::StaticText, QStringLiteral("SUA BIBLIOTECA")},
    };
    // Pairs compare role and name together, so the right text under the wrong role still fails.
    // Position in the tree and additional nodes do not matter.
    for (const auto& node : expected)
        EXPECT_NE(std::find(nodes.begin(), nodes.end(), node), nodes.end()) << node.second.toStdString();
}

}  // namespace

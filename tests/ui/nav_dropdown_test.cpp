/*
 * Drives the main window's navigation dropdowns with simulated pointer moves and clicks and checks
 * visibility, geometry, colours and raised relays. The fixture loads the window against a real
 * state object, signs the account in, then gives the relays handlers that append a line to one
 * shared list, so a test reads both order and arguments from it. Page and store view changes are
 * read from the state itself. A panel has to be opened by hovering its zone before its entries can
 * be clicked, since hidden panels ignore clicks.
 */
#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "account/account_state.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "library/library_state.hpp"
#include "store/store_state.hpp"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace halvenport::ui;
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

class NavDropdowns : public ::testing::Test {
protected:
    void SetUp() override {
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1040, 640});
        ASSERT_NE(window, nullptr);
        // Signing in comes before the lookup of the menus, and the settle between them lets
        // bindings on the flag take effect first.
        state.account().set_signed_in(true);
        harness.settle();
        menus = find(window->contentItem(), QStringLiteral("navDropdownMenus"));
        ASSERT_NE(menus, nullptr);
        state.on_refresh_all().set_handler([this](int page) { raised << QStringLiteral("refresh_all %1").arg(page); });
        state.store().on_reset_store_view().set_handler([this] { raised << QStringLiteral("reset_store_view"); });
        state.library().on_check_game_files().set_handler([this] { raised << QStringLiteral("check_game_files"); });
        state.library().on_open_game_folder().set_handler([this] { raised << QStringLiteral("open_game_folder"); });
        state.account().on_open_account_dialog().set_handler(
            [this] { raised << QStringLiteral("open_account_dialog"); });
    }

    QQuickItem* dropdown(const char* name) { return find(menus, QString::fromLatin1(name)); }
    // Both names must exist, since the results are used directly. isVisible gives the effective
    // value, so a hidden ancestor also counts as not shown.
    bool shown(const char* name) { return find(dropdown(name), QStringLiteral("panelGroup"))->isVisible(); }
    QQuickItem* entry(const char* name) { return find(menus, QString::fromLatin1(name)); }
    // Lists the column's children in child order as kind and y. A cell without an object name
    // counts as a separator, so an entry that loses its name would read as "sep".
    QStringList cell_tops(const char* name) {
        QStringList tops;
        auto* column = find(dropdown(name), QStringLiteral("column"));
        for (QQuickItem* cell : column->childItems())
            tops << QStringLiteral("%1:%2").arg(cell->objectName().isEmpty() ? "sep" : "entry").arg(cell->y());
        return tops;
    }

    // Declared before the harness, so it is destroyed after it and stays valid while the harness
    // tears down what it loaded.
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QQuickItem* menus = nullptr;
    QStringList raised;
};

TEST_F(NavDropdowns, StartHiddenAndOpenOnHoverOfTheirZone) {
    for (const char* name : {"storeDropdown", "libraryDropdown", "communityDropdown", "profileDropdown"})
        EXPECT_FALSE(shown(name)) << name;
    harness.hover({40, 50});
    EXPECT_TRUE(shown("storeDropdown"));
    EXPECT_TRUE(menus->property("store_menu_hovered").toBool());
    EXPECT_FALSE(shown("libraryDropdown"));
}

TEST_F(NavDropdowns, PanelStaysWhileThePointerMovesDownIntoItAndVanishesWhenItLeaves) {
    // Walks down from the tab into the panel in 5 pixel steps, 25 positions in all, so a dead
    // strip between the two would close the panel and stop the test at that y.
    for (int y = 50; y <= 170; y += 5) {
        harness.hover({60, y});
        ASSERT_TRUE(shown("storeDropdown")) << "y " << y;
    }
    harness.hover({60, 137});  // on the separator: still inside the panel
    EXPECT_TRUE(shown("storeDropdown"));
    harness.hover({600, 400});
    EXPECT_FALSE(shown("storeDropdown"));
    harness.hover({40, 50});
    EXPECT_TRUE(shown("storeDropdown"));
}

TEST_F(NavDropdowns, MovingAlongTheTabsSwitchesPanelsWithAGapBetweenZones) {
    harness.hover({80, 50});
    EXPECT_TRUE(shown("storeDropdown"));
    // x 86 belongs to neither zone: the store zone still reacts at 80 and the library zone already
    // does at 100, so both panels must be hidden in between.
    harness.hover({86, 50});
    EXPECT_FALSE(shown("storeDropdown"));
    EXPECT_FALSE(shown("libraryDropdown"));
    harness.hover({100, 50});
    EXPECT_TRUE(shown("libraryDropdown"));
}

TEST_F(NavDropdowns, HiddenPanelsDoNotReact) {
    harness.click({100, 100});  // where the store entries would be
    EXPECT_TRUE(raised.isEmpty());
    EXPECT_EQ(state.current_page(), 1);
}

TEST_F(NavDropdowns, ZonesNavigateEvenToTheCurrentPage) {
    // The four zones from left to right report pages 0 to 3. The second one reports page 1, which
    // is the page the window starts on.
    harness.click({40, 50});
    harness.click({150, 50});
    harness.click({270, 50});
    harness.click({400, 50});
    EXPECT_EQ(raised, (QStringList{"refresh_all 0", "refresh_all 1", "refresh_all 2", "refresh_all 3"}));
}

TEST_F(NavDropdowns, ColumnsStackEntriesAndSeparatorsFromTheTop) {
    // An entry takes 30 and a separator 3, starting from 6: two store entries end at 6 + 30 + 30 =
    // 66, where the separator sits, and the next entry follows at 69.
    EXPECT_EQ(cell_tops("storeDropdown"), (QStringList{"entry:6", "entry:36", "sep:66", "entry:69"}));
    EXPECT_EQ(cell_tops("libraryDropdown"), (QStringList{"entry:6", "sep:36", "entry:39", "entry:69"}));
    EXPECT_EQ(cell_tops("communityDropdown"), (QStringList{"entry:6", "entry:36", "entry:66"}));
    EXPECT_EQ(cell_tops("profileDropdown"), (QStringList{"entry:6", "entry:36", "entry:66", "sep:96", "entry:99"}));
    EXPECT_DOUBLE_EQ(entry("walletEntry")->width(), 218);
    EXPECT_DOUBLE_EQ(entry("walletEntry")->x(), 6);
}

TEST_F(NavDropdowns, StoreEntriesSetTheStorePageDirectly) {
    // Starting on view 1 makes a kept view distinguishable from one set back to 0.
    state.store().set_store_view(1);
    harness.hover({40, 50});
    harness.hover({60, 155});
    harness.click_item(entry("searchStoreEntry"));
    EXPECT_EQ(state.current_page(), 0);
    EXPECT_EQ(state.store().store_view(), 1) << "search keeps the game page";
    EXPECT_TRUE(raised.isEmpty());
    EXPECT_TRUE(shown("storeDropdown")) << "a click leaves the panel shown";

    // Leaves page 0 again, otherwise the next check would pass even if the click changed nothing.
    state.set_current_page(1);
    harness.settle();
    harness.click_item(entry("featuredEntry"));
    EXPECT_EQ(state.current_page(), 0);
    EXPECT_EQ(state.store().store_view(), 0);
    EXPECT_TRUE(raised.isEmpty());

    // Unlike the featured entry, this one also raises the relay. The handler here only records, so
    // the view going back to 0 is the entry's own doing.
    state.store().set_store_view(1);
    harness.click_item(entry("exploreCatalogEntry"));
    EXPECT_EQ(state.store().store_view(), 0);
    EXPECT_EQ(raised, QStringList{"reset_store_view"});
}

TEST_F(NavDropdowns, LibraryCommunityAndProfileEntriesRaiseTheirRelays) {
    harness.hover({150, 50});
    harness.click_item(entry("allGamesEntry"));
    harness.click_item(entry("verifyEntry"));
    harness.click_item(entry("openFolderEntry"));
    harness.hover({270, 50});
    harness.click_item(entry("communityHubEntry"));
    harness.click_item(entry("friendsPlayersEntry"));
    harness.click_item(entry("inventoryEntry"));
    harness.hover({400, 50});
    harness.click_item(entry("viewProfileEntry"));
    harness.click_item(entry("editProfileEntry"));
    harness.click_item(entry("accountSettingsEntry"));
    // The list spans all three panels. The community entries all refresh page 2 and the first two
    // profile entries page 3, so equal lines in a row are expected.
    EXPECT_EQ(raised,
              (QStringList{"refresh_all 1", "check_game_files", "open_game_folder", "refresh_all 2", "refresh_all 2",
                           "refresh_all 2", "refresh_all 3", "refresh_all 3", "open_account_dialog"}));
}

TEST_F(NavDropdowns, WalletLineFollowsTheBalanceAndTurnsGreenOnHover) {
    auto* label = find(entry("walletEntry"), QStringLiteral("label"));
    EXPECT_EQ(label->property("text").toString(), "Carteira (R$ 0,00)");
    harness.hover({400, 50});
    harness.hover(centre_of(entry("walletEntry")));
    // The balance changes while the pointer rests on the entry, and the text is read without
    // settling, so it has to follow the state at once.
    state.account().set_wallet_text(QStringLiteral("R$ 12,50"));
    EXPECT_EQ(label->property("text").toString(), "Carteira (R$ 12,50)");
    EXPECT_EQ(label->property("color").value<QColor>(), QColor("#22c55e"));
    // The background is polled for up to two seconds because it need not reach its final colour at
    // once, whereas the label colours are compared directly.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return entry("walletEntry")->property("color").value<QColor>() == QColor("#222222"); }, 2000));

    auto* settings = find(entry("accountSettingsEntry"), QStringLiteral("label"));
    EXPECT_EQ(settings->property("color").value<QColor>(), QColor("#a3a3a3"));
    harness.hover(centre_of(entry("accountSettingsEntry")));
    EXPECT_EQ(settings->property("color").value<QColor>(), QColor("#ffffff"));
    // Moving on to another entry must also take the green off the wallet label again.
    EXPECT_EQ(label->property("color").value<QColor>(), QColor("#d9d9d9"));
}

TEST_F(NavDropdowns, OpeningAMenuRemovesTheWholeComponent) {
    harness.hover({40, 50});
    state.set_open_menu(2);
    harness.settle();
    // The search starts from the window content and not from the stored menus pointer, because
    // that item may be gone by now. A null result means removed, not merely hidden.
    EXPECT_EQ(find(window->contentItem(), QStringLiteral("navDropdownMenus")), nullptr);
}

}  // namespace

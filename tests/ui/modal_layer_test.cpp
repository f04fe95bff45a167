// Dialogs, panels and menus as modal layers: while one is open the keyboard stays inside it and the
// main window's bottom bar does nothing, shaded as the dialog shades the page; Escape closes the
// topmost one as its own close would, and in a secondary window with nothing open inside it closes the
// window.
#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "account/account_state.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "library/downloads_state.hpp"
#include "library/game_settings_window_state.hpp"
#include "library/library_state.hpp"
#include "overlay/overlay_window_state.hpp"
#include "profile/profile_state.hpp"
#include "social/friends_state.hpp"
#include "social/interface/chat_window_state.hpp"
#include "social/interface/friends_window_state.hpp"
#include "store/store_state.hpp"
#include "system/about_window_state.hpp"
#include "system/settings_window_state.hpp"
#include "system/setup_wizard_window_state.hpp"
#include "system/system_info_window_state.hpp"
#include "system/updater_window_state.hpp"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace halvenport::ui;
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// Maps a page number to the object name of that page's item, so 3 looks for "profilePage". The
// number indexes the array unchecked and must lie in 0 to 4. Callers test the result for null
// before they use it.
QQuickItem* modal_test_page(QQuickItem* root, int page) {
    static const char* const names[] = {"storePage", "libraryPage", "communityPage", "profilePage", "downloadsPage"};
    return find(root, QString::fromLatin1(names[page]));
}

// Loads one main window per test and drives it through its state object, with the callbacks
// replaced by handlers that write to `raised`. GoogleTest makes a new fixture for each TEST_F, but
// the loops over the case tables share one window, so each round has to leave no layer open and
// `raised` empty for the next.
class MainWindowModals : public ::testing::Test {
protected:
    // Handlers and demo data are in place before the window loads, so its first bindings already
    // see a signed-in user with a profile. A fatal failure here makes GoogleTest skip the test
    // body, which is why the tests use `window` without a null check.
    void SetUp() override {
        // The closes do what the controllers do; what would save or send is only recorded.
        state.store().checkout().on_close_checkout().set_handler([this] {
            // The entry tells the tests that the window asked for the close, and the setter then
            // carries it out. Without the setter the dialog would stay open after Escape, as
            // nothing else in the fixture reacts to the callback.
            raised << QStringLiteral("close_checkout");
            state.store().checkout().set_checkout_open(false);
        });
        state.account().on_hide_account_dialog().set_handler([this] {
            raised << QStringLiteral("hide_account_dialog");
            state.account().set_account_dialog_open(false);
        });
        state.friends().on_close_friends_panel().set_handler([this] {
            raised << QStringLiteral("close_friends_panel");
            state.friends().set_friends_panel_open(false);
        });
        state.library().on_close_move_install().set_handler([this] {
            raised << QStringLiteral("close_move_install");
            state.library().set_move_install_open(false);
        });
        // Saving and reporting change no state here. Their entries still matter: the Escape cases
        // compare `raised` as a whole, so a dialog that saved on its way out would fail them.
        state.profile().on_save_profile().set_handler(
            [this](const QString&, const QString&, const QString&, const QString&) { raised << "save_profile"; });
        state.profile().on_send_report().set_handler(
            [this](const QString&, const QString&, const QString&) { raised << "send_report"; });
        state.store().on_reset_store_view().set_handler([this] { raised << QStringLiteral("reset_store_view"); });

        auto& account = state.account();
        account.set_signed_in(true);
        account.set_display_name(QStringLiteral("Demo"));
        account.set_user_name(QStringLiteral("demo"));
        account.set_avatar_letter(QStringLiteral("D"));
        auto& profile = state.profile();
        profile.set_profile_user_id(QStringLiteral("u-1"));
        profile.set_profile_user_name(QStringLiteral("demo"));
        profile.set_profile_display_name(QStringLiteral("Demo"));
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &state);
        ASSERT_NE(window, nullptr);
    }

    // Looks the item up afresh on each call, since pages and dialogs come and go with the state. A
    // null result is meaningful: the Escape cases read it as the dialog being closed.
    QQuickItem* item(const QString& name) { return find(window->contentItem(), name); }
    QQuickItem* item(const char* name) { return item(QString::fromLatin1(name)); }
    // True when the active focus is on the named item or anywhere below it. The item is compared
    // separately because isAncestorOf() is false for an item and itself. A missing item or a
    // window without focus counts as not holding it.
    bool holds_focus(const char* name) {
        QQuickItem* area = item(name);
        QQuickItem* focused = window->activeFocusItem();
        return area != nullptr && focused != nullptr && (focused == area || area->isAncestorOf(focused));
    }
    // Sends a press and release to the window rather than to a chosen item, so the window's own
    // focus decides who gets the key. Settling afterwards lets the effects show before the caller
    // checks them.
    void press(Qt::Key key) {
        QTest::keyClick(window, key);
        harness.settle();
    }
    // Shows `page` with `field` (when given) focused and holding a text typed there.
    void show_page_with_typed_field(int page, const char* field) {
        // `field` may be empty but not null, as its first character is read. With a field, the
        // text must come out as exactly "ab", so the field has to be empty when the page is shown.
        state.set_current_page(page);
        harness.settle();
        if (*field == '\0') return;
        QQuickItem* target = item(field);
        ASSERT_NE(target, nullptr) << field;
        // Focus is set directly and the letters are then typed as keys. This proves the field does
        // receive the keyboard, without which a later check that it stayed unchanged would mean
        // nothing.
        target->forceActiveFocus();
        harness.keys(QStringLiteral("ab"));
        ASSERT_EQ(target->property("text").toString(), "ab") << "the field takes keys while nothing is open";
    }

    // Closes every dialog, panel and menu the cases open, and leaves their pages.
    void close_every_layer() {
        // Uses the setters and not the close callbacks, so this clean-up adds nothing to `raised`.
        state.store().checkout().set_checkout_open(false);
        state.account().set_account_dialog_open(false);
        state.friends().set_friends_panel_open(false);
        state.library().set_move_install_open(false);
        state.set_open_menu(0);
        // Page 2 is used by none of the case tables, so going there always leaves the page under
        // test. The profile editor, the report dialog and the game options menu are opened through
        // properties of their page item, and leaving the page is what gets rid of them; they have
        // no setter above.
        state.set_current_page(2);
    }

    // Shows `page` made anew and opens a layer over it with `open`.
    void open_over_page(int page, const std::function<void(MainWindowState&, QQuickItem* page)>& open) {
        // The page must have settled before `open` runs, because some openers set properties on
        // the page item itself. A failed assertion here returns from this helper alone, so callers
        // check HasFatalFailure() before going on.
        state.set_current_page(page);
        harness.settle();
        QQuickItem* shown = modal_test_page(window->contentItem(), page);
        ASSERT_NE(shown, nullptr);
        open(state, shown);
        harness.settle();
    }

    // Declared before `harness` and so destroyed after it: the window that the harness loaded is
    // bound to this object and must not outlive it.
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    // Names of the callbacks raised so far, in order. The table-driven tests clear it between
    // cases.
    QStringList raised;
};

// One of the main window's modal layers: how it opens over which page, the text field there that
// held the keyboard before, and how it is found.
struct ModalCase {
    const char* name;
    int page;
    // Empty for a page without such a field, never null, since the first character is read to tell
    // the two apart.
    const char* field_behind;
    // Opens the layer through the window's state, or through a property of the page item where the
    // page itself owns the dialog. Each opener uses one of its two arguments and ignores the
    // other.
    std::function<void(MainWindowState&, QQuickItem* page)> open;
    // What holds the keyboard: the dialog itself, or for a menu the layer around all of them.
    const char* holder = nullptr;
};

// The menus opened by set_open_menu() share the holder "menuLayer" and are told apart by number,
// for example 1 for launcherMenu and 8 for userMenu. The game options menu belongs to the library
// page and is opened by its property, so it has no separate holder and must hold the focus itself.
const ModalCase modal_cases[] = {
    {"checkoutDialog", 0, "storeSearchField",
     [](MainWindowState& s, QQuickItem*) { s.store().checkout().set_checkout_open(true); }},
    {"accountSwitcher", 0, "storeSearchField",
     [](MainWindowState& s, QQuickItem*) { s.account().set_account_dialog_open(true); }},
    {"friendsChatPanel", 0, "storeSearchField",
     [](MainWindowState& s, QQuickItem*) { s.friends().set_friends_panel_open(true); }},
    {"moveInstallDialog", 0, "storeSearchField",
     [](MainWindowState& s, QQuickItem*) { s.library().set_move_install_open(true); }},
    {"launcherMenu", 0, "storeSearchField", [](MainWindowState& s, QQuickItem*) { s.set_open_menu(1); }, "menuLayer"},
    {"gamesMenu", 0, "storeSearchField", [](MainWindowState& s, QQuickItem*) { s.set_open_menu(4); }, "menuLayer"},
    {"platformNoticesPanel", 0, "storeSearchField", [](MainWindowState& s, QQuickItem*) { s.set_open_menu(6); },
     "menuLayer"},
    {"notificationsPanel", 0, "storeSearchField", [](MainWindowState& s, QQuickItem*) { s.set_open_menu(7); },
     "menuLayer"},
    {"userMenu", 0, "storeSearchField", [](MainWindowState& s, QQuickItem*) { s.set_open_menu(8); }, "menuLayer"},
    {"EditProfileDialog", 3, "profileCommentField",
     [](MainWindowState&, QQuickItem* page) { page->setProperty("edit_dialog_open", true); }},
    {"ProfileReportMenu", 3, "profileCommentField",
     [](MainWindowState&, QQuickItem* page) {
         // The report dialog is opened by giving it a target, not by an open flag: setting the
         // kind and the id brings it up. The id is that of the profile set up by the fixture.
         page->setProperty("report_target_kind", QStringLiteral("user"));
         page->setProperty("report_target_id", QStringLiteral("u-1"));
     }},
    {"gameOptionsMenu", 1, "",
     [](MainWindowState&, QQuickItem* page) { page->setProperty("options_menu_open", true); }},
};

// Takes each layer through three checks: typed keys stay away from the field behind, hovering does
// not light the bottom bar, and clicks on the bar's buttons do not change the page.
TEST_F(MainWindowModals, KeysAndTheBottomBarReachNothingBehindAnOpenDialog) {
    for (const ModalCase& c : modal_cases) {
        SCOPED_TRACE(c.name);
        show_page_with_typed_field(c.page, c.field_behind);
        QQuickItem* page = modal_test_page(window->contentItem(), c.page);
        ASSERT_NE(page, nullptr);
        c.open(state, page);
        harness.settle();
        ASSERT_NE(item(c.name), nullptr);
        // Menus name a shared layer as the focus holder; for the others the dialog's own name
        // serves.
        const char* holder = c.holder != nullptr ? c.holder : c.name;
        EXPECT_TRUE(holds_focus(holder)) << "the keyboard focus is inside the open dialog";

        // Had these keys reached the field behind, "ab" would have become "abxyz" and then "abxy"
        // after Backspace; a Backspace alone would have left "a". The "q" after Tab catches a
        // focus that slipped out of the dialog on that step.
        harness.keys(QStringLiteral("xyz"));
        press(Qt::Key_Backspace);
        press(Qt::Key_Tab);
        harness.keys(QStringLiteral("q"));
        if (*c.field_behind != '\0') {
            EXPECT_EQ(item(c.field_behind)->property("text").toString(), "ab");
        }
        EXPECT_EQ(state.current_page(), c.page);
        EXPECT_TRUE(holds_focus(holder)) << "Tab stays inside";
        // The pointer is really moved over the button, so the label keeping its grey shows that
        // the hover was held back and not just that no pointer was there.
        harness.hover(centre_of(item("addGameButton")));
        EXPECT_EQ(colour_of(item("addGameLabel")), QColor("#a3a3a3")) << "the bottom bar does not light up";

        // A click outside a menu closes it, so each button gets the dialog open afresh (over its page
        // made anew, should a click have changed the page).
        for (const char* button : {"downloadStatusWidget", "addGameButton", "friendsButton"}) {
            open_over_page(c.page, c.open);
            // ASSERT macros inside the helper end the helper, not this test, so the failure has to
            // be passed on here before its results are used.
            if (HasFatalFailure()) return;
            harness.click_item(item(button));
            EXPECT_EQ(state.current_page(), c.page) << button;
        }
        // Looks for this one entry and does not demand an empty list, because a click beside a
        // dialog may properly have raised its close callback.
        EXPECT_FALSE(raised.contains("reset_store_view"));

        // Closing everything for the next case.
        close_every_layer();
        // The search text is kept in the store's state, so leaving the page does not clear it. The
        // next store case expects to read exactly "ab" after typing and would fail on left-over
        // text.
        state.store().set_store_search_text(QString());
        harness.settle();
        raised.clear();
    }
}

// An item whose colour shades the page: the backdrop `item` of the open `dialog` (the dialog itself
// when they are the same).
struct Backdrop {
    // Found from the window, while `item` is then looked for inside this dialog. That keeps a
    // general name such as "backdrop" from matching something elsewhere in the window.
    const char* dialog;
    const char* item;
};

// Modal layers of the main window opened over `page`, and the backdrops they lay over it, bottom first
// (none for a menu, which shades nothing).
struct ShadeCase {
    // A label for the failure trace only. Unlike the names in the other case tables it is not an
    // object name and is not looked up.
    const char* name;
    int page;
    std::function<void(MainWindowState&, QQuickItem* page)> open;
    // The order counts, since translucent colours of different hue or strength give another result
    // when swapped. An empty list means the bar must keep its plain fill.
    std::vector<Backdrop> backdrops;
};

const ShadeCase shade_cases[] = {
    {"checkout",
     0,
     [](MainWindowState& s, QQuickItem*) { s.store().checkout().set_checkout_open(true); },
     {{"checkoutDialog", "checkoutOverlay"}}},
    {"account switcher",
     0,
     [](MainWindowState& s, QQuickItem*) { s.account().set_account_dialog_open(true); },
     {{"accountSwitcher", "accountBackdrop"}}},
    {"friends panel",
     0,
     [](MainWindowState& s, QQuickItem*) { s.friends().set_friends_panel_open(true); },
     {{"friendsChatPanel", "friendsPanelBackdrop"}}},
    {"move dialog",
     1,
     [](MainWindowState& s, QQuickItem*) { s.library().set_move_install_open(true); },
     {{"moveInstallDialog", "backdrop"}}},
    {"profile editor",
     3,
     [](MainWindowState&, QQuickItem* page) { page->setProperty("edit_dialog_open", true); },
     {{"EditProfileDialog", "EditProfileDialog"}}},
    {"profile report",
     3,
     [](MainWindowState&, QQuickItem* page) {
         page->setProperty("report_target_kind", QStringLiteral("user"));
         page->setProperty("report_target_id", QStringLiteral("u-1"));
     },
     {{"ProfileReportMenu", "report_backdrop"}}},
    // The account switcher, reached from the top bar, over the profile editor: both shade the page.
    {"account switcher over the profile editor",
     3,
     [](MainWindowState& s, QQuickItem* page) {
         // Both layers are open at once here, so the bar has to show two shades combined and not
         // just the one on top.
         page->setProperty("edit_dialog_open", true);
         s.account().set_account_dialog_open(true);
     },
     {{"EditProfileDialog", "EditProfileDialog"}, {"accountSwitcher", "accountBackdrop"}}},
    // A menu opened over the checkout from the menu row it leaves uncovered: the checkout's shade stays.
    {"menu over the checkout",
     0,
     [](MainWindowState& s, QQuickItem*) {
         s.store().checkout().set_checkout_open(true);
         s.set_open_menu(8);
     },
     {{"checkoutDialog", "checkoutOverlay"}}},
    {"user menu", 0, [](MainWindowState& s, QQuickItem*) { s.set_open_menu(8); }, {}},
    {"game options menu",
     1,
     [](MainWindowState&, QQuickItem* page) { page->setProperty("options_menu_open", true); },
     {}},
};

// `top` laid over `below` as a painter does.
QColor laid_over(const QColor& below, const QColor& top) {
    // One pixel is enough to let Qt do the blending by its usual source-over rule. Black at alpha
    // 128 over opaque white gives a grey of about 127; the same black laid twice over transparent
    // gives alpha 128 and then about 192. The premultiplied format stores eight bits per channel,
    // so results may be off by small rounding steps.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(below);
    QPainter painter(&pixel);
    painter.fillRect(pixel.rect(), top);
    // Painting is ended before the pixel is read, so the image is complete and no longer in use by
    // the painter.
    painter.end();
    return pixel.pixelColor(0, 0);
}

// Allows for the rounding of blended colours: each colour channel may differ by 2 and alpha by 1.
// A red of 127 matches 129 but not 130.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2 && std::abs(a.alpha() - b.alpha()) <= 1;
}

// Checks the shade in two ways for each case: the colour the shade item carries, and the pixel the
// window really draws. The first could be right while something else covers the bar, the second
// shows what the user sees.
TEST_F(MainWindowModals, TheBottomBarIsShadedAsTheOpenDialogShadesThePage) {
    QQuickItem* bar = item("bottomBar");
    ASSERT_NE(bar, nullptr);
    // Read while nothing is open, as the base on which the expected shades are laid and the value
    // the bar must return to.
    const QColor fill = colour_of(bar);
    // A spot of the bar left of its add-game button, where only the bar's own fill shows.
    const QPoint spot = window_rect(bar).topLeft().toPoint() + QPoint(6, 25);
    // Grabs the window anew on each call, so each use reads the current picture and not an earlier
    // one.
    const auto drawn = [&] { return window->grabWindow().pixelColor(spot); };
    ASSERT_EQ(drawn(), fill) << "nothing open: the bar as always";

    for (const ShadeCase& c : shade_cases) {
        SCOPED_TRACE(c.name);
        open_over_page(c.page, c.open);
        if (HasFatalFailure()) return;
        QQuickItem* shade = item("bottomBarShade");
        ASSERT_NE(shade, nullptr) << "the bar has a shade";
        // Holds for menus too: their shade is shown but fully transparent, so it is visible as an
        // item without changing the bar's colour.
        EXPECT_TRUE(shade->isVisible());
        EXPECT_EQ(window_rect(shade), window_rect(bar)) << "the shade lies over the whole bar";
        // The backdrops laid over one another, alone and over a fill like the bar's.
        QColor layered(Qt::transparent);
        // Two running results over the same backdrops: `layered` starts from transparent and is
        // compared with the shade's own colour, `expected` starts from the bar's fill and is
        // compared with the drawn pixel. Without backdrops they stay transparent and plain fill.
        QColor expected = fill;
        QColor dim;
        for (const Backdrop& b : c.backdrops) {
            QQuickItem* dialog = item(b.dialog);
            ASSERT_NE(dialog, nullptr) << b.dialog;
            QQuickItem* backdrop =
                dialog->objectName() == QLatin1String(b.item) ? dialog : find(dialog, QString::fromLatin1(b.item));
            ASSERT_NE(backdrop, nullptr) << b.item;
            dim = colour_of(backdrop);
            // A fully transparent backdrop would make the comparisons below pass without a shade
            // being there, so it ends the test.
            ASSERT_GT(dim.alpha(), 0) << b.item;
            layered = laid_over(layered, dim);
            expected = laid_over(expected, dim);
        }
        // A single backdrop needs no blending, so its colour must be matched exactly. With none or
        // several, the value comes from the blended result and is compared with the rounding
        // allowance.
        if (c.backdrops.size() == 1) {
            EXPECT_EQ(colour_of(shade), dim) << "the backdrop's own colour and opacity";
        } else {
            EXPECT_TRUE(near(colour_of(shade), layered)) << colour_of(shade).name(QColor::HexArgb).toStdString()
                                                         << " for " << layered.name(QColor::HexArgb).toStdString();
        }
        EXPECT_TRUE(near(drawn(), expected))
            << drawn().name().toStdString() << " for " << expected.name().toStdString();

        close_every_layer();
        harness.settle();
        // Uses the pointer fetched while the layer was open: the shade is expected to remain in
        // the window and merely be hidden.
        EXPECT_FALSE(shade->isVisible()) << "closed: the bar as before";
        EXPECT_EQ(drawn(), fill);
    }
}

// What Escape closes: `name` is gone afterwards, by the callback its close button raises (none for
// the page's own dialogs, which close themselves), and nothing was saved or sent.
struct EscapeCase {
    const char* name;
    int page;
    std::function<void(MainWindowState&, QQuickItem* page)> open;
    // Compared as a whole with the fixture's list, so a missing, repeated or additional callback
    // fails the case. Menus have an empty list because they close through the state without
    // raising a recorded callback.
    QStringList raised;
};

const EscapeCase escape_cases[] = {
    {"checkoutDialog",
     0,
     [](MainWindowState& s, QQuickItem*) { s.store().checkout().set_checkout_open(true); },
     {"close_checkout"}},
    {"accountSwitcher",
     0,
     [](MainWindowState& s, QQuickItem*) { s.account().set_account_dialog_open(true); },
     {"hide_account_dialog"}},
    {"friendsChatPanel",
     0,
     [](MainWindowState& s, QQuickItem*) { s.friends().set_friends_panel_open(true); },
     {"close_friends_panel"}},
    {"moveInstallDialog",
     1,
     [](MainWindowState& s, QQuickItem*) { s.library().set_move_install_open(true); },
     {"close_move_install"}},
    {"viewMenu", 1, [](MainWindowState& s, QQuickItem*) { s.set_open_menu(2); }, {}},
    {"helpMenu", 1, [](MainWindowState& s, QQuickItem*) { s.set_open_menu(5); }, {}},
    {"platformNoticesPanel", 1, [](MainWindowState& s, QQuickItem*) { s.set_open_menu(6); }, {}},
    {"notificationsPanel", 1, [](MainWindowState& s, QQuickItem*) { s.set_open_menu(7); }, {}},
    {"userMenu", 1, [](MainWindowState& s, QQuickItem*) { s.set_open_menu(8); }, {}},
    {"gameOptionsMenu",
     1,
     [](MainWindowState&, QQuickItem* page) { page->setProperty("options_menu_open", true); },
     {}},
    {"EditProfileDialog",
     3,
     [](MainWindowState&, QQuickItem* page) { page->setProperty("edit_dialog_open", true); },
     {}},
    {"ProfileReportMenu",
     3,
     [](MainWindowState&, QQuickItem* page) {
         // Reports a comment here, where the other tables report a user, so both kinds of target
         // are opened at least once.
         page->setProperty("report_target_kind", QStringLiteral("comment"));
         page->setProperty("report_target_id", QStringLiteral("c-1"));
     },
     {}},
};

// Each case relies on Escape having really closed the one before, since nothing else closes the
// layers between rounds.
TEST_F(MainWindowModals, EscapeClosesTheOpenDialogPanelOrMenuAsItsOwnCloseWould) {
    for (const EscapeCase& c : escape_cases) {
        SCOPED_TRACE(c.name);
        open_over_page(c.page, c.open);
        if (HasFatalFailure()) return;
        // The layer must be found first; otherwise its absence after Escape would prove nothing.
        ASSERT_NE(item(c.name), nullptr);

        press(Qt::Key_Escape);
        EXPECT_EQ(item(c.name), nullptr);
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(state.current_page(), c.page);
        raised.clear();
    }
}

// Stacks a menu on the checkout over a focused search field, then takes the layers off one by one.
// After each Escape it checks both what is still open and who has the keyboard.
TEST_F(MainWindowModals, EscapeClosesTheTopmostFirstAndTheFocusGoesBackWhereItWas) {
    show_page_with_typed_field(0, "storeSearchField");
    state.store().checkout().set_checkout_open(true);
    harness.settle();
    // The user menu opens from the menu row the checkout leaves uncovered.
    state.set_open_menu(8);
    harness.settle();
    EXPECT_TRUE(holds_focus("menuLayer"));

    press(Qt::Key_Escape);
    EXPECT_EQ(state.open_menu(), 0);
    EXPECT_TRUE(state.store().checkout().checkout_open()) << "the checkout under the menu stays";
    EXPECT_TRUE(holds_focus("checkoutDialog"));

    press(Qt::Key_Escape);
    EXPECT_FALSE(state.store().checkout().checkout_open());
    EXPECT_EQ(raised, QStringList{"close_checkout"});
    // The letter is typed without focusing the field again. Reading "abc" shows that the focus
    // came back by itself, with the cursor still behind the earlier text.
    harness.keys(QStringLiteral("c"));
    EXPECT_EQ(item("storeSearchField")->property("text").toString(), "abc") << "the search has the keyboard again";

    press(Qt::Key_Escape);
    // The list still holds the one entry from before, so this last Escape raised no second close.
    EXPECT_EQ(raised, QStringList{"close_checkout"}) << "with nothing open the main window ignores Escape";
    EXPECT_EQ(state.current_page(), 0);
}

// Presses Escape twice on the same dialog, during the move and after it. The second press closing
// it shows that the running move held the first one back, and not a dialog that misses the key.
TEST_F(MainWindowModals, EscapeLeavesARunningMoveOpenAsItsMissingCloseButtonWould) {
    state.library().set_move_install_open(true);
    state.library().set_move_in_progress(true);
    harness.settle();
    press(Qt::Key_Escape);
    EXPECT_TRUE(state.library().move_install_open());
    EXPECT_TRUE(raised.isEmpty());
    state.library().set_move_in_progress(false);
    harness.settle();
    press(Qt::Key_Escape);
    EXPECT_FALSE(state.library().move_install_open());
}

TEST_F(MainWindowModals, TabGoesRoundTheDialogsOwnFieldsOnly) {
    show_page_with_typed_field(3, "profileCommentField");
    modal_test_page(window->contentItem(), 3)->setProperty("edit_dialog_open", true);
    harness.settle();
    QSet<QQuickItem*> visited;
    for (int round = 0; round < 8; ++round) {
        // Rounds 2 and 5 go backwards and the other six forwards, so both directions are tried and
        // the focus has the chance to run past either end of the dialog.
        press(round % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
        EXPECT_TRUE(holds_focus("EditProfileDialog")) << round;
        visited.insert(window->activeFocusItem());
    }
    // Guards against a focus that stays inside merely because it is stuck on one item.
    EXPECT_GE(visited.size(), 2) << "Tab still moves between the dialog's fields";
    EXPECT_EQ(item("profileCommentField")->property("text").toString(), "ab");
}

// A secondary window: its state with the close button's callback recorded as "close" and those that
// would keep anything as "save"; optionally something open inside that Escape closes first.
struct WindowCase {
    const char* file;
    QSize size;
    // Builds the state and connects its callbacks to the given list. The handlers keep a reference
    // to that list, so it has to outlive the state.
    std::function<std::unique_ptr<QObject>(QStringList& raised)> make;
    // Goes together with `inside_open`: a case sets both or neither, as the test checks this one
    // alone before calling the two. Left null, the window has nothing inside to close first.
    std::function<void(QObject& state, bool open)> inside = nullptr;
    std::function<bool(QObject& state)> inside_open = nullptr;
};

template <class State>
State& state_as(QObject& object) {
    // An unchecked cast: `State` must be the very type that the same case's `make` created.
    return static_cast<State&>(object);
}

const WindowCase window_cases[] = {
    {"qrc:/Halvenport/System/qml/SettingsWindow.qml",
     {740, 620},
     [](QStringList& raised) {
         auto state = std::make_unique<halvenport::system::SettingsWindowState>();
         state->on_close_settings().set_handler([&raised] { raised << QStringLiteral("close"); });
         state->on_save_settings().set_handler(
             [&raised](const QString&, const QString&, const QString&, bool, bool) { raised << "save"; });
         return state;
     }},
    {"qrc:/Halvenport/Library/qml/GameSettingsWindow.qml",
     {760, 540},
     [](QStringList& raised) {
         auto state = std::make_unique<halvenport::library::GameSettingsWindowState>();
         state->on_close_window().set_handler([&raised] { raised << QStringLiteral("close"); });
         state->on_save_game_properties().set_handler([&raised](const QString&, bool) { raised << "save"; });
         return state;
     }},
    {"qrc:/Halvenport/Social/qml/FriendsWindow.qml",
     {340, 600},
     [](QStringList& raised) {
         auto state = std::make_unique<halvenport::social::FriendsWindowState>();
         state->on_close_window().set_handler([&raised] { raised << QStringLiteral("close"); });
         state->on_set_presence_status().set_handler([&raised](const QString&) { raised << "save"; });
         return state;
     },
     [](QObject& s, bool open) { state_as<halvenport::social::FriendsWindowState>(s).set_status_menu_open(open); },
     [](QObject& s) { return state_as<halvenport::social::FriendsWindowState>(s).status_menu_open(); }},
    {"qrc:/Halvenport/Social/qml/ChatWindow.qml",
     {440, 540},
     [](QStringList& raised) {
         auto state = std::make_unique<halvenport::social::ChatWindowState>();
         state->on_hide_window().set_handler([&raised] { raised << QStringLiteral("close"); });
         // Sending the report is recorded as "save", so an Escape that sent it instead of
         // dismissing it would show up in the list.
         state->on_report_message().set_handler([&raised](const QString&, const QString&) { raised << "save"; });
         return state;
     },
     [](QObject& s, bool open) {
         // The chat window has no open flag for its report dialog; a non-empty message id stands
         // for open, an empty one for closed. The matching `inside_open` reads it the same way.
         state_as<halvenport::social::ChatWindowState>(s).set_report_message_id(open ? QStringLiteral("m-1")
                                                                                     : QString());
     },
     [](QObject& s) { return !state_as<halvenport::social::ChatWindowState>(s).report_message_id().isEmpty(); }},
    {"qrc:/Halvenport/System/qml/AboutWindow.qml",
     {500, 600},
     [](QStringList& raised) {
         auto state = std::make_unique<halvenport::system::AboutWindowState>();
         state->on_close_window().set_handler([&raised] { raised << QStringLiteral("close"); });
         return state;
     }},
    {"qrc:/Halvenport/System/qml/SystemInfoWindow.qml",
     {680, 600},
     [](QStringList& raised) {
         auto state = std::make_unique<halvenport::system::SystemInfoWindowState>();
         state->on_close_window().set_handler([&raised] { raised << QStringLiteral("close"); });
         return state;
     }},
    {"qrc:/Halvenport/System/qml/UpdaterWindow.qml",
     {520, 330},
     [](QStringList& raised) {
         auto state = std::make_unique<halvenport::system::UpdaterWindowState>();
         // This window's way out is opening the launcher, so that callback is the one recorded as
         // "close". The setup wizard likewise records its cancel.
         state->on_open_launcher().set_handler([&raised] { raised << QStringLiteral("close"); });
         return state;
     }},
    {"qrc:/Halvenport/System/qml/SetupWizardWindow.qml",
     {760, 540},
     [](QStringList& raised) {
         auto state = std::make_unique<halvenport::system::SetupWizardWindowState>();
         state->on_cancel_setup().set_handler([&raised] { raised << QStringLiteral("close"); });
         state->on_finish_setup().set_handler([&raised](bool) { raised << "save"; });
         return state;
     }},
};

TEST(SecondaryWindowEscape, ClosesWhatIsOpenInsideFirstThenTheWindowAsItsCloseButtonDoes) {
    for (const WindowCase& c : window_cases) {
        SCOPED_TRACE(c.file);
        // Declared before the state and the harness so that it is destroyed last: the harness with
        // its window goes first, then the state whose handlers refer to this list.
        QStringList raised;
        std::unique_ptr<QObject> state = c.make(raised);
        QmlHarness harness;
        QQuickWindow* window = harness.load_window(QString::fromLatin1(c.file), state.get(), c.size);
        ASSERT_NE(window, nullptr);
        if (c.inside) {
            // Opened through the state, with no handler to close it again. If it is closed after
            // Escape, the window itself has reset the state.
            c.inside(*state, true);
            harness.settle();
            QTest::keyClick(window, Qt::Key_Escape);
            harness.settle();
            EXPECT_FALSE(c.inside_open(*state)) << "what is open inside closes first";
            EXPECT_TRUE(raised.isEmpty()) << raised.join(", ").toStdString();
        }
        QTest::keyClick(window, Qt::Key_Escape);
        harness.settle();
        // Exactly one entry is expected, so this also fails when the window saves on closing or
        // raises its close twice. The handler only records, which leaves the window loaded until
        // the harness goes.
        EXPECT_EQ(raised, QStringList{"close"});
    }
}

}  // namespace

/*
 * Checks the state object behind the main window without showing a window: its defaults, the page
 * states hanging off it, and the way from an invokable to the registered handler. Each test builds
 * a fresh MainWindowState from make_main_window_pages(). Calls enter either as plain C++ or by
 * name through Qt's meta-object system, and both ways must end in the same handlers. The current
 * page and open menu belong to the window state, and changing them can raise callbacks or must
 * precede them.
 */
#include "account/account_state.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/main_window_pages.hpp"
#include "library/downloads_state.hpp"
#include "library/library_state.hpp"
#include "profile/profile_state.hpp"
#include "social/friends_state.hpp"
#include "store/store_state.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace halvenport::ui;
using halvenport::launcher::MainWindowState;
using halvenport::launcher::TopBarState;

TEST(MainWindowStateDefaults, FreshWindowShowsTheLibraryAndSignedOutAccount) {
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    EXPECT_EQ(state.current_page(), 1);
    EXPECT_EQ(state.open_menu(), 0);
    EXPECT_EQ(state.account().avatar_letter(), "O");
    EXPECT_EQ(state.account().wallet_text(), "R$ 0,00");
    EXPECT_EQ(state.library().status_text(), "Pronto para jogar");
    EXPECT_EQ(state.library().selected_game_action(), "play");
    EXPECT_EQ(state.library().selected_game_action_label(), "JOGAR");
    EXPECT_TRUE(state.library().selected_game_supports_windows());
    // Two presence values exist from the start: the one in effect is offline, while the chosen one
    // is already online.
    EXPECT_EQ(state.account().presence_status(), "offline");
    EXPECT_EQ(state.account().chosen_presence_status(), "online");
    // -1 stands for no selection, since 0 would be the first item.
    EXPECT_EQ(state.profile().inventory_selected_index(), -1);
    EXPECT_EQ(state.profile().profile_country(), "Brasil");
    EXPECT_TRUE(state.profile().profile_is_own());
    EXPECT_EQ(state.toast_title(), "CONVITE DE JOGO");
    EXPECT_EQ(state.toast_icon(), "O");
    EXPECT_EQ(state.top_bar().launcher_update_label(), "Atualizar Launcher");
    EXPECT_TRUE(state.query_main_window_state()) << "no window shown yet";
    // Fetches the model through the property system. A wrong property name or type would give a
    // null pointer here and crash the test instead of failing it.
    EXPECT_EQ(state.library().property("achievement_rows").value<QAbstractItemModel*>()->rowCount(), 0);
}

TEST(MainWindowStateParts, EachPageStateIsAWindowPropertyOfItsOwnType) {
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    const struct {
        const char* name;
        QObject* part;
        const QMetaObject* type;
    } cases[] = {
        {"account", &state.account(), &halvenport::account::AccountState::staticMetaObject},
        {"library", &state.library(), &halvenport::library::LibraryState::staticMetaObject},
        {"downloads", &state.downloads(), &halvenport::library::DownloadsState::staticMetaObject},
        {"store", &state.store(), &halvenport::store::StoreState::staticMetaObject},
        {"friends", &state.friends(), &halvenport::social::FriendsState::staticMetaObject},
        {"profile", &state.profile(), &halvenport::profile::ProfileState::staticMetaObject},
    };
    for (const auto& c : cases) {
        // Compares addresses: the property must hand out the very object the accessor returns.
        EXPECT_EQ(state.page_properties().value(QString::fromLatin1(c.name)).value<QObject*>(), c.part) << c.name;
        // Compares the object's runtime type, so a subclass or a plain QObject in its place fails.
        EXPECT_EQ(c.part->metaObject(), c.type) << c.name;
        // A QObject parent deletes its children, so this parentage is what ties the page's
        // lifetime to the window state.
        EXPECT_EQ(c.part->parent(), &state) << c.name << " lives as long as the window state";
    }
    // Catches a page property that was added without a row in the table above.
    EXPECT_EQ(state.page_properties().size(), std::size(cases));

    const QMetaObject* meta = state.metaObject();
    const QMetaProperty top_bar = meta->property(meta->indexOfProperty("top_bar"));
    ASSERT_TRUE(top_bar.isValid());
    // A constant property has no change signal for bindings to follow, so the pointer behind it
    // has to stay the same.
    EXPECT_TRUE(top_bar.isConstant());
    EXPECT_EQ(top_bar.metaType(), QMetaType::fromType<TopBarState*>()) << top_bar.typeName();
    EXPECT_EQ(state.property("top_bar").value<QObject*>(), &state.top_bar());
}

TEST(MainWindowStateProperties, SettingTheSameValueNotifiesNothing) {
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QSignalSpy spy(&state.account(), &halvenport::account::AccountState::wallet_text_changed);
    // Writes the default again; the setter has to compare before it emits.
    state.account().set_wallet_text(QStringLiteral("R$ 0,00"));
    EXPECT_EQ(spy.size(), 0);
    state.account().set_wallet_text(QStringLiteral("R$ 12,50"));
    // Two equal writes in a row, so the spy must hold one signal and not two.
    state.account().set_wallet_text(QStringLiteral("R$ 12,50"));
    EXPECT_EQ(spy.size(), 1);
    // setProperty returns true only for a declared, writable property. An undeclared name would
    // create a dynamic property and return false.
    EXPECT_TRUE(state.account().setProperty("wallet_text", QStringLiteral("R$ 1,00")));
    EXPECT_EQ(state.account().wallet_text(), "R$ 1,00");
}

TEST(MainWindowStateCallbacks, InvokablesRaiseTheRegisteredHandler) {
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    // Raised with no handler registered: it does nothing and is not kept for later, as seen holds
    // only g1 and g2 below.
    state.library().select_game(QStringLiteral("nobody listens"));
    std::vector<std::string> seen;
    state.library().on_select_game().set_handler([&](QString id) { seen.push_back(id.toStdString()); });
    state.library().invoke_select_game(QStringLiteral("g1"));
    // Called by name on the same thread, the method runs before invokeMethod returns, so seen can
    // be checked at once. The invokable select_game and the C++ call invoke_select_game share one
    // handler.
    QMetaObject::invokeMethod(&state.library(), "select_game", Q_ARG(QString, QStringLiteral("g2")));
    EXPECT_EQ(seen, (std::vector<std::string>{"g1", "g2"}));

    int page = -1;
    state.on_refresh_all().set_handler([&](int p) { page = p; });
    QMetaObject::invokeMethod(&state, "refresh_all", Q_ARG(int, 2));
    EXPECT_EQ(page, 2);
}

TEST(MainWindowStateCallbacks, ShowUserProfileSwitchesPageBeforeRaisingOpenProfile) {
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    int page_when_raised = -1;
    QString user;
    state.profile().on_open_profile().set_handler([&](QString id) {
        // Reads the page while the call is still in progress. Recording 3 here proves the switch
        // came first; checking only after the call could not tell the order.
        page_when_raised = state.current_page();
        user = id;
    });
    state.show_user_profile(QStringLiteral("u42"));
    EXPECT_EQ(page_when_raised, 3);
    EXPECT_EQ(user, "u42");

    // Leaves page 3 so that the call by name has to switch again.
    state.set_current_page(1);
    QMetaObject::invokeMethod(&state, "show_user_profile", Q_ARG(QString, QStringLiteral("u7")));
    EXPECT_EQ(page_when_raised, 3);
    EXPECT_EQ(user, "u7");
}

// The page change must not depend on whether anyone registered for on_open_profile, which is left
// empty here.
TEST(MainWindowStateCallbacks, StepsBeforeAMissingHandlerStillTakeEffect) {
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QMetaObject::invokeMethod(&state, "show_user_profile", Q_ARG(QString, QStringLiteral("u1")));
    EXPECT_EQ(state.current_page(), 3);
}

TEST(MainWindowStateOpenMenu, NoticesAndNotificationsReloadOncePerOpening) {
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    int notices = 0;
    int notifications = 0;
    state.top_bar().on_load_platform_notices().set_handler([&] { ++notices; });
    state.top_bar().on_load_notifications().set_handler([&] { ++notifications; });

    state.set_open_menu(6);
    // Setting the menu that is already open is no new opening: the reload follows a change of
    // value, not the assignment.
    state.set_open_menu(6);
    EXPECT_EQ(notices, 1);
    state.set_open_menu(0);
    state.set_open_menu(6);
    EXPECT_EQ(notices, 2);
    // Going straight from 6 to 7 counts as opening 7, without closing in between. It raises the
    // notifications callback and leaves notices at 2.
    state.set_open_menu(7);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(notifications, 1);
    state.set_open_menu(0);
    // Menu 3 opens without reloading either list, so the callbacks belong to the values 6 and 7
    // alone.
    state.set_open_menu(3);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(notifications, 1);
}

TEST(MainWindowStatePresence, PropertyAndCallbackKeepTheirOwnNames) {
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QString applied;
    state.account().on_set_presence_status().set_handler([&](QString key) { applied = key; });
    // Invoking only passes the key to the handler; the presence_status property stays offline
    // until something writes it.
    state.account().invoke_set_presence_status(QStringLiteral("away"));
    EXPECT_EQ(applied, "away");
    EXPECT_EQ(state.account().presence_status(), "offline");
    // The other direction is separate too: writing the property does not raise the handler, so
    // applied keeps "away".
    state.account().write_presence_status(QStringLiteral("in_game"));
    EXPECT_EQ(state.account().presence_status(), "in_game");
    EXPECT_EQ(applied, "away");
}

}  // namespace

#include "ui/main_window_state.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace halvenport::ui;

TEST(MainWindowStateDefaults, FreshWindowShowsTheLibraryAndSignedOutAccount) {
    MainWindowState state;
    EXPECT_EQ(state.current_page(), 1);
    EXPECT_EQ(state.open_menu(), 0);
    EXPECT_EQ(state.account().avatar_letter(), "O");
    EXPECT_EQ(state.account().wallet_text(), "R$ 0,00");
    EXPECT_EQ(state.library().status_text(), "Pronto para jogar");
    EXPECT_EQ(state.library().selected_game_action(), "play");
    EXPECT_EQ(state.library().selected_game_action_label(), "JOGAR");
    EXPECT_TRUE(state.library().selected_game_supports_windows());
    EXPECT_EQ(state.account().presence_status(), "offline");
    EXPECT_EQ(state.account().chosen_presence_status(), "online");
    EXPECT_EQ(state.profile().inventory_selected_index(), -1);
    EXPECT_EQ(state.profile().profile_country(), "Brasil");
    EXPECT_TRUE(state.profile().profile_is_own());
    EXPECT_EQ(state.toast_title(), "CONVITE DE JOGO");
    EXPECT_EQ(state.toast_icon(), "O");
    EXPECT_EQ(state.top_bar().launcher_update_label(), "Atualizar Launcher");
    EXPECT_TRUE(state.query_main_window_state()) << "no window shown yet";
    EXPECT_EQ(state.library().property("achievement_rows").value<QAbstractItemModel*>()->rowCount(), 0);
}

TEST(MainWindowStateParts, EachPageStateIsAConstantPropertyOfItsOwnType) {
    MainWindowState state;
    const struct {
        const char* name;
        QObject* part;
        QMetaType type;
    } cases[] = {
        {"account", &state.account(), QMetaType::fromType<AccountState*>()},
        {"top_bar", &state.top_bar(), QMetaType::fromType<TopBarState*>()},
        {"library", &state.library(), QMetaType::fromType<LibraryState*>()},
        {"downloads", &state.downloads(), QMetaType::fromType<DownloadsState*>()},
        {"store", &state.store(), QMetaType::fromType<StoreState*>()},
        {"friends", &state.friends(), QMetaType::fromType<FriendsState*>()},
        {"profile", &state.profile(), QMetaType::fromType<ProfileState*>()},
    };
    const QMetaObject* meta = state.metaObject();
    for (const auto& c : cases) {
        const QMetaProperty property = meta->property(meta->indexOfProperty(c.name));
        ASSERT_TRUE(property.isValid()) << c.name;
        EXPECT_TRUE(property.isConstant()) << c.name;
        EXPECT_EQ(property.metaType(), c.type) << c.name << " is " << property.typeName();
        EXPECT_EQ(state.property(c.name).value<QObject*>(), c.part) << c.name;
    }
}

TEST(MainWindowStateProperties, SettingTheSameValueNotifiesNothing) {
    MainWindowState state;
    QSignalSpy spy(&state.account(), &AccountState::wallet_text_changed);
    state.account().set_wallet_text(QStringLiteral("R$ 0,00"));
    EXPECT_EQ(spy.size(), 0);
    state.account().set_wallet_text(QStringLiteral("R$ 12,50"));
    state.account().set_wallet_text(QStringLiteral("R$ 12,50"));
    EXPECT_EQ(spy.size(), 1);
    EXPECT_TRUE(state.account().setProperty("wallet_text", QStringLiteral("R$ 1,00")));
    EXPECT_EQ(state.account().wallet_text(), "R$ 1,00");
}

TEST(MainWindowStateCallbacks, InvokablesRaiseTheRegisteredHandler) {
    MainWindowState state;
    state.library().select_game(QStringLiteral("nobody listens"));
    std::vector<std::string> seen;
    state.library().on_select_game().set_handler([&](QString id) { seen.push_back(id.toStdString()); });
    state.library().invoke_select_game(QStringLiteral("g1"));
    QMetaObject::invokeMethod(&state.library(), "select_game", Q_ARG(QString, QStringLiteral("g2")));
    EXPECT_EQ(seen, (std::vector<std::string>{"g1", "g2"}));

    int page = -1;
    state.on_refresh_all().set_handler([&](int p) { page = p; });
    QMetaObject::invokeMethod(&state, "refresh_all", Q_ARG(int, 2));
    EXPECT_EQ(page, 2);
}

TEST(MainWindowStateCallbacks, ShowUserProfileSwitchesPageBeforeRaisingOpenProfile) {
    MainWindowState state;
    int page_when_raised = -1;
    QString user;
    state.profile().on_open_profile().set_handler([&](QString id) {
        page_when_raised = state.current_page();
        user = id;
    });
    state.show_user_profile(QStringLiteral("u42"));
    EXPECT_EQ(page_when_raised, 3);
    EXPECT_EQ(user, "u42");

    state.set_current_page(1);
    QMetaObject::invokeMethod(&state, "show_user_profile", Q_ARG(QString, QStringLiteral("u7")));
    EXPECT_EQ(page_when_raised, 3);
    EXPECT_EQ(user, "u7");
}

TEST(MainWindowStateCallbacks, StepsBeforeAMissingHandlerStillTakeEffect) {
    MainWindowState state;
    QMetaObject::invokeMethod(&state, "show_user_profile", Q_ARG(QString, QStringLiteral("u1")));
    EXPECT_EQ(state.current_page(), 3);
}

TEST(MainWindowStateOpenMenu, NoticesAndNotificationsReloadOncePerOpening) {
    MainWindowState state;
    int notices = 0;
    int notifications = 0;
    state.top_bar().on_load_platform_notices().set_handler([&] { ++notices; });
    state.top_bar().on_load_notifications().set_handler([&] { ++notifications; });

    state.set_open_menu(6);
    state.set_open_menu(6);
    EXPECT_EQ(notices, 1);
    state.set_open_menu(0);
    state.set_open_menu(6);
    EXPECT_EQ(notices, 2);
    state.set_open_menu(7);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(notifications, 1);
    state.set_open_menu(0);
    state.set_open_menu(3);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(notifications, 1);
}

TEST(MainWindowStatePresence, PropertyAndCallbackKeepTheirOwnNames) {
    MainWindowState state;
    QString applied;
    state.account().on_set_presence_status().set_handler([&](QString key) { applied = key; });
    state.account().invoke_set_presence_status(QStringLiteral("away"));
    EXPECT_EQ(applied, "away");
    EXPECT_EQ(state.account().presence_status(), "offline");
    state.account().write_presence_status(QStringLiteral("in_game"));
    EXPECT_EQ(state.account().presence_status(), "in_game");
    EXPECT_EQ(applied, "away");
}

}  // namespace

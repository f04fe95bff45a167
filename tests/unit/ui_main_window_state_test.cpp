#include "ui/main_window_state.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using halvenport::ui::MainWindowState;

TEST(MainWindowStateDefaults, FreshWindowShowsTheLibraryAndSignedOutAccount) {
    MainWindowState state;
    EXPECT_EQ(state.current_page(), 1);
    EXPECT_EQ(state.open_menu(), 0);
    EXPECT_EQ(state.avatar_letter(), "O");
    EXPECT_EQ(state.property("user_menu_avatar_letter").toString(), "O");
    EXPECT_EQ(state.wallet_text(), "R$ 0,00");
    EXPECT_EQ(state.status_text(), "Pronto para jogar");
    EXPECT_EQ(state.selected_game_action(), "play");
    EXPECT_EQ(state.selected_game_action_label(), "JOGAR");
    EXPECT_TRUE(state.selected_game_supports_windows());
    EXPECT_EQ(state.presence_status(), "offline");
    EXPECT_EQ(state.chosen_presence_status(), "online");
    EXPECT_EQ(state.inventory_selected_index(), -1);
    EXPECT_EQ(state.profile_country(), "Brasil");
    EXPECT_TRUE(state.profile_is_own());
    EXPECT_EQ(state.toast_title(), "CONVITE DE JOGO");
    EXPECT_EQ(state.toast_icon(), "O");
    EXPECT_EQ(state.launcher_update_label(), "Atualizar Launcher");
    EXPECT_TRUE(state.query_main_window_state()) << "no window shown yet";
    EXPECT_EQ(state.property("achievement_rows").value<QAbstractItemModel*>()->rowCount(), 0);
}

TEST(MainWindowStateProperties, SettingTheSameValueNotifiesNothing) {
    MainWindowState state;
    QSignalSpy spy(&state, &MainWindowState::wallet_text_changed);
    state.set_wallet_text(QStringLiteral("R$ 0,00"));
    EXPECT_EQ(spy.size(), 0);
    state.set_wallet_text(QStringLiteral("R$ 12,50"));
    state.set_wallet_text(QStringLiteral("R$ 12,50"));
    EXPECT_EQ(spy.size(), 1);
    EXPECT_TRUE(state.setProperty("wallet_text", QStringLiteral("R$ 1,00")));
    EXPECT_EQ(state.wallet_text(), "R$ 1,00");
}

TEST(MainWindowStateCallbacks, InvokablesRaiseTheRegisteredHandler) {
    MainWindowState state;
    state.select_game(QStringLiteral("nobody listens"));
    std::vector<std::string> seen;
    state.on_select_game().set_handler([&](QString id) { seen.push_back(id.toStdString()); });
    state.invoke_select_game(QStringLiteral("g1"));
    QMetaObject::invokeMethod(&state, "select_game", Q_ARG(QString, QStringLiteral("g2")));
    EXPECT_EQ(seen, (std::vector<std::string>{"g1", "g2"}));

    int page = -1;
    state.on_refresh_all().set_handler([&](int p) { page = p; });
    state.menu_navigate(2);
    EXPECT_EQ(page, 2);
}

TEST(MainWindowStateCallbacks, ShowUserProfileSwitchesPageBeforeRaisingOpenProfile) {
    MainWindowState state;
    int page_when_raised = -1;
    QString user;
    state.on_open_profile().set_handler([&](QString id) {
        page_when_raised = state.current_page();
        user = id;
    });
    state.show_user_profile(QStringLiteral("u42"));
    EXPECT_EQ(page_when_raised, 3);
    EXPECT_EQ(user, "u42");

    state.set_current_page(1);
    state.menu_open_profile(QStringLiteral("u7"));
    EXPECT_EQ(page_when_raised, 3);
    EXPECT_EQ(user, "u7");
}

TEST(MainWindowStateCallbacks, StepsBeforeAMissingHandlerStillTakeEffect) {
    MainWindowState state;
    state.menu_open_profile(QStringLiteral("u1"));
    EXPECT_EQ(state.current_page(), 3);
}

TEST(MainWindowStateOpenMenu, NoticesAndNotificationsReloadOncePerOpening) {
    MainWindowState state;
    int notices = 0;
    int notifications = 0;
    state.on_load_platform_notices().set_handler([&] { ++notices; });
    state.on_load_notifications().set_handler([&] { ++notifications; });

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
    state.on_set_presence_status().set_handler([&](QString key) { applied = key; });
    state.invoke_set_presence_status(QStringLiteral("away"));
    EXPECT_EQ(applied, "away");
    EXPECT_EQ(state.presence_status(), "offline");
    state.write_presence_status(QStringLiteral("in_game"));
    EXPECT_EQ(state.presence_status(), "in_game");
    EXPECT_EQ(applied, "away");
}

}  // namespace

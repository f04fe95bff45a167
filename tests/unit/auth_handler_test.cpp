#include "account/account_state.hpp"
#include "account/main_window_account.hpp"
#include "account/main_window_user.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/realtime.hpp"
#include "launcher/session_reports.hpp"
#include "launcher/window_callbacks.hpp"
#include "launcher/window_toasts.hpp"
#include "profile/profile_links.hpp"
#include "profile/profile_state.hpp"
#include "social/friends_controller.hpp"
#include "social/friends_panel.hpp"
#include "social/friends_state.hpp"
#include "social/social_wiring.hpp"
#include "ui/kept_by.hpp"

#include "launcher/launcher.hpp"
#include "social/social_events.hpp"

#include "account/login_window_state.hpp"
#include "api/client_factory.hpp"
#include "base/runtime.hpp"
#include "fake_backend.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher_links_fixture.hpp"
#include "loopback_fixture.hpp"
#include "qt_wait.hpp"
#include "social_links_fixture.hpp"
#include "test_env.hpp"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
using testing::FakeBackend;

using halvenport::test::wait_until;

// The fixture's toasts: each one recorded, and shown through `window` too while a test sets it.
class FixtureToasts final : public halvenport::ui::Toasts {
public:
    explicit FixtureToasts(std::vector<halvenport::ui::Toast>& list) : m_list(list) {}

    void show(const halvenport::ui::Toast& toast) override {
        m_list.push_back(toast);
        if (window) window->show(toast);
    }

    std::shared_ptr<halvenport::ui::Toasts> window;

private:
    std::vector<halvenport::ui::Toast>& m_list;
};

class AuthHandler : public ::testing::Test {
protected:
    AuthHandler() {
        testing::install_demo_world(backend);
        services = halvenport::launcher::LauncherServices{};
        // Games and friend sessions as the launcher wires them: with no game connected and no bridge
        // started, realtime events pass them by.
        context = testing::loopback_handles_over(win, runtime, backend.base_url());
        areas = launcher::install_launcher_services(win, services, app::net_bridge::NetBridge::create({}), recorded,
                                                    testing::launcher_links(context));
        // The library's part is not under test here.
        services.library->build_library_model = [] {};
        services.library->refresh_catalog = [] {};

        account::inbox::install_inbox_load(*services.inbox, testing::inbox_links(context), areas.inbox, win.top_bar());
        *areas.social_links = testing::social_links(context);

        account::AccountWindowLinks host;
        host.create_login_window = [this] {
            login_state = std::make_unique<account::LoginWindowState>();
            return login_state.get();
        };
        host.show_login = [this](account::LoginWindowState&) {
            shown.push_back("login");
            return true;
        };
        host.hide_login = [this](account::LoginWindowState&) { shown.push_back("hide login"); };
        host.minimize_login = [](account::LoginWindowState&) {};
        host.show_main = [this] {
            shown.push_back("main");
            return true;
        };
        host.hide_main = [this] { shown.push_back("hide main"); };
        host.request_shutdown = [this](std::string_view reason) { shown.push_back(std::string(reason)); };
        controller = account::register_account_callbacks(
            win.account(), context.main_window_account(),
            {services.account, services.library, services.inbox, launcher::make_session_reports(win, services, nullptr),
             services.social},
            std::move(host));
        profile::register_profile_callbacks(
            win.profile(),
            std::make_shared<account::MainWindowSignedInUser>(win.account(), services.avatar, services.social),
            testing::profile_links(context), recorded, services.avatar, *services.inventory);
        launcher::register_toast_callbacks(win, context.ui_thread, services.game, areas.social_account);
        // The friends panel, whose controller clears it on a sign-out.
        social::FriendsWindowLinks friends_host;
        friends_host.create = [](std::string& error) -> social::FriendsWindowState* {
            error = "no friends window in these tests";
            return nullptr;
        };
        friends_host.show = [](social::FriendsWindowState&) {};
        friends_host.hide = [](social::FriendsWindowState&) {};
        friends_host.minimize = [](social::FriendsWindowState&) {};
        friends_host.restore_launcher = [] {};
        ui::keep_with(win, halvenport::launcher::make_friends_controller(win, *areas.social_links,
                                                                         context.game_session(), services, recorded,
                                                                         std::move(friends_host), areas.social_windows,
                                                                         areas.conversations, areas.social_account));
    }

    ~AuthHandler() override {
        // The session ends while the runtime still runs: a task that holds it to the end must not be the
        // last to let its connection go, inside the runtime's shutdown.
        context.sessions->clear();
        context.realtime->with([](auto& slot) { slot.reset(); });
        runtime.shutdown(2s);
        QCoreApplication::processEvents();
    }

    core::state::config::LauncherConfig config() {
        return context.config->read([](const core::state::config::LauncherConfig& s) { return s; });
    }

    account::LoginWindowState& open_login() {
        controller->show_login_window();
        EXPECT_NE(controller->login_window(), nullptr);
        return *controller->login_window();
    }

    void sign_in_as(std::string_view login, std::string_view password) {
        account::LoginWindowState& login_window = open_login();
        login_window.submit_login(QString::fromUtf8(login.data(), login.size()),
                                  QString::fromUtf8(password.data(), password.size()));
        ASSERT_TRUE(wait_until([&] { return win.account().signed_in() && !login_window.is_busy(); }));
    }

    // Both ends: the server may count the connection a moment after the client has its handshake, and
    // frames pushed before that reach nobody.
    bool realtime_connected() {
        return context.realtime->with([](auto& slot) { return slot && (*slot)->connected(); }) &&
               backend.realtime_connection_count() == 1;
    }

    base::Runtime runtime;
    FakeBackend backend;
    launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
    launcher::LauncherServices services;
    launcher::InstalledAreas areas;
    halvenport::testing::LoopbackHandles context;
    std::unique_ptr<account::LoginWindowState> login_state;
    std::shared_ptr<account::AccountController> controller;
    std::vector<halvenport::ui::Toast> toasts;
    std::shared_ptr<FixtureToasts> recorded = std::make_shared<FixtureToasts>(toasts);
    std::vector<std::string> shown;
};

TEST_F(AuthHandler, SignInFromTheLoginWindowStartsTheWholeSession) {
    sign_in_as("  demo ", "demo1234");
    const auto stored = config();
    ASSERT_TRUE(stored.auth_user);
    EXPECT_EQ(stored.auth_user->username, "demo");
    ASSERT_EQ(stored.saved_accounts.size(), 1u);
    EXPECT_EQ(win.account().user_name(), "demo");
    EXPECT_EQ(win.account().display_name(), "Demo");
    EXPECT_EQ(win.account().avatar_letter(), "D");
    EXPECT_EQ(win.account().wallet_text(), "R$ 150,00");
    EXPECT_EQ(win.account().friend_code(), 1001);
    EXPECT_EQ(win.account().presence_status(), "online");
    EXPECT_TRUE(wait_until([&] { return realtime_connected() && win.friends().friends_count() == 1; }));
    EXPECT_TRUE(wait_until([&] { return std::ranges::count(shown, "hide login") == 1; }));
    EXPECT_EQ(backend.requests_to("/ws").at(0).header("authorization"), "Bearer " + *stored.auth_token);

    // Signing in again keeps one remembered entry.
    context.realtime->with([](auto& slot) { slot.reset(); });
    sign_in_as("demo@example.com", "demo1234");
    EXPECT_EQ(config().saved_accounts.size(), 1u);
}

TEST_F(AuthHandler, RefusedAndIncompleteSignInsShowTheirTexts) {
    account::LoginWindowState& login = open_login();
    login.submit_login(QStringLiteral("   "), QStringLiteral("x"));
    EXPECT_EQ(login.error_message(), "Preencha todos os campos.");
    EXPECT_FALSE(login.is_busy());
    login.submit_login(QStringLiteral("demo"), QStringLiteral("errada"));
    EXPECT_TRUE(login.is_busy());
    ASSERT_TRUE(wait_until([&] { return !login.is_busy(); }));
    EXPECT_EQ(login.error_message(), "Usuário ou senha incorretos");
    EXPECT_FALSE(config().auth_token);

    backend.route("POST", "/api/auth/login", testing::json_reply(503, "<html>"));
    login.submit_login(QStringLiteral("demo"), QStringLiteral("demo1234"));
    ASSERT_TRUE(wait_until([&] { return !login.is_busy(); }));
    EXPECT_EQ(login.error_message(), "Erro HTTP 503 Service Unavailable");
}

TEST_F(AuthHandler, RegistrationSignsTheNewAccountIn) {
    account::LoginWindowState& login = open_login();
    login.set_invite_code(QStringLiteral(" CODE "));
    login.submit_registration(QStringLiteral("novo"), QStringLiteral("novo@example.com"), QStringLiteral("senha1234"));
    ASSERT_TRUE(wait_until([&] { return win.account().signed_in(); }));
    EXPECT_EQ(config().auth_user->username, "novo");
    const auto request = backend.requests_to("/api/auth/register").at(0);
    EXPECT_NE(request.body.find(R"("invite_code":"CODE")"), std::string::npos);

    login.submit_registration(QStringLiteral("novo"), QStringLiteral(" "), QStringLiteral("senha1234"));
    EXPECT_EQ(login.error_message(), "Preencha todos os campos.");
}

TEST_F(AuthHandler, SignOutEndsTheSessionOnTheServerAndForgetsTheAccount) {
    sign_in_as("demo", "demo1234");
    ASSERT_TRUE(wait_until([&] { return realtime_connected(); }));
    const std::string token = *config().auth_token;
    // The account's inventory choice and founder pack go with it.
    win.profile().set_founder_reward_claimed(true);
    win.profile().set_inventory_selected_index(2);
    win.profile().set_inventory_detail_open(true);
    win.account().sign_out();
    EXPECT_FALSE(win.account().signed_in());
    EXPECT_FALSE(win.profile().founder_reward_claimed());
    EXPECT_EQ(win.profile().inventory_selected_index(), -1);
    EXPECT_FALSE(win.profile().inventory_detail_open());
    EXPECT_EQ(win.account().avatar_letter(), "O");
    EXPECT_EQ(win.account().wallet_text(), "R$ 0,00");
    EXPECT_EQ(win.friends().friends_count(), 0);
    EXPECT_TRUE(config().saved_accounts.empty());
    EXPECT_FALSE(config().auth_token);
    EXPECT_TRUE(areas.social_account->friends.with([](core::realtime::SocialState& s) { return s.friends.empty(); }));
    ASSERT_TRUE(wait_until([&] { return backend.requests_to("/api/auth/logout").size() == 1; }));
    EXPECT_EQ(backend.requests_to("/api/auth/logout").at(0).header("authorization"), "Bearer " + token);
    EXPECT_TRUE(wait_until([&] { return backend.realtime_connection_count() == 0; }));
    EXPECT_TRUE(wait_until([&] { return std::ranges::count(shown, "hide main") == 1; }));
    EXPECT_TRUE(controller->login_window()->show_sign_in_forms());
}

// The inbox and the avatar loader are filled after the account area registered, as a module installed
// later would fill them: sign-in and sign-out reach these, not what was there when the account registered.
TEST_F(AuthHandler, ServicesFilledAfterTheAccountAreTheOnesSignInAndSignOutCall) {
    std::vector<std::string> calls;
    services.avatar->load_user_avatar_image = [&](const std::string&) { calls.emplace_back("load avatar"); };
    services.inbox->clear_inbox_feed = [&] { calls.emplace_back("clear inbox"); };
    sign_in_as("demo", "demo1234");
    EXPECT_NE(std::ranges::find(calls, "load avatar"), calls.end());
    EXPECT_EQ(std::ranges::find(calls, "clear inbox"), calls.end());
    win.account().sign_out();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "clear inbox");
}

TEST_F(AuthHandler, SwitchingKeepsTheAccountAndASavedSessionSignsInWithoutPassword) {
    sign_in_as("demo", "demo1234");
    win.account().switch_account();
    EXPECT_FALSE(config().auth_token);
    account::LoginWindowState& login = *controller->login_window();
    ASSERT_EQ(login.saved_accounts().size(), 1);
    EXPECT_TRUE(login.has_saved_accounts());
    EXPECT_FALSE(login.show_sign_in_forms());
    EXPECT_EQ(login.saved_accounts().row(0).avatar_letter, "D");
    EXPECT_TRUE(backend.requests_to("/api/auth/logout").empty());

    login.use_saved_account(QStringLiteral("u-1"));
    ASSERT_TRUE(wait_until([&] { return win.account().signed_in(); }));
    EXPECT_EQ(config().auth_user->id, "u-1");
}

TEST_F(AuthHandler, AnExpiredSavedSessionIsDroppedAndAsksForThePassword) {
    sign_in_as("demo", "demo1234");
    win.account().switch_account();
    backend.route("GET", "/api/users/me", testing::json_reply(401, R"({"error":"expirada"})"));
    account::LoginWindowState& login = *controller->login_window();
    QSignalSpy again(&login, &account::LoginWindowState::sign_in_again);
    login.use_saved_account(QStringLiteral("u-1"));
    ASSERT_TRUE(wait_until([&] { return !login.is_busy(); }));
    EXPECT_EQ(login.error_message(), "Sessão expirada para esta conta. Faça login com sua senha.");
    EXPECT_TRUE(login.show_sign_in_forms());
    // The form opens on the account, for its password.
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.front().front().toString(), "demo");
    EXPECT_FALSE(config().auth_token);
    EXPECT_EQ(config().saved_accounts.size(), 1u);
}

// A server that fails the check says nothing about the saved token: it stays, the login window says the
// session could not be checked (never that it expired), and the account signs in once the server answers.
TEST_F(AuthHandler, ASavedSessionTheServerCannotCheckStaysAndSignsInOnceItAnswers) {
    sign_in_as("demo", "demo1234");
    const std::string token = config().saved_accounts.at(0).token;
    win.account().switch_account();
    backend.route("GET", "/api/users/me", testing::error_reply(503, "Serviço indisponível"));
    account::LoginWindowState& login = *controller->login_window();
    login.use_saved_account(QStringLiteral("u-1"));
    ASSERT_TRUE(wait_until([&] { return !login.is_busy(); }));
    EXPECT_EQ(login.error_message(), "Não foi possível validar sessão");
    EXPECT_FALSE(login.show_sign_in_forms());
    ASSERT_EQ(config().saved_accounts.size(), 1u);
    EXPECT_EQ(config().saved_accounts.at(0).token, token);
    EXPECT_FALSE(win.account().signed_in());

    backend.route("GET", "/api/users/me",
                  testing::json_reply(200, R"({"id":"u-1","username":"demo","email":"demo@example.com"})"));
    login.use_saved_account(QStringLiteral("u-1"));
    ASSERT_TRUE(wait_until([&] { return win.account().signed_in(); }));
    EXPECT_EQ(config().auth_token, token);
}

TEST_F(AuthHandler, AccountDialogSignsInWithoutRememberingAndLoadsFriends) {
    win.account().open_account_dialog();
    EXPECT_TRUE(win.account().account_dialog_open());
    EXPECT_EQ(win.account().account_dialog_mode(), 0);
    win.account().show_account_form(1);
    win.account().sign_in(QStringLiteral("demo"), QString());
    EXPECT_EQ(win.account().account_dialog_error(), "Preencha todos os campos.");
    win.account().sign_in(QStringLiteral("demo"), QStringLiteral("demo1234"));
    ASSERT_TRUE(wait_until([&] { return !win.account().account_dialog_open(); }));
    EXPECT_TRUE(config().saved_accounts.empty());
    EXPECT_EQ(config().auth_user->username, "demo");
    EXPECT_TRUE(wait_until([&] { return win.friends().friends_count() == 1 && realtime_connected(); }));
    win.account().open_account_dialog();
    EXPECT_EQ(win.account().account_dialog_mode(), 2);
}

TEST_F(AuthHandler, AFriendsPresenceReachesTheFriendRowsRightAfterSignIn) {
    sign_in_as("demo", "demo1234");
    ASSERT_TRUE(wait_until([&] { return realtime_connected() && win.friends().friend_rows().size() == 1; }));
    backend.push_realtime(R"({"type":"presence_update","user_id":"u-9","username":"intrusa","status":"in_game"})");
    backend.push_realtime(
        R"({"type":"presence_update","user_id":"u-2","username":"amiga","status":"in_game","current_game_id":"emberfold"})");
    ASSERT_TRUE(wait_until([&] { return win.friends().friend_rows().row(0).status == "in_game"; }));
    EXPECT_EQ(win.friends().friend_rows().row(0).current_game_id, "emberfold");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "AMIGO JOGANDO");
    EXPECT_EQ(toasts[0].message, "amiga começou a jogar emberfold!");
}

TEST_F(AuthHandler, InvitationsFromFriendsBecomeThePendingInvite) {
    sign_in_as("demo", "demo1234");
    ASSERT_TRUE(wait_until([&] { return realtime_connected() && win.friends().friends_count() == 1; }));
    backend.push_realtime(
        R"({"type":"game_invite","from_user_id":"u-2","from_username":"amiga","game_id":"g","game_name":"Mundo","connect_string":"-x","sent_at":"t"})");
    backend.push_realtime(
        R"({"type":"game_invite","from_user_id":"u-2","from_username":"amiga","game_id":"g","game_name":"Mundo","connect_string":"10.0.0.2:7777","sent_at":"t"})");
    ASSERT_TRUE(wait_until([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].message, "amiga convidou você para jogar Mundo!");
    EXPECT_EQ(toasts[0].accept_label, "ACEITAR");
    const auto invites = areas.social_account->pending_invites.copy();
    ASSERT_EQ(invites.size(), 1u);
    EXPECT_EQ(invites.front().connect_string, "10.0.0.2:7777");
}

// Two invitations from the realtime link: the later waits while the first is on screen, and each
// answer acts on the invitation its own toast shows, the first, then the second.
TEST_F(AuthHandler, TwoInvitationsAreEachShownAndAnsweredInTurn) {
    recorded->window = std::make_shared<launcher::WindowToasts>(win, [] { return true; });
    std::vector<std::string> joined;
    services.game->join_game_session = [&](const app::PendingGameInvite& invite) {
        joined.push_back(invite.connect_string);
    };
    sign_in_as("demo", "demo1234");
    ASSERT_TRUE(wait_until([&] { return realtime_connected() && win.friends().friends_count() == 1; }));
    backend.push_realtime(
        R"({"type":"game_invite","from_user_id":"u-2","from_username":"amiga","game_id":"g","game_name":"Mundo","connect_string":"10.0.0.2:7777","sent_at":"t"})");
    backend.push_realtime(
        R"({"type":"game_invite","from_user_id":"u-2","from_username":"amiga","game_id":"h","game_name":"Lanterns","connect_string":"10.0.0.3:7777","sent_at":"t"})");
    ASSERT_TRUE(wait_until([&] { return toasts.size() == 2; }));
    EXPECT_EQ(win.toast_message(), "amiga convidou você para jogar Mundo!");
    EXPECT_EQ(win.toasts().waiting(), 1u);

    win.join_game_session();
    EXPECT_EQ(joined, std::vector<std::string>{"10.0.0.2:7777"});
    ASSERT_TRUE(wait_until([&] { return win.toast_visible(); }));
    EXPECT_EQ(win.toast_message(), "amiga convidou você para jogar Lanterns!");
    EXPECT_EQ(win.toast_accept_label(), "ACEITAR");
    win.join_game_session();
    EXPECT_EQ(joined, (std::vector<std::string>{"10.0.0.2:7777", "10.0.0.3:7777"}));
    EXPECT_TRUE(areas.social_account->pending_invites.copy().empty());
}

// "RESPONDER" on a chat toast is for answering: the panel opens on the sender's conversation with
// the keyboard in its message field.
TEST_F(AuthHandler, AnsweringAChatToastOpensTheConversationWithTheFocusInItsField) {
    sign_in_as("demo", "demo1234");
    ASSERT_TRUE(wait_until([&] { return realtime_connected() && win.friends().friends_count() == 1; }));
    backend.push_realtime(
        R"({"type":"direct_message","id":"m-t","sender_id":"u-2","sender_username":"amiga","sender_display_name":"Amiga","sender_avatar_letter":"A","recipient_id":"u-1","content":"oi!","created_at":"2026-12-18T09:30:00Z"})");
    ASSERT_TRUE(wait_until(
        [&] { return std::ranges::any_of(toasts, [](const halvenport::ui::Toast& t) { return t.kind == "chat"; }); }));
    // The panel's conversation as the launcher serves it.
    social::register_conversation_callbacks(win.friends(), *areas.social_links, recorded, nullptr,
                                            areas.social_account);
    QSignalSpy focus(&win.friends(), &social::FriendsState::chat_field_focus_requested);
    win.set_toast_kind(QStringLiteral("chat"));
    win.join_game_session();
    EXPECT_TRUE(win.friends().friends_panel_open());
    EXPECT_EQ(win.friends().friends_panel_view(), 1);
    EXPECT_EQ(win.friends().chat_peer_id(), "u-2");
    EXPECT_EQ(focus.size(), 1);
}

TEST_F(AuthHandler, AProfileFillsThePageWithItsRows) {
    sign_in_as("demo", "demo1234");
    backend.route("GET", "/api/users/profile/*", [](const testing::RecordedRequest& request) {
        if (request.path.ends_with("/missing")) return testing::json_reply(404, R"({"error":"Usuário não existe"})");
        return testing::json_reply(200, R"({"id":"u-7","username":"élan","display_name":"","status":"away",
            "friends_count":12,"total_playtime_seconds":0,
            "friends":[{"user_id":"u-2","username":"amiga","display_name":"Amiga","avatar_url":"","status":"online"}],
            "recent_games":[{"game_id":"emberfold","title":"Emberfold","playtime_seconds":5400,"last_played_at":"?"}],
            "comments":[{"id":"c1","author_id":"u-2","author_username":"amiga","author_display_name":"Amiga",
                         "author_avatar_url":"","content":"oi!","created_at":"antes","can_delete":true}]})");
    });
    win.profile().open_profile(QStringLiteral("u-7"));
    ASSERT_TRUE(wait_until([&] { return win.profile().profile_user_id() == "u-7"; }));
    EXPECT_EQ(win.profile().profile_display_name(), "") << "present but empty is shown as it is";
    EXPECT_EQ(win.profile().profile_avatar_letter(), "é");
    EXPECT_EQ(win.profile().profile_country(), "Brasil");
    EXPECT_EQ(win.profile().profile_playtime_text(), "");
    EXPECT_EQ(win.profile().profile_friends_count(), 12);
    EXPECT_EQ(win.profile().profile_friend_rows().size(), 1);
    ASSERT_EQ(win.profile().profile_recent_games().size(), 1);
    EXPECT_EQ(win.profile().profile_recent_games().row(0).playtime, "1,5 h");
    EXPECT_EQ(win.profile().profile_recent_games().row(0).last_played, "");
    ASSERT_EQ(win.profile().profile_comment_count(), 1);
    EXPECT_EQ(win.profile().profile_comment_rows().row(0).created_text, "antes");
    EXPECT_EQ(win.profile().profile_comment_rows().row(0).author_avatar_letter, "A");
    EXPECT_TRUE(win.profile().profile_comment_rows().row(0).can_delete);

    win.profile().open_profile(QStringLiteral("missing"));
    ASSERT_TRUE(wait_until([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.back().title, "Perfil indisponível");
    EXPECT_EQ(toasts.back().message, "Usuário não existe");
    EXPECT_EQ(win.profile().profile_user_id(), "u-7") << "the page keeps what it showed";

    // Signing out empties the lists of the page.
    win.account().sign_out();
    ASSERT_TRUE(wait_until([&] { return !win.account().signed_in(); }));
    EXPECT_EQ(win.profile().profile_comment_rows().size(), 0);
    EXPECT_EQ(win.profile().profile_comment_count(), 0);
}

TEST_F(AuthHandler, SavingTheProfileUpdatesTheAccountOrSaysWhyNot) {
    sign_in_as("demo", "demo1234");
    const std::string id = config().auth_user->id;
    backend.route("PUT", "/api/users/profile", [id](const testing::RecordedRequest& request) {
        const auto sent = nlohmann::json::parse(request.body);
        if (sent["display_name"] == "") return testing::json_reply(422, R"({"error":"Nome de exibição obrigatório"})");
        nlohmann::json saved = {{"id", id},
                                {"username", "demo"},
                                {"is_own_profile", true},
                                {"display_name", sent["display_name"]},
                                {"bio", sent["bio"]},
                                {"country", sent["country"]}};
        return testing::json_reply(200, saved.dump());
    });
    win.profile().save_profile(QStringLiteral("Demolidor"), QStringLiteral("Só jogo à noite"),
                               QStringLiteral("Portugal"), QStringLiteral("https://img.example/avatar.png"));
    ASSERT_TRUE(wait_until([&] { return win.account().display_name() == "Demolidor"; }));
    const auto requests = backend.requests_to("/api/users/profile");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body,
              R"({"avatar_url":null,"bio":"Só jogo à noite","country":"Portugal","display_name":"Demolidor"})");
    EXPECT_EQ(win.profile().profile_display_name(), "Demolidor");
    EXPECT_EQ(win.profile().profile_country(), "Portugal");
    auto user = config().auth_user;
    EXPECT_EQ(user->display_name, "Demolidor");
    EXPECT_EQ(user->bio, "Só jogo à noite");
    EXPECT_EQ(user->avatar_url, std::nullopt);

    win.profile().save_profile(QString(), QString(), QString(), QString());
    ASSERT_TRUE(wait_until([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.back().title, "Não foi possível salvar o perfil");
    EXPECT_EQ(toasts.back().message, "Nome de exibição obrigatório");
    EXPECT_EQ(config().auth_user->display_name, "Demolidor");
    EXPECT_EQ(win.account().display_name(), "Demolidor");
}

// A notify-send on the PATH that writes each call's arguments as one line, "|" after each.
class RecordingNotifySend {
public:
    RecordingNotifySend() {
        {
            std::ofstream stub(m_dir / "notify-send");
            stub << "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\" >> '" << record().string()
                 << "'; done\necho >> '" << record().string() << "'\n";
        }
        std::filesystem::permissions(m_dir / "notify-send", std::filesystem::perms::owner_all);
    }
    std::string path_value() const {
        return m_dir.path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    }
    std::vector<std::string> lines() const {
        std::ifstream in(record());
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

private:
    std::filesystem::path record() const { return m_dir / "args"; }
    test::TempDir m_dir;
};

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST_F(AuthHandler, AHostileRealtimeServerCanNeitherFloodTheToastNorTheDesktop) {
    RecordingNotifySend notify_send;
    test::ScopedEnv env("PATH", notify_send.path_value().c_str());
    app::DesktopNotifier notifier;
    recorded->window = std::make_shared<launcher::WindowToasts>(
        win, [] { return false; }, notifier);
    sign_in_as("demo", "demo1234");
    ASSERT_TRUE(wait_until([&] { return realtime_connected(); }));
    const std::size_t before = toasts.size();

    backend.push_realtime(R"({"type":"error","message":")" + repeated("é", 5000) + R"("})");
    ASSERT_TRUE(wait_until([&] { return toasts.size() == before + 1; }));
    // The realtime text arrives cut at 4,000 characters, the toast shows 300 of them with the ellipsis.
    EXPECT_EQ(toasts.back().message, repeated("é", 4000));
    EXPECT_EQ(win.toast_title(), "AVISO DA PLATAFORMA");
    EXPECT_EQ(win.toast_message(), QString::fromStdString(repeated("é", 299) + "…"));
    notifier.wait_idle();
    const auto calls = notify_send.lines();
    const std::string expected_end = "|--|AVISO DA PLATAFORMA|" + repeated("é", 299) + "…|";
    EXPECT_TRUE(std::ranges::any_of(calls, [&](const std::string& call) { return call.ends_with(expected_end); }))
        << ::testing::PrintToString(calls);

    // Ten megabytes in one frame end the connection instead of reaching a window.
    backend.push_realtime(R"({"type":"error","message":")" + std::string(10'000'000, 'x') + R"("})");
    ASSERT_TRUE(
        wait_until([&] { return !context.realtime->with([](auto& slot) { return slot && (*slot)->connected(); }); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(toasts.size(), before + 1);
    EXPECT_EQ(win.toast_message(), QString::fromStdString(repeated("é", 299) + "…"));
    // The notifier goes with this test; later toasts only collect.
}

TEST(Toast, TitleMessageAndDetailAreCutAtThreeHundredCharacters) {
    launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
    app::DesktopNotifier notifier;
    launcher::WindowToasts shown(
        win, [] { return true; }, notifier);
    const std::string exact = repeated("ã", 300);
    shown.show(halvenport::ui::Toast{"system", "!", repeated("T", 301), exact, repeated("d", 1000), {}, {}});
    EXPECT_EQ(win.toast_title(), QString::fromStdString(repeated("T", 299) + "…"));
    EXPECT_EQ(win.toast_message(), QString::fromStdString(exact));
    EXPECT_EQ(win.toast_detail(), QString::fromStdString(repeated("d", 299) + "…"));
    launcher::show_direct_toast(win, halvenport::ui::Toast{"info", "i", "Ajuda", repeated("m", 500), "", {}, {}});
    EXPECT_EQ(win.toast_title(), "Ajuda");
    EXPECT_EQ(win.toast_message(), QString::fromStdString(repeated("m", 299) + "…"));
}

TEST(Toast, GoesAwayOnTheSixtyFirstTickOfItsCountdown) {
    launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
    app::DesktopNotifier notifier;
    launcher::WindowToasts shown(
        win, [] { return true; }, notifier);
    shown.show(halvenport::ui::Toast{"invite", "A", "CONVITE DE JOGO", "m", "", "ACEITAR", "RECUSAR"});
    EXPECT_TRUE(win.toast_visible());
    EXPECT_TRUE(win.toast_actions_visible());
    for (int tick = 1; tick <= 60; ++tick) ASSERT_FALSE(launcher::tick_toast_countdown(win)) << tick;
    EXPECT_TRUE(win.toast_visible());
    EXPECT_TRUE(launcher::tick_toast_countdown(win));
    EXPECT_FALSE(win.toast_visible());
    EXPECT_EQ(win.toast_opacity(), 1.0);

    shown.show(halvenport::ui::Toast{"success", "✓", "OK", "m", "", {}, {}});
    EXPECT_FALSE(win.toast_actions_visible());
    EXPECT_EQ(win.toast_accept_label(), "");
}

// An invitation stays on screen until it is answered or expires: the inviter's message right after it
// waits, and shows once the invitation is gone, whichever way it went.
TEST(Toast, AnInvitationIsNotReplacedByALaterToastUntilItIsAnsweredOrExpires) {
    struct Way {
        const char* name;
        std::function<void(launcher::MainWindowState&)> end;
    };
    const Way ways[] = {
        {"accepted or declined (the answers hide it)",
         [](launcher::MainWindowState& w) { w.set_toast_visible(false); }},
        {"expired",
         [](launcher::MainWindowState& w) {
             while (!launcher::tick_toast_countdown(w)) {
             }
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
        app::DesktopNotifier notifier;
        launcher::WindowToasts shown(
            win, [] { return true; }, notifier);
        shown.show(halvenport::ui::Toast{"invite", "A", "CONVITE DE JOGO", "amiga convidou você para jogar Lanterns!",
                                         "Clique em Aceitar para entrar na partida.", "ACEITAR", "RECUSAR"});
        shown.show(halvenport::ui::Toast{"chat", "A", "NOVA MENSAGEM", "Amiga: bora?", "", "RESPONDER", {}});
        QCoreApplication::processEvents();
        EXPECT_TRUE(win.toast_visible());
        EXPECT_EQ(win.toast_kind(), "invite");
        EXPECT_EQ(win.toast_accept_label(), "ACEITAR");
        EXPECT_TRUE(win.toast_actions_visible());

        way.end(win);
        // The answer's handler still reads the invitation's toast after hiding it.
        EXPECT_EQ(win.toast_kind(), "invite");
        QCoreApplication::processEvents();
        EXPECT_TRUE(win.toast_visible());
        EXPECT_EQ(win.toast_kind(), "chat");
        EXPECT_EQ(win.toast_message(), "Amiga: bora?");
        EXPECT_EQ(win.toast_accept_label(), "RESPONDER");
        // A toast after that replaces the chat one as usual.
        shown.show(halvenport::ui::Toast{"friend", "B", "AMIGO JOGANDO", "bia começou a jogar", "", {}, {}});
        EXPECT_EQ(win.toast_kind(), "friend");
    }
}

// A toast the user must see (a failure, a cloud save's backup or what was left out, an invitation) holds
// its place: the later ones wait and show in turn, each as the one before goes, closed or expired. A waiting
// toast that need not be seen is replaced by the next, as on screen; the same failure told twice waits once.
TEST(Toast, AToastThatMustBeSeenIsSeenBeforeTheNextTakesItsPlace) {
    using halvenport::ui::Toast;
    const auto plain = [](const char* kind, const char* title) {
        return Toast{.kind = kind, .icon = "!", .title = title, .message = "m"};
    };
    const auto cloud = [](const char* title) {
        return Toast{.kind = "system", .icon = "☁", .title = title, .message = "m", .must_be_seen = true};
    };
    Toast invite{.kind = "invite", .icon = "A", .title = "CONVITE 1", .message = "m"};
    invite.accept_label = "ACEITAR";
    invite.decline_label = "RECUSAR";
    Toast second_invite = invite;
    second_invite.title = "CONVITE 2";
    struct Case {
        const char* name;
        std::vector<Toast> toasts;
        // Shown through show_direct_toast, as the menus' answers are.
        std::vector<Toast> direct;
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        {"a failure, then a chat message and a friend's news",
         {plain("error", "FALHA"), plain("chat", "AMIGA"), plain("friend", "AMIGO JOGANDO")},
         {},
         {"FALHA", "AMIGO JOGANDO"}},
        {"three cloud results",
         {cloud("CONFLITO"), cloud("RECUSADO"), cloud("DEIXADO")},
         {},
         {"CONFLITO", "RECUSADO", "DEIXADO"}},
        {"two invitations", {invite, second_invite}, {}, {"CONVITE 1", "CONVITE 2"}},
        {"a failure, a notice, a second failure",
         {plain("error", "FALHA"), plain("info", "AVISO"), plain("error", "OUTRA FALHA")},
         {},
         {"FALHA", "OUTRA FALHA"}},
        {"the same failure twice, then a notice",
         {plain("error", "FALHA"), plain("error", "FALHA"), plain("info", "AVISO")},
         {},
         {"FALHA", "AVISO"}},
        {"a failure, then a menu's answer", {plain("error", "FALHA")}, {plain("system", "AJUDA")}, {"FALHA", "AJUDA"}},
        {"plain toasts replace each other",
         {plain("info", "UM"), plain("success", "DOIS"), plain("chat", "TRÊS")},
         {},
         {"TRÊS"}},
    };
    for (const Case& c : cases) {
        for (const bool expire : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (expire ? ", each expiring" : ", each closed"));
            launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
            app::DesktopNotifier notifier;
            launcher::WindowToasts shown(
                win, [] { return true; }, notifier);
            for (const Toast& toast : c.toasts) shown.show(toast);
            for (const Toast& toast : c.direct) launcher::show_direct_toast(win, toast);
            std::vector<std::string> seen;
            while (win.toast_visible() && seen.size() < 10) {
                seen.push_back(win.toast_title().toStdString());
                if (expire) {
                    while (!launcher::tick_toast_countdown(win)) {
                    }
                } else {
                    win.set_toast_visible(false);
                }
                QCoreApplication::processEvents();
            }
            EXPECT_EQ(seen, c.seen);
            EXPECT_EQ(win.toasts().waiting(), 0u);
        }
    }
}

TEST(DesktopNotification, BuildsTheBodyAndTheCommandLine) {
    EXPECT_EQ(app::notification_body("a & <b>", ""), "a &amp; &lt;b&gt;");
    EXPECT_EQ(app::notification_body("", "d"), "\nd");
    EXPECT_EQ(app::notification_body("&amp;", "x"), "&amp;amp;\nx");
    for (const char* kind : {"chat", "invite", "friend"}) EXPECT_FALSE(launcher::is_transient_kind(kind));
    for (const char* kind : {"Chat", "invites", "", "error", "system"}) EXPECT_TRUE(launcher::is_transient_kind(kind));
    EXPECT_EQ(app::notify_send_arguments({"T <x>", "b", false}).size(), 7u);
    const auto transient = app::notify_send_arguments({"T", "b", true});
    ASSERT_EQ(transient.size(), 9u);
    EXPECT_EQ(transient[4], "--hint=boolean:transient:true");
    EXPECT_EQ(transient[5], "--expire-time=5000");
    EXPECT_EQ(transient[6], "--");
}

TEST(DesktopNotification, RunsNotifySendFromThePathUnlessAGameIsConnected) {
    test::TempDir dir;
    const auto record = dir / "args";
    {
        std::ofstream stub(dir / "notify-send");
        stub << "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\" >> '" << record.string() << "'; done\necho >> '"
             << record.string() << "'\n";
    }
    std::filesystem::permissions(dir / "notify-send", std::filesystem::perms::owner_all);
    const std::string path = dir.path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    test::ScopedEnv env("PATH", path.c_str());

    launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
    app::DesktopNotifier notifier;
    bool game_connected = true;
    launcher::WindowToasts shown(
        win, [&] { return game_connected; }, notifier);
    shown.show(halvenport::ui::Toast{"system", "!", "AVISO", "a<b", "d", {}, {}});
    game_connected = false;
    shown.show(halvenport::ui::Toast{"chat", "A", "Amiga", "oi & tchau", "", "RESPONDER", "FECHAR"});
    notifier.wait_idle();
    std::ifstream in(record);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(
        lines[0],
        "--app-name=Halvenport|--icon=halvenport|--hint=string:desktop-entry:halvenport|--|Amiga|oi &amp; tchau|");
}

TEST(RealtimeText, SenderLettersAndMessageTimes) {
    EXPECT_EQ(social::sender_letter("maria"), "M");
    EXPECT_EQ(social::sender_letter("élan"), "é");
    EXPECT_EQ(social::sender_letter(""), "O");
    EXPECT_EQ(social::message_time("2024-05-01T21:07:33Z", "09:00"), "21:07");
    EXPECT_EQ(social::message_time("2024-05-01", "09:00"), "09:00");
}

}  // namespace
}  // namespace halvenport

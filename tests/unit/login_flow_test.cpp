// Signing in and creating accounts through the real login window and the main window's account
// popup, off-screen, with the real account handlers against the fake backend.
#include "account/account_state.hpp"
#include "account/main_window_account.hpp"
#include "launcher/launcher.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/realtime.hpp"
#include "launcher/session_reports.hpp"
#include "launcher/window_callbacks.hpp"
#include "record_edit.hpp"

#include "account/login_window_state.hpp"
#include "api/client_factory.hpp"
#include "base/runtime.hpp"
#include "fake_backend.hpp"
#include "launcher/frame/main_window.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher_links_fixture.hpp"
#include "loopback_fixture.hpp"
#include "qml_harness.hpp"
#include "qt_wait.hpp"
#include "social_links_fixture.hpp"
#include "test_env.hpp"
#include "ui/style.hpp"

#include <QtQuickTest/quicktest.h>
#include <QCoreApplication>
#include <QQuickItem>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
using testing::FakeBackend;
using ui::testing::centre_of;
using ui::testing::find;

using halvenport::test::wait_until;

api::AuthUserInfo user(const char* id, const char* username, const char* email) {
    api::AuthUserInfo info;
    info.id = id;
    info.username = username;
    info.email = email;
    return info;
}

class LoginFlow : public ::testing::Test {
protected:
    void SetUp() override {
        demo = testing::install_demo_world(backend);
        ui::prepare_ui_engine(engine);
        auto created = launcher::MainWindow::create(engine, halvenport::launcher::make_main_window_pages());
        ASSERT_TRUE(created.has_value()) << created.error();
        main_window = std::move(*created);

        services = halvenport::launcher::LauncherServices{};
        context = testing::loopback_handles_over(main_window->state(), runtime, backend.base_url());
        const launcher::InstalledAreas areas = launcher::install_launcher_services(
            main_window->state(), services, app::net_bridge::NetBridge::create({}),
            launcher::make_main_window_toasts(main_window->state(), services), testing::launcher_links(context));
        services.library->build_library_model = [] {};
        services.library->refresh_catalog = [] {};

        account::inbox::install_inbox_load(*services.inbox, testing::inbox_links(context), areas.inbox,
                                           main_window->state().top_bar());
        *areas.social_links = testing::social_links(context);

        // The real windows; only quitting the application is recorded instead.
        account::AccountWindowLinks host = account::desktop_account_window_links(&main_window->window());
        host.request_shutdown = [this](std::string_view reason) { shutdowns.emplace_back(reason); };
        controller = account::register_account_callbacks(
            main_window->state().account(), context.main_window_account(),
            {services.account, services.library, services.inbox,
             launcher::make_session_reports(main_window->state(), services, nullptr), services.social},
            std::move(host));
        launcher::register_toast_callbacks(main_window->state(), context.ui_thread, services.game,
                                           areas.social_account);
    }

    void TearDown() override {
        // The session ends while the runtime still runs: a task that holds it to the end must not be the
        // last to let its connection go, inside the runtime's shutdown.
        context.sessions->clear();
        context.realtime->with([](auto& slot) { slot.reset(); });
        runtime.shutdown(2s);
        QCoreApplication::processEvents();
        if (account::LoginWindowState* login = controller->login_window()) delete login->window();
        main_window.reset();
    }

    QQuickWindow& main() { return main_window->window(); }
    launcher::MainWindowState& win() { return main_window->state(); }
    account::LoginWindowState& login() { return *controller->login_window(); }
    QQuickWindow& login_window() { return *login().window(); }

    account::LoginWindowState& open_login() {
        controller->show_login_window();
        EXPECT_NE(controller->login_window(), nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&login_window()));
        settle();
        return login();
    }
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    QQuickItem* in_login(const char* name) { return find(login_window().contentItem(), QString::fromLatin1(name)); }
    QQuickItem* in_main(const char* name) { return find(main().contentItem(), QString::fromLatin1(name)); }

    static void click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        QQuickWindow* window = item->window();
        // Layouts place their children at the next polish; click where the item will be.
        if (QQuickTest::qIsPolishScheduled(window)) QQuickTest::qWaitForPolish(window, 1000);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre_of(item));
        QCoreApplication::processEvents();
    }
    static void type(QQuickItem* form_field, const QString& text) {
        ASSERT_NE(form_field, nullptr);
        click(find(form_field, QStringLiteral("field")));
        ui::testing::type_keys(form_field->window(), text);
        QCoreApplication::processEvents();
    }
    QString message_in_login() {
        QQuickItem* text = in_login("messageText");
        return text == nullptr ? QString() : text->property("text").toString();
    }
    bool landed_in_main_window() {
        return main().isVisible() && !login_window().isVisible() && win().account().signed_in() && !login().is_busy();
    }
    void remember(std::vector<core::state::config::SavedAccount> accounts) {
        halvenport::testing::change_record(
            context.config, [&](core::state::config::LauncherConfig& s) { s.saved_accounts = std::move(accounts); });
    }

    base::Runtime runtime;
    FakeBackend backend;
    testing::DemoSession demo;
    QQmlEngine engine;
    std::unique_ptr<launcher::MainWindow> main_window;
    launcher::LauncherServices services;
    halvenport::testing::LoopbackHandles context;
    std::vector<std::string> shutdowns;
    std::shared_ptr<account::AccountController> controller;
};

TEST_F(LoginFlow, SignInThroughTheLoginWindowLandsInTheMainWindow) {
    open_login();
    ASSERT_NE(in_login("loginForm"), nullptr) << "no remembered accounts: the forms come first";
    EXPECT_FALSE(main().isVisible());

    click(in_login("submitButton"));
    EXPECT_EQ(message_in_login(), "Preencha todos os campos.");
    EXPECT_FALSE(login().is_busy());
    EXPECT_TRUE(backend.requests_to("/api/auth/login").empty());

    type(in_login("loginField"), QStringLiteral("demo"));
    type(in_login("passwordField"), QStringLiteral("wrong-password"));
    QTest::keyClick(&login_window(), Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return message_in_login() == "Usuário ou senha incorretos"; }));
    EXPECT_FALSE(login().is_busy());
    EXPECT_EQ(find(in_login("loginField"), QStringLiteral("field"))->property("text").toString(), "demo");

    click(find(in_login("passwordField"), QStringLiteral("field")));
    QTest::keyClick(&login_window(), Qt::Key_A, Qt::ControlModifier);
    ui::testing::type_keys(&login_window(), QStringLiteral("demo1234"));
    click(in_login("submitButton"));
    ASSERT_TRUE(wait_until([&] { return landed_in_main_window(); }));
    EXPECT_EQ(win().account().user_name(), "demo");
    EXPECT_EQ(win().account().display_name(), "Demo");
    const auto config = context.config->read([](const core::state::config::LauncherConfig& s) { return s; });
    ASSERT_EQ(config.saved_accounts.size(), 1u);
    EXPECT_EQ(config.saved_accounts.front().user.username, "demo");
    EXPECT_EQ(login().error_message(), "");
}

// Whoever comes to the login window after a sign-out or a switch finds no password to send.
TEST_F(LoginFlow, LeavingASessionLeavesNoPasswordInTheForms) {
    open_login();
    for (const bool switching : {false, true}) {
        SCOPED_TRACE(switching ? "switched" : "signed out");
        ASSERT_NE(in_login("loginForm"), nullptr);
        // Typed over what the fields hold.
        for (const auto& [name, text] : {std::pair{"loginField", "demo"}, std::pair{"passwordField", "demo1234"}}) {
            click(find(in_login(name), QStringLiteral("field")));
            QTest::keyClick(&login_window(), Qt::Key_A, Qt::ControlModifier);
            ui::testing::type_keys(&login_window(), QString::fromLatin1(text));
        }
        QTest::keyClick(&login_window(), Qt::Key_Return);
        ASSERT_TRUE(wait_until([&] { return landed_in_main_window(); }));

        if (switching)
            win().account().switch_account();
        else
            win().account().sign_out();
        ASSERT_TRUE(wait_until([&] { return login_window().isVisible() && !main().isVisible(); }));
        settle();
        if (switching) click(in_login("otherAccountArea"));
        settle();
        ASSERT_NE(in_login("loginForm"), nullptr);
        EXPECT_EQ(find(in_login("passwordField"), QStringLiteral("field"))->property("text").toString(), "");
        // The login window is made afresh: the last account's login is not there for the next person.
        EXPECT_EQ(find(in_login("loginField"), QStringLiteral("field"))->property("text").toString(), "");
    }
}

// However soon one follows the other (a saved session accepted at once, a fast hand), the window of the
// last change is the one left on screen: the hide the earlier change put off never runs after it. Each
// change follows the other with no turn of the event loop between but what the first needs to be in place.
TEST_F(LoginFlow, TheWindowOfTheLastChangeStaysShownHoweverSoonItFollowsTheOne) {
    open_login();
    const auto sign_in_at_once = [&] {
        controller->complete_sign_in(demo.token, user("u-1", "demo", "demo@example.com"));
    };

    // Switched right after the sign-in: the login window stays.
    sign_in_at_once();
    ASSERT_TRUE(wait_until([&] { return win().account().signed_in() && main().isVisible(); }));
    win().account().switch_account();
    ASSERT_TRUE(wait_until([&] { return login_window().isVisible() && !main().isVisible(); }));

    // Signed in right after the switch: the main window stays.
    sign_in_at_once();
    ASSERT_TRUE(wait_until([&] { return landed_in_main_window(); }));
    win().account().switch_account();
    sign_in_at_once();
    ASSERT_TRUE(wait_until([&] { return landed_in_main_window(); }));
}

TEST_F(LoginFlow, RegistrationThroughTheLoginWindowSendsTheInviteCodeAndSignsIn) {
    open_login();
    click(in_login("registrationTab"));
    type(in_login("usernameField"), QStringLiteral("nova"));
    type(in_login("emailField"), QStringLiteral("nova@example.com"));
    type(in_login("inviteField"), QStringLiteral(" ABCDE-12345 "));
    type(in_login("passwordField"), QStringLiteral("curta"));
    click(in_login("submitButton"));
    ASSERT_TRUE(wait_until([&] { return message_in_login() == "A senha deve ter pelo menos 8 caracteres"; }));

    type(in_login("passwordField"), QStringLiteral("123"));
    QTest::keyClick(&login_window(), Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return landed_in_main_window(); }));
    EXPECT_EQ(win().account().user_name(), "nova");
    const auto requests = backend.requests_to("/api/auth/register");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests.back().body.find("\"invite_code\":\"ABCDE-12345\""), std::string::npos) << requests.back().body;
}

TEST_F(LoginFlow, RememberedAccountsArePickedForgottenOrSentBackToTheForms) {
    remember({{demo.token, user("u-1", "demo", "demo@example.com"), 1},
              {"dead-token", user("u-2", "amiga", "amiga@example.com"), 2},
              {"another-dead-token", user("u-9", "velha", "velha@example.com"), 3}});
    open_login();
    ASSERT_NE(in_login("accountChooser"), nullptr);
    ASSERT_NE(in_login("accountRow_u-9"), nullptr);

    // Forgetting ends the session on the server and takes the row away.
    click(find(in_login("accountRow_u-9"), QStringLiteral("removeButton")));
    settle();
    EXPECT_EQ(in_login("accountRow_u-9"), nullptr);
    EXPECT_EQ(login().saved_accounts().rowCount(), 2);
    ASSERT_TRUE(wait_until([&] { return backend.requests_to("/api/auth/logout").size() == 1; }));

    // A rejected session leads to the login form with the reason; the back link returns.
    click(in_login("accountRow_u-2"));
    ASSERT_TRUE(wait_until([&] { return in_login("loginForm") != nullptr && !login().is_busy(); }));
    EXPECT_EQ(message_in_login(), "Sessão expirada para esta conta. Faça login com sua senha.");
    click(in_login("backLinkPill"));
    settle();
    ASSERT_NE(in_login("accountChooser"), nullptr);
    EXPECT_EQ(in_login("chooserMessage"), nullptr);

    click(in_login("accountRow_u-1"));
    ASSERT_TRUE(wait_until([&] { return landed_in_main_window(); }));
    EXPECT_EQ(win().account().user_name(), "demo");
    EXPECT_TRUE(shutdowns.empty());

    // "SAIR DO LAUNCHER" quits, as the close button does.
    win().account().switch_account();
    ASSERT_TRUE(wait_until([&] { return login_window().isVisible() && !main().isVisible(); }));
    settle();
    click(in_login("quitButton"));
    EXPECT_EQ(shutdowns, std::vector<std::string>({"login window closed"}));
}

TEST_F(LoginFlow, TheAccountPopupSignsInCreatesAccountsAndSwitches) {
    main().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main()));
    win().account().open_account_dialog();
    settle();
    ASSERT_NE(in_main("signInDialog"), nullptr);

    click(in_main("submitButton"));
    settle();
    ASSERT_NE(in_main("errorText"), nullptr);
    EXPECT_EQ(in_main("errorText")->property("text").toString(), "Preencha todos os campos.");

    // A click on the other tab clears the error; the new account signs in from the popup.
    click(in_main("createAccountTab"));
    settle();
    ASSERT_NE(in_main("createAccountDialog"), nullptr);
    EXPECT_EQ(in_main("errorText"), nullptr);
    auto* scroller = in_main("backdropScroller")->property("contentItem").value<QQuickItem*>();
    scroller->setProperty("contentY", scroller->property("contentHeight").toDouble() - scroller->height());
    settle();
    type(in_main("usernameField"), QStringLiteral("popup"));
    type(in_main("emailField"), QStringLiteral("popup@example.com"));
    type(in_main("passwordField"), QStringLiteral("popup1234"));
    click(in_main("submitButton"));
    ASSERT_TRUE(wait_until([&] { return win().account().signed_in() && !win().account().account_dialog_open(); }));
    EXPECT_EQ(win().account().user_name(), "popup");
    EXPECT_TRUE(context.config->read([](const core::state::config::LauncherConfig& s) {
        return s.saved_accounts.empty();
    })) << "the popup remembers no account";

    // Signed in, the popup shows the account; switching returns to the login window.
    win().account().open_account_dialog();
    settle();
    ASSERT_NE(in_main("currentAccountPanel"), nullptr);
    EXPECT_EQ(in_main("currentAccountName")->property("text").toString(), "popup");
    click(in_main("switchAccountButton"));
    ASSERT_TRUE(wait_until([&] { return controller->login_window() != nullptr && login_window().isVisible(); }));
    ASSERT_TRUE(wait_until([&] { return !main().isVisible(); }));
    EXPECT_FALSE(win().account().account_dialog_open());
    EXPECT_FALSE(win().account().signed_in());

    // And the sign-in page of the popup works as well.
    main().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main()));
    win().account().open_account_dialog();
    settle();
    type(in_main("loginField"), QStringLiteral("amiga"));
    type(in_main("passwordField"), QStringLiteral("amiga1234"));
    click(in_main("submitButton"));
    ASSERT_TRUE(wait_until([&] { return win().account().signed_in() && !win().account().account_dialog_open(); }));
    EXPECT_EQ(win().account().user_name(), "amiga");
}

}  // namespace
}  // namespace halvenport

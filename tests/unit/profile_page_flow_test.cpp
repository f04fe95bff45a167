// The profile page on the real main window against the demo world: the tab shows the own profile, a
// friend tile opens the friend's, and comments posted and deleted from the page come back with the
// reloaded profile.
#include "account/account_state.hpp"
#include "account/main_window_account.hpp"
#include "account/main_window_user.hpp"
#include "launcher/launcher.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/session_reports.hpp"
#include "launcher/window_callbacks.hpp"
#include "profile/profile_links.hpp"
#include "profile/profile_state.hpp"

#include "account/login_window_state.hpp"
#include "base/runtime.hpp"
#include "fake_backend.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher_links_fixture.hpp"
#include "loopback_fixture.hpp"
#include "qml_harness.hpp"
#include "qt_wait.hpp"
#include "recording_toasts.hpp"
#include "social_links_fixture.hpp"

#include <QCoreApplication>
#include <QQuickItem>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
using halvenport::test::wait_until;
using ui::testing::find;

// Runs the real window, services and QML page against a fake backend over loopback, so a click
// travels the whole way to an HTTP reply and back to the items the tests look up.
class ProfilePageFlow : public ::testing::Test {
protected:
    ProfilePageFlow() {
        // The demo world supplies the accounts, friends, comments and games whose exact values the
        // tests expect.
        testing::install_demo_world(backend);
        services = halvenport::launcher::LauncherServices{};
        context = testing::loopback_handles_over(win, runtime, backend.base_url());
        const launcher::InstalledAreas areas = launcher::install_launcher_services(
            win, services, app::net_bridge::NetBridge::create({}), recorded, testing::launcher_links(context));
        // Replaced after the install, which would otherwise leave its own versions in place:
        // signing in then starts no library work in these tests.
        services.library->build_library_model = [] {};
        services.library->refresh_catalog = [] {};
        account::inbox::install_inbox_load(*services.inbox, testing::inbox_links(context), areas.inbox, win.top_bar());
        *areas.social_links = testing::social_links(context);

        // The headless windows keep the login form in login_state instead of showing one, and the
        // tests fill it in through controller->login_window().
        controller = account::register_account_callbacks(
            win.account(), context.main_window_account(),
            {services.account, services.library, services.inbox, launcher::make_session_reports(win, services, nullptr),
             services.social},
            testing::headless_account_windows(login_state));
        profile::register_profile_callbacks(
            win.profile(),
            std::make_shared<account::MainWindowSignedInUser>(win.account(), services.avatar, services.social),
            testing::profile_links(context), recorded, services.avatar, *services.inventory);
        launcher::register_main_window_callbacks(
            win, halvenport::testing::window_callbacks(context),
            {recorded, services.library, services.bridge, launcher::make_session_reports(win, services, nullptr),
             services.social});
    }

    // Clears the session, then the realtime slot, and stops the runtime with a two second limit.
    // The last processEvents() delivers what was posted to this thread while the members it may
    // touch still exist.
    ~ProfilePageFlow() override {
        // The session ends while the runtime still runs: a task that holds it to the end must not be the
        // last to let its connection go, inside the runtime's shutdown.
        context.sessions->clear();
        context.realtime->with([](auto& slot) { slot.reset(); });
        runtime.shutdown(2s);
        QCoreApplication::processEvents();
    }

    // Signs in through the login form, waits for the account state to say so, and only then loads
    // the QML, so the page first appears with a signed-in user.
    void sign_in_and_show() {
        controller->show_login_window();
        ASSERT_NE(controller->login_window(), nullptr);
        controller->login_window()->submit_login(QStringLiteral("demo"), QStringLiteral("demo1234"));
        ASSERT_TRUE(wait_until([&] { return win.account().signed_in(); }));
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &win, {1280, 1600});
        ASSERT_NE(window, nullptr);
    }

    // Looks the item up anew on each call and gives null when the page does not show it. Prefer
    // this to keeping a pointer, since a reload can replace the items.
    QQuickItem* item(const char* name) { return find(window->contentItem(), QString::fromLatin1(name)); }
    // A missing item and an empty text both give an empty string, so use item() where the
    // difference matters.
    QString text_of(const char* name) {
        QQuickItem* target = item(name);
        return target != nullptr ? target->property("text").toString() : QString();
    }
    // The comment row whose text is `content`, if the page shows one.
    QQuickItem* comment_row(const QString& content) {
        // Checks the direct children and skips those that are not comment rows. If two comments
        // have the same text, the first row is returned.
        QQuickItem* stack = item("profileCommentsStack");
        if (stack == nullptr) return nullptr;
        for (QQuickItem* child : stack->childItems()) {
            if (child->objectName() != "ProfileCommentRow") continue;
            QQuickItem* text = find(child, QStringLiteral("profileCommentText"));
            if (text != nullptr && text->property("text").toString() == content) return child;
        }
        return nullptr;
    }
    // Lets the scene settle before each check, so a condition may depend on QML items as well as
    // on window state.
    bool settled_until(const std::function<bool()>& done) {
        return wait_until([&] {
            harness.settle();
            return done();
        });
    }

    // Declared first and so destroyed last, after the members that were given it.
    base::Runtime runtime;
    testing::FakeBackend backend;
    launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
    launcher::LauncherServices services;
    halvenport::testing::LoopbackHandles context;
    std::unique_ptr<account::LoginWindowState> login_state;
    std::shared_ptr<account::AccountController> controller;
    // Must come before the recorder, which is built over it. An empty list at the end of a test
    // means nothing was reported to the user along the way.
    std::vector<halvenport::ui::Toast> toasts;
    std::shared_ptr<halvenport::testing::RecordingToasts> recorded =
        std::make_shared<halvenport::testing::RecordingToasts>(toasts);
    ui::testing::QmlHarness harness;
    QQuickWindow* window = nullptr;
};

TEST_F(ProfilePageFlow, TheTabShowsTheOwnProfileAndAFriendTileOpensTheFriends) {
    sign_in_and_show();
    harness.click_item(item("tab3"));
    // Waits for the loaded data and for the view itself, since the state can change before QML has
    // built the matching items.
    ASSERT_TRUE(settled_until([&] { return win.profile().profile_comment_count() == 1 && item("ProfileView"); }));
    EXPECT_EQ(win.current_page(), 3);
    EXPECT_EQ(item("ProfilePublicBanner"), nullptr);
    EXPECT_EQ(text_of("profileDisplayName"), "Demo");
    EXPECT_EQ(text_of("profileUserName"), "@demo");
    EXPECT_EQ(text_of("ProfileFriendCode"), "•  Código: #1001");
    EXPECT_EQ(text_of("profileBio"), "Construo bases em Emberfold toda noite. Chama no chat!");
    EXPECT_NE(comment_row(QStringLiteral("Bora jogar Emberfold hoje?")), nullptr) << "amiga's comment";
    EXPECT_EQ(win.profile().profile_recent_games().size(), 3);
    EXPECT_EQ(text_of("profileFriendsTitle"), "AMIGOS (1)");

    // The friend's profile opens on the same page, so the page number stays 3 and the user id and
    // public banner are what tell the two apart.
    harness.click_item(item("ProfileFriendTile"));
    ASSERT_TRUE(settled_until([&] { return win.profile().profile_user_id() == "u-2" && item("ProfilePublicBanner"); }));
    EXPECT_EQ(win.current_page(), 3);
    EXPECT_EQ(text_of("profileBannerMessage"), "Você está visualizando o perfil público de @amiga");
    EXPECT_EQ(text_of("profileDisplayName"), "Amiga");
    EXPECT_EQ(text_of("ProfileFriendCode"), "•  Código: #1002");
    EXPECT_NE(comment_row(QStringLiteral("Valeu pela partida de ontem!")), nullptr);
    // The actions swap with the owner: a friend's profile offers a message button and no edit
    // button.
    EXPECT_EQ(item("ProfileEditButton"), nullptr);
    EXPECT_NE(item("ProfileMessageButton"), nullptr);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(ProfilePageFlow, ACommentPostedFromTheComposerAppearsAndADeletedOneGoes) {
    sign_in_and_show();
    win.show_user_profile(QStringLiteral("@amiga"));
    ASSERT_TRUE(settled_until([&] { return win.profile().profile_user_id() == "u-2" && item("ProfileView"); }));
    // Comparing with the count found on arrival keeps the test independent of how many comments
    // the demo world gives her: with one before, the title must read (2) after posting.
    const int before = win.profile().profile_comment_count();

    harness.type(item("profileCommentField"), QStringLiteral("Boa partida!"));
    harness.click_item(item("profilePublishArea"));
    // Checked straight after the click, with no wait, because the field must clear before the
    // server has answered.
    EXPECT_EQ(text_of("profileCommentField"), "") << "the composer empties without waiting";
    ASSERT_TRUE(settled_until([&] { return comment_row(QStringLiteral("Boa partida!")) != nullptr; }));
    EXPECT_EQ(win.profile().profile_comment_count(), before + 1);
    EXPECT_EQ(text_of("profileCommentsTitle"), QStringLiteral("COMENTÁRIOS DO PERFIL (%1)").arg(before + 1));

    QQuickItem* row = comment_row(QStringLiteral("Boa partida!"));
    // Searched inside the new row, so the click cannot land on another comment's delete button.
    QQuickItem* remove = find(row, QStringLiteral("ProfileCommentDeleteButton"));
    ASSERT_NE(remove, nullptr) << "the viewer may delete their own comment";
    harness.click_item(remove);
    // Looks for the text again instead of using the row pointer, which may be gone once the
    // comment is deleted.
    ASSERT_TRUE(settled_until([&] { return comment_row(QStringLiteral("Boa partida!")) == nullptr; }));
    EXPECT_EQ(win.profile().profile_comment_count(), before);
    EXPECT_TRUE(toasts.empty());
}

// A profile the server does not send says its friends could not be loaded, never that there are none.
TEST_F(ProfilePageFlow, AFriendListThatCouldNotLoadSaysSoInsteadOfEmpty) {
    // Set over the demo route before signing in, so the first profile request already fails with
    // 503, whichever user it asks for.
    backend.route("GET", "/api/users/profile/*",
                  testing::ScriptedReply{.status = 503, .body = R"({"error":"Serviço indisponível"})"});
    sign_in_and_show();
    harness.click_item(item("tab3"));
    ASSERT_TRUE(settled_until([&] { return item("ProfileFriendsFailed") != nullptr; }));
    EXPECT_EQ(text_of("ProfileFriendsFailed"), "Não foi possível carregar a lista de amigos.");
    EXPECT_EQ(item("ProfileFriendsEmpty"), nullptr);
    EXPECT_EQ(text_of("profileFriendsTitle"), "AMIGOS") << "no count that would call the list empty";
    // The name can still be shown because it is known from signing in and does not need the failed
    // profile reply.
    EXPECT_EQ(text_of("profileDisplayName"), "Demo") << "the page still shows the signed-in user";
}

// Signing back in while the own profile shows fills the page for the new session, without opening it again.
TEST_F(ProfilePageFlow, SigningBackInWhileTheOwnProfileShowsReloadsIt) {
    sign_in_and_show();
    harness.click_item(item("tab3"));
    ASSERT_TRUE(settled_until([&] { return win.profile().profile_recent_games().size() == 3 && item("ProfileView"); }));
    ASSERT_EQ(text_of("profileFriendsTitle"), "AMIGOS (1)");

    win.account().sign_out();
    ASSERT_TRUE(settled_until([&] { return !win.account().signed_in(); }));
    // Checked as soon as the sign-out is seen, before a new login could refill the list with the
    // same three games.
    EXPECT_EQ(win.profile().profile_recent_games().size(), 0) << "nothing of the account stays on the page";

    // Uses the login form that signing out brought back; the test neither opens it nor clicks the
    // tab again, so the refill must come from signing in.
    controller->login_window()->submit_login(QStringLiteral("demo"), QStringLiteral("demo1234"));
    ASSERT_TRUE(settled_until([&] { return win.account().signed_in(); }));
    EXPECT_EQ(win.current_page(), 3);
    // Needs both the games and the friend count, which together show that the profile was loaded
    // again. On failure the title it stopped at is printed.
    EXPECT_TRUE(settled_until([&] {
        return win.profile().profile_recent_games().size() == 3 && text_of("profileFriendsTitle") == "AMIGOS (1)";
    })) << text_of("profileFriendsTitle").toStdString();
    EXPECT_TRUE(toasts.empty());
}

}  // namespace
}  // namespace halvenport

// The real main window against the demo world: views opened and typed in as demo, then a switch to
// amiga. Nothing of demo's shows for amiga, and nothing typed for demo can be saved into amiga's account.
#include "account/account_state.hpp"
#include "account/main_window_account.hpp"
#include "account/main_window_user.hpp"
#include "launcher/areas.hpp"
#include "launcher/launcher.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_links.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/session_reports.hpp"
#include "launcher/web_pages.hpp"
#include "launcher/window_callbacks.hpp"
#include "profile/profile_links.hpp"
#include "profile/profile_state.hpp"
#include "social/chat_window_controller.hpp"
#include "social/friends_controller.hpp"
#include "social/interface/chat_window_state.hpp"
#include "store/store_state.hpp"

#include "account/login_window_state.hpp"
#include "api/requests.hpp"
#include "base/runtime.hpp"
#include "fake_backend.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher_links_fixture.hpp"
#include "loopback_fixture.hpp"
#include "qml_harness.hpp"
#include "qt_wait.hpp"
#include "recording_toasts.hpp"
#include "run_task.hpp"
#include "social_links_fixture.hpp"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
using halvenport::test::wait_until;
using ui::testing::find;

class AccountSwitchViews : public ::testing::Test {
public:
    AccountSwitchViews() {
        testing::install_demo_world(backend);
        services = halvenport::launcher::LauncherServices{};
        context = testing::loopback_handles_over(win, runtime, backend.base_url());
        areas = launcher::install_launcher_services(win, services, app::net_bridge::NetBridge::create({}), recorded,
                                                    testing::launcher_links(context));
        services.library->build_library_model = [] {};
        services.library->refresh_catalog = [] {};
        account::inbox::install_inbox_load(*services.inbox, testing::inbox_links(context), areas.inbox, win.top_bar());
        *areas.social_links = testing::social_links(context);
        context.clients.main = context.api_main.client;

        controller = account::register_account_callbacks(
            win.account(), context.main_window_account(),
            {services.account, services.library, services.inbox,
             launcher::make_session_reports(win, services, areas.store), services.social},
            testing::headless_account_windows(login_state));
        profile::register_profile_callbacks(
            win.profile(),
            std::make_shared<account::MainWindowSignedInUser>(win.account(), services.avatar, services.social),
            testing::profile_links(context), recorded, services.avatar, *services.inventory);
        launcher::register_store_callbacks(
            win, testing::store_window(context), *areas.store, services.account, services.library, recorded,
            [this](std::string_view path) {
                launcher::open_web_app_with_sso({context.runtime, context.sessions}, path, nullptr);
            },
            context.config);
        launcher::register_main_window_callbacks(
            win, halvenport::testing::window_callbacks(context),
            {recorded, services.library, services.bridge, launcher::make_session_reports(win, services, areas.store),
             services.social});
        friends = launcher::make_friends_controller(win, *areas.social_links, context.game_session(), services,
                                                    recorded, social::desktop_friends_window_links(&harness.engine()),
                                                    areas.social_windows, areas.conversations, areas.social_account);
        chat = std::make_shared<social::ChatWindowController>(
            *areas.social_links, recorded, social::desktop_chat_window_links(&harness.engine()), areas.social_windows,
            areas.conversations, areas.social_account);

        controller->show_login_window();
        sign_in("demo", "demo1234");
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &win, {1280, 1600});
    }

    ~AccountSwitchViews() override {
        if (social::ChatWindowState* state = areas.social_windows->chat_window.data()) {
            delete state->window();
            delete state;
        }
        context.sessions->clear();
        context.realtime->with([](auto& slot) { slot.reset(); });
        runtime.shutdown(2s);
        QCoreApplication::processEvents();
    }

    void sign_in(const char* login, const char* password) {
        controller->login_window()->submit_login(QString::fromLatin1(login), QString::fromLatin1(password));
        ASSERT_TRUE(settled_until([&] {
            const auto session = context.sessions->current();
            return win.account().signed_in() && session && win.account().user_name() == QString::fromLatin1(login);
        }));
    }

    // "Trocar Conta", then the other account signs in from the login window.
    void switch_to(const char* login, const char* password) {
        win.account().switch_account();
        harness.settle();
        sign_in(login, password);
    }

    QQuickItem* item(const char* name) { return find(window->contentItem(), QString::fromLatin1(name)); }
    QString text_of(const char* name) {
        QQuickItem* target = item(name);
        return target != nullptr ? target->property("text").toString() : QString();
    }
    bool settled_until(const std::function<bool()>& done) {
        return wait_until([&] {
            harness.settle();
            return done();
        });
    }
    // The display name the backend keeps for `user_id`, read with the current session.
    std::string display_name_on_server(const std::string& user_id) {
        auto profile =
            testing::run_task(runtime, api::fetch_profile(context.sessions->current()->account_client(), user_id));
        if (!profile) return "(" + profile.error().message() + ")";
        return profile->display_name.value_or(profile->username);
    }
    social::ChatWindowState* chat_window() const { return areas.social_windows->chat_window.data(); }

    base::Runtime runtime;
    testing::FakeBackend backend;
    launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
    launcher::LauncherServices services;
    launcher::InstalledAreas areas;
    halvenport::testing::LoopbackHandles context;
    std::unique_ptr<account::LoginWindowState> login_state;
    std::shared_ptr<account::AccountController> controller;
    std::shared_ptr<social::FriendsController> friends;
    std::shared_ptr<social::ChatWindowController> chat;
    std::vector<halvenport::ui::Toast> toasts;
    std::shared_ptr<halvenport::testing::RecordingToasts> recorded =
        std::make_shared<halvenport::testing::RecordingToasts>(toasts);
    ui::testing::QmlHarness harness;
    QQuickWindow* window = nullptr;
};

// Each case opens a view as demo and types in it; after the switch amiga sees none of it, and what
// the view would have saved reaches neither account.
TEST_F(AccountSwitchViews, NothingOpenedOrTypedForOneAccountShowsOrSavesForTheNext) {
    struct Case {
        const char* name;
        std::function<void(AccountSwitchViews&)> open_and_type;
        std::function<void(AccountSwitchViews&)> check;
    };
    const std::vector<Case> cases = {
        {"edit profile with a new name typed",
         [](AccountSwitchViews& t) {
             t.harness.click_item(t.item("tab3"));
             ASSERT_TRUE(t.settled_until([&] { return t.item("ProfileEditButton") != nullptr; }));
             t.harness.click_item(t.item("ProfileEditButton"));
             ASSERT_TRUE(t.settled_until([&] { return t.item("editDisplayNameField") != nullptr; }));
             QQuickItem* field = t.item("editDisplayNameField");
             field->setProperty("text", QString());
             t.harness.type(field, QStringLiteral("Nome de Demo"));
             ASSERT_EQ(t.text_of("editDisplayNameField"), "Nome de Demo");
         },
         [](AccountSwitchViews& t) {
             EXPECT_EQ(t.item("EditProfileDialog"), nullptr) << "the dialog of the previous account stays open";
             // Whatever is still there to press is pressed: it must not reach the new account.
             if (QQuickItem* save = t.item("editDialogSave")) {
                 t.harness.click_item(save);
                 t.settled_until([&] { return t.win.account().display_name() == "Nome de Demo"; });
             }
             EXPECT_EQ(t.display_name_on_server("u-2"), "Amiga");
             EXPECT_EQ(t.display_name_on_server("u-1"), "Demo");
             EXPECT_EQ(t.win.account().display_name(), "Amiga");
         }},
        {"a comment typed on a friend's profile",
         [](AccountSwitchViews& t) {
             t.win.show_user_profile(QStringLiteral("@amiga"));
             ASSERT_TRUE(t.settled_until(
                 [&] { return t.win.profile().profile_user_id() == "u-2" && t.item("profileCommentField"); }));
             t.harness.type(t.item("profileCommentField"), QStringLiteral("Rascunho de demo"));
             ASSERT_EQ(t.text_of("profileCommentField"), "Rascunho de demo");
         },
         [](AccountSwitchViews& t) {
             ASSERT_TRUE(t.settled_until([&] { return t.item("profileCommentField") != nullptr; }));
             EXPECT_EQ(t.text_of("profileCommentField"), "");
             // A MouseArea's own "enabled" is what takes the click.
             EXPECT_FALSE(t.item("profilePublishArea")->property("enabled").toBool())
                 << "PUBLICAR COMENTÁRIO is enabled";
         }},
        {"an owned game's store page reached by a search",
         [](AccountSwitchViews& t) {
             t.harness.click_item(t.item("tab0"));
             ASSERT_TRUE(t.settled_until([&] { return t.item("storeSearchField") != nullptr; }));
             t.harness.type(t.item("storeSearchField"), QStringLiteral("ember"));
             t.win.store().open_store_details(QStringLiteral("emberfold"));
             ASSERT_TRUE(t.settled_until([&] { return t.item("storeGamePage") != nullptr; }));
             ASSERT_TRUE(t.win.store().store_game_owned());
             ASSERT_EQ(t.win.store().store_search_text(), "ember");
         },
         [](AccountSwitchViews& t) {
             EXPECT_EQ(t.win.store().store_view(), 0);
             EXPECT_EQ(t.item("storeGamePage"), nullptr);
             EXPECT_FALSE(t.win.store().store_game_owned());
             EXPECT_EQ(t.win.store().store_search_text(), "");
             EXPECT_EQ(t.text_of("storeSearchField"), "");
             EXPECT_EQ(t.item("storeBackBar"), nullptr) << "a way back into demo's results";
             for (const auto& row : t.win.store().store_games().rows())
                 EXPECT_FALSE(row.owned) << row.id.toStdString() << " is amiga's";
         }},
        {"the checkout of a game",
         [](AccountSwitchViews& t) {
             t.harness.click_item(t.item("tab0"));
             t.win.store().checkout().open_store_game(QStringLiteral("starfall-tactics"));
             ASSERT_TRUE(t.settled_until([&] { return t.item("checkoutDialog") != nullptr; }));
         },
         [](AccountSwitchViews& t) {
             EXPECT_FALSE(t.win.store().checkout().checkout_open());
             EXPECT_EQ(t.item("checkoutDialog"), nullptr);
         }},
        {"a search for players on the community page",
         [](AccountSwitchViews& t) {
             t.harness.click_item(t.item("tab2"));
             ASSERT_TRUE(t.settled_until([&] { return t.item("communityFindField") != nullptr; }));
             t.harness.type(t.item("communityFindField"), QStringLiteral("nico"));
             ASSERT_EQ(t.text_of("communityFindField"), "nico");
         },
         [](AccountSwitchViews& t) {
             ASSERT_TRUE(t.settled_until([&] { return t.item("communityFindField") != nullptr; }));
             EXPECT_EQ(t.text_of("communityFindField"), "");
         }},
        {"the friends panel's conversation with a draft",
         [](AccountSwitchViews& t) {
             t.win.friends().open_panel_chat(QStringLiteral("u-2"));
             ASSERT_TRUE(t.settled_until([&] { return t.item("chatComposerField") != nullptr; }));
             t.harness.type(t.item("chatComposerField"), QStringLiteral("Rascunho no painel"));
             ASSERT_EQ(t.text_of("chatComposerField"), "Rascunho no painel");
         },
         [](AccountSwitchViews& t) {
             EXPECT_FALSE(t.win.friends().friends_panel_open());
             EXPECT_EQ(t.item("chatComposerField"), nullptr);
         }},
        {"the notifications panel",
         [](AccountSwitchViews& t) {
             t.win.set_open_menu(7);
             ASSERT_TRUE(t.settled_until([&] { return t.item("notificationsPanel") != nullptr; }));
         },
         [](AccountSwitchViews& t) {
             EXPECT_EQ(t.win.open_menu(), 0);
             EXPECT_EQ(t.item("notificationsPanel"), nullptr);
         }},
        {"a chat window with a draft",
         [](AccountSwitchViews& t) {
             t.chat->open("u-2");
             ASSERT_NE(t.chat_window(), nullptr);
             QQuickItem* field = find(t.chat_window()->window()->contentItem(), QStringLiteral("message_field"));
             ASSERT_NE(field, nullptr);
             field->setProperty("text", QStringLiteral("Rascunho para amiga"));
         },
         [](AccountSwitchViews& t) {
             ASSERT_NE(t.chat_window(), nullptr);
             EXPECT_FALSE(t.chat_window()->window()->isVisible());
             EXPECT_EQ(t.chat->shown(), nullptr);
             t.chat->open("u-1");
             QQuickItem* field = find(t.chat_window()->window()->contentItem(), QStringLiteral("message_field"));
             EXPECT_EQ(field->property("text").toString(), "") << "demo's draft in amiga's window";
             t.chat_window()->hide_window();
         }},
    };
    bool as_demo = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!as_demo) switch_to("demo", "demo1234");
        as_demo = true;
        c.open_and_type(*this);
        switch_to("amiga", "amiga1234");
        as_demo = false;
        harness.settle();
        c.check(*this);
    }
}

// A save asked for while the page shows a profile other than the signed-in account's own (another
// account's, or the last account's own still on the page) writes into no account; the own one saves.
TEST_F(AccountSwitchViews, TheProfileSaveWritesOnlyIntoTheSignedInAccountsOwnShownProfile) {
    switch_to("amiga", "amiga1234");
    struct Case {
        const char* name;
        std::function<void(AccountSwitchViews&)> show;
    };
    const std::vector<Case> cases = {
        {"demo's profile viewed by amiga",
         [](AccountSwitchViews& t) {
             t.win.show_user_profile(QStringLiteral("@demo"));
             ASSERT_TRUE(t.settled_until([&] { return t.win.profile().profile_user_id() == "u-1"; }));
         }},
        {"demo's own profile still on the page",
         [](AccountSwitchViews& t) {
             t.win.profile().set_profile_user_id(QStringLiteral("u-1"));
             t.win.profile().set_profile_is_own(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show(*this);
        win.profile().save_profile(QStringLiteral("Nome de Demo"), QStringLiteral("bio de demo"),
                                   QStringLiteral("Brasil"), QString());
    }

    // Amiga's own profile saves; it is the one save that reaches the server.
    win.show_user_profile(QStringLiteral("@amiga"));
    ASSERT_TRUE(
        settled_until([&] { return win.profile().profile_user_id() == "u-2" && win.profile().profile_is_own(); }));
    win.profile().save_profile(QStringLiteral("Amiga Nova"), QString(), QStringLiteral("Brasil"), QString());
    ASSERT_TRUE(settled_until([&] { return win.account().display_name() == "Amiga Nova"; }));
    std::vector<std::string> saved_names;
    for (const auto& request : backend.requests_to("/api/users/profile"))
        if (request.method == "PUT") saved_names.push_back(nlohmann::json::parse(request.body)["display_name"]);
    EXPECT_EQ(saved_names, std::vector<std::string>{"Amiga Nova"});
    EXPECT_EQ(display_name_on_server("u-2"), "Amiga Nova");
    EXPECT_EQ(display_name_on_server("u-1"), "Demo");
}

}  // namespace
}  // namespace halvenport

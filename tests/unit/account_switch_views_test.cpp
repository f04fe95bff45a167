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
#include "social/friends_state.hpp"
#include "social/interface/chat_window_state.hpp"
#include "social/presence_controller.hpp"
#include "store/store_state.hpp"

#include "account/login_window_state.hpp"
#include "api/requests.hpp"
#include "base/runtime.hpp"
#include "fake_backend.hpp"
#include "held_threads.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/window_toasts.hpp"
#include "launcher_links_fixture.hpp"
#include "loopback_fixture.hpp"
#include "qml_harness.hpp"
#include "qt_wait.hpp"
#include "recording_toasts.hpp"
#include "run_task.hpp"
#include "social_links_fixture.hpp"
#include "test_env.hpp"
#include "ui/file_chooser.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
using halvenport::test::wait_until;
using ui::testing::find;

// The desktop's file chooser with its dialog left open: each pick waits until the test answers it.
class HeldFileChooser final : public ui::FileChooser {
public:
    // Stores the request and its callback and returns without calling it, so the flow that asked
    // for a file stays pending until answer() runs. The two lists part after that: answering
    // shortens held, while requests keeps its entry.
    void choose(const ui::FileChooserRequest& request, ui::FileChooserDone done) override {
        requests.push_back(request);
        held.push_back(std::move(done));
    }
    // Answers the oldest open dialog with `path`.
    void answer(std::optional<std::filesystem::path> path) {
        // With no dialog open this does nothing, so a flow that failed to open one shows up in the
        // test's own checks and not as a crash here.
        if (held.empty()) return;
        // The callback leaves the list before it runs: if it opens another dialog, choose() can
        // push onto held without disturbing the entry being answered.
        auto done = std::move(held.front());
        held.erase(held.begin());
        done(std::move(path));
    }
    // Callbacks not yet answered, oldest first. Its size is the number of dialogs open right now.
    std::vector<ui::FileChooserDone> held;
    // What was asked for, in order and never erased. A test can still read the stop token of the
    // latest request here after the account that asked has gone.
    std::vector<ui::FileChooserRequest> requests;
};

// Builds the launcher's controllers and services over a loopback backend, so a test drives them
// through the window state, the loaded QML or the controllers themselves. A test body starts with
// demo signed in and MainWindow.qml loaded. Demo is user u-1 on the backend and amiga is u-2.
class AccountSwitchViews : public ::testing::Test {
public:
    // The order matters: the demo world and the context come first, then the services, then the
    // controllers that take pieces of both. The sign-in needs the account controller, and the QML
    // is loaded last, over a state that is already signed in.
    AccountSwitchViews() {
        demo_world = testing::install_demo_world(backend);
        services = halvenport::launcher::LauncherServices{};
        // The context ties the window state, the runtime and the backend's address together. The
        // link builders below read from it, which is why the chooser is put into it before any of
        // them is called.
        context = testing::loopback_handles_over(win, runtime, backend.base_url());
        context.file_chooser = chooser;
        areas = launcher::install_launcher_services(win, services, app::net_bridge::NetBridge::create({}), recorded,
                                                    testing::launcher_links(context));
        // These two library hooks are replaced by empty functions, so a flow that sets them off
        // here does no library or catalog work.
        services.library->build_library_model = [] {};
        services.library->refresh_catalog = [] {};
        account::inbox::install_inbox_load(*services.inbox, testing::inbox_links(context), areas.inbox, win.top_bar());
        *areas.social_links = testing::social_links(context);
        context.clients.main = context.api_main.client;

        // Takes login_state, the member that stands for the login window. That window is headless
        // here: sign_in() talks to its state and no QML is loaded for it.
        controller = account::register_account_callbacks(
            win.account(), context.main_window_account(),
            {services.account, services.library, services.inbox,
             launcher::make_session_reports(win, services, areas.store), services.social},
            testing::headless_account_windows(login_state));
        // The profile page learns who is signed in from the same win.account() that the account
        // controller updates. The tests about saving depend on this: the shown profile and the
        // signed-in account can differ.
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
        // The friends controller and the chat controller below get the same social_windows,
        // conversations and social_account. chat_window() and the destructor therefore find the
        // chat window in one place, whichever controller opened it.
        friends = launcher::make_friends_controller(win, *areas.social_links, context.game_session(), services,
                                                    recorded, social::desktop_friends_window_links(&harness.engine()),
                                                    areas.social_windows, areas.conversations, areas.social_account);
        chat = std::make_shared<social::ChatWindowController>(
            *areas.social_links, recorded, social::desktop_chat_window_links(&harness.engine()), areas.social_windows,
            areas.conversations, areas.social_account);

        // sign_in() dereferences controller->login_window(), so the login window has to be shown
        // before it.
        controller->show_login_window();
        sign_in("demo", "demo1234");
        // From here on item() and text_of() can be used; before this call window is null.
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &win, {1280, 1600});
    }

    ~AccountSwitchViews() override {
        // The chat window is a top-level window of its own, so it is taken down by hand. The QML
        // window goes first because it is reached through the state, which is deleted right after.
        if (social::ChatWindowState* state = areas.social_windows->chat_window.data()) {
            delete state->window();
            delete state;
        }
        // Sessions and the realtime connection are dropped while the runtime still runs, then the
        // runtime gets up to two seconds to finish. The last line handles what was posted to the
        // UI thread meanwhile, while the members are still alive.
        context.sessions->clear();
        context.realtime->with([](auto& slot) { slot.reset(); });
        runtime.shutdown(2s);
        QCoreApplication::processEvents();
    }

    // Types the credentials into the current login window and waits for the result. A failed
    // ASSERT returns from this function only, so a caller carries on with nobody signed in, and
    // the test is marked as failed.
    void sign_in(const char* login, const char* password) {
        controller->login_window()->submit_login(QString::fromLatin1(login), QString::fromLatin1(password));
        ASSERT_TRUE(settled_until([&] {
            const auto session = context.sessions->current();
            // All three conditions are needed: the window has to show a signed-in user, the
            // session source has to hold a session, and the name has to be the new one. Without
            // the name, the state of an earlier account could end the wait.
            return win.account().signed_in() && session && win.account().user_name() == QString::fromLatin1(login);
        }));
    }

    // "Trocar Conta", then the other account signs in from the login window.
    void switch_to(const char* login, const char* password) {
        // Leaves the account first and lets the UI handle that, so the login window for the next
        // account is there when sign_in() asks for it. The held-reply test repeats these steps by
        // hand because it takes counts between them.
        win.account().switch_account();
        harness.settle();
        sign_in(login, password);
    }

    // Searches the main window only and gives nullptr for a name that is not there. The friends
    // and chat windows have content items of their own and are searched through those.
    QQuickItem* item(const char* name) { return find(window->contentItem(), QString::fromLatin1(name)); }
    QString text_of(const char* name) {
        // A missing item and an empty field both give an empty string. A check that the field is
        // there and empty has to wait for the item first, as the comment and community cases do.
        QQuickItem* target = item(name);
        return target != nullptr ? target->property("text").toString() : QString();
    }
    bool settled_until(const std::function<bool()>& done) {
        // The UI gets its turn before each look at the condition, since replies reach the window
        // state through the event loop. The result is false when the wait runs out, so callers
        // wrap it in an ASSERT or EXPECT where that matters.
        return wait_until([&] {
            harness.settle();
            return done();
        });
    }
    // The display name the backend keeps for `user_id`, read with the current session.
    std::string display_name_on_server(const std::string& user_id) {
        // Needs a signed-in account, as current() is dereferenced without a check. Any account can
        // read any user here: amiga's session is used to read demo's name as well.
        auto profile =
            testing::run_task(runtime, api::fetch_profile(context.sessions->current()->account_client(), user_id));
        // An error comes back in parentheses, so it cannot equal an expected name such as "Amiga",
        // and the failed comparison prints the reason. A profile without a display name gives its
        // username.
        if (!profile) return "(" + profile.error().message() + ")";
        return profile->display_name.value_or(profile->username);
    }
    // A presence row of the menus, served as the launcher serves it; its toast is on the window.
    void choose_presence(const char* key) {
        // Made on the first presence flow and kept for the later ones, so the "away" and "offline"
        // flows go through the same controller across a switch.
        if (!presence)
            presence = launcher::make_presence_controller(win, context.sessions, context.game_activity, context.config,
                                                          services);
        win.account().invoke_set_presence_status(QString::fromLatin1(key));
        // The toast has to be up before the switch. Otherwise a later check that it is gone would
        // pass without having tested anything.
        ASSERT_TRUE(win.toast_visible());
    }
    // Null when no chat window is open, and null again once the window's state has been destroyed.
    social::ChatWindowState* chat_window() const { return areas.social_windows->chat_window.data(); }
    // Waits until every held reply went, then for one more round trip of amiga's and the UI's turn: what the
    // replies would have set off has been posted by then.
    void drain(const testing::ReplyHold& hold) {
        // Three steps in order: the held replies leave the backend, one more request makes a full
        // round trip behind them, then the UI handles what was posted. The name that comes back is
        // thrown away; only the round trip counts, with whichever account is signed in.
        ASSERT_TRUE(wait_until([&] { return hold.waiting() == 0; }));
        (void)display_name_on_server("u-2");
        harness.settle();
        // Qt does not run deleteLater() deletions in an ordinary pass over the events when they
        // were posted from the same loop level. They are forced here, so checks and counts do not
        // see objects that are already on their way out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // For tests that hold no replies: nothing waits on a fresh hold, so the first step ends at
    // once and the round trip and the UI's turn remain.
    void drain() { drain(testing::ReplyHold{}); }

    // Bounded, so a flow can hold every thread that reads a file.
    static constexpr unsigned kBlockingThreads = 4;
    // Declared first and so destroyed last, after the members below that were built on it. The
    // limit must be the number handed to HeldThreads: with four threads allowed and four held, a
    // file read has to queue, and one spare thread would let it through early.
    base::Runtime runtime{base::Runtime::Options{.max_blocking_threads = kBlockingThreads}};
    // The blocking pool held by a flow across the switch.
    std::unique_ptr<test::HeldThreads> held_pool;
    testing::FakeBackend backend;
    // Filled in the constructor body. from_account() uses it to turn the token on a recorded
    // request back into a user id.
    testing::DemoSession demo_world;
    // Shared with the context, so the tests hold the same object the profile page asks for a file.
    std::shared_ptr<HeldFileChooser> chooser = std::make_shared<HeldFileChooser>();
    launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
    launcher::LauncherServices services;
    launcher::InstalledAreas areas;
    halvenport::testing::LoopbackHandles context;
    std::unique_ptr<account::LoginWindowState> login_state;
    std::shared_ptr<account::AccountController> controller;
    std::shared_ptr<social::FriendsController> friends;
    std::shared_ptr<social::ChatWindowController> chat;
    std::shared_ptr<social::PresenceController> presence;
    // Has to stay above recorded, which is given this vector when it is constructed.
    std::vector<halvenport::ui::Toast> toasts;
    std::shared_ptr<halvenport::testing::RecordingToasts> recorded =
        std::make_shared<halvenport::testing::RecordingToasts>(toasts);
    // Declared after win, so it is destroyed before it: the QML bound to the window state goes
    // while that state still exists.
    ui::testing::QmlHarness harness;
    QQuickWindow* window = nullptr;
};

// Each case opens a view as demo and types in it; after the switch amiga sees none of it, and what
// the view would have saved reaches neither account.
TEST_F(AccountSwitchViews, NothingOpenedOrTypedForOneAccountShowsOrSavesForTheNext) {
    // open_and_type runs with demo signed in and check with amiga signed in. Both get the fixture
    // as an argument, and an ASSERT inside one of them ends that step only, not the loop.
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
             // The field is emptied first so that the typed name is its whole value, which the
             // exact comparison below asks for.
             field->setProperty("text", QString());
             t.harness.type(field, QStringLiteral("Nome de Demo"));
             ASSERT_EQ(t.text_of("editDisplayNameField"), "Nome de Demo");
         },
         [](AccountSwitchViews& t) {
             EXPECT_EQ(t.item("EditProfileDialog"), nullptr) << "the dialog of the previous account stays open";
             // Whatever is still there to press is pressed: it must not reach the new account.
             if (QQuickItem* save = t.item("editDialogSave")) {
                 // Reached only if the dialog wrongly survived the switch. The wait gives a wrong
                 // save time to arrive before the names are read, and its result is ignored
                 // because the checks below decide.
                 t.harness.click_item(save);
                 t.settled_until([&] { return t.win.account().display_name() == "Nome de Demo"; });
             }
             // Both sides are read from the server and then the window: a stray save could land in
             // amiga's account, in demo's, or only in what the window shows.
             EXPECT_EQ(t.display_name_on_server("u-2"), "Amiga");
             EXPECT_EQ(t.display_name_on_server("u-1"), "Demo");
             EXPECT_EQ(t.win.account().display_name(), "Amiga");
         }},
        {"a comment typed on a friend's profile",
         [](AccountSwitchViews& t) {
             // The profile belongs to the account that signs in next, so the same profile may well
             // be on the page after the switch. That makes a leftover draft easy to miss and worth
             // checking.
             t.win.show_user_profile(QStringLiteral("@amiga"));
             ASSERT_TRUE(t.settled_until(
                 [&] { return t.win.profile().profile_user_id() == "u-2" && t.item("profileCommentField"); }));
             t.harness.type(t.item("profileCommentField"), QStringLiteral("Rascunho de demo"));
             ASSERT_EQ(t.text_of("profileCommentField"), "Rascunho de demo");
         },
         [](AccountSwitchViews& t) {
             // The field must exist before its text is compared, because text_of() also gives an
             // empty string for a field that is not there.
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
             // Opened on top of the typed search, so both the game page and the search results
             // behind it belong to demo when the switch comes.
             t.win.store().open_store_details(QStringLiteral("emberfold"));
             ASSERT_TRUE(t.settled_until([&] { return t.item("storeGamePage") != nullptr; }));
             // Demo owns emberfold. Without this precondition, the later check that the game is
             // not owned would prove nothing.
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
             // The game page and the catalogue rows carry ownership separately, so each loaded row
             // is checked too, and a failure names the game.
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
             // The state and the QML are both checked: a closed flag with the dialog still on
             // screen would fail, and so would the reverse.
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
             // In this window's state, menu 7 brings up the notifications panel and 0 means no
             // menu is open, which is what amiga has to find.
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
             // item() looks in the main window, so the composer is found through the chat window's
             // own content item.
             QQuickItem* field = find(t.chat_window()->window()->contentItem(), QStringLiteral("message_field"));
             ASSERT_NE(field, nullptr);
             field->setProperty("text", QStringLiteral("Rascunho para amiga"));
         },
         [](AccountSwitchViews& t) {
             // demo's window went with his account; amiga's is another.
             EXPECT_EQ(t.chat_window(), nullptr);
             EXPECT_EQ(t.chat->shown(), nullptr);
             // Amiga opens the other end of the same conversation, with demo, which is where a
             // draft kept by conversation would turn up again.
             t.chat->open("u-1");
             QQuickItem* field = find(t.chat_window()->window()->contentItem(), QStringLiteral("message_field"));
             EXPECT_EQ(field->property("text").toString(), "") << "demo's draft in amiga's window";
             // Only hidden here; the fixture's destructor deletes the window and its state.
             t.chat_window()->hide_window();
         }},
    };
    // The constructor has already signed demo in, so the first case needs no switch. From the
    // second case on, the loop goes back to demo before opening anything.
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
    // Starting from a real switch, not from a fresh sign-in, means demo's profile has already been
    // the signed-in one in this window.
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
             // Puts the page in the state it would have if it had missed the switch: demo's id
             // with the own-profile flag still set. The flag alone must not be enough to save; the
             // id has to match the signed-in account.
             t.win.profile().set_profile_user_id(QStringLiteral("u-1"));
             t.win.profile().set_profile_is_own(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show(*this);
        // Calls the save directly, as the edit dialog would, so a hidden button cannot hide a
        // wrong write. Nothing is checked at this point: a request from here would appear in the
        // list of saves below.
        win.profile().save_profile(QStringLiteral("Nome de Demo"), QStringLiteral("bio de demo"),
                                   QStringLiteral("Brasil"), QString());
    }

    // Amiga's own profile saves; it is the one save that reaches the server.
    win.show_user_profile(QStringLiteral("@amiga"));
    // The id alone is not enough, as the second case above set the own-profile flag by hand. Both
    // have to describe amiga before her save is tried.
    ASSERT_TRUE(
        settled_until([&] { return win.profile().profile_user_id() == "u-2" && win.profile().profile_is_own(); }));
    win.profile().save_profile(QStringLiteral("Amiga Nova"), QString(), QStringLiteral("Brasil"), QString());
    ASSERT_TRUE(settled_until([&] { return win.account().display_name() == "Amiga Nova"; }));
    // Other methods on the same path are skipped. The comparison is exact, so a stray save would
    // give a list such as "Nome de Demo", "Amiga Nova" and fail even if amiga's name ended up
    // right.
    std::vector<std::string> saved_names;
    for (const auto& request : backend.requests_to("/api/users/profile"))
        if (request.method == "PUT") saved_names.push_back(nlohmann::json::parse(request.body)["display_name"]);
    EXPECT_EQ(saved_names, std::vector<std::string>{"Amiga Nova"});
    EXPECT_EQ(display_name_on_server("u-2"), "Amiga Nova");
    EXPECT_EQ(display_name_on_server("u-1"), "Demo");
}

// Work started as demo whose answer is still on its way (a reply the backend holds, a file dialog left
// open) at the switch to amiga. Add a flow as one row: library and game flows go here too.
struct HeldFlow {
    const char* name;
    // The backend replies that wait until the switch is done; none when the flow waits on something else.
    std::function<bool(const testing::RecordedRequest&)> held;
    // As demo: starts the work and returns once it is waiting.
    std::function<void(AccountSwitchViews&, const testing::ReplyHold&)> start;
    // As amiga, before anything is let go; may be empty.
    std::function<void(AccountSwitchViews&)> as_next;
    // Once everything was let go and answered: amiga's views show nothing of demo's.
    std::function<void(AccountSwitchViews&)> check;
};

bool from_account(const AccountSwitchViews& t, const testing::RecordedRequest& request, const char* user_id) {
    // Asks the demo world which user the request's token was given to, so it needs the fixture.
    // The predicates that hold replies see only the request and use carries_token_of() instead.
    return t.demo_world.token_account(request) == user_id;
}

// Whether the request carries a token the demo world gave `user_id` ("demo-token-<id>-<n>").
bool carries_token_of(const testing::RecordedRequest& request, const std::string& user_id) {
    // For u-2 a header starting "Bearer demo-token-u-2-" matches. The dash at the end matters:
    // without it, a token of u-21 would count as one of u-2. A request with no authorization
    // header belongs to nobody and gives false.
    const auto header = request.header("authorization");
    return header && header->starts_with("Bearer demo-token-" + user_id + "-");
}

// Walks the visual tree depth first and sets each text input or text edit it meets, including
// types derived from these. A null root is accepted and changes nothing.
void type_in_every_field(QQuickItem* root, const QString& text) {
    if (root == nullptr) return;
    if (root->inherits("QQuickTextInput") || root->inherits("QQuickTextEdit")) root->setProperty("text", text);
    for (QQuickItem* child : root->childItems()) type_in_every_field(child, text);
}

// The reading half of the same walk. An empty field still adds an empty string, so callers compare
// the entries one by one with "" and do not expect an empty list.
std::vector<QString> texts_under(QQuickItem* root) {
    std::vector<QString> texts;
    if (root == nullptr) return texts;
    if (root->inherits("QQuickTextInput") || root->inherits("QQuickTextEdit"))
        texts.push_back(root->property("text").toString());
    for (QQuickItem* child : root->childItems())
        for (QString& text : texts_under(child)) texts.push_back(std::move(text));
    return texts;
}

// The ids in row order. A missing window gives an empty list, so callers that need the window
// itself assert on it separately.
std::vector<QString> friend_ids(const social::FriendsWindowState* window) {
    std::vector<QString> ids;
    if (window == nullptr) return ids;
    for (const auto& row : window->friends().rows()) ids.push_back(row.user_id);
    return ids;
}

// Each flow goes through the same steps: start as demo, leave, sign amiga in, let the waiting work
// go, then check her views. Afterwards the backend's record shows whether demo's session was used
// beyond what was already under way.
TEST_F(AccountSwitchViews, WorkOfTheLastAccountAnsweredAfterTheSwitchReachesNothingOfTheNext) {
    // Pages the browser is asked to open, one a line.
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "bin");
    const std::filesystem::path opened = dir.path() / "opened.txt";
    std::ofstream(dir.path() / "bin" / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
    // The script has to be executable and its directory has to come first in PATH, so that it is
    // found ahead of a real xdg-open. It appends its first argument to opened.txt and opens
    // nothing.
    std::filesystem::permissions(dir.path() / "bin" / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = (dir.path() / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    test::ScopedEnv path_env("PATH", path.c_str());
    const std::filesystem::path picture = dir.path() / "foto.png";
    // The eight bytes of the PNG signature and 64 filler bytes, 72 in all. It begins like a PNG
    // but holds no image, and the avatar flows only look at whether an upload was sent.
    std::ofstream(picture, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << std::string(64, 'x');
    // The launcher's main-window toasts, which know the session source.
    launcher::WindowToasts window_toasts(
        win, [] { return true; }, app::desktop_notifier(), context.sessions);

    const test::LogCapture log;
    // Static so that the capture-free lambdas of one flow can share it: start fills it in and
    // as_next looks at it after the switch. As a QPointer it turns null when the window's state is
    // destroyed.
    static QPointer<social::FriendsWindowState> demo_friends_window;
    const std::vector<HeldFlow> flows = {
        {"the friends window with typed texts and demo's rows, amiga's list slow",
         [](const auto& request) { return request.path == "/api/friends" && carries_token_of(request, "u-2"); },
         [](AccountSwitchViews& t, const testing::ReplyHold&) {
             t.friends->show_friends_window();
             demo_friends_window = t.friends->friends_window();
             ASSERT_NE(demo_friends_window, nullptr);
             // Demo's rows must have arrived before the switch; with an empty list, the check for
             // leftover rows could not fail. They can arrive because only requests with amiga's
             // token are held.
             ASSERT_TRUE(t.settled_until([&] { return !friend_ids(demo_friends_window).empty(); }));
             QQuickItem* content = demo_friends_window->window()->contentItem();
             find(content, QStringLiteral("search_field"))->setProperty("text", QStringLiteral("ami"));
             find(content, QStringLiteral("add_friend_field"))->setProperty("text", QStringLiteral("nico"));
         },
         [](AccountSwitchViews& t) {
             t.friends->show_friends_window();
             social::FriendsWindowState* window = t.friends->friends_window();
             ASSERT_NE(window, nullptr);
             // Runs pending deletions now, so the next check tells a window that is being deleted
             // from one that is kept.
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             EXPECT_TRUE(demo_friends_window.isNull()) << "demo's friends window is still there";
             // Amiga's own list is still held at the backend, so the only correct content is no
             // rows at all. Any row here would have come from demo.
             EXPECT_EQ(friend_ids(window), std::vector<QString>{}) << "demo's friends under amiga's header";
             for (const QString& text : texts_under(window->window()->contentItem()))
                 EXPECT_EQ(text, "") << "typed for demo, shown to amiga";
         },
         [](AccountSwitchViews& t) {
             social::FriendsWindowState* window = t.friends->friends_window();
             ASSERT_NE(window, nullptr);
             // Her reply has been released, so loading has to end with exactly her one friend,
             // demo.
             ASSERT_TRUE(t.settled_until([&] { return !window->friends_loading(); }));
             EXPECT_EQ(friend_ids(window), std::vector<QString>{QStringLiteral("u-1")});
             // Demo left "nico" in the add-friend field; it must not have been sent as a request
             // by either account.
             EXPECT_TRUE(t.backend.requests_to("/api/friends/request").empty());
             window->window()->hide();
         }},
        {"a profile picture picked after the switch",
         {},
         [](AccountSwitchViews& t, const testing::ReplyHold&) {
             t.win.profile().change_avatar();
             // One open dialog shows that the page asked for a file and is waiting, which is the
             // state the switch has to interrupt.
             ASSERT_EQ(t.chooser->held.size(), 1U);
         },
         {},
         [&picture](AccountSwitchViews& t) {
             // The chooser was told to close with demo's account.
             ASSERT_FALSE(t.chooser->requests.empty());
             EXPECT_TRUE(t.chooser->requests.back().stop.stop_requested()) << "demo's chooser stays open";
             // Answers even though the chooser was told to close, as a pick can cross with the
             // request to stop. The page has to drop the file by itself.
             t.chooser->answer(picture);
             // An upload set off by the pick would be on the backend's record by the end of this,
             // so the empty list below means that none was sent.
             t.drain();
             EXPECT_TRUE(t.backend.requests_to("/api/users/me/avatar").empty())
                 << "a picture picked in demo's dialog was uploaded";
         }},
        {"a profile picture picked before the switch and read after it",
         {},
         [&picture](AccountSwitchViews& t, const testing::ReplyHold&) {
             // The picked file waits to be read (a slow disk) until amiga is signed in.
             t.held_pool = std::make_unique<test::HeldThreads>(t.runtime, test::HeldThreads::Where::BlockingPool,
                                                               kBlockingThreads);
             // All four blocking threads must be taken before the picture is picked. Otherwise a
             // free one could read the file while demo is still signed in.
             ASSERT_TRUE(t.held_pool->all_held());
             t.win.profile().change_avatar();
             ASSERT_EQ(t.chooser->held.size(), 1U);
             t.chooser->answer(picture);
         },
         [](AccountSwitchViews& t) { t.held_pool->open(); },
         [&log](AccountSwitchViews& t) {
             // Ends on either outcome, the log line for a dropped change or an upload that should
             // not exist. A wrong upload then fails at the check below with its own message and
             // not as a timeout.
             ASSERT_TRUE(wait_until([&] {
                 return log.count("Avatar change not sent") > 0 ||
                        !t.backend.requests_to("/api/users/me/avatar").empty();
             }));
             t.held_pool.reset();
             EXPECT_TRUE(t.backend.requests_to("/api/users/me/avatar").empty())
                 << "a picture picked as demo was sent after the switch";
             // Dropping the picture must also clear the busy state, or amiga's profile page would
             // stay waiting for an upload that is not coming.
             EXPECT_TRUE(t.settled_until([&] { return !t.win.profile().profile_upload_busy(); }));
         }},
        {"Ajuda > Suporte while the sign-in code is on its way",
         [](const auto& request) { return request.path == "/api/auth/sso/code"; },
         [](AccountSwitchViews& t, const testing::ReplyHold& hold) {
             launcher::open_web_app_with_sso({&t.runtime, t.context.sessions}, "/support", t.recorded, "Suporte");
             // The request for the code has reached the backend and its reply is held, so demo's
             // page is half opened when he leaves.
             ASSERT_TRUE(wait_until([&] { return hold.waiting() == 1; }));
         },
         {},
         [&opened](AccountSwitchViews& t) {
             // amiga's own Suporte opens signed in as her; nothing opens as demo.
             launcher::open_web_app_with_sso({&t.runtime, t.context.sessions}, "/support", t.recorded, "Suporte");
             // Amiga's page doubles as a marker: demo's reply was released and drained before hers
             // was asked for, so a page opened for him is looked for only after hers has gone
             // through the whole path.
             ASSERT_TRUE(t.settled_until([&] { return test::read_text(opened).contains("sso-u-2"); }));
             EXPECT_FALSE(test::read_text(opened).contains("sso-u-1")) << test::read_text(opened);
         }},
        {"a purchase that fails after the switch",
         [](const auto& request) { return request.path == "/api/users/me/games" && request.method == "POST"; },
         [](AccountSwitchViews& t, const testing::ReplyHold& hold) {
             // The error route is set before the purchase, so the held reply is already a failure.
             // It stays in place for the later flows, which buy nothing.
             t.backend.route("POST", "/api/users/me/games", testing::error_reply(503, "Servidor indisponível"));
             t.harness.click_item(t.item("tab0"));
             t.win.store().checkout().open_store_game(QStringLiteral("starfall-tactics"));
             ASSERT_TRUE(t.settled_until([&] { return t.win.store().checkout().checkout_open(); }));
             t.win.store().checkout().purchase_game(QStringLiteral("starfall-tactics"));
             ASSERT_TRUE(wait_until([&] { return hold.waiting() == 1; }));
         },
         [](AccountSwitchViews& t) {
             // Amiga opens the checkout of the same game while demo's failure is still held, so a
             // late error would have a matching dialog to appear in.
             t.harness.click_item(t.item("tab0"));
             t.win.store().checkout().open_store_game(QStringLiteral("starfall-tactics"));
             ASSERT_TRUE(t.settled_until([&] { return t.win.store().checkout().checkout_open(); }));
         },
         [](AccountSwitchViews& t) {
             EXPECT_EQ(t.win.store().checkout().checkout_error(), "") << "demo's failure in amiga's checkout";
             EXPECT_FALSE(t.win.store().checkout().checkout_busy());
             // Closed so that the next flow does not start with this dialog over the window.
             t.win.store().checkout().close_checkout();
         }},
        {"a toast of demo's on the window",
         {},
         [&window_toasts](AccountSwitchViews& t, const testing::ReplyHold&) {
             window_toasts.show(ui::Toast{.kind = "system",
                                          .icon = "🎮",
                                          .title = "JOGO ADQUIRIDO COM SUCESSO",
                                          .message = "O jogo foi vinculado à sua conta.",
                                          .detail = ""});
             ASSERT_TRUE(t.win.toast_visible());
         },
         {},
         [](AccountSwitchViews& t) {
             // A toast of amiga's own may be up, so visibility alone is not a failure; it has to
             // be visible and carry demo's title.
             EXPECT_FALSE(t.win.toast_visible() && t.win.toast_title() == "JOGO ADQUIRIDO COM SUCESSO")
                 << "demo's toast on amiga's window";
         }},
        {"an owned game's store page whose record comes after the switch",
         [first = std::make_shared<std::atomic<bool>>(true)](const auto& request) {
             // Holds only the first request for this page. Demo's finds the flag true and waits;
             // amiga's finds it false and is answered at once, so demo's record arrives after
             // hers. The path is compared first, so other requests do not use the flag up.
             return request.path == "/api/store/game/emberfold" && first->exchange(false);
         },
         [](AccountSwitchViews& t, const testing::ReplyHold& hold) {
             t.harness.click_item(t.item("tab0"));
             t.win.store().open_store_details(QStringLiteral("emberfold"));
             ASSERT_TRUE(wait_until([&] { return hold.waiting() == 1; }));
             // Ownership is already shown while the page's record is held, so demo's page is in
             // the state that must not carry over.
             ASSERT_TRUE(t.win.store().store_game_owned());
         },
         [](AccountSwitchViews& t) {
             t.harness.click_item(t.item("tab0"));
             t.win.store().open_store_details(QStringLiteral("emberfold"));
             // The count covers both accounts: demo's held request and amiga's new one. Waiting
             // for two makes sure hers was sent before demo's reply is let go.
             ASSERT_TRUE(
                 t.settled_until([&] { return t.backend.requests_to("/api/store/game/emberfold").size() == 2; }));
         },
         [](AccountSwitchViews& t) {
             // The page's flag and the detail record are set apart from each other, so a late
             // reply could change one without the other.
             EXPECT_FALSE(t.win.store().store_game_owned());
             EXPECT_FALSE(t.win.store().store_game_detail().owned) << "demo's ownership on amiga's page";
         }},
        // The answers to demo's own presence choice are demo's, as the purchase's toast is.
        {"demo's status changed to away",
         {},
         [](AccountSwitchViews& t, const testing::ReplyHold&) { t.choose_presence("away"); },
         {},
         [](AccountSwitchViews& t) {
             EXPECT_FALSE(t.win.toast_visible() && t.win.toast_message() == "Status alterado para away")
                 << "demo's presence toast on amiga's window";
         }},
        {"demo's offline mode",
         {},
         [](AccountSwitchViews& t, const testing::ReplyHold&) { t.choose_presence("offline"); },
         {},
         [](AccountSwitchViews& t) {
             EXPECT_FALSE(t.win.toast_visible() && t.win.toast_message() == "Você entrou no Modo Offline.")
                 << "demo's offline toast on amiga's window, who is online";
         }},
    };
    bool as_demo = true;
    for (const HeldFlow& flow : flows) {
        SCOPED_TRACE(flow.name);
        if (!as_demo) switch_to("demo", "demo1234");
        const testing::ReplyHold hold;
        // True only for flows that gave a predicate. The lambda below tests this flag before
        // calling it, because calling an empty std::function throws. It is shared because the
        // backend keeps the lambda beyond this block.
        const auto armed = std::make_shared<std::atomic<bool>>(static_cast<bool>(flow.held));
        backend.hold_replies(
            [armed, held = flow.held](const testing::RecordedRequest& request) { return *armed && held(request); },
            hold);
        flow.start(*this, hold);
        // Taken after the flow has started, so what demo rightly sent while signed in is left out
        // of the count.
        const std::size_t from = backend.requests().size();
        win.account().switch_account();
        // What demo's clients had on its way when he left may reach the server after the switch; nothing
        // more may (a held reply was recorded before it).
        const std::size_t in_flight = context.transfers_in_flight();
        // Held requests are on the record already and are taken off: with three transfers under
        // way and one held, two may still arrive. The min keeps the unsigned subtraction from
        // wrapping round when more replies wait than transfers are counted, giving 0.
        const std::size_t on_its_way = in_flight - std::min(in_flight, hold.waiting());
        harness.settle();
        sign_in("amiga", "amiga1234");
        as_demo = false;
        if (flow.as_next) flow.as_next(*this);
        *armed = false;
        // The predicate is switched off before the release, so requests made from now on are
        // answered and the drain cannot end up waiting for a newly held one.
        hold.release();
        drain(hold);
        flow.check(*this);
        // The checks send requests and press buttons themselves, so what they set off is also let
        // through before the record is read.
        drain(hold);
        const auto requests = backend.requests();
        // Lists method and target of the requests that carried demo's token after he left. The
        // logout is left out because ending his session sends it.
        std::vector<std::string> demos;
        for (std::size_t i = from; i < requests.size(); ++i)
            if (from_account(*this, requests[i], "u-1") && requests[i].path != "/api/auth/logout")
                demos.push_back(requests[i].method + " " + requests[i].target);
        // An upper bound and not an exact number: a transfer under way may have been recorded
        // before the count began. With two on their way, one or two late requests pass and a third
        // fails.
        EXPECT_LE(demos.size(), on_its_way)
            << ::testing::PrintToString(demos) << " went with demo's session after the switch, beyond the "
            << on_its_way << " on their way when he left";
    }
}

// Each account-bound window is made for its account: after a switch the last one's is gone and the
// next account's is another, with nothing typed in it.
TEST_F(AccountSwitchViews, EveryAccountWindowIsANewInstanceAfterASwitch) {
    // open gives the state object whose lifetime is watched. window gives the QML window to type
    // into, or null for the login window, which is headless here; for that one only the lifetime
    // is checked.
    struct Case {
        const char* name;
        std::function<QObject*(AccountSwitchViews&)> open;
        std::function<QQuickWindow*(QObject*)> window;
    };
    const std::vector<Case> cases = {
        {"Amigos - Halvenport",
         [](AccountSwitchViews& t) -> QObject* {
             t.friends->show_friends_window();
             return t.friends->friends_window();
         },
         [](QObject* state) { return static_cast<social::FriendsWindowState*>(state)->window(); }},
        {"the chat window",
         [](AccountSwitchViews& t) -> QObject* {
             t.chat->open("u-2");
             return t.chat_window();
         },
         [](QObject* state) { return static_cast<social::ChatWindowState*>(state)->window(); }},
        {"the login window", [](AccountSwitchViews& t) -> QObject* { return t.controller->login_window(); },
         [](QObject*) -> QQuickWindow* { return nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Turns null when the object is destroyed. Comparing addresses would not do, as the new
        // object may be allocated where the old one was.
        QPointer<QObject> before = c.open(*this);
        ASSERT_NE(before, nullptr);
        if (QQuickWindow* window = c.window(before))
            type_in_every_field(window->contentItem(), QStringLiteral("de demo"));
        switch_to("amiga", "amiga1234");
        // Pending deletions are carried out first, so an object already given to deleteLater()
        // does not count as having outlived the switch.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(before.isNull()) << "demo's window outlived the switch";
        // Opened again as amiga. The old object is known to be gone by now, so this one is new,
        // and its fields have to be empty.
        QObject* after = c.open(*this);
        ASSERT_NE(after, nullptr);
        if (QQuickWindow* window = c.window(after)) {
            for (const QString& text : texts_under(window->contentItem())) EXPECT_EQ(text, "");
            window->hide();
        }
        // Goes back to demo, since the next case opens its window as him.
        switch_to("demo", "demo1234");
    }
}

// Switch after switch, what an ended account had is let go: its session (with its scope, its realtime
// subscriptions and its clients) is freed, and the windows, objects and items the launcher holds come back
// to the same count for the same account, however many switches came between.
TEST_F(AccountSwitchViews, ManySwitchesLeaveNothingOfTheEndedAccountsBehind) {
    // Counts the top-level windows, the objects under the window state and the items under the
    // main window's content. Pending deletions run first, so leftovers that are already condemned
    // are not counted.
    const auto held = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return std::tuple{QGuiApplication::allWindows().size(), win.findChildren<QObject*>().size(),
                          window->contentItem()->findChildren<QQuickItem*>().size()};
    };
    // Weak pointers, so the list itself keeps no session alive.
    std::vector<std::weak_ptr<const app::Session>> ended;
    // Starts and ends with demo signed in, so two counts taken between trips compare the same
    // account. Each trip ends two sessions, demo's and then amiga's, and both are noted before
    // they end.
    const auto round_trip = [&] {
        ended.push_back(context.sessions->current());
        switch_to("amiga", "amiga1234");
        drain();
        ended.push_back(context.sessions->current());
        switch_to("demo", "demo1234");
        drain();
    };
    // The first trip comes before the baseline, so objects made once on the first switch are part
    // of it and do not look like a leak.
    round_trip();
    const auto after_one = held();
    // With the first, nine trips and 18 ended sessions. Even one object kept per switch would move
    // the count well away from the baseline.
    for (int i = 0; i < 8; ++i) round_trip();
    drain();
    EXPECT_EQ(held(), after_one) << "windows, objects or items kept from earlier switches";
    // Even entries are demo's sessions and odd ones amiga's: entry 3 is amiga's from the second
    // trip. The session demo holds now is not in the list, since a session is added only just
    // before it ends.
    for (std::size_t i = 0; i < ended.size(); ++i)
        EXPECT_TRUE(ended[i].expired()) << "the session of switch " << i << " is still held";
}

}  // namespace
}  // namespace halvenport

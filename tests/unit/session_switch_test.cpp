// A reply on its way while the user switches accounts or signs out: nothing of the account that asked
// reaches the next one, and nothing of it stays on screen.

#include "account/account_state.hpp"
#include "account/main_window_account.hpp"
#include "account/main_window_user.hpp"
#include "app/session_tasks.hpp"
#include "launcher/launcher.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_links.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/session_reports.hpp"
#include "launcher/web_pages.hpp"
#include "launcher_links_fixture.hpp"
#include "loopback_fixture.hpp"
#include "profile/profile_links.hpp"
#include "profile/profile_state.hpp"
#include "record_edit.hpp"
#include "recording_toasts.hpp"
#include "social/friends_controller.hpp"
#include "social/friends_state.hpp"
#include "social/interface/friends_window_state.hpp"
#include "social/social_wiring.hpp"
#include "social_links_fixture.hpp"
#include "store/store_state.hpp"

#include "account/login_window_state.hpp"
#include "api/records/account.hpp"
#include "app/net_bridge/bridge.hpp"
#include "base/ui_post.hpp"
#include "fake_backend.hpp"
#include "held_threads.hpp"
#include "json/json.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "profile/profile_rows.hpp"
#include "qt_wait.hpp"
#include "social/blocked_users.hpp"
#include "social/interface/chat_message_item.hpp"
#include "social/interface/friend_item.hpp"
#include "test_env.hpp"
#include "ui/qt_ui_poster.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
using app::Session;
using test::wait_until;

// Wires the launcher window's account, profile, friends and store callbacks to a loopback backend,
// then makes the account leave by either way this enum names. The fixture replaces the UI poster
// with one that counts closures, and the tests use that count to tell when a reply has been dealt
// with. One test holds a reply at the backend, leaves, releases it and looks for traces; the other
// fills the window by hand and leaves. Both loop over the two ways on one fixture, so each pass
// signs the first account in again before it starts.
enum class Leave { switch_account, sign_out };

class SessionSwitch : public ::testing::Test {
public:
    // Order matters here: the demo world gives the token and user that the config gets at the end,
    // the services must be installed before the callbacks that take them, and the counting poster
    // is in place before the first sign-in, so closures posted by that sign-in are counted too.
    SessionSwitch() {
        demo = testing::install_demo_world(backend);
        services = halvenport::launcher::LauncherServices{};
        context = testing::loopback_handles_over(win, runtime, backend.base_url());
        const launcher::InstalledAreas areas = launcher::install_launcher_services(
            win, services, app::net_bridge::NetBridge::create({}), recorded, testing::launcher_links(context));
        // Building the library model is made a no-op, so this step adds neither work nor closures
        // to what the tests count.
        services.library->build_library_model = [] {};
        *areas.social_links = testing::social_links(context);
        context.clients.main = context.api_main.client;
        account::inbox::install_inbox_load(*services.inbox, testing::inbox_links(context), areas.inbox, win.top_bar());
        controller = account::register_account_callbacks(
            win.account(), context.main_window_account(),
            {services.account, services.library, services.inbox,
             launcher::make_session_reports(win, services, areas.store), services.social},
            testing::headless_account_windows(login_state));
        profile::register_profile_callbacks(
            win.profile(),
            std::make_shared<account::MainWindowSignedInUser>(win.account(), services.avatar, services.social),
            testing::profile_links(context), recorded, services.avatar, *services.inventory);
        social::FriendsWindowLinks friends_host;
        // The fixture owns the window and the controller gets only a raw pointer; another create
        // call destroys the previous window.
        friends_host.create = [this](std::string&) {
            friends_window = std::make_unique<social::FriendsWindowState>();
            return friends_window.get();
        };
        friends_host.show = [](social::FriendsWindowState&) {};
        // Hiding is only counted, which lets a test see that leaving closed the window without a
        // real one on screen.
        friends_host.hide = [this](social::FriendsWindowState&) { ++social_windows_closed; };
        friends_host.minimize = [](social::FriendsWindowState&) {};
        friends_host.restore_launcher = [] {};
        friends = halvenport::launcher::make_friends_controller(
            win, *areas.social_links, context.game_session(), services, recorded, std::move(friends_host),
            areas.social_windows, areas.conversations, areas.social_account);
        social_account = areas.social_account;
        halvenport::launcher::register_store_callbacks(
            win, halvenport::testing::store_window(context), *areas.store, services.account, services.library, recorded,
            [this](std::string_view path) {
                launcher::open_web_app_with_sso({context.runtime, context.sessions}, path, nullptr);
            },
            context.config);
        // Each closure posted to the UI thread is counted once it ran, so a test knows a reply was handled.
        base::set_ui_poster([ran = ran](base::UiClosure closure) {
            // The closure sits behind a shared_ptr so the lambda handed to Qt can be copied even
            // if the closure itself cannot.
            auto shared = std::make_shared<base::UiClosure>(std::move(closure));
            // Queued delivery runs the closure on the application's thread, from its event loop,
            // even when a worker posts it. The counter goes up after the closure returns, so a
            // count that has been reached means the effects are already visible.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [shared, ran] {
                    (*shared)();
                    ++*ran;
                },
                Qt::QueuedConnection);
        });
        // Signing in is done through the config record: token and user are written first, then the
        // session is made to follow them. The session returned is kept as the one whose work must
        // not outlive the account.
        halvenport::testing::change_record(context.config, [&](core::state::config::LauncherConfig& s) {
            s.auth_token = demo.token;
            s.auth_user = json::read_json_record<api::AuthUserInfo>(demo.user_json).value();
        });
        first = testing::follow_config_session(context);
    }

    ~SessionSwitch() override {
        // Workers stop first so they post nothing more, then the closures already queued run while
        // the window and services they may touch still exist. Only then does the normal poster
        // replace the counting one.
        runtime.shutdown(2s);
        QCoreApplication::processEvents();
        ui::install_qt_ui_poster();
    }

    // The user leaves the first account; a switch then signs the other one in.
    void leave(Leave how) {
        if (how == Leave::sign_out) {
            win.account().sign_out();
            return;
        }
        // A switch has two halves: the window lets go of the first account, then the config
        // receives another token and user, as a finished login would leave it. Sign-out returns
        // before the second half, so no account follows.
        win.account().switch_account();
        halvenport::testing::change_record(context.config, [](core::state::config::LauncherConfig& s) {
            s.auth_token = "token-of-amiga";
            s.auth_user = api::AuthUserInfo{.id = "u-amiga", .username = "amiga", .email = "amiga@x"};
        });
        // The new session is not stored, so the fixture's pointer still refers to the session that
        // was left.
        testing::follow_config_session(context);
    }

    // Lets every closure posted so far run, and returns how many have run in all.
    int settle() {
        // The marker queues behind the closures posted before it, so once it has run they have
        // too. A closure that one of them posts in turn lands after the marker and is not waited
        // for. The count returned includes the marker itself.
        bool reached = false;
        base::post_to_ui([&reached] { reached = true; });
        EXPECT_TRUE(wait_until([&] { return reached; }));
        return *ran;
    }

    // Members are destroyed in reverse order, so the environment variable is set before the other
    // members are built and stays set until they are gone.
    test::ScopedEnv test_env{"HALVENPORT_TEST_ENV", "1"};
    testing::FakeBackend backend;
    testing::DemoSession demo;
    base::Runtime runtime;
    launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
    launcher::LauncherServices services;
    halvenport::testing::LoopbackHandles context;
    std::shared_ptr<const Session> first;
    std::unique_ptr<account::LoginWindowState> login_state;
    std::shared_ptr<account::AccountController> controller;
    // Declared before the controller that receives its raw pointer, so the fixture lets go of the
    // controller first.
    std::unique_ptr<social::FriendsWindowState> friends_window;
    std::shared_ptr<social::FriendsController> friends;
    std::shared_ptr<social::SocialAccount> social_account;
    // Must come before the recorder below, which is constructed over this vector.
    std::vector<halvenport::ui::Toast> toasts;
    std::shared_ptr<halvenport::testing::RecordingToasts> recorded =
        std::make_shared<halvenport::testing::RecordingToasts>(toasts);
    int social_windows_closed = 0;
    // Shared with the poster and its queued lambdas, so a closure that runs late still has a valid
    // counter.
    std::shared_ptr<int> ran = std::make_shared<int>(0);
};

// Each case starts work for the first account whose reply the backend holds, then the user leaves;
// once the reply was handled, nothing of it shows or is kept.
TEST_F(SessionSwitch, ALateReplyOfThePreviousAccountReachesNeitherTheNextOneNorTheSignedOutWindow) {
    // One item is enough to give the reply away: if it were applied, the count would be 1 instead
    // of 0 and there would be a row to open.
    const std::string founder_inventory =
        R"([{"id":"f","user_id":"u-1","item_def_id":"founder-badge","name":"Fundador","description":"",)"
        R"("item_type":"badge","rarity":"legendary","acquired_at":""}])";
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        testing::ScriptedReply reply;
        // Starts the first account's work.
        std::function<void(SessionSwitch&)> start;
        // The closures the work posts once its request has ended: the requests of the account's session are
        // cut off when it leaves (what follows them is not sent), others are answered.
        int posts;
        std::function<void(SessionSwitch&)> check;
    };
    const std::vector<Case> cases = {
        {"inventory", "GET", "/api/inventory/me", testing::json_reply(200, founder_inventory),
         [](SessionSwitch& t) {
             // The task is given the first account's session explicitly, so it stays bound to that
             // session after the user has left.
             spawn_inventory_task(t.context.session_tasks(), launcher::make_session_reports(t.win, t.services, nullptr),
                                  t.first);
         },
         0,
         [](SessionSwitch& t) {
             EXPECT_EQ(t.win.profile().inventory_count(), 0);
             EXPECT_EQ(t.win.profile().inventory_rows().size(), 0);
             EXPECT_FALSE(t.win.profile().founder_reward_claimed()) << "the founder flag of the previous account";
             // Asks for the item at index 0, since an item list kept behind the visible rows would
             // still let the detail open.
             t.win.profile().load_inventory(0);
             EXPECT_FALSE(t.win.profile().inventory_detail_open()) << "an item of the previous account is kept";
         }},
        {"friends sync", "GET", "/api/friends", testing::json_reply(200, "[]"),
         [](SessionSwitch& t) {
             t.services.social->spawn_friends_refresh();
             // Shows that the mark was on before leaving; otherwise finding it off afterwards
             // would prove nothing.
             EXPECT_TRUE(t.win.friends().friends_loading());
         },
         2,
         [](SessionSwitch& t) {
             EXPECT_FALSE(t.win.friends().friends_loading()) << "the cut-short sync leaves its loading mark on";
             EXPECT_EQ(t.win.friends().friend_rows().size(), 0);
         }},
        {"catalogue after a purchase", "GET", "/api/store/catalog", testing::json_reply(200, "[]"),
         [](SessionSwitch& t) {
             // The purchase itself is answered at once and only the catalogue request after it is
             // held, so the user leaves between a completed purchase and the end of its follow-up.
             t.backend.route("POST", "/api/users/me/games", testing::json_reply(200, t.demo.user_json));
             t.win.store().checkout().purchase_game(QStringLiteral("emberfold"));
         },
         1,
         [](SessionSwitch& t) {
             EXPECT_FALSE(t.win.store().checkout().checkout_done());
             // The streamed title is evaluated only when the expectation fails, so front() is not
             // called on an empty vector.
             EXPECT_TRUE(t.toasts.empty()) << t.toasts.front().title;
             EXPECT_FALSE(t.win.store().checkout().checkout_busy());
         }},
        {"failed avatar change", "DELETE", "/api/users/me/avatar", testing::json_reply(500, "{}"),
         [](SessionSwitch& t) { t.win.profile().remove_avatar(); }, 1,
         [](SessionSwitch& t) {
             // The held answer is a 500, so the trace to look for is an error toast shown to
             // whoever comes next.
             EXPECT_TRUE(t.toasts.empty()) << t.toasts.front().title;
             EXPECT_FALSE(t.win.profile().profile_upload_busy());
         }},
    };
    for (const Leave how : {Leave::switch_account, Leave::sign_out}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (how == Leave::sign_out ? ", signed out" : ", switched"));
            halvenport::testing::change_record(context.config, [&](core::state::config::LauncherConfig& s) {
                s.auth_token = demo.token;
                s.auth_user = json::read_json_record<api::AuthUserInfo>(demo.user_json).value();
            });
            first = testing::follow_config_session(context);
            // Drains what signing in posted before the toasts are cleared, so neither its closures
            // nor its toasts are taken for those of the case.
            settle();
            toasts.clear();
            testing::ReplyHold hold;
            // The cases are const and each is used for both ways of leaving, so the hold goes on a
            // copy of the reply.
            testing::ScriptedReply held = c.reply;
            held.hold = hold;
            backend.route(c.method, c.path, held);
            c.start(*this);
            // Waits until the request has reached the backend; leaving earlier would test work
            // that had not been sent yet.
            ASSERT_TRUE(wait_until([&] { return hold.waiting() == 1; }));
            int before = 0;
            {
                // Nothing of the work goes on until what the leaving itself posted has run.
                test::HeldThreads workers(runtime, test::HeldThreads::Where::Workers, runtime.worker_count());
                // With all workers held, the work cannot post its closures while the leaving is
                // being counted. If one slipped in before the count was read, the wait below would
                // expect one closure too many.
                ASSERT_TRUE(workers.all_held());
                leave(how);
                before = settle();
                hold.release();
            }
            // If 12 closures had run when the count was taken, the friends sync with its 2 posts
            // waits for 14. For the inventory case, with 0 posts, this is true at once and the
            // settle that follows does the draining.
            ASSERT_TRUE(wait_until([&] { return *ran >= before + c.posts; }));
            settle();
            c.check(*this);
        }
    }
}

// Sign-out and a switch close or clear what the window showed of the account.
TEST_F(SessionSwitch, LeavingAnAccountClearsWhatTheWindowShowedOfIt) {
    for (const Leave how : {Leave::switch_account, Leave::sign_out}) {
        SCOPED_TRACE(how == Leave::sign_out ? "signed out" : "switched");
        halvenport::testing::change_record(context.config, [&](core::state::config::LauncherConfig& s) {
            s.auth_token = demo.token;
            s.auth_user = json::read_json_record<api::AuthUserInfo>(demo.user_json).value();
        });
        first = testing::follow_config_session(context);
        this->friends->show_friends_window();
        ASSERT_NE(this->friends->shown(), nullptr);
        // This local name hides the fixture's controller, which is why the controller is reached
        // through this->.
        social::FriendsState& friends = win.friends();
        // The values set from here on differ from the cleared ones, such as panel view 1 against 0
        // and account id 7 against 0, so a field that is not cleared fails its check.
        friends.friend_rows().set_rows({social::FriendItem{}});
        friends.blocked_user_rows().set_rows({social::BlockedUserItem{}});
        friends.set_friends_loading(true);
        friends.set_friends_panel_view(1);
        friends.set_chat_open(true);
        friends.set_chat_peer_id(QStringLiteral("u-2"));
        friends.set_chat_peer_name(QStringLiteral("Amiga"));
        friends.chat_messages().set_rows({social::ChatMessageItem{}});
        profile::ProfileState& profile = win.profile();
        profile.inventory_rows().set_rows({profile::InventoryRow{}});
        profile.set_inventory_count(1);
        profile.set_founder_reward_claimed(true);
        profile.set_founder_reward_status(QStringLiteral("Pacote de Fundador resgatado com sucesso!"));
        profile.profile_recent_games().set_rows({profile::RecentGameItem{}});
        profile.set_profile_playtime_text(QStringLiteral("3 h"));
        profile.set_profile_email(QStringLiteral("demo@x"));
        profile.set_profile_account_id(7);
        // The counter runs on across both passes, so the check compares with the value just before
        // leaving instead of with 1.
        const int closed_before = social_windows_closed;

        // No settle follows, so the clearing has to be complete by the time this call returns.
        leave(how);
        EXPECT_EQ(social_windows_closed, closed_before + 1) << "the friends window closes";
        EXPECT_EQ(this->friends->shown(), nullptr);
        EXPECT_EQ(friends.friend_rows().size(), 0);
        EXPECT_EQ(friends.blocked_user_rows().size(), 0);
        EXPECT_FALSE(friends.friends_loading());
        EXPECT_EQ(friends.friends_panel_view(), 0);
        EXPECT_FALSE(friends.chat_open());
        EXPECT_EQ(friends.chat_peer_id(), QString());
        EXPECT_EQ(friends.chat_peer_name(), QString());
        EXPECT_EQ(friends.chat_messages().size(), 0);
        EXPECT_EQ(profile.inventory_rows().size(), 0);
        EXPECT_EQ(profile.inventory_count(), 0);
        EXPECT_FALSE(profile.founder_reward_claimed());
        EXPECT_EQ(profile.founder_reward_status(), QString());
        EXPECT_EQ(profile.profile_recent_games().size(), 0);
        EXPECT_EQ(profile.profile_playtime_text(), QString());
        EXPECT_EQ(profile.profile_email(), QString());
        EXPECT_EQ(profile.profile_account_id(), 0);
        // Looks past the window's rows at the friends held by the social account, which could
        // otherwise fill the rows again.
        EXPECT_TRUE(social_account->friends.copy().friends.empty());
    }
}

}  // namespace
}  // namespace halvenport

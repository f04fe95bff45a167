// The inbox handlers against the fake backend's demo world: the panels' loads, the clear, the initial
// load, a realtime push and the sign-out, with what they log.

#include "account/inbox.hpp"
#include "account/main_window_account.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/realtime.hpp"
#include "loopback_fixture.hpp"
#include "profile/own_profile_page.hpp"
#include "record_edit.hpp"

#include "api/client_factory.hpp"
#include "base/runtime.hpp"
#include "core/realtime/inbox.hpp"
#include "fake_backend.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/main_window_pages.hpp"
#include "qt_wait.hpp"
#include "recording_toasts.hpp"
#include "store/store_state.hpp"
#include "test_env.hpp"

#include <QThread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

namespace {

namespace hc = halvenport::core;
using halvenport::launcher::MainWindowState;
using halvenport::test::wait_until;
using halvenport::testing::json_reply;

// Each test gets a fresh fixture from gtest: a window, a feed and a runtime wired to a fake
// backend, with a signed-in record. A test acts through the open menu, the top bar or a direct
// load, then checks three places: the rows and badges of the top bar, the requests the backend
// recorded, and the captured log.
class InboxHandlers : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because the record below needs the demo session's token as well as the
        // backend's URL.
        demo = halvenport::testing::install_demo_world(backend);
        // The test's own thread plays the UI thread, so what the tasks post to it is handled while
        // the test waits or processes events, not in the middle of a run of checks.
        context.ui_thread = QThread::currentThread();
        context.window_lifetime = &win;
        context.config = state;
        context.runtime = &runtime;
        context.clients = halvenport::api::make_clients();
        halvenport::testing::change_record(state, [&](hc::state::config::LauncherConfig& s) {
            s.api_url = backend.base_url();
            s.auth_token = demo.token;
            s.auth_user = halvenport::api::AuthUserInfo{.id = "u-1", .username = "demo"};
        });
        // Follows the edit that puts the URL, token and user into the record. A test that edits
        // the record again has to call this again.
        halvenport::testing::follow_config_session(context);
        halvenport::account::inbox::register_inbox_callbacks(win.top_bar(), halvenport::testing::inbox_links(context),
                                                             feed);
    }

    // Members are destroyed in reverse order, which would take the feed and the window away before
    // the runtime. Stopping the runtime here, while both still exist, keeps a late task from
    // reaching a destroyed one.
    void TearDown() override {
        // What the tasks still post must find the window.
        runtime.shutdown(std::chrono::seconds(5));
        // Runs what the last tasks posted. It follows the shutdown so that events posted during it
        // are handled too.
        QCoreApplication::processEvents();
    }

    // The method has to be compared because routes share a path: after one load and one clear,
    // /api/notifications has two requests, of which one is a DELETE.
    std::size_t requests(std::string_view method, std::string_view path) {
        std::size_t n = 0;
        for (const auto& request : backend.requests_to(path)) n += request.method == method ? 1 : 0;
        return n;
    }
    auto& top_bar() { return win.top_bar(); }
    // Opens a panel as the top bar does, then waits for its load to end.
    bool open_panel(int menu) {
        // Closing first makes each call a real opening, even when the same panel was open before,
        // as in the failure cases that use menu 7 three times in a row.
        win.set_open_menu(0);
        win.set_open_menu(menu);
        // Also true at once when opening shows no indicator, as with rows already in the feed. A
        // true result therefore does not prove that a reply arrived, and callers wait for the rows
        // or the log line they need.
        return wait_until([&] { return !top_bar().inbox_loading(); });
    }

    // Declared first, so it is built before the other members and destroyed after them, and it
    // covers their whole lifetime.
    halvenport::test::LogCapture logs;
    halvenport::testing::FakeBackend backend;
    halvenport::testing::DemoSession demo;
    halvenport::base::Runtime runtime;
    std::shared_ptr<const hc::state::ConfigFile> state = std::make_shared<const hc::state::ConfigFile>();
    MainWindowState win{halvenport::launcher::make_main_window_pages()};
    halvenport::testing::LoopbackHandles context;
    // Shared by the panel callbacks, the initial load and the realtime services. Whether it holds
    // rows decides if opening a panel shows the loading indicator.
    halvenport::account::InboxFeed feed;
};

TEST_F(InboxHandlers, OpeningThePanelsLoadsTheDemoInboxAndMarksItRead) {
    // Menu 7 is the notifications panel and 6 the announcements panel; 0 leaves neither open.
    win.set_open_menu(7);
    // Checked with no wait in between: the indicator must be on by the time the menu call returns,
    // before any reply is handled.
    EXPECT_TRUE(top_bar().inbox_loading()) << "the feed was empty";
    ASSERT_TRUE(wait_until([&] { return top_bar().notification_rows().size() == 3; }));
    EXPECT_FALSE(top_bar().inbox_loading());
    EXPECT_EQ(top_bar().notification_rows().row(0).actor_username, "rafa");
    EXPECT_EQ(top_bar().notification_rows().row(0).kind, "friend_request");
    // The demo inbox has 2 unread notifications, as the initial load test shows. Opening the panel
    // brings the badge to 0 together with the rows.
    EXPECT_EQ(top_bar().unread_notification_count(), 0);
    ASSERT_TRUE(wait_until([&] { return requests("POST", "/api/notifications/read") == 1; }));
    // The two mark-read routes differ: notifications are sent an empty JSON object, announcements
    // no body at all.
    EXPECT_EQ(backend.requests_to("/api/notifications/read").front().body, "{}");
    EXPECT_EQ(backend.requests_to("/api/notifications").front().header("authorization"), "Bearer " + demo.token);
    // The feed keeps its own read state apart from the badge, and it may turn later, so this is
    // waited for.
    ASSERT_TRUE(wait_until([&] { return feed.count_unread_notifications() == 0; }));

    // The mark-read answer waits until the rows were looked at: it marks them read.
    halvenport::testing::ReplyHold marked;
    halvenport::testing::ScriptedReply read_reply = json_reply(204, "");
    read_reply.hold = marked;
    // Routed before the panel opens, so that the first mark-read already meets the held reply.
    backend.route("POST", "/api/announcements/read", read_reply);
    win.set_open_menu(6);
    ASSERT_TRUE(wait_until([&] { return top_bar().notice_rows().size() == 2; }));
    // The demo has one unread announcement, the first row. It still shows as unread because the
    // held answer has not marked it read yet.
    EXPECT_TRUE(top_bar().notice_rows().row(0).unread);
    EXPECT_FALSE(top_bar().notice_rows().row(1).unread);
    EXPECT_EQ(top_bar().notice_rows().row(1).game_id, "emberfold");
    marked.release();
    ASSERT_TRUE(wait_until([&] { return requests("POST", "/api/announcements/read") == 1; }));
    EXPECT_TRUE(backend.requests_to("/api/announcements/read").front().body.empty());

    // Opened again with rows in the feed: shown at once, no indicator, and nothing left to mark read.
    win.set_open_menu(7);
    // Having rows spares the indicator but not the request: the second GET is waited for below.
    EXPECT_FALSE(top_bar().inbox_loading());
    EXPECT_EQ(top_bar().notification_rows().size(), 3);
    ASSERT_TRUE(wait_until([&] { return requests("GET", "/api/notifications") == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(requests("POST", "/api/notifications/read"), 1u) << "unread 0 sends no mark-read";
}

TEST_F(InboxHandlers, FailedLoadsLogTheirTextAndClearTheBadge) {
    // An "error" string in the body replaces the route's own text; a "message" field does not, so
    // the 404 case falls back to the HTTP status. For a 200 whose date cannot be parsed, the log
    // also gets the decoder's detail, which the panel leaves out.
    const struct {
        const char* path;
        int menu;
        halvenport::testing::ScriptedReply reply;
        const char* logged;
        // What the panel says in place of the list: never that it is empty.
        const char* shown;
    } cases[] = {
        {"/api/notifications", 7, json_reply(500, R"({"error":"Banco de dados indisponível"})"),
         "Inbox: notifications not loaded: Banco de dados indisponível", "Banco de dados indisponível"},
        {"/api/notifications",
         7,
         {502, "<html>Bad Gateway</html>", "text/html"},
         "Inbox: notifications not loaded: Erro ao carregar notificações (HTTP 502 Bad Gateway)",
         "Erro ao carregar notificações (HTTP 502 Bad Gateway)"},
        {"/api/notifications", 7,
         json_reply(200, R"({"items":[{"id":"x","kind":"k","title":"t",)"
                         R"("created_at":"ontem"}],"unread":1})"),
         "Inbox: notifications not loaded: Resposta inválida das notificações: error decoding response body",
         "Resposta inválida das notificações"},
        {"/api/announcements", 6, json_reply(404, R"({"message":"no"})"),
         "Inbox: announcements not loaded: Erro ao carregar avisos (HTTP 404 Not Found)",
         "Erro ao carregar avisos (HTTP 404 Not Found)"},
    };
    for (const auto& c : cases) {
        backend.route("GET", c.path, c.reply);
        // Both badges start at 5, so the 0 expected below must come from the failed load and not
        // from a badge that was never set.
        top_bar().set_unread_notification_count(5);
        top_bar().set_unread_notice_count(5);
        ASSERT_TRUE(open_panel(c.menu)) << c.logged;
        // The log grows over all the cases, but each case has a text of its own, so exactly one
        // match is right for every one of them.
        EXPECT_TRUE(wait_until([&] { return logs.count(c.logged) == 1; })) << c.logged << "\n" << logs.text();
        EXPECT_EQ(c.menu == 7 ? top_bar().unread_notification_count() : top_bar().unread_notice_count(), 0) << c.logged;
        EXPECT_TRUE(wait_until([&] { return top_bar().inbox_error() == QString::fromUtf8(c.shown); }))
            << c.logged << ": " << top_bar().inbox_error().toStdString();
    }
    // Summed over all the cases, including the 200 reply that claimed 1 unread but could not be
    // decoded.
    EXPECT_EQ(requests("POST", "/api/notifications/read") + requests("POST", "/api/announcements/read"), 0u);
    EXPECT_EQ(top_bar().notification_rows().size(), 0);
}

TEST_F(InboxHandlers, ANegativeUnreadCountStoresZeroAndMarksNothing) {
    backend.route("GET", "/api/announcements",
                  json_reply(200, R"({"items":[{"id":"a","title":"t","created_at":"2026-01-01T00:00:00Z"}],)"
                                  R"("unread":-4})"));
    ASSERT_TRUE(open_panel(6));
    ASSERT_TRUE(wait_until([&] { return top_bar().notice_rows().size() == 1; }));
    // The item carries no read flag, so its row follows the reply's count: -4 is stored as 0,
    // which leaves no row unread and nothing to mark read.
    EXPECT_FALSE(top_bar().notice_rows().row(0).unread);
    EXPECT_EQ(requests("POST", "/api/announcements/read"), 0u);
}

TEST_F(InboxHandlers, OfflineOrWithoutATokenNothingIsSentAndLoadingIsLeftAlone) {
    // With an empty feed, opening a panel online would turn the indicator on. That it stays off
    // below is therefore due to the offline mode or the missing token.
    feed.replace_notification_items({});
    // Each condition is tried alone: first offline with the token still there, then online with
    // the token removed. The removal comes last because nothing puts the token back.
    for (const bool offline : {true, false}) {
        halvenport::testing::change_record(state, [&](hc::state::config::LauncherConfig& s) {
            halvenport::testing::signed_in_values(s).offline_mode = offline;
            if (!offline) s.auth_token.reset();
        });
        halvenport::testing::follow_config_session(context);
        // The previous pass ended with the indicator switched on by hand.
        top_bar().set_inbox_loading(false);
        win.set_open_menu(0);
        win.set_open_menu(7);
        win.set_open_menu(6);
        EXPECT_FALSE(top_bar().inbox_loading()) << offline;
        // Now the other direction: an indicator that is already on must not be switched off by a
        // load that never starts.
        top_bar().set_inbox_loading(true);
        win.set_open_menu(7);
        EXPECT_TRUE(top_bar().inbox_loading()) << "left as it is";
        // The initial load and the clear, called directly, must hold back their requests as the
        // panels do.
        halvenport::account::inbox::load_inbox(halvenport::testing::inbox_links(context), feed,
                                               halvenport::account::InboxFeed::handle_of(win.top_bar()));
        top_bar().clear_notifications();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(InboxHandlers, ClearEmptiesTheListAtOnceAndDeletesOnTheBackend) {
    ASSERT_TRUE(open_panel(7));
    ASSERT_EQ(top_bar().notification_rows().size(), 3);
    // Opening the panel has already set the badge to 0, so it is raised by hand to give the clear
    // something to reset.
    top_bar().set_unread_notification_count(2);
    top_bar().clear_notifications();
    // No wait here: the list and the badge are emptied before the clear call returns, without
    // waiting for the backend's answer.
    EXPECT_EQ(top_bar().notification_rows().size(), 0);
    EXPECT_EQ(top_bar().unread_notification_count(), 0);
    ASSERT_TRUE(wait_until([&] { return requests("DELETE", "/api/notifications") == 1; }));

    // A failed clear is only logged. The backend counts a request before it picks its reply, so the first
    // clear may meet the new route too: at least one warning, and the list stays empty.
    backend.route("DELETE", "/api/notifications", json_reply(503, "{}"));
    // The list is already empty, yet a second DELETE is expected: the request does not depend on
    // there being rows.
    top_bar().clear_notifications();
    EXPECT_TRUE(wait_until([&] {
        return requests("DELETE", "/api/notifications") == 2 &&
               logs.count("Inbox: clear failed: Erro ao limpar notificações (HTTP 503 Service Unavailable)") >= 1;
    })) << logs.text();
    EXPECT_EQ(top_bar().notification_rows().size(), 0);
}

TEST_F(InboxHandlers, TheInitialLoadFillsBothBadgesAndKeepsTheNoticeBadgeWhenNoticesFail) {
    halvenport::account::inbox::load_inbox(halvenport::testing::inbox_links(context), feed,
                                           halvenport::account::InboxFeed::handle_of(win.top_bar()));
    // Only the notice badge is waited for. The checks after it require that the notifications,
    // their badge and both lists are in place by then.
    ASSERT_TRUE(wait_until([&] { return top_bar().unread_notice_count() == 1; }));
    // Stays at 2, where opening the panel would have brought it to 0.
    EXPECT_EQ(top_bar().unread_notification_count(), 2);
    EXPECT_EQ(top_bar().notification_rows().size(), 3);
    EXPECT_EQ(top_bar().notice_rows().size(), 2);
    EXPECT_FALSE(top_bar().inbox_loading());

    backend.route("GET", "/api/announcements", json_reply(500, "{}"));
    backend.route("GET", "/api/notifications",
                  json_reply(200, R"({"items":[{"id":"n9","kind":"purchase","title":"t",)"
                                  R"("created_at":"2026-01-01T00:00:00Z"}],"unread":1})"));
    // A 4 differs from the 1 loaded before and from 0, so finding it again shows the badge was
    // neither reloaded nor cleared. Opening the panel behaves differently: a failed load there
    // sets the badge to 0.
    top_bar().set_unread_notice_count(4);
    halvenport::account::inbox::load_inbox(halvenport::testing::inbox_links(context), feed,
                                           halvenport::account::InboxFeed::handle_of(win.top_bar()));
    // The drop from three rows to one shows that the second load has been applied.
    ASSERT_TRUE(wait_until([&] { return top_bar().notification_rows().size() == 1; }));
    EXPECT_EQ(top_bar().unread_notification_count(), 1);
    EXPECT_EQ(top_bar().unread_notice_count(), 4) << "no notice badge value without notices";
    EXPECT_EQ(top_bar().notice_rows().size(), 2) << "the notices stay as they were";
    EXPECT_EQ(requests("POST", "/api/notifications/read"), 0u) << "the initial load marks nothing read";
}

// Loads still on their way when the account changes answer for the previous account: the next
// account's inbox stays empty, the indicator goes, and nothing is marked read for either.
TEST_F(InboxHandlers, LoadsAnsweredAfterAnAccountSwitchLeaveTheNextAccountsInboxEmpty) {
    halvenport::testing::ReplyHold held;
    auto notifications = json_reply(200, R"({"items":[{"id":"n9","kind":"purchase","title":"t",)"
                                         R"("created_at":"2026-01-01T00:00:00Z"}],"unread":1})");
    // Both GETs below, from the initial load and from the panel, meet this one hold and are let go
    // together.
    notifications.hold = held;
    backend.route("GET", "/api/notifications", notifications);
    halvenport::account::inbox::load_inbox(halvenport::testing::inbox_links(context), feed,
                                           halvenport::account::InboxFeed::handle_of(win.top_bar()));
    win.set_open_menu(7);
    EXPECT_TRUE(top_bar().inbox_loading());
    // Both requests must have reached the backend under the first session before it is replaced;
    // otherwise they would not be replies for an ended session.
    ASSERT_TRUE(wait_until([&] { return requests("GET", "/api/notifications") == 2; }));

    // The order matters: the session is replaced and the feed emptied while the replies are still
    // held, so they arrive when the next account is already in place.
    context.sessions->replace(context.new_session({backend.base_url(), "other-token", "u-other"}));
    feed.clear_inbox_feed(top_bar());
    held.release();
    // One line for each load, the initial one and the panel's. Once both are logged, the replies
    // have been dealt with, so the empty state checked below is final.
    ASSERT_TRUE(wait_until([&] { return logs.count("Inbox: a reply for a session that has ended was dropped") == 2; }));
    EXPECT_EQ(top_bar().notification_rows().size(), 0);
    EXPECT_EQ(top_bar().unread_notification_count(), 0);
    EXPECT_EQ(top_bar().unread_notice_count(), 0);
    EXPECT_FALSE(top_bar().inbox_loading());
    EXPECT_TRUE(feed.notifications_empty());
    EXPECT_EQ(requests("POST", "/api/notifications/read"), 0u);
}

TEST_F(InboxHandlers, ARealtimePushReachesTheRowsAndTheBadgeAndSignOutEmptiesBoth) {
    auto services = halvenport::launcher::LauncherServices{};
    // The account services receive the inbox services next, which is how signing out gets to empty
    // the feed and the top bar.
    halvenport::account::inbox::install_inbox_services(*services.inbox, feed, win.top_bar());
    halvenport::account::install_account_services(services.account,
                                                  {.inbox = services.inbox, .avatar = services.avatar}, win.account(),
                                                  std::make_shared<halvenport::profile::OwnProfilePage>(win.profile()));
    // The game and bridge services are not installed in this test, so these two handlers get empty
    // bodies for events passed on to them.
    services.game->forward_realtime_event_to_games = [](const hc::realtime::WsServerNotification&) {};
    services.bridge->handle_p2p_signal = [](const hc::realtime::WsServerNotification&) {};
    // Handed to open_session, which passes in the session it made, so the notice events are
    // subscribed on that very session.
    const halvenport::launcher::SessionSubscribers subscribers{
        [&](const std::shared_ptr<const halvenport::app::Session>& made,
            const halvenport::account::SessionOpenLinks& handles) {
            halvenport::launcher::subscribe_notice_events(&win.store(), made, handles.sessions,
                                                          std::make_shared<halvenport::testing::RecordingToasts>(),
                                                          services.store, services.inbox);
        }};
    const auto session = halvenport::launcher::open_session(context.session_open(), subscribers,
                                                            {backend.base_url(), demo.token, ""}, "online");
    context.sessions->replace(session);
    auto connection = session->realtime();
    // A push sent before the connection is up would find no one to receive it.
    ASSERT_TRUE(wait_until([&] { return backend.realtime_connection_count() == 1; }));

    demo.push_inbox_news();
    // Nothing has loaded the inbox here, so the badges count from 0 and each reaches 1 through the
    // push alone; the demo's own 2 unread notifications do not count.
    ASSERT_TRUE(wait_until([&] { return top_bar().unread_notification_count() == 1; }));
    ASSERT_TRUE(wait_until([&] { return top_bar().unread_notice_count() == 1; }));
    EXPECT_EQ(top_bar().notification_rows().row(0).id, "n-live-1");
    EXPECT_EQ(top_bar().notice_rows().row(0).id, "a-live-1");

    // A default record carries no signed-in user, so applying it is the sign-out. Rows and badges
    // must be empty when the call returns, with no wait.
    services.account->apply_user_to_main_window(hc::state::config::LauncherConfig{}, false, false);
    EXPECT_EQ(top_bar().notification_rows().size(), 0);
    EXPECT_EQ(top_bar().notice_rows().size(), 0);
    EXPECT_EQ(top_bar().unread_notification_count(), 0);
    EXPECT_EQ(top_bar().unread_notice_count(), 0);
    if (connection) (void)connection->queue_disconnect();
}

// The reply check alone: what each failing reply becomes.
TEST(InboxReplyCheck, StatusesAndBodiesGiveTheRouteText) {
    // A success status passes whatever the body holds, even text that is not JSON. For failures, a
    // null "error" counts as none and gives the status text, and 599 shows what stands in for a
    // status with no known name.
    const struct {
        int status;
        std::string body;
        std::string expected;  // "" passes
    } cases[] = {
        {200, "", ""},
        {204, "not json", ""},
        {500, R"({"error":"Falhou"})", "Falhou"},
        {500, R"({"error":null})", "Erro ao carregar avisos (HTTP 500 Internal Server Error)"},
        {502, "<html/>", "Erro ao carregar avisos (HTTP 502 Bad Gateway)"},
        {599, "", "Erro ao carregar avisos (HTTP 599 <unknown status code>)"},
    };
    for (const auto& c : cases) {
        halvenport::api::HttpResponse reply;
        reply.head.status = c.status;
        reply.body = c.body;
        // The second argument is the action put after "Erro ao " in the fallback text.
        const auto checked = hc::realtime::inbox::check_inbox_reply(reply, "carregar avisos");
        // A passing reply is turned into an empty string, so passes and failures go through the
        // same comparison.
        EXPECT_EQ(checked ? std::string() : checked.error().message(), c.expected) << c.status << c.body;
    }
}

}  // namespace

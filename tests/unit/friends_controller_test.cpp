// The friends area against the fake backend's demo world: the sync into both windows, the friend
// actions of both windows, invitations and joining, the clipboard and the friends window's handle.
#include "account/main_window_account.hpp"
#include "account/main_window_user.hpp"
#include "launcher/launcher.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_pages.hpp"
#include "profile/profile_links.hpp"
#include "record_edit.hpp"

#include "account/account_state.hpp"
#include "api/client_factory.hpp"
#include "base/runtime.hpp"
#include "fake_backend.hpp"
#include "launcher/frame/main_window.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher_links_fixture.hpp"
#include "library/library_state.hpp"
#include "loopback_fixture.hpp"
#include "profile/profile_state.hpp"
#include "qml_harness.hpp"
#include "qt_wait.hpp"
#include "recording_toasts.hpp"
#include "social/friends_controller.hpp"
#include "social/friends_state.hpp"
#include "social/interface/friend_item.hpp"
#include "social/interface/friends_window_state.hpp"
#include "social/interface/social_services.hpp"
#include "social/presence_controller.hpp"
#include "social/social_wiring.hpp"
#include "social_links_fixture.hpp"
#include "test_env.hpp"
#include "ui/style.hpp"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
using halvenport::test::wait_until;
using testing::FakeBackend;
using testing::json_reply;

// Fixture that runs the friends controller against a fake backend reached over loopback, with the
// desktop window host replaced by lambdas that record what they were asked to do. Calls go in
// through the main window state or the friends window state, requests end up in the backend's
// record, and results are read back from both states, from the toasts and from the vectors below.
// The test body plays the UI thread, so what workers post to it arrives while a wait runs or
// events are processed.
class FriendsController : public ::testing::Test {
protected:
    // The order of the steps matters. The services object is reset first, then handed to the
    // installation, and the hooks below are replaced after that, because replacing goes through
    // the game and bridge pointers and the stubs have to be the ones in place when a test acts.
    // The controller comes last, once the session is signed in and the links and hooks are set.
    FriendsController() {
        demo = testing::install_demo_world(backend, {.social_circle = true});
        services = halvenport::launcher::LauncherServices{};
        context = testing::loopback_handles_over(win, runtime, backend.base_url());
        areas = launcher::install_launcher_services(win, services, app::net_bridge::NetBridge::create({}), recorded,
                                                    testing::launcher_links(context));
        // Stands in for the sending of an invitation: the four arguments are kept in the order
        // they came, and the answer is whatever the test put in invite_queued. True leads to the
        // "CONVITE ENVIADO" toast, false to "CONVITE NÃO ENVIADO".
        services.game->send_game_invite = [this](const std::string& target, const std::string& game_id,
                                                 const std::string& game_name, const std::string& connect) {
            invites.push_back({target, game_id, game_name, connect});
            return invite_queued;
        };
        // Both hosting hooks read the same optional, so the snapshot and the yes-or-no answer
        // cannot disagree. They look at it when called, which lets a test start hosting after the
        // controller was made.
        services.bridge->hosted_game_snapshot = [this]() -> std::optional<app::HostedGameSnapshot> { return hosted; };
        services.bridge->is_hosting_game = [this] { return hosted.has_value(); };
        // A join in these tests ends in a failed connection. The text given here is what later
        // stands at the end of the error toast, so the join test can tell that the message came
        // through from this call.
        services.bridge->connect_friend_game = [](const std::string&, const std::string&)
            -> boost::asio::awaitable<std::expected<boost::asio::ip::udp::endpoint, std::string>> {
            co_return std::unexpected(std::string("sem rota"));
        };
        win.library().on_select_game().set_handler([this](const QString& id) { selected.push_back(id); });
        win.on_refresh_all().set_handler([this](int page) { pages.push_back(page); });

        *areas.social_links = testing::social_links(context);
        // Signing in takes two steps: the token and the user go into the configuration record,
        // then the session is made to follow that record. The reference captures are fine here
        // because the edit is done before the constructor goes on to use the result.
        halvenport::testing::change_record(context.config, [&](core::state::config::LauncherConfig& s) {
            s.auth_token = demo.token;
            s.auth_user = json::read_json_record<api::AuthUserInfo>(demo.user_json).value();
        });
        halvenport::testing::follow_config_session(context);

        social::FriendsWindowLinks host;
        // The fixture owns the window state and the controller gets a bare pointer to it. A
        // further call would replace the state and end the earlier one, so windows_made lets a
        // test check that a second opening did not come here again.
        host.create = [this](std::string&) {
            window_state = std::make_unique<social::FriendsWindowState>();
            ++windows_made;
            return window_state.get();
        };
        host.show = [this](social::FriendsWindowState&) { shown.push_back("show"); };
        host.hide = [this](social::FriendsWindowState&) { shown.push_back("hide"); };
        host.minimize = [this](social::FriendsWindowState&) { shown.push_back("minimize"); };
        host.restore_launcher = [this] { shown.push_back("restore"); };
        // The conversations and the social account are the ones from the installed areas, not new
        // ones. That sharing is what makes an unread count raised by a realtime message visible in
        // the lists this controller fills.
        controller = launcher::make_friends_controller(
            win, *areas.social_links, context.game_session(), services, recorded, std::move(host),
            std::make_shared<social::SocialWindows>(), areas.conversations, areas.social_account);
    }

    // The connection is told to go and its slot is emptied before the runtime stops, so nothing
    // new arrives from it. Events are processed after the shutdown, since workers can post to the
    // UI thread until then, and those closures still find the window states alive: members are
    // destroyed only after this body has finished.
    ~FriendsController() override {
        if (connection) (void)connection->queue_disconnect();
        context.realtime->with([](auto& slot) { slot.reset(); });
        runtime.shutdown(2s);
        QCoreApplication::processEvents();
    }

    // Opens the window the way the main window does and waits until its loading mark is off. The
    // checks are EXPECT ones because an ASSERT cannot leave a function that returns a value. It
    // works signed out too, where loading is already off, and it can be called again for a window
    // that was hidden.
    social::FriendsWindowState& open_window() {
        win.friends().open_friends_window();
        EXPECT_NE(window_state, nullptr);
        EXPECT_TRUE(wait_until([&] { return !window_state->friends_loading(); }));
        return *window_state;
    }

    // Counts the list requests recorded since the backend started, the one from opening the window
    // included. Tests therefore note the count first and compare the difference, or reckon with
    // that first request.
    std::size_t list_requests() { return backend.requests_to("/api/friends").size(); }

    // The signed-in session with its realtime connection open, as after a sign-in.
    void connect_realtime() {
        // The pointer is kept in a member so that the destructor can disconnect it. It may be null
        // when no session was opened, hence the test before connected() is asked. The ASSERT below
        // leaves this helper alone, not the test that called it.
        connection = context.reopen_session(*services.account, backend.base_url(), demo.token);
        ASSERT_TRUE(wait_until([&] { return connection && connection->connected(); }));
    }

    // Clears the token and the user together, then lets the session follow the record, the reverse
    // of what the constructor does.
    void sign_out() {
        halvenport::testing::change_record(context.config, [](core::state::config::LauncherConfig& s) {
            s.auth_token.reset();
            s.auth_user.reset();
        });
        halvenport::testing::follow_config_session(context);
    }

    // One recorded call of the invitation hook. The connect text is what the invited side gets for
    // reaching the game, for example "p2p:u-1" when u-1 invites.
    struct Invite {
        std::string target, game_id, game_name, connect;
    };

    // Members are destroyed from the bottom up, so the order here is part of the fixture. The
    // backend comes first and goes last, after the runtime whose tasks talk to it, and the
    // controller is released before the window state and the main state it was given.
    FakeBackend backend;
    testing::DemoSession demo;
    base::Runtime runtime{base::Runtime::Options{.worker_threads = 2}};
    launcher::LauncherServices services;
    // The conversations the controllers share with the realtime messages.
    launcher::InstalledAreas areas;
    halvenport::testing::LoopbackHandles context;
    launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
    std::unique_ptr<social::FriendsWindowState> window_state;
    std::shared_ptr<social::FriendsController> controller;
    core::realtime::RealtimeConnectionPtr connection;
    int windows_made = 0;
    std::vector<std::string> shown;
    std::vector<halvenport::ui::Toast> toasts;
    // Has to stand below the toasts vector, which it is built from: initialisers run in the order
    // of declaration.
    std::shared_ptr<halvenport::testing::RecordingToasts> recorded =
        std::make_shared<halvenport::testing::RecordingToasts>(toasts);
    std::vector<Invite> invites;
    bool invite_queued = true;
    // Empty means that no game is hosted. Giving it a value is all a test does to start hosting.
    std::optional<app::HostedGameSnapshot> hosted;
    std::vector<QString> selected;
    std::vector<int> pages;
};

TEST_F(FriendsController, OpeningSyncsBothWindowsWithUnreadCountsAndBlockedUsers) {
    // Opened beforehand so that the check after the opening shows the panel being closed by it,
    // and not merely closed from the start.
    win.friends().set_friends_panel_open(true);
    social::FriendsWindowState& w = open_window();
    EXPECT_FALSE(win.friends().friends_panel_open());
    EXPECT_EQ(shown, std::vector<std::string>{"show"});
    EXPECT_TRUE(w.signed_in());
    EXPECT_EQ(w.own_display_name(), "Demo");
    EXPECT_EQ(w.own_avatar_letter(), "D");
    EXPECT_EQ(w.own_friend_code(), 1001);

    // amiga, bia and nico are friends; rafa's request shows only in the main window.
    ASSERT_EQ(w.friends().size(), 3);
    EXPECT_EQ(w.friend_count(), 3);
    // Two of the three friends count as online. The total above and this number come from the same
    // list, so a friend being offline lowers this one and leaves the total alone.
    EXPECT_EQ(w.online_count(), 2) << "nico is offline";
    EXPECT_EQ(w.action_message(), "");
    // The main window is filled apart from the friends window, so it needs its own wait. Four rows
    // are the three friends plus rafa's open request, while the friend count below stays at three
    // and the request is counted by itself.
    ASSERT_TRUE(
        wait_until([&] { return !win.friends().friends_loading() && win.friends().friend_rows().size() == 4; }));
    EXPECT_EQ(win.friends().friends_count(), 3);
    EXPECT_EQ(win.friends().incoming_request_count(), 1);
    const auto rows = win.friends().friend_rows().rows();
    const auto nico = std::ranges::find(rows, QString("nico"), &social::FriendItem::username);
    ASSERT_NE(nico, rows.end());
    EXPECT_EQ(nico->unread_count, 2);
    const auto bia = std::ranges::find(rows, QString("bia"), &social::FriendItem::username);
    ASSERT_NE(bia, rows.end());
    EXPECT_TRUE(bia->is_hosting);
    ASSERT_EQ(win.friends().blocked_user_rows().size(), 1);
    EXPECT_EQ(win.friends().blocked_user_rows().row(0).label, "Troll (@troll)");
    // The shared social state holds the same four entries as the panel, the request included. It
    // has to be read inside with(), since other threads may use it.
    EXPECT_TRUE(areas.social_account->friends.with(
        [](core::realtime::SocialState& s) { return s.loaded && s.friends.size() == 4; }));

    // A second opening keeps the window and its callbacks, and empties the notice.
    w.set_action_message("velho");
    win.friends().open_friends_window();
    EXPECT_EQ(windows_made, 1);
    EXPECT_EQ(w.action_message(), "");
}

// The panel and the friends window list the same friend: both rows show the count of the one
// conversation, each changed in place once by a message and once by reading it.
TEST_F(FriendsController, BothFriendListsFollowTheConversationsUnreadCountOneRowChangeEach) {
    // Connected before the window opens, so the message pushed further down has a connection to
    // travel over. Pushing earlier than connected() would leave it without a receiver.
    connect_realtime();
    social::FriendsWindowState& w = open_window();
    ASSERT_TRUE(wait_until([&] { return win.friends().friend_rows().size() == 4; }));
    ui::GadgetListModel<social::FriendItem>& panel = win.friends().friend_rows();
    ui::GadgetListModel<social::FriendItem>& window = w.friends();
    // Gives the row's place or -1, because the two lists are of different length and amiga need
    // not have the same row number in both. The places are taken once and stay valid as long as
    // neither list is rebuilt, which the reset spies check.
    const auto index_of = [](const ui::GadgetListModel<social::FriendItem>& rows) {
        const auto found = std::ranges::find(rows.rows(), QString("u-2"), &social::FriendItem::user_id);
        return found == rows.rows().end() ? -1 : static_cast<int>(found - rows.rows().begin());
    };
    const int in_panel = index_of(panel);
    const int in_window = index_of(window);
    ASSERT_GE(in_panel, 0);
    ASSERT_GE(in_window, 0);
    ASSERT_EQ(panel.row(in_panel).unread_count, 0);
    ASSERT_EQ(window.row(in_window).unread_count, 0);
    // The spies are attached after both lists have been filled, so the filling is not counted. A
    // dataChanged means a row changed in place. A modelReset would mean the list was rebuilt,
    // which in a view loses things such as the scroll position.
    QSignalSpy panel_changed(&panel, &QAbstractItemModel::dataChanged);
    QSignalSpy panel_reset(&panel, &QAbstractItemModel::modelReset);
    QSignalSpy window_changed(&window, &QAbstractItemModel::dataChanged);
    QSignalSpy window_reset(&window, &QAbstractItemModel::modelReset);

    backend.push_realtime_to("u-1", nlohmann::json{{"type", "direct_message"},
                                                   {"id", "m-u"},
                                                   {"sender_id", "u-2"},
                                                   {"sender_username", "amiga"},
                                                   {"sender_display_name", "Amiga"},
                                                   {"sender_avatar_letter", "A"},
                                                   {"recipient_id", "u-1"},
                                                   {"content", "oi!"},
                                                   {"created_at", "2026-12-18T09:30:00Z"}}
                                        .dump());
    // The toast marks the end of the wait, and the counts are read straight after it without
    // another one. Both lists therefore have to be up to date by the time the toast can be seen.
    ASSERT_TRUE(wait_until([&] { return !toasts.empty(); }));
    EXPECT_EQ(panel.row(in_panel).unread_count, 1);
    EXPECT_EQ(window.row(in_window).unread_count, 1);
    ASSERT_EQ(panel_changed.size(), 1);
    // The first argument of dataChanged is the top left index of the change, so its row tells that
    // amiga's row changed and not some other one.
    EXPECT_EQ(panel_changed[0][0].toModelIndex().row(), in_panel);
    ASSERT_EQ(window_changed.size(), 1);
    EXPECT_EQ(window_changed[0][0].toModelIndex().row(), in_window);

    // Reading the conversation in the panel reads it in both lists.
    win.friends().open_chat("u-2");
    EXPECT_EQ(panel.row(in_panel).unread_count, 0);
    EXPECT_EQ(window.row(in_window).unread_count, 0);
    // One change came from the message and one from the reading, which makes two for each list. A
    // count of three would mean that a row was written again with nothing new in it.
    EXPECT_EQ(panel_changed.size(), 2);
    EXPECT_EQ(window_changed.size(), 2);
    EXPECT_EQ(panel_reset.size(), 0);
    EXPECT_EQ(window_reset.size(), 0);
}

TEST_F(FriendsController, SignedOutOpeningAsksForASignInAndSendsNothing) {
    // Signed out before the first opening, so the window is made without an account. The last
    // check then covers the whole test: the backend has recorded no request at all, from the
    // set-up onwards.
    sign_out();
    social::FriendsWindowState& w = open_window();
    EXPECT_FALSE(w.signed_in());
    EXPECT_FALSE(w.friends_loading());
    EXPECT_EQ(w.action_message(), "Faça login para ver seus amigos.");
    EXPECT_EQ(list_requests(), 0u);

    // Without a token no action sends anything or shows any text.
    w.send_friend_request("bia");
    win.friends().send_friend_request("bia");
    win.friends().block_user("u-bia");
    win.friends().copy_friend_code();
    EXPECT_EQ(w.action_message(), "Faça login para ver seus amigos.");
    EXPECT_EQ(win.friends().friend_request_status(), "");
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(FriendsController, ARequestIsTrimmedShowsItsProgressThenTheReply) {
    social::FriendsWindowState& w = open_window();
    // White space alone stops before any text is set, so the line stays empty and no request goes
    // out. The single request found further down confirms it.
    w.send_friend_request("   ");
    EXPECT_EQ(w.action_message(), "");
    w.send_friend_request("  ninguem \t");
    // Read without a wait: the progress text is set within the call itself, and the server's words
    // replace it later.
    EXPECT_EQ(w.action_message(), "Enviando solicitação...");
    ASSERT_TRUE(wait_until([&] { return w.action_message() == "Usuário não encontrado"; }));
    const auto sent = backend.requests_to("/api/friends/request");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"target":"ninguem"})");

    // The same request from the main window reports to that window's own status line. The friends
    // window's line still holds the earlier answer afterwards, which is checked last.
    win.friends().send_friend_request(" @amiga ");
    EXPECT_EQ(win.friends().friend_request_status(), "Enviando pedido de amizade...");
    ASSERT_TRUE(wait_until([&] {
        return win.friends().friend_request_status() == "Vocês já são amigos ou já existe um pedido pendente";
    }));
    EXPECT_EQ(w.action_message(), "Usuário não encontrado") << "each window keeps its own feedback line";
}

TEST_F(FriendsController, APastedCodeLosesUnicodeWhiteSpaceAtBothEnds) {
    social::FriendsWindowState& w = open_window();
    // No-break and ideographic spaces alone are no target.
    w.send_friend_request(QStringLiteral("\u00a0\u3000 "));
    win.friends().send_friend_request(QStringLiteral("\u2003\u00a0"));
    EXPECT_EQ(w.action_message(), "");
    EXPECT_EQ(win.friends().friend_request_status(), "");

    // A code copied from a web page, with a no-break space on each side.
    w.send_friend_request(QStringLiteral("\u00a0#4242\u00a0"));
    // A narrow no-break space and a tab in front, a paragraph separator behind. Trimming that knew
    // ASCII white space alone would send these along with the target.
    win.friends().send_friend_request(QStringLiteral("\u202f\t@ami ga\u2029"));
    ASSERT_TRUE(wait_until([&] { return backend.requests_to("/api/friends/request").size() == 2; }));
    std::vector<std::string> bodies;
    for (const auto& request : backend.requests_to("/api/friends/request")) bodies.push_back(request.body);
    // The two requests are under way together and may be recorded in either order. Sorting settles
    // it, because "#" comes before "@" in ASCII.
    std::ranges::sort(bodies);
    // White space inside a target stays.
    EXPECT_EQ(bodies, (std::vector<std::string>{R"({"target":"#4242"})", R"({"target":"@ami ga"})"}));
}

TEST_F(FriendsController, AFailedAnswerDoesNotRefreshAFailedBlockDoes) {
    open_window();
    // Taken after the opening, whose own list request is thereby left out of the comparison below.
    const std::size_t before = list_requests();
    win.friends().answer_friend_request("f-404", "accept");
    ASSERT_TRUE(
        wait_until([&] { return win.friends().friend_request_status() == "Pedido de amizade não encontrado"; }));
    win.friends().block_user("u-ninguem");
    ASSERT_TRUE(wait_until([&] { return win.friends().friend_request_status() == "Usuário não encontrado"; }));
    // Exactly one more list request than before: the refused block asked for the list again, the
    // refused answer did not. With a refresh after both, the count would go on to before + 2.
    ASSERT_TRUE(wait_until([&] { return list_requests() == before + 1; }));

    // An accepted request refreshes: rafa becomes a friend in both windows.
    win.friends().answer_friend_request("f-3", "accept");
    // The accepted request moves rafa from the requests to the friends: three friends become four
    // and the one incoming request becomes none.
    ASSERT_TRUE(wait_until([&] { return window_state->friend_count() == 4; }));
    EXPECT_EQ(win.friends().friend_request_status(), "Resposta enviada com sucesso!");
    EXPECT_EQ(win.friends().incoming_request_count(), 0);
}

TEST_F(FriendsController, AFailedFriendListChangesOnlyTheBlockedRows) {
    open_window();
    ASSERT_TRUE(wait_until([&] { return win.friends().blocked_user_rows().size() == 1; }));
    // Replaces the list's route from here on, after the first sync has filled both windows. The
    // blocked users have a route of their own and go on being answered.
    backend.route("GET", "/api/friends", json_reply(500, ""));
    // Set by hand so that the wait below has something to wait for. Without it the mark could
    // still be off when first looked at, and the checks would run before the refresh had ended.
    win.friends().set_friends_loading(true);
    win.friends().unblock_user("u-troll");
    ASSERT_TRUE(wait_until([&] { return !win.friends().friends_loading(); }));
    EXPECT_EQ(win.friends().blocked_user_rows().size(), 0);
    EXPECT_EQ(win.friends().friend_request_status(), "Usuário desbloqueado.");
    // One request from the opening and one from the refresh after the unblocking. The second one
    // failed, so the four rows of the panel and the three friends of the window stay as they were.
    EXPECT_EQ(list_requests(), 2u);
    EXPECT_EQ(win.friends().friend_rows().size(), 4);
    EXPECT_EQ(window_state->friend_count(), 3);
}

TEST_F(FriendsController, RemovingByUserIdWithASlashKeepsItOneSegment) {
    open_window();
    win.friends().remove_friend("u-2/x");
    ASSERT_TRUE(wait_until([&] { return win.friends().friend_request_status() == "Amizade não encontrada"; }));
    // The slash inside the id travels as %2F. Left as it is, "u-2/x" would become two path
    // segments and address something other than one friend.
    EXPECT_EQ(backend.requests_to("/api/friends/u-2%2Fx").size(), 1u);
    win.friends().remove_friend("u-2");
    ASSERT_TRUE(wait_until([&] { return window_state->friend_count() == 2; }));
    EXPECT_EQ(win.friends().friend_request_status(), "Amizade desfeita com sucesso.");
}

TEST_F(FriendsController, AnEventRefreshLeavesTheHiddenWindowAloneAMainActionUpdatesIt) {
    social::FriendsWindowState& w = open_window();
    // The services name the friends window while it is shown. After the closing they name none,
    // although the controller still keeps the hidden state and hands out the same one.
    ASSERT_NE(services.social->friends_window(), nullptr);
    w.close_window();
    EXPECT_EQ(shown.back(), "hide");
    EXPECT_EQ(services.social->friends_window(), nullptr);
    EXPECT_EQ(controller->shown(), nullptr);
    EXPECT_EQ(controller->friends_window(), &w);

    // A number the demo world cannot produce, so any write to the hidden window would show. The
    // loading mark set next lets the wait notice the end of the refresh, as the main window is
    // still updated.
    w.set_friend_count(99);
    win.friends().set_friends_loading(true);
    services.social->refresh_friends_after_event();
    ASSERT_TRUE(wait_until([&] { return !win.friends().friends_loading(); }));
    EXPECT_EQ(w.friend_count(), 99);

    win.friends().remove_friend("u-2");
    // An action of the user in the main window does reach the hidden window: the 99 is replaced by
    // the two friends left after the removal.
    ASSERT_TRUE(wait_until([&] { return w.friend_count() == 2; }));
    services.social->hide_social_windows();
    EXPECT_EQ(shown.back(), "hide");
}

TEST_F(FriendsController, InvitationsNameTheRunningOrHostedGameAndTellAFailure) {
    win.friends().invite_friend("u-2", "amiga");
    EXPECT_TRUE(invites.empty()) << "neither running nor hosting";
    EXPECT_TRUE(toasts.empty());

    // Hosting without a running game is enough to invite. The snapshot is given an id and an
    // address, yet the invitation carries the title "Emberfold", and its connect text is built
    // from the own user id instead of the address.
    hosted = app::HostedGameSnapshot{"emberfold", "127.0.0.1:4000"};
    win.friends().invite_friend("u-2", "amiga");
    ASSERT_EQ(invites.size(), 1u);
    EXPECT_EQ(invites[0].target, "amiga");
    EXPECT_EQ(invites[0].game_id, "emberfold");
    EXPECT_EQ(invites[0].game_name, "Emberfold");
    EXPECT_EQ(invites[0].connect, "p2p:u-1");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "CONVITE ENVIADO");
    EXPECT_EQ(toasts[0].detail, "Partida de Emberfold");

    // Hosting Emberfold goes on, so this also settles which game wins: the running one is named in
    // the invitation. It is recorded for u-1, the signed-in account, which the next test shows to
    // be needed.
    context.game_activity->set_running({.game_id = "the-gloam", .game_name = "The Gloam", .user_id = "u-1"});
    invite_queued = false;
    social::FriendsWindowState& w = open_window();
    w.invite_friend("u-bia", "bia");
    // The hook was called although it then answers false, so a second entry is recorded. The
    // refusal is told by an error toast, also when the invitation was made in the friends window.
    ASSERT_EQ(invites.size(), 2u);
    EXPECT_EQ(invites[1].game_name, "The Gloam");
    EXPECT_EQ(toasts.back().title, "CONVITE NÃO ENVIADO");
    EXPECT_EQ(toasts.back().kind, "error");
    EXPECT_EQ(toasts.back().message, "Sem conexão com o Halvenport. Tente novamente.");
}

// A game left running for another account is not the signed-in account's to invite friends into.
TEST_F(FriendsController, AGameOfAnotherAccountIsNotOneToInviteInto) {
    // The running game belongs to u-2 while u-1 is signed in. The mismatch counts as no game, and
    // as with no game there is neither an invitation nor a toast.
    context.game_activity->set_running({.game_id = "emberfold", .game_name = "Emberfold", .user_id = "u-2"});
    win.friends().invite_friend("u-2", "amiga");
    EXPECT_TRUE(invites.empty());
    EXPECT_TRUE(toasts.empty());
    context.game_activity->end();
}

TEST_F(FriendsController, JoiningAnUnknownUserShowsAmigoAndSelectsTheGame) {
    win.friends().set_friends_panel_open(true);
    win.friends().join_friend("u-ninguem", "");
    // The first toast, the closed panel, the page and the selected game are all there when the
    // call returns. Only the outcome of the connection has to be waited for.
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts[0].title, "ENTRANDO NO JOGO");
    EXPECT_EQ(toasts[0].message, "Conectando ao mundo de Amigo...");
    EXPECT_FALSE(win.friends().friends_panel_open());
    EXPECT_EQ(pages, std::vector<int>{1});
    EXPECT_EQ(selected, std::vector<QString>{"emberfold"});
    // The connection runs as a coroutine and fails at once in the fixture's stub, whose "sem rota"
    // ends the second toast's message.
    ASSERT_TRUE(wait_until([&] { return toasts.size() == 2; }));
    EXPECT_EQ(toasts[1].title, "ERRO AO CONECTAR");
    EXPECT_EQ(toasts[1].message, "Não foi possível conectar ao mundo de : sem rota");
}

TEST_F(FriendsController, CopyingTheCodeConfirmsInEachWindowAndNothingWhenSignedOut) {
    test::TempDir bin;
    const auto record = bin / "copied";
    {
        // The stream lives in its own block so that the script is written out and closed before it
        // is run: Linux refuses to execute a file that is still open for writing. The script
        // writes to a .tmp name and then renames it, so once the record exists it is complete.
        std::ofstream script(bin / "wl-copy");
        script << "#!/bin/sh\n{ printf 'args:%s\\n' \"$*\"; /bin/cat; } > '" << record.string() << ".tmp'\n/bin/mv '"
               << record.string() << ".tmp' '" << record.string() << "'\n";
    }
    std::filesystem::permissions(bin / "wl-copy", std::filesystem::perms::owner_all);
    // The stub's directory comes first and hides an installed wl-copy. The variable is put back
    // when the test ends.
    test::ScopedEnv path("PATH", (bin.path().string() + ":/usr/bin:/bin").c_str());

    win.friends().copy_friend_code();
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(record); }));
    // No arguments, and the code arrived on standard input without a line break after it. In the
    // argument list it would stand on the first line.
    EXPECT_EQ(test::read_text(record), "args:\n#1001");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "CÓDIGO COPIADO");
    EXPECT_EQ(toasts[0].icon, "D");
    EXPECT_EQ(toasts[0].message, "Seu Friend Code #1001 foi copiado para a área de transferência!");

    social::FriendsWindowState& w = open_window();
    w.copy_friend_code();
    EXPECT_EQ(w.action_message(), "Código #1001 copiado!");

    sign_out();
    // Emptied because the confirmation from before would otherwise still stand there and hide
    // whether the signed-out copy wrote anything. The toast count stays at one, since the friends
    // window confirms in its own line.
    w.set_action_message("");
    w.copy_friend_code();
    win.friends().copy_friend_code();
    EXPECT_EQ(w.action_message(), "");
    EXPECT_EQ(toasts.size(), 1u);
}

// The window acts for the account it was made for: switched from another thread, until the account's end
// reaches the UI thread the window is still there, and a click in it does nothing for the next account.
TEST_F(FriendsController, TheWindowOfAnAccountThatLeftActsForNobodyBeforeItGoes) {
    social::FriendsWindowState& w = open_window();
    halvenport::testing::change_record(context.config, [](core::state::config::LauncherConfig& s) {
        api::AuthUserInfo amiga;
        amiga.id = "u-3";
        amiga.username = "amiga";
        amiga.account_id = 3003;
        s.auth_user = amiga;
        s.auth_token = "amiga-token";
    });
    // Replacing the session on another thread keeps the UI thread from learning of it at once, and
    // join() makes sure the new session is in place before the click. No events are processed in
    // between, so the window is still the first account's when it is used.
    std::thread([&] {
        context.sessions->replace(context.new_session({backend.base_url(), "amiga-token", "u-3"}));
    }).join();
    w.set_action_message("");
    w.copy_friend_code();
    EXPECT_EQ(w.action_message(), "") << "the next account's friend code shown in the last one's window";
}

TEST(Clipboard, WlCopyFirstThenXclipThenNothing) {
    test::TempDir bin;
    // Makes a program of the given name that records its arguments and its standard input, and
    // returns where the record will be. The rename at the end of the script lets the existence of
    // that file stand for a finished call.
    const auto write_stub = [&](const char* name) {
        const auto record = bin / (std::string(name) + ".out");
        std::ofstream script(bin / name);
        script << "#!/bin/sh\n{ printf 'args:%s\\n' \"$*\"; /bin/cat; } > '" << record.string() << ".tmp'\n/bin/mv '"
               << record.string() << ".tmp' '" << record.string() << "'\n";
        script.close();
        std::filesystem::permissions(bin / name, std::filesystem::perms::owner_all);
        return record;
    };
    const auto xclip = write_stub("xclip");
    // PATH holds nothing but the stub directory, so a wl-copy installed on the machine is not
    // found. The stubs can do with that because they call their tools by full path.
    test::ScopedEnv path("PATH", bin.path().string().c_str());
    social::copy_to_clipboard("#42");
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(xclip); }));
    EXPECT_EQ(test::read_text(xclip), "args:-selection clipboard\n#42");

    const auto wl = write_stub("wl-copy");
    // The old record is removed so that its absence at the end proves xclip was not run again, now
    // that both programs can be found.
    std::filesystem::remove(xclip);
    social::copy_to_clipboard("@ana");
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(wl); }));
    EXPECT_EQ(test::read_text(wl), "args:\n@ana");
    EXPECT_FALSE(std::filesystem::exists(xclip));

    test::ScopedEnv nowhere("PATH", (bin / "empty").string().c_str());
    social::copy_to_clipboard("nada");  // neither program: nothing happens, nothing fails
}

TEST_F(FriendsController, AHostingMarkFromAnotherThreadReachesTheShownWindow) {
    social::FriendsWindowState& w = open_window();
    EXPECT_FALSE(w.hosting_game());
    std::thread([this] { services.social->mark_friends_window_hosting(); }).join();
    EXPECT_TRUE(wait_until([&] {
        // The mark is set on another thread and reaches the window by way of the event loop, so
        // the loop has to turn while the test waits.
        QCoreApplication::processEvents();
        return w.hosting_game();
    }));
}

TEST_F(FriendsController, ThePresenceSyncWritesTheShownWindowsKeysAndHosting) {
    social::FriendsWindowState& w = open_window();
    halvenport::testing::change_record(context.config, [](core::state::config::LauncherConfig& s) {
        halvenport::testing::signed_in_values(s).persona_status = "away";
    });
    // Belongs to the signed-in u-1. With "away" saved above, the shown and the chosen presence now
    // differ: the window shows "in_game" and still marks "away" as the choice.
    context.game_activity->set_running({.game_id = "emberfold", .game_name = "Emberfold", .user_id = "u-1"});
    // The presence as the launcher keeps it: "away" chosen, as saved.
    const auto presence = launcher::make_presence_controller(win, context.sessions, context.game_activity,
                                                             areas.social_links->config, services);
    hosted = app::HostedGameSnapshot{"emberfold", "127.0.0.1:4000"};
    presence->sync();
    ASSERT_TRUE(wait_until([&] { return w.presence_status() == "in_game"; }));
    EXPECT_EQ(w.selected_status(), "away");
    EXPECT_TRUE(w.hosting_game());

    // A hidden window is left alone.
    w.close_window();
    context.game_activity->end();
    presence->sync();
    ASSERT_TRUE(wait_until([&] { return win.account().presence_status() == "away"; }));
    // Gives anything posted for the hidden window a chance to run before the check. It still reads
    // "in_game", while the main window has gone back to "away".
    QCoreApplication::processEvents();
    EXPECT_EQ(w.presence_status(), "in_game");
}

TEST_F(FriendsController, TheShownWindowTakesTheNameSavedOnTheProfile) {
    profile::register_profile_callbacks(
        win.profile(),
        std::make_shared<account::MainWindowSignedInUser>(win.account(), services.avatar, services.social),
        testing::profile_links(context), recorded, services.avatar, *services.inventory);
    social::FriendsWindowState& w = open_window();
    ASSERT_EQ(w.own_display_name(), "Demo");
    // The own profile is on the page, as when its edit dialog saves.
    win.profile().set_profile_user_id(QString::fromStdString(context.sessions->current()->user_id()));
    win.profile().set_profile_is_own(true);
    win.profile().save_profile("Zeca", "", "Brasil", "");
    ASSERT_TRUE(wait_until([&] { return win.account().display_name() == "Zeca"; }));
    // Read without a wait of its own: the shown window has the name no later than the main window,
    // and its avatar letter follows the name from D to Z.
    EXPECT_EQ(w.own_display_name(), "Zeca");
    EXPECT_EQ(w.own_avatar_letter(), "Z");

    // A hidden window reads the saved name again when it opens.
    w.close_window();
    win.profile().save_profile("Bento", "", "Brasil", "");
    ASSERT_TRUE(wait_until([&] { return win.account().display_name() == "Bento"; }));
    EXPECT_EQ(w.own_display_name(), "Zeca");
    // Opening again reads the saved name, so the name the window missed while hidden is made up
    // for here.
    EXPECT_EQ(open_window().own_display_name(), "Bento");
}

TEST_F(FriendsController, TheWindowsOwnCallbacksReachTheMainWindowAndTheLauncher) {
    social::FriendsWindowState& w = open_window();
    QString asked;
    // Set by the test in place of the main window's handler. A choice made in the friends window
    // goes through the main window's callback instead of changing the presence itself.
    win.account().on_set_presence_status().set_handler([&](const QString& key) { asked = key; });
    w.set_presence_status("away");
    EXPECT_EQ(asked, "away");
    w.minimize_window();
    w.open_launcher();
    EXPECT_EQ(shown, (std::vector<std::string>{"show", "minimize", "restore"}));
}

TEST_F(FriendsController, TheDesktopWindowIsMadeOnceAndItsCloseButtonHidesIt) {
    // Declared first and so destroyed last: the windows made below come from this engine.
    QQmlEngine engine;
    ui::prepare_ui_engine(engine);
    auto created = launcher::MainWindow::create(engine, halvenport::launcher::make_main_window_pages());
    ASSERT_TRUE(created.has_value()) << created.error();
    launcher::MainWindowState& main_state = (*created)->state();
    // A copy of the fixture's handles bound to the new main window state, so that the work started
    // here is tied to this window's lifetime and not to the fixture's own state.
    halvenport::testing::LoopbackHandles desktop = context;
    desktop.window_lifetime = &main_state;
    const auto desktop_friends = launcher::make_friends_controller(
        main_state, *areas.social_links, desktop.game_session(), services, recorded,
        social::desktop_friends_window_links(&engine), std::make_shared<social::SocialWindows>(),
        std::make_shared<social::Conversations>(), areas.social_account);

    main_state.friends().open_friends_window();
    social::FriendsWindowState* w = desktop_friends->friends_window();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->window(), nullptr);
    EXPECT_TRUE(w->window()->isVisible());
    // Opened to add a friend ("Enviar Pedido de Amizade"): the keyboard is in the add field.
    EXPECT_EQ(w->window()->activeFocusItem(),
              ui::testing::find(w->window()->contentItem(), QStringLiteral("add_friend_field")));
    EXPECT_EQ(w->window()->title(), "Amigos - Halvenport");
    ASSERT_TRUE(wait_until([&] { return w->friend_count() == 3; }));

    QQuickItem* close = ui::testing::find(w->window()->contentItem(), QStringLiteral("close_button"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(w->window(), Qt::LeftButton, {}, ui::testing::centre_of(close));
    // The close button hides the window and does not destroy it. The state pointer stays good,
    // which the second opening relies on when it compares the pointers.
    EXPECT_FALSE(w->window()->isVisible());
    EXPECT_EQ(services.social->friends_window(), nullptr);

    main_state.friends().open_friends_window();
    EXPECT_EQ(desktop_friends->friends_window(), w) << "the window is kept";
    EXPECT_TRUE(w->window()->isVisible());
    EXPECT_NE(services.social->friends_window(), nullptr);
    // Deleted by the test while the engine is still there. The window was kept hidden or shown
    // until now, and w is not used after this.
    delete w->window();
}

}  // namespace
}  // namespace halvenport

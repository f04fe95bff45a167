// The chat window's handling against the fake backend's demo world: opening, the history, sending and
// typing notices, the realtime events the open window receives, reports and hiding.

#include "launcher/launcher.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/realtime.hpp"
#include "launcher/session_reports.hpp"
#include "launcher/window_callbacks.hpp"
#include "profile/profile_state.hpp"
#include "record_edit.hpp"
#include "social/friends_state.hpp"

#include "api/client_factory.hpp"
#include "base/runtime.hpp"
#include "base/ui_post.hpp"
#include "fake_backend.hpp"
#include "json/date_time.hpp"
#include "launcher/frame/main_window.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher_links_fixture.hpp"
#include "loopback_fixture.hpp"
#include "qml_harness.hpp"
#include "qt_wait.hpp"
#include "recording_toasts.hpp"
#include "run_task.hpp"
#include "social/chat_messages.hpp"
#include "social/chat_window_controller.hpp"
#include "social/friends_controller.hpp"
#include "social/friends_panel.hpp"
#include "social/interface/chat_message_item.hpp"
#include "social/interface/chat_window_state.hpp"
#include "social/interface/friend_item.hpp"
#include "social/interface/social_services.hpp"
#include "social/reports.hpp"
#include "social/social_events.hpp"
#include "social/social_wiring.hpp"
#include "social_links_fixture.hpp"
#include "ui/qt_ui_poster.hpp"
#include "ui/style.hpp"
#include "ui/window_raise.hpp"

#include <QtQuickTest/quicktest.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
using halvenport::test::wait_until;
using testing::FakeBackend;
using testing::json_reply;

// A server's stamp of `ago` before now.
std::string stamp_before_now(std::chrono::seconds ago = {}) {
    // The tick of system_clock differs between platforms, so the time point is cast to nanoseconds
    // before it is converted. The default of zero gives the present moment.
    return json::format_rfc3339(json::UtcDateTime::from_sys_time(
        std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now() - ago)));
}

// Runs the launcher's services against a loopback backend, with a chat controller whose window is
// a bare state object. What the controller asks of its window lands in `shown`, its toasts in
// `toasts` and its timer requests in `delays`, so most checks need no real window. Tests about
// focus, visibility or minimising build desktop controllers of their own and serve those instead.
class ChatWindowController : public ::testing::Test {
protected:
    // The order matters. The demo world supplies the token, the token goes into the config record,
    // and the session is then taken from that record; the controller and the friend refresh come
    // last because they act for that session.
    ChatWindowController() {
        demo = testing::install_demo_world(backend, {.social_circle = true});
        services = halvenport::launcher::LauncherServices{};
        context = testing::loopback_handles_over(win, runtime, backend.base_url());
        areas = launcher::install_launcher_services(win, services, app::net_bridge::NetBridge::create({}), recorded,
                                                    testing::launcher_links(context));
        *areas.social_links = testing::social_links(context);
        halvenport::testing::change_record(context.config, [&](core::state::config::LauncherConfig& s) {
            s.auth_token = demo.token;
            s.auth_user = halvenport::json::read_json_record<api::AuthUserInfo>(demo.user_json).value();
        });
        testing::follow_config_session(context);
        serve_controller(*areas.social_links);
        // The friend list the opening reads, as the session's sync loads it.
        services.social->spawn_friends_refresh();
        // Two waits, because the shared friend record and the main window's list finish
        // separately. Opening a chat before the record is loaded would find no friend for the id
        // and show the placeholder name.
        EXPECT_TRUE(wait_until([&] {
            return areas.social_account->friends.with([](core::realtime::SocialState& s) { return s.loaded; });
        }));
        EXPECT_TRUE(wait_until([&] { return !win.friends().friends_loading(); }));
    }

    // The body runs while the members are still alive. The link is closed and the tasks get up to
    // two seconds to stop, then the closures they posted are run while the states they touch still
    // exist. The poster is installed again at the end because one test puts a counting one in its
    // place.
    ~ChatWindowController() override {
        if (connection) (void)connection->queue_disconnect();
        context.realtime->with([](auto& slot) { slot.reset(); });
        runtime.shutdown(2s);
        QCoreApplication::processEvents();
        ui::install_qt_ui_poster();
    }

    // The chat window's controller over `links`, serving the chat window from now on.
    void serve_controller(social::SocialLinks links) {
        // A test may call this again with other links: the new controller replaces the served one,
        // and the next opening goes through it. The host functions capture the fixture, so the
        // controller must not be used after it.
        social::ChatWindowLinks host;
        // The controller gets a plain pointer and the fixture keeps the ownership. A second call
        // would destroy the earlier state and raise windows_made, which is how a test sees that a
        // window was reused.
        host.create = [this](std::string&) {
            window_state = std::make_unique<social::ChatWindowState>();
            ++windows_made;
            return window_state.get();
        };
        host.show = [this](social::ChatWindowState&) { shown.push_back("show"); };
        host.hide = [this](social::ChatWindowState&) { shown.push_back("hide"); };
        host.minimize = [this](social::ChatWindowState&) { shown.push_back("minimize"); };
        // The timer given last notes the delay and drops the job, so delayed scrolls do not run
        // here. Tests that need a job to run hand their own timer to a SocialEvents.
        controller = std::make_shared<social::ChatWindowController>(
            std::move(links), recorded, std::move(host), std::make_shared<social::SocialWindows>(), areas.conversations,
            areas.social_account,
            [this](std::chrono::milliseconds delay, std::function<void()>) { delays.push_back(delay); });
        social::serve_chat_window(*services.social, controller);
    }

    // Returns with the history still loading, since the answer is taken when events are processed.
    // A caller can therefore look at the loading state, or open another friend, before the first
    // answer arrives.
    social::ChatWindowState& open(const std::string& user_id) {
        services.social->open_chat_window(user_id);
        EXPECT_NE(window_state, nullptr);
        return *window_state;
    }

    // The wait ends on a failed load too: loading_history goes false either way, so a caller that
    // needs rows must check for them itself.
    social::ChatWindowState& open_loaded(const std::string& user_id) {
        social::ChatWindowState& w = open(user_id);
        EXPECT_TRUE(wait_until([&] { return !w.loading_history(); }));
        return w;
    }

    // The main window with the desktop friends and chat windows, made as the launcher makes them.
    struct DesktopWindows {
        // Members are destroyed from the last to the first, so the controllers go before the main
        // window whose state they were made over. The engine is not held here: the caller declares
        // it before this struct so that it outlives the windows.
        std::unique_ptr<launcher::MainWindow> main;
        std::shared_ptr<social::SocialWindows> windows = std::make_shared<social::SocialWindows>();
        std::shared_ptr<social::FriendsController> friends;
        std::shared_ptr<social::ChatWindowController> chat;
        social::FriendsWindowState* friends_window = nullptr;
    };
    // On failure the struct comes back partly filled, with a null friends_window. An ASSERT cannot
    // be used in a function that returns a value, so callers check that pointer before going on.
    DesktopWindows open_desktop_windows(QQmlEngine& engine) {
        DesktopWindows made;
        ui::prepare_ui_engine(engine);
        auto created = launcher::MainWindow::create(engine, halvenport::launcher::make_main_window_pages());
        EXPECT_TRUE(created.has_value()) << created.error();
        if (!created) return made;
        made.main = std::move(*created);
        launcher::MainWindowState& main_state = made.main->state();
        // A copy of the handles, so that the lifetime can point at this main window while the
        // fixture's own handles stay as they were.
        halvenport::testing::LoopbackHandles desktop = context;
        desktop.window_lifetime = &main_state;
        // One new set of conversations goes to both controllers, so the friends window and the
        // chat window work on the same rows. The same holds for made.windows, through which one
        // controller finds the other's window.
        const auto conversations = std::make_shared<social::Conversations>();
        made.friends = launcher::make_friends_controller(
            main_state, *areas.social_links, desktop.game_session(), services, recorded,
            social::desktop_friends_window_links(&engine), made.windows, conversations, areas.social_account);
        made.chat = std::make_shared<social::ChatWindowController>(*areas.social_links, recorded,
                                                                   social::desktop_chat_window_links(&engine),
                                                                   made.windows, conversations, areas.social_account);
        // From here on open_chat_window and the hiding of the social windows reach the desktop
        // controller, no longer the one the constructor served.
        social::serve_chat_window(*services.social, made.chat);
        main_state.friends().open_friends_window();
        made.friends_window = made.friends->friends_window();
        EXPECT_NE(made.friends_window, nullptr);
        return made;
    }

    // Not part of the constructor: a test that pushes events or reads the frames sent calls this
    // first, and the others run without a link. The wait is needed because the connection object
    // is there before the handshake is done.
    void connect_realtime() {
        connection = context.reopen_session(*services.account, backend.base_url(), demo.token);
        ASSERT_TRUE(wait_until([&] { return connection && connection->connected(); }));
    }

    // Clears the saved account and the live session. Clearing the session is what tells the
    // windows that the account has ended; clearing the record keeps the account from being taken
    // up again from the config.
    void sign_out() {
        halvenport::testing::change_record(context.config, [](core::state::config::LauncherConfig& s) {
            s.auth_token.reset();
            s.auth_user.reset();
        });
        context.sessions->clear();
    }

    // The frames the launcher sent of one type.
    std::vector<nlohmann::json> frames(std::string_view type) {
        // Parsing runs without exceptions, so a text that is not JSON becomes a discarded value,
        // fails is_object and is skipped. The frames keep the order of arrival, which lets a test
        // read the latest with back().
        std::vector<nlohmann::json> out;
        for (const auto& text : backend.websocket_messages()) {
            nlohmann::json frame = nlohmann::json::parse(text, nullptr, false);
            if (frame.is_object() && frame.value("type", "") == type) out.push_back(frame);
        }
        return out;
    }

    // The avatar letter is the first byte of the display name, so the name must begin with an
    // ASCII character: half of a multi-byte one would make dump() throw. The recipient is the demo
    // account, and the fixed stamp makes the row read 09:30.
    static nlohmann::json direct_message(std::string id, std::string sender_id, std::string display_name) {
        return {{"type", "direct_message"},
                {"id", std::move(id)},
                {"sender_id", sender_id},
                {"sender_username", "x"},
                {"sender_display_name", display_name},
                {"sender_avatar_letter", display_name.substr(0, 1)},
                {"recipient_id", "u-1"},
                {"content", "oi!"},
                {"created_at", "2026-12-18T09:30:00Z"}};
    }

    // Declaration order is part of the design here. Members are destroyed in reverse, so the
    // controller goes before the window states it points at, and the backend, which the others
    // talk to, goes last.
    FakeBackend backend;
    testing::DemoSession demo;
    base::Runtime runtime{base::Runtime::Options{.worker_threads = 2}};
    launcher::LauncherServices services;
    // The conversations the controllers share with the realtime messages.
    launcher::InstalledAreas areas;
    halvenport::testing::LoopbackHandles context;
    launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
    // Null until the first opening, when the controller asks the host to create the window. Hiding
    // leaves it in place, so references handed out by open() stay usable after a hide.
    std::unique_ptr<social::ChatWindowState> window_state;
    std::shared_ptr<social::ChatWindowController> controller;
    // Null in tests without a realtime link, which is why the destructor checks it before
    // disconnecting.
    core::realtime::RealtimeConnectionPtr connection;
    int windows_made = 0;
    std::vector<std::string> shown;
    // Must be declared before `recorded`, which is built over this vector and writes into it.
    // Tests clear it between steps so that waiting for a toast cannot be satisfied by an old one.
    std::vector<halvenport::ui::Toast> toasts;
    std::shared_ptr<halvenport::testing::RecordingToasts> recorded =
        std::make_shared<halvenport::testing::RecordingToasts>(toasts);
    std::vector<std::chrono::milliseconds> delays;
};

TEST_F(ChatWindowController, OpeningFillsThePartnerAndLoadsTheHistory) {
    // Partner fields and the loading mark are checked before any event is processed, so they must
    // be filled from the friend list already in memory, not from the history's answer.
    social::ChatWindowState& w = open("u-nico");
    EXPECT_EQ(shown, std::vector<std::string>{"show"});
    EXPECT_EQ(w.friend_user_id(), "u-nico");
    EXPECT_EQ(w.friend_name(), "Nico");
    EXPECT_EQ(w.friend_avatar_letter(), "N");
    EXPECT_EQ(w.friend_status(), "offline");
    EXPECT_TRUE(w.loading_history());
    EXPECT_EQ(services.social->chat_window()->peer_id(), "u-nico");
    EXPECT_EQ(services.social->chat_window()->peer_username(), "nico");

    // The history is complete from here: two rows in the server's order, the friend's first. Its
    // time is again the hour and minute of the stored stamp.
    ASSERT_TRUE(wait_until([&] { return !w.loading_history(); }));
    ASSERT_EQ(w.messages().size(), 2);
    const social::ChatMessageItem& first = w.messages().row(0);
    EXPECT_EQ(first.content, "Ei, viu a atualização do Emberfold?");
    EXPECT_EQ(first.id, "m-1");
    EXPECT_EQ(first.sender_id, "u-nico");
    EXPECT_EQ(first.sender_name, "Nico");
    EXPECT_EQ(first.time, "20:41");
    EXPECT_FALSE(first.is_me);
    EXPECT_EQ(delays, (std::vector<std::chrono::milliseconds>{50ms, 150ms})) << "the list is scrolled again later";

    // A friend in a game shows its game; another opening keeps the window and loads again.
    w.messages().clear();
    social::ChatWindowState& again = open_loaded("u-bia");
    EXPECT_EQ(&again, &w);
    EXPECT_EQ(windows_made, 1);
    // Bia is in a game as the demo world starts. Her game shows by its id here; the test with a
    // catalogue gets the title for the same friend.
    EXPECT_EQ(w.friend_status(), "in_game");
    EXPECT_EQ(w.friend_game_name(), "emberfold");
    // Opened a second time for the same friend and checked at once: the old rows must be gone
    // before the new answer is in. Bia has then been opened twice, hence the two requests below,
    // while the window was made once.
    open("u-bia");
    EXPECT_EQ(w.messages().size(), 0) << "the list starts empty";
    EXPECT_TRUE(w.loading_history());
    ASSERT_TRUE(wait_until([&] { return !w.loading_history(); }));
    EXPECT_EQ(backend.requests_to("/api/chat/u-bia").size(), 2u);
    EXPECT_EQ(windows_made, 1);
}

TEST_F(ChatWindowController, AnUnknownIdShowsAmigoOfflineAndStillLoadsThatId) {
    // A friend is put straight into the shared record, with an empty display name. The demo world
    // is left alone, so only the fallback to the user name is under test.
    areas.social_account->friends.with([](core::realtime::SocialState& s) {
        api::FriendEntry nameless;
        nameless.user_id = "u-quiet";
        nameless.username = "quieto";
        nameless.status = "away";
        s.friends.push_back(nameless);
    });
    social::ChatWindowState& w = open_loaded("u-zz");
    EXPECT_EQ(w.friend_name(), "Amigo");
    // The letter comes from the id, u-zz giving U, and not from the placeholder name, which would
    // give A.
    EXPECT_EQ(w.friend_avatar_letter(), "U");
    EXPECT_EQ(w.friend_status(), "offline");
    EXPECT_EQ(w.friend_user_id(), "u-zz");
    EXPECT_EQ(backend.requests_to("/api/chat/u-zz").size(), 1u);
    EXPECT_EQ(w.messages().size(), 0) << "a failed history leaves the list empty";

    open("u-quiet");
    EXPECT_EQ(w.friend_name(), "quieto") << "an empty display name shows the user name";
    EXPECT_EQ(w.friend_avatar_letter(), "Q");
}

TEST_F(ChatWindowController, SendingTrimsAppendsPostsAndEndsTheTypingNotice) {
    // The link must be up before the send, since the end of the typing notice travels over it
    // while the message itself goes by HTTP.
    connect_realtime();
    social::ChatWindowState& w = open_loaded("u-2");
    // Drops the 50 and 150 ms scrolls of the history load, so the 40 ms scroll of the send stands
    // alone in the check below.
    delays.clear();
    w.send_message(" olá ");
    // No waiting between the send and this check: the row is appended at once, before the server
    // has answered. Its id is still empty for the same reason.
    ASSERT_EQ(w.messages().size(), 1);
    const social::ChatMessageItem& own = w.messages().row(0);
    EXPECT_EQ(own.content, "olá");
    EXPECT_TRUE(own.is_me);
    EXPECT_EQ(own.id, "");
    EXPECT_EQ(own.sender_name, "Demo");
    EXPECT_EQ(own.sender_letter, "D");
    // The clock is real, so only the HH:MM shape, five characters, can be checked.
    EXPECT_EQ(own.time.size(), 5);
    EXPECT_EQ(delays, std::vector<std::chrono::milliseconds>{40ms});
    // The history's GET and the message's POST share one path. Two requests therefore mean one
    // post, and index 1 is the post.
    ASSERT_TRUE(wait_until([&] { return backend.requests_to("/api/chat/u-2").size() == 2; }));
    EXPECT_EQ(nlohmann::json::parse(backend.requests_to("/api/chat/u-2")[1].body),
              nlohmann::json({{"content", "olá"}}));
    // The notice says false though no true was sent before it: a send ends the typing notice
    // without asking whether one was running.
    ASSERT_TRUE(wait_until([&] { return !frames("typing").empty(); }));
    EXPECT_EQ(frames("typing").back(),
              nlohmann::json({{"type", "typing"}, {"target_user_id", "u-2"}, {"is_typing", false}}));

    // The window's own notices go out one by one.
    w.typing_changed(true);
    ASSERT_TRUE(wait_until([&] { return frames("typing").size() == 2; }));
    EXPECT_EQ(frames("typing").back()["is_typing"], true);

    // White space alone, and anything signed out, does nothing.
    w.send_message(" \n\t ");
    EXPECT_EQ(w.messages().size(), 1);
    // A sign-out closes the window with the account's rows.
    sign_out();
    w.send_message("oi");
    // The fixture still owns the state, so `w` can be read after the sign-out. No row for the new
    // text shows that the send stopped before appending, not merely before posting.
    EXPECT_EQ(w.messages().size(), 0);
    w.typing_changed(true);
    context.realtime->with([](auto& slot) { slot.reset(); });
    // The last typing change is made with the session, the link and the partner id all gone. It
    // has to pass quietly, without a toast.
    w.set_friend_user_id("");
    w.typing_changed(false);
    // Still the first load and the first post: neither the blank text nor the one typed after the
    // sign-out reached the server.
    EXPECT_EQ(backend.requests_to("/api/chat/u-2").size(), 2u);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(ChatWindowController, AFailedSendKeepsTheRowAndSaysSo) {
    social::ChatWindowState& w = open_loaded("u-2");
    // Routed after the history has loaded, and for POST alone, so the failure belongs to the send
    // and the conversation starts out normal.
    backend.route("POST", "/api/chat/u-2", json_reply(500, ""));
    w.send_message("oi");
    ASSERT_TRUE(wait_until([&] { return !toasts.empty(); }));
    ASSERT_EQ(w.messages().size(), 1);
    EXPECT_EQ(w.messages().row(0).content, "oi");
    EXPECT_EQ(toasts[0].kind, "error");
    EXPECT_EQ(toasts[0].icon, "!");
    EXPECT_EQ(toasts[0].title, "ERRO NO ENVIO");
    EXPECT_EQ(toasts[0].message, "Não foi possível entregar a mensagem.");
    // The reply has an empty body, so nothing follows the prefix. When the server gives a reason,
    // it stands after the colon.
    EXPECT_EQ(toasts[0].detail, "Erro ao enviar mensagem: ");
    EXPECT_FALSE(toasts[0].accept_label.has_value());
}

TEST_F(ChatWindowController, ALateHistoryForThePreviousFriendIsDropped) {
    // Each closure the tasks post is counted once it has run, so the test waits for both answers.
    auto ran = std::make_shared<std::atomic<int>>(0);
    // The closure is held by a shared pointer so that the lambda can be copied, and called from
    // its const body even if the closure itself is not const-callable. The counter is shared as
    // well, so a closure still queued when the test returns does not touch a dead local.
    base::set_ui_poster([ran](base::UiClosure closure) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [ran, closure = std::make_shared<base::UiClosure>(std::move(closure))] {
                (*closure)();
                // Counted after the closure has run, not when it is posted. A count of two
                // therefore means that both answers have had their full effect on the window.
                ++*ran;
            },
            Qt::QueuedConnection);
    });
    backend.route("GET", "/api/chat/u-nico", [](const testing::RecordedRequest&) {
        testing::ScriptedReply reply = json_reply(
            200, R"([{"id":"m-1","sender_id":"u-nico","sender_username":"nico","sender_display_name":"Nico",)"
                 R"("sender_avatar_letter":"N","recipient_id":"u-1","content":"tarde","is_me":false,)"
                 R"("created_at":"2026-12-17T20:41:00Z"}])");
        // Holds nico's answer back long enough for amiga's, asked for second, to arrive first. In
        // the usual order the stale answer would be covered by the newer one and the test would
        // prove nothing.
        reply.delay = 300ms;
        return reply;
    });
    social::ChatWindowState& w = open("u-nico");
    // The same window changes partner while the first request is under way. `w` stays valid
    // because a second friend does not make a second window.
    open("u-2");
    ASSERT_TRUE(wait_until([&] { return *ran == 2; }));
    EXPECT_EQ(w.friend_user_id(), "u-2");
    EXPECT_FALSE(w.loading_history());
    EXPECT_EQ(w.messages().size(), 0) << "nico's answer does not show under amiga's name";
}

TEST_F(ChatWindowController, TheOpenWindowTakesThePeersEventsAndNoOneElses) {
    connect_realtime();
    social::ChatWindowState& w = open_loaded("u-2");
    // A display name alone does not make a sender the partner.
    backend.push_realtime_to("u-1", direct_message("m-a", "u-bia", "Amiga").dump());
    // The toast proves that the event was handled. Without waiting for it, the empty list below
    // could simply mean that nothing had arrived yet.
    ASSERT_TRUE(wait_until([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts[0].kind, "chat");
    EXPECT_EQ(w.messages().size(), 0);

    // Set by hand so that the test does not depend on a typing event: the partner's message must
    // clear the mark whatever put it there.
    w.set_friend_is_typing(true);
    backend.push_realtime_to("u-1", direct_message("m-b", "u-2", "Amiga").dump());
    ASSERT_TRUE(wait_until([&] { return w.messages().size() == 1; }));
    EXPECT_EQ(w.messages().row(0).id, "m-b");
    EXPECT_EQ(w.messages().row(0).time, "09:30");
    EXPECT_FALSE(w.friend_is_typing()) << "a message ends the typing mark";
    // Still the one toast from the other sender. The partner's message went to the open window
    // alone.
    EXPECT_EQ(toasts.size(), 1u) << "shown in the window, not as a toast";

    // Presence by the partner's user name, which only the handler keeps.
    backend.push_realtime_to("u-1", nlohmann::json{{"type", "presence_update"},
                                                   {"user_id", "u-nico"},
                                                   {"username", "AMIGA"},
                                                   {"status", "in_game"},
                                                   {"current_game_id", "emberfold"},
                                                   {"rich_presence", nullptr}}
                                        .dump());
    // The frame carries another friend's user id and the partner's user name in capitals. The
    // status reaches this window only if the match is made on the name and ignores case.
    ASSERT_TRUE(wait_until([&] { return w.friend_status() == "in_game"; }));
    EXPECT_EQ(w.friend_game_name(), "emberfold");
    EXPECT_EQ(w.messages().size(), 1) << "appended once";
}

TEST_F(ChatWindowController, AFriendsGameIsNamedByItsTitleOrElseItsId) {
    auto games = api::builtin_catalog().games;
    games.push_back(api::GameEntry{.id = "lanterns", .name = "Lanterns"});
    // A copy of the links gets the catalogue and is served by a new controller, so the shared
    // links stay as the fixture made them. This comes before the opening, since the window's
    // controller resolves the names.
    social::SocialLinks links = *areas.social_links;
    links.catalogue = std::make_shared<const core::state::Catalogue>(games);
    serve_controller(links);
    connect_realtime();
    // Bia plays Emberfold as the demo world starts.
    social::ChatWindowState& w = open_loaded("u-bia");
    EXPECT_EQ(w.friend_game_name(), "Emberfold");
    const struct {
        const char* game_id;
        const char* shown;
    } cases[] = {{"lanterns", "Lanterns"}, {"cinder-road", "cinder-road"}, {"", ""}};
    // Each expected name differs from the one before it, starting from Emberfold, so the wait
    // cannot succeed on an old value. An id without a title stays itself, and an empty id clears
    // the name.
    for (const auto& c : cases) {
        backend.push_realtime_to("u-1", nlohmann::json{{"type", "presence_update"},
                                                       {"user_id", "u-bia"},
                                                       {"username", "bia"},
                                                       {"status", "in_game"},
                                                       {"current_game_id", c.game_id},
                                                       {"rich_presence", nullptr}}
                                            .dump());
        EXPECT_TRUE(wait_until([&] { return w.friend_game_name() == QString::fromUtf8(c.shown); })) << c.game_id;
    }
}

TEST_F(ChatWindowController, TypingMarksFollowThePartnerAndClearAfterFourSeconds) {
    social::ChatWindowState& w = open_loaded("u-2");
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> jobs;
    // Keeps the jobs with their delays instead of running them. The test can then fire the
    // four-second clear by hand, without waiting four seconds.
    const halvenport::ui::UiTimer timer = [&](std::chrono::milliseconds delay, std::function<void()> job) {
        jobs.emplace_back(delay, std::move(job));
    };
    const auto events = std::make_shared<social::SocialEvents>(services.social, areas.social_links, areas.conversations,
                                                               areas.social_account, timer);
    // A change from someone other than the partner must leave no trace at all: no mark, and no job
    // waiting to act on the window later.
    events->apply_typing_change("u-bia", true);
    EXPECT_FALSE(w.friend_is_typing());
    EXPECT_TRUE(jobs.empty());

    events->apply_typing_change("u-2", true);
    EXPECT_TRUE(w.friend_is_typing());
    // A mark going on queues two jobs: first a scroll, so that the notice is in view, then the
    // clear. The index matters below, where jobs[1] is run as the clear.
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].first, 4000ms);
    events->apply_typing_change("u-2", false);
    EXPECT_FALSE(w.friend_is_typing());
    // The mark was just taken off by an event, so it is set again by hand; otherwise the clear
    // would have nothing to show.
    w.set_friend_is_typing(true);
    jobs[1].second();
    EXPECT_FALSE(w.friend_is_typing()) << "the four-second clear";

    // Hidden, the window is out of reach: marks and messages take the other path.
    w.hide_window();
    EXPECT_EQ(shown.back(), "hide");
    // Hiding withdraws the window from the services while the state object lives on. That null
    // pointer is what sends later events down the path for a closed chat.
    EXPECT_EQ(services.social->chat_window(), nullptr);
    events->apply_typing_change("u-2", true);
    EXPECT_FALSE(w.friend_is_typing());
    // Minimising is passed on to the host as a call of its own. It does not go through the hide
    // path.
    w.minimize_window();
    EXPECT_EQ(shown.back(), "minimize");
}

// A scroll still waiting when its events go holds no share of the windows, which reach the session.
TEST_F(ChatWindowController, AWaitingScrollHoldsNothingOnceItsEventsAreGone) {
    social::ChatWindowState& w = open_loaded("u-2");
    std::vector<std::function<void()>> jobs;
    const halvenport::ui::UiTimer timer = [&](std::chrono::milliseconds, std::function<void()> job) {
        jobs.push_back(std::move(job));
    };
    // The baseline is taken once the window is open and before the events exist. Comparing with it
    // later shows whether a queued job still keeps the services alive.
    const long shares = services.social.use_count();
    auto events = std::make_shared<social::SocialEvents>(services.social, areas.social_links, areas.conversations,
                                                         areas.social_account, timer);
    QSignalSpy scrolled(&w, &social::ChatWindowState::scroll_to_bottom_requested);
    // A mark going off queues a scroll and no clear, so two changes give exactly two scroll jobs:
    // one to run while the events live, one to run after they are gone.
    events->apply_typing_change("u-2", false);
    events->apply_typing_change("u-2", false);
    ASSERT_EQ(jobs.size(), 2u);
    jobs[0]();
    EXPECT_EQ(scrolled.size(), 1);

    events.reset();
    // jobs[1] is still in the vector at this point. Had its closure captured the services
    // strongly, the count would be one higher and the whole session would stay alive for as long
    // as the timer waits.
    EXPECT_EQ(services.social.use_count(), shares);
    // Running the job late must be harmless: it finds its events gone and asks for no scroll.
    jobs[1]();
    EXPECT_EQ(scrolled.size(), 1) << "nothing left to scroll for";
}

TEST_F(ChatWindowController, AfterHidingMessagesGoToTheUnreadCountAndAToast) {
    connect_realtime();
    social::ChatWindowState& w = open_loaded("u-2");
    w.hide_window();
    backend.push_realtime_to("u-1", direct_message("m-c", "u-2", "Amiga").dump());
    ASSERT_TRUE(wait_until([&] { return !toasts.empty(); }));
    // The toast offers a reply button, unlike the toast of a failed send, which has no accept
    // label. Nothing is appended to the hidden window's list.
    EXPECT_EQ(toasts[0].kind, "chat");
    EXPECT_EQ(toasts[0].accept_label, "RESPONDER");
    EXPECT_EQ(w.messages().size(), 0);
    // `rows` is a copy of the list, so the iterator found in it stays good even if the model
    // changes later.
    const auto rows = win.friends().friend_rows().rows();
    const auto amiga = std::ranges::find(rows, QString("u-2"), &social::FriendItem::user_id);
    ASSERT_NE(amiga, rows.end());
    EXPECT_EQ(amiga->unread_count, 1);

    // Opening again publishes the window anew.
    open("u-2");
    EXPECT_NE(services.social->chat_window(), nullptr);
}

// Read means seen: with the chat window minimised on amiga, her message notifies and counts unread, in
// the friend list and on the server, until the window is restored, which reads it.
TEST_F(ChatWindowController, AMinimizedWindowLeavesAMessageUnreadUntilItIsRestored) {
    QQmlEngine engine;
    ui::prepare_ui_engine(engine);
    // Minimising needs a real window, so this controller uses the desktop links. It keeps the
    // fixture's conversations: the realtime events write there, and a separate set would leave
    // this window empty.
    const auto chat = std::make_shared<social::ChatWindowController>(
        *areas.social_links, recorded, social::desktop_chat_window_links(&engine),
        std::make_shared<social::SocialWindows>(), areas.conversations, areas.social_account);
    social::serve_chat_window(*services.social, chat);
    connect_realtime();
    services.social->open_chat_window("u-2");
    social::ChatWindowState* w = chat->shown();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->window(), nullptr);
    ASSERT_TRUE(wait_until([&] { return !w->loading_history(); }));
    // The window must have been on screen before it is minimised. Otherwise "not on screen" would
    // already be true and the wait below would pass without any change of state.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window()));
    api::ApiClient client = api::new_api_client(backend.base_url());
    // Asks the server directly with the account's token, past anything the launcher keeps in
    // memory. A failed request and a reply without an entry for this friend both give 0, so the
    // check for 1 is the one that proves the endpoint answers.
    const auto unread_on_server = [&] {
        api::HttpRequest request;
        request.method = "GET";
        request.url = backend.base_url() + "/api/chat/unread";
        request.headers.emplace_back("Authorization", "Bearer " + demo.token);
        const auto reply = testing::run_task(runtime, client.client.send(std::move(request)));
        std::int64_t count = 0;
        if (reply)
            for (const auto& entry : nlohmann::json::parse(reply->body, nullptr, false))
                if (entry.value("sender_id", "") == "u-2") count = entry.value("unread_count", 0);
        return count;
    };
    // A friend without a row gives -1, so that a vanished row cannot be taken for a count of zero.
    const auto unread_in_list = [&] {
        const auto rows = win.friends().friend_rows().rows();
        const auto amiga = std::ranges::find(rows, QString("u-2"), &social::FriendItem::user_id);
        return amiga == rows.end() ? -1 : amiga->unread_count;
    };

    w->window()->showMinimized();
    ASSERT_TRUE(wait_until([&] { return !ui::on_screen(*w->window()); }));
    demo.send_greeting();
    ASSERT_TRUE(wait_until(
        [&] { return std::ranges::any_of(toasts, [](const halvenport::ui::Toast& t) { return t.kind == "chat"; }); }));
    // Both counts must be 1. The list alone would not show whether the launcher had already told
    // the server that the message was read.
    EXPECT_EQ(unread_in_list(), 1);
    EXPECT_EQ(unread_on_server(), 1);

    // Nothing is clicked and the chat is not opened again: coming back on screen has to be enough
    // to read the conversation.
    w->window()->showNormal();
    ASSERT_TRUE(wait_until([&] { return unread_in_list() == 0; }));
    EXPECT_EQ(unread_on_server(), 0);
    EXPECT_TRUE(std::ranges::any_of(w->messages().rows(), [](const auto& row) { return !row.is_me; }))
        << "the message shows in the restored window";
    // Deleted by hand while the engine, a local of this test, is still alive. The QML items of the
    // window must not outlive it.
    delete w->window();
}

// The chat window and the friends panel show the conversation's own rows: a message arriving in it is
// one row inserted into the list both views bind, never a new list.
TEST_F(ChatWindowController, AMessageInTheOpenConversationIsOneRowInsertedIntoTheListBothViewsBind) {
    connect_realtime();
    social::ChatWindowState& w = open_loaded("u-2");
    social::FriendsState& panel = win.friends();
    // Binds the panel to the same conversations that the fixture's chat controller uses. With a
    // set of its own, the panel would load the same messages into a second list and the pointer
    // comparison below would fail.
    social::register_conversation_callbacks(panel, *areas.social_links, recorded, areas.conversations,
                                            areas.social_account);
    panel.open_panel_chat(QStringLiteral("u-2"));
    ASSERT_TRUE(wait_until([&] { return !panel.chat_loading(); }));
    ui::GadgetListModelBase* bound = w.messages_model();
    EXPECT_EQ(panel.chat_messages_model(), bound) << "one list for both views";
    const int before = bound->count();
    // The spies are set after both views have loaded, so the inserts and resets of the loading are
    // not counted.
    QSignalSpy inserted(bound, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(bound, &QAbstractItemModel::modelReset);

    backend.push_realtime_to("u-1", direct_message("m-i", "u-2", "Amiga").dump());
    ASSERT_TRUE(wait_until([&] { return bound->count() == before + 1; }));
    ASSERT_EQ(inserted.size(), 1);
    // rowsInserted carries the parent, the first and the last row. Both being `before` means one
    // row, placed at the end: with two rows already there, first and last are 2.
    EXPECT_EQ(inserted[0][1].toInt(), before);
    EXPECT_EQ(inserted[0][2].toInt(), before);
    // A reset would make every bound view rebuild its items and lose its place in the list. An
    // insert leaves the existing rows alone.
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(w.messages().row(before).id, "m-i");

    w.send_message(QStringLiteral("já vou"));
    // Checked right after the call, with no wait: the user's row goes in before the post is
    // answered, through the same insert.
    EXPECT_EQ(inserted.size(), 2) << "the user's own message is one more row too";
    EXPECT_EQ(reset.size(), 0);
}

// A message that counts as unread changes that friend's row alone, in place.
TEST_F(ChatWindowController, AnUnreadMessageChangesOneFriendRowInPlace) {
    connect_realtime();
    social::ChatWindowState& w = open_loaded("u-2");
    w.hide_window();
    // A reference to the live model, not a copy: the spies need the object that emits the signals,
    // and rows.row(index) must show the value after the change.
    ui::GadgetListModel<social::FriendItem>& rows = win.friends().friend_rows();
    const auto amiga = std::ranges::find(rows.rows(), QString("u-2"), &social::FriendItem::user_id);
    ASSERT_NE(amiga, rows.rows().end());
    // The position is noted before the message arrives. Comparing with it later also proves that
    // the unread friend was not moved to another place in the list.
    const int index = static_cast<int>(amiga - rows.rows().begin());
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);

    backend.push_realtime_to("u-1", direct_message("m-u", "u-2", "Amiga").dump());
    ASSERT_TRUE(wait_until([&] { return !toasts.empty(); }));
    ASSERT_EQ(changed.size(), 1);
    // dataChanged carries the top left and the bottom right index. Both naming the same row means
    // that no neighbour was repainted along with it.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), index);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), index);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(rows.row(index).unread_count, 1);

    // Reading it is one change of the same row.
    open_loaded("u-2");
    // Two in total: the count going to 1 and then back to 0. Opening the chat, loading its history
    // and reading it make one change of the friend's row, not several.
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[1][0].toModelIndex().row(), index);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(rows.row(index).unread_count, 0);
}

// What the window shows is read: the friend's unread count goes, and a later sync of the friend list
// (an event, the friends window opening) does not bring back a message that arrived in the window.
TEST_F(ChatWindowController, ReadingTheWindowClearsTheFriendsUnreadCountForGood) {
    connect_realtime();
    const auto unread_of = [&](const QString& user_id) {
        const auto rows = win.friends().friend_rows().rows();
        const auto row = std::ranges::find(rows, user_id, &social::FriendItem::user_id);
        return row == rows.end() ? -1 : row->unread_count;
    };
    // Gives true once the refresh has finished, so it can stand inside a wait as well as in a
    // plain assertion.
    const auto sync = [&] {
        services.social->spawn_friends_refresh();
        return wait_until([&] { return !win.friends().friends_loading(); });
    };
    // Nico starts the demo world with two unread messages. That makes the drop to zero below a
    // real change.
    ASSERT_EQ(unread_of("u-nico"), 2);
    open_loaded("u-nico");
    EXPECT_EQ(unread_of("u-nico"), 0);

    social::ChatWindowState& w = open_loaded("u-2");
    const int before = w.messages().size();
    demo.send_greeting();
    ASSERT_TRUE(wait_until([&] { return w.messages().size() == before + 1; }));
    // The window is open, so the message counts as read on arrival and the list does not show a 1
    // first.
    EXPECT_EQ(unread_of("u-2"), 0);
    // The backend takes the message as read: the syncs come to agree, and stay so.
    ASSERT_TRUE(wait_until([&] { return sync() && unread_of("u-2") == 0; }));
    ASSERT_TRUE(sync());
    EXPECT_EQ(unread_of("u-2"), 0);
    EXPECT_EQ(unread_of("u-nico"), 0);

    // Hidden, the window reads nothing: the next message counts.
    w.hide_window();
    ASSERT_TRUE(sync());
    EXPECT_EQ(unread_of("u-2"), 0);
    demo.send_greeting();
    ASSERT_TRUE(wait_until([&] { return unread_of("u-2") == 1; }));
    // The opposite case: the server also counts this message as unread, so a sync must leave the 1
    // standing instead of clearing it.
    ASSERT_TRUE(sync());
    EXPECT_EQ(unread_of("u-2"), 1);
}

TEST_F(ChatWindowController, AReportedMessageGoesToTheModeratorsWithAToast) {
    social::ChatWindowState& w = open_loaded("u-2");
    w.report_message("m-7", "spam");
    ASSERT_TRUE(wait_until([&] { return toasts.size() == 1; }));
    const auto sent = backend.requests_to("/api/reports");
    ASSERT_EQ(sent.size(), 1u);
    // The message id is passed on exactly as given. No row with that id needs to be in the window,
    // whose history is empty here.
    EXPECT_EQ(nlohmann::json::parse(sent[0].body),
              nlohmann::json({{"target_type", "chat_message"}, {"target_id", "m-7"}, {"reason", "spam"}}));
    EXPECT_EQ(sent[0].header("authorization"), "Bearer " + demo.token);
    EXPECT_EQ(toasts[0].kind, "system");
    EXPECT_EQ(toasts[0].icon, "!");
    EXPECT_EQ(toasts[0].title, "DENÚNCIA ENVIADA");
    EXPECT_EQ(toasts[0].message, "Obrigado. A moderação da Orvek vai analisar.");
    // An empty detail: the thanks stands alone, with no server text added to it.
    EXPECT_EQ(toasts[0].detail, "");

    // The main window's callback posts the same body.
    launcher::register_main_window_callbacks(win, halvenport::testing::window_callbacks(context),
                                             {recorded, services.library, services.bridge,
                                              halvenport::launcher::make_session_reports(win, services, nullptr),
                                              services.social, areas.social_account, areas.social_links});
    // A second way to the same report, through the main window's profile state. Comparing the raw
    // bodies keeps the two from drifting apart.
    win.profile().send_report("chat_message", "m-7", "spam");
    ASSERT_TRUE(wait_until([&] { return toasts.size() == 2; }));
    EXPECT_EQ(backend.requests_to("/api/reports")[1].body, sent[0].body);
    EXPECT_EQ(toasts[1].title, "DENÚNCIA ENVIADA");
}

TEST_F(ChatWindowController, AFailedReportSaysWhy) {
    social::ChatWindowState& w = open_loaded("u-2");
    // The server's words are shown only when the reply is JSON with `error` as a string. A number
    // in that field, or a body that is plain text, gives the general sentence instead, so neither
    // can end up in front of the user.
    const struct {
        testing::ScriptedReply reply;
        const char* message;
    } cases[] = {
        {json_reply(400, R"({"error":"Motivo de denúncia inválido"})"), "Motivo de denúncia inválido"},
        {json_reply(403, R"({"error":7})"), "Falha ao enviar a denúncia"},
        {testing::ScriptedReply{.status = 500, .body = "oops", .content_type = "text/plain"},
         "Falha ao enviar a denúncia"},
    };
    for (const auto& c : cases) {
        backend.route("POST", "/api/reports", c.reply);
        // Emptied on every round, since the wait below takes any toast as the answer and would
        // otherwise pass on the one from the previous case.
        toasts.clear();
        w.report_message("m-7", "scam");
        ASSERT_TRUE(wait_until([&] { return !toasts.empty(); })) << c.message;
        EXPECT_EQ(toasts[0].title, "DENÚNCIA");
        EXPECT_EQ(toasts[0].message, c.message);
        EXPECT_EQ(toasts[0].kind, "system");
    }

    // Nobody listening at the address.
    toasts.clear();
    // Port 1 of the local machine is expected to refuse the connection, so no reply of any kind
    // comes back. That gets a sentence of its own, distinct from a reply that refuses the report.
    halvenport::testing::change_record(
        context.config, [](core::state::config::LauncherConfig& s) { s.api_url = "http://127.0.0.1:1"; });
    // A session's API base is the one it signed in with; the window acts for the session it was made for,
    // so it is opened again for the new one.
    testing::follow_config_session(context);
    open("u-2").report_message("m-7", "scam");
    ASSERT_TRUE(wait_until([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts[0].message, "Não foi possível enviar a denúncia");
}

TEST_F(ChatWindowController, SignedOutOrWithoutAMainWindowAReportIsDropped) {
    social::ChatWindowState& w = open_loaded("u-2");
    // The session is still the signed-in one here, so the null argument alone has to stop the
    // report. The call below covers the other half, with toasts at hand but no session.
    social::reports::submit_report(*areas.social_links, context.sessions->current(), nullptr, "chat_message", "m-7",
                                   "spam");
    sign_out();
    w.report_message("m-7", "spam");
    // Gives anything posted to the UI thread its turn, so that a toast waiting in the queue would
    // be seen by the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(backend.requests_to("/api/reports").empty());
    EXPECT_TRUE(toasts.empty());
}

// The window acts for the account it was made for: switched from another thread, until the account's end
// reaches the UI thread the window is still there, and what is done in it goes nowhere, never with the
// next account's session. The next account's own window acts for her.
TEST_F(ChatWindowController, TheWindowOfAnAccountThatLeftActsForNobodyBeforeItGoes) {
    social::ChatWindowState& w = open_loaded("u-2");
    // Looks through the rows the window shows at the moment of the call. The conversation may hold
    // other rows, so the size of the list would not answer the question.
    const auto holds_oi = [&w] {
        for (int i = 0; i < w.messages().size(); ++i)
            if (w.messages().row(i).content == "oi") return true;
        return false;
    };
    shown.clear();
    // The switch is made off the UI thread, so the notice that ends the old account must be
    // queued. After the join the new session is current, yet no event has been processed: exactly
    // the gap in which the two calls below are made.
    std::thread([&] {
        context.sessions->replace(context.new_session({backend.base_url(), "amiga-token", "u-3"}));
    }).join();
    w.send_message("oi");
    w.report_message("m-7", "spam");
    EXPECT_FALSE(holds_oi()) << "a message typed for demo went into the next account's conversation";

    // Waiting processes the queued notice, and the old account's window is hidden. Opening the
    // same friend afterwards gives a window that acts for the new account.
    ASSERT_TRUE(wait_until([&] { return std::ranges::find(shown, "hide") != shown.end(); }));
    open("u-2").report_message("m-8", "spam");
    ASSERT_TRUE(wait_until([&] { return !toasts.empty(); }));
    const auto reports = backend.requests_to("/api/reports");
    // One report, with m-8 and the new token. The m-7 click made in the gap must appear under
    // neither account.
    ASSERT_EQ(reports.size(), 1u) << "demo's click was reported for the next account";
    EXPECT_NE(reports[0].body.find("m-8"), std::string::npos);
    EXPECT_EQ(reports[0].header("authorization"), "Bearer amiga-token");
    // The history may be asked for as often as needed. What must not appear under this path is a
    // post, whatever token it carries.
    for (const auto& sent : backend.requests_to("/api/chat/u-2"))
        EXPECT_NE(sent.method, "POST") << "demo's message went out with " << sent.header("authorization").value_or("");
}

TEST_F(ChatWindowController, TheDesktopWindowIsHiddenWithTheFriendsWindow) {
    QQmlEngine engine;
    const DesktopWindows desktop = open_desktop_windows(engine);
    ASSERT_NE(desktop.friends_window, nullptr);
    social::FriendsWindowState* friends_window = desktop.friends_window;
    // Names two fields of the struct without copying them: std::tie gives a tuple of references,
    // kept alive by the const reference.
    const auto& [desktop_chat, windows] = std::tie(desktop.chat, desktop.windows);
    friends_window->open_chat("u-2");
    social::ChatWindowState* chat = desktop_chat->shown();
    ASSERT_NE(chat, nullptr);
    ASSERT_NE(chat->window(), nullptr);
    EXPECT_TRUE(chat->window()->isVisible());
    EXPECT_EQ(chat->window()->title(), "Chat - Amiga");
    EXPECT_EQ(windows->chat_window, chat);

    // One call hides both windows. It finds the chat window through the `windows` object that the
    // two controllers share.
    services.social->hide_social_windows();
    EXPECT_FALSE(chat->window()->isVisible());
    EXPECT_FALSE(friends_window->window()->isVisible());

    // The close button hides the window and keeps it for the next friend.
    friends_window->open_chat("u-bia");
    // The pointer from before the hiding is used on purpose: the window must be the same one,
    // shown again for another friend.
    EXPECT_TRUE(chat->window()->isVisible());
    // A click sent to a window that is not yet exposed, or whose layout is still pending, could
    // miss the button. Hence the wait and the round of events before the button is looked up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chat->window()));
    QCoreApplication::processEvents();
    QQuickItem* close = ui::testing::find(chat->window()->contentItem(), QStringLiteral("close_button"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(chat->window(), Qt::LeftButton, {}, ui::testing::centre_of(close));
    EXPECT_FALSE(chat->window()->isVisible());
    // The close button must end in the same state as hide_window: the window is gone for the
    // services, so new messages count as unread.
    EXPECT_EQ(services.social->chat_window(), nullptr);
    delete chat->window();
    delete friends_window->window();
}

// However the chat window opens for a friend (made now, raised for another friend, opened again
// after closing), the keyboard is in its message field: typed text and Enter send it.
TEST_F(ChatWindowController, EveryWayIntoTheChatWindowPutsTheKeyboardInItsMessageField) {
    // Clicks and key presses go to real windows here, because keyboard focus cannot be seen on a
    // bare window state. Each way in is judged twice: by the focus of the field, and by the text
    // that arrives at the server.
    QQmlEngine engine;
    const DesktopWindows desktop = open_desktop_windows(engine);
    ASSERT_NE(desktop.friends_window, nullptr);
    social::FriendsWindowState* friends_window = desktop.friends_window;
    const auto& [desktop_chat, windows] = std::tie(desktop.chat, desktop.windows);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(friends_window->window()));
    // The rows the window's own refresh brings, so no click lands while they are replaced.
    ASSERT_TRUE(
        wait_until([&] { return !friends_window->friends_loading() && friends_window->friends().count() > 1; }));

    // Clicks `name` in the friends window's row of `friend_name`.
    const auto click_row = [&](const QString& friend_name, const char* name) {
        // Rows that came since the last frame are all at the top until the list lays them out.
        ASSERT_TRUE(QQuickTest::qWaitForPolish(friends_window->window()));
        QQuickItem* row = nullptr;
        // Walks the whole item tree, as the rows are made by the list and have no names of their
        // own. A row is recognised by its identity_group holding the wanted name, and the group's
        // parent is taken as the row.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            QQuickItem* label = ui::testing::find(at, QStringLiteral("name_label"));
            if (at->objectName() == "identity_group" && label && label->property("text").toString() == friend_name)
                row = at->parentItem();
            for (QQuickItem* child : at->childItems()) walk(child);
        };
        walk(friends_window->window()->contentItem());
        ASSERT_NE(row, nullptr) << friend_name.toStdString();
        // Searched for inside the row that was found, because the same object name occurs once for
        // every friend in the list.
        QQuickItem* target = ui::testing::find(row, QString::fromLatin1(name));
        ASSERT_NE(target, nullptr) << name;
        QTest::mouseClick(friends_window->window(), Qt::LeftButton, {}, ui::testing::centre_of(target));
    };
    // The history's requests use the same path, so the posts alone are collected, in the order
    // they were sent.
    const auto posted = [&](const std::string& peer) {
        std::vector<std::string> contents;
        for (const auto& request : backend.requests_to("/api/chat/" + peer))
            if (request.method == "POST") contents.push_back(nlohmann::json::parse(request.body).at("content"));
        return contents;
    };
    // Looks the window up afresh on every call, and gives null when no chat is shown. No item
    // pointer is kept from one way in to the next.
    const auto chat_item = [&](const char* name) {
        social::ChatWindowState* chat = desktop_chat->shown();
        return chat && chat->window() ? ui::testing::find(chat->window()->contentItem(), QString::fromLatin1(name))
                                      : nullptr;
    };

    // The order of the entries matters. The first must find no window yet, the second finds it
    // open for another friend, and the third closes it before opening it again.
    struct Way {
        const char* name;
        QString friend_name;
        std::string peer;
        const char* button;
        bool close_first;
    };
    const Way ways[] = {
        {"the chat button, the window made now", QStringLiteral("Amiga"), "u-2", "chat_button", false},
        {"a click on another friend's row, the window raised", QStringLiteral("Bia"), "u-bia", "row_touch_area", false},
        {"the chat button after the window was closed", QStringLiteral("Amiga"), "u-2", "chat_button", true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Null on the first round, so there is nothing to prepare. In the later rounds the focus
        // is moved away on purpose; if it stayed in the field, the check after the opening would
        // pass by itself.
        if (social::ChatWindowState* open = windows->chat_window.data()) {
            // The keyboard has left the field since: the window's root holds it.
            open->window()->contentItem()->forceActiveFocus();
            if (way.close_first) {
                QTest::mouseClick(open->window(), Qt::LeftButton, {},
                                  ui::testing::centre_of(chat_item("close_button")));
                ASSERT_FALSE(open->window()->isVisible());
            }
        }
        click_row(way.friend_name, way.button);
        social::ChatWindowState* chat = desktop_chat->shown();
        ASSERT_NE(chat, nullptr);
        ASSERT_EQ(chat->friend_user_id().toStdString(), way.peer);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chat->window()));
        ASSERT_TRUE(wait_until([&] { return !chat->loading_history(); }));
        QQuickItem* field = chat_item("message_field");
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->hasActiveFocus());
        // Amiga gets messages in two of the rounds, so the number of posts before typing is noted
        // and growth is what counts.
        const std::size_t before = posted(way.peer).size();
        // The position in the array makes each text different: oi 0, oi 1, oi 2. An earlier
        // round's message cannot be mistaken for this one.
        const QString text = QStringLiteral("oi %1").arg(&way - ways);
        // The keys go to the window, not to the field. They reach the message only if the window
        // has passed them to the field that holds the focus.
        ui::testing::type_keys(chat->window(), text);
        QTest::keyClick(chat->window(), Qt::Key_Return);
        EXPECT_TRUE(wait_until([&] { return posted(way.peer).size() > before; })) << "nothing was sent";
        // Guards back(), which must not be called on an empty vector when nothing was sent.
        if (posted(way.peer).size() > before) {
            EXPECT_EQ(posted(way.peer).back(), text.toStdString());
        }
    }
    services.social->hide_social_windows();
    delete windows->chat_window->window();
    delete friends_window->window();
}

// Messages that came while the realtime link was down arrive on no link: once it is back, the open
// conversation shows them and reads them, and the unread counts agree with the server.
TEST_F(ChatWindowController, MessagesSentWhileTheLinkWasDownShowInTheOpenConversationOnceItIsBack) {
    connect_realtime();
    social::ChatWindowState& w = open_loaded("u-2");
    const int before = w.messages().size();
    // Noted before the cut, so that a larger number later can only mean a new handshake.
    const std::size_t handshakes = backend.realtime_handshakes();
    // Refusing comes before dropping. The other way round, the launcher could reconnect at once
    // and receive the greetings live, which is not the case under test.
    backend.refuse_realtime(503);
    backend.drop_realtime_connections();
    // The greetings go out only when no connection is left, so the rows that appear later must
    // have been fetched.
    ASSERT_TRUE(wait_until([&] { return backend.realtime_connection_count() == 0; }));
    demo.send_greeting();
    demo.send_greeting();
    backend.refuse_realtime(0);
    // The launcher waits between its attempts to reconnect, hence the longer limit here.
    ASSERT_TRUE(wait_until([&] { return backend.realtime_handshakes() > handshakes; }, 30s));
    ASSERT_TRUE(wait_until([&] { return w.messages().size() == before + 2; }));
    EXPECT_EQ(w.messages().row(before).content, "Oi! Bora jogar Emberfold hoje?");
    // An id means that the row came from the server's history. Both greetings have the same text,
    // so they must not be merged into one row by content.
    EXPECT_FALSE(w.messages().row(before + 1).id.isEmpty());
    const auto rows = win.friends().friend_rows().rows();
    const auto amiga = std::ranges::find(rows, QString("u-2"), &social::FriendItem::user_id);
    ASSERT_NE(amiga, rows.end());
    EXPECT_EQ(amiga->unread_count, 0) << "shown, so read";
}

// A far end that stops answering but keeps its TCP up is noticed by the unanswered pings: the link comes
// back by itself, and what was sent to it meanwhile shows in the open conversation.
TEST_F(ChatWindowController, AMessageSentWhileTheLinkWasSilentShowsOnceTheLinkIsBack) {
    // Set before connecting, as the link is opened with the value found here. The short interval
    // lets the silence be noticed within the test's time.
    context.realtime_ping_interval = 200ms;
    connect_realtime();
    social::ChatWindowState& w = open_loaded("u-2");
    const int before = w.messages().size();
    const std::size_t handshakes = backend.realtime_handshakes();
    // The connection stays open but answers nothing, so the launcher gets no sign of a close.
    // Unanswered pings are the one way to find out.
    backend.silence_realtime_connections();
    demo.send_greeting();
    ASSERT_TRUE(wait_until([&] { return backend.realtime_handshakes() > handshakes; }, 30s));
    ASSERT_TRUE(wait_until([&] { return w.messages().size() == before + 1; }));
    EXPECT_EQ(w.messages().row(before).content, "Oi! Bora jogar Emberfold hoje?");
}

// A send whose answer does not come in time may have been stored: it is not called failed, and sending
// it again finds it in the history instead of posting it twice.
TEST_F(ChatWindowController, ASendThatTimesOutAndLandsIsNotCalledFailedNorDoubledByAResend) {
    // A client with a two-second limit replaces the one the session was made with.
    // follow_config_session has to come after it, because the session in use still holds the
    // earlier client.
    context.api_short = api::api_client_for(
        backend.base_url(), api::make_http_client(api::HttpClientOptions{.timeout = std::chrono::milliseconds(2000)}));
    testing::follow_config_session(context);
    // The server keeps what arrives and shows it in the history, but its answer to the post is held.
    auto stored = std::make_shared<std::vector<nlohmann::json>>();
    // The hold is captured by value in the reply, yet release() on this copy frees that reply: the
    // copies share one state.
    testing::ReplyHold hold;
    backend.route("GET", "/api/chat/u-2", [stored](const testing::RecordedRequest&) {
        return json_reply(200, nlohmann::json(*stored).dump());
    });
    // The message is stored before the reply is held. To the launcher this looks like a lost send,
    // while the history already contains it.
    backend.route("POST", "/api/chat/u-2", [stored, hold](const testing::RecordedRequest& request) {
        nlohmann::json message = {{"id", "m-" + std::to_string(stored->size() + 1)},
                                  {"sender_id", "u-1"},
                                  {"sender_username", "demo"},
                                  {"sender_display_name", "Demo"},
                                  {"sender_avatar_letter", "D"},
                                  {"recipient_id", "u-2"},
                                  {"content", nlohmann::json::parse(request.body).value("content", "")},
                                  {"is_me", true},
                                  {"created_at", stamp_before_now()}};
        stored->push_back(message);
        testing::ScriptedReply reply = json_reply(200, message.dump());
        // The first message's answer comes, and shows the launcher the server's clock.
        if (stored->size() > 1) reply.hold = hold;
        return reply;
    });
    social::ChatWindowState& w = open_loaded("u-2");
    w.send_message("oi");
    // An empty send_state marks a delivered row. The first message must be through before the
    // second is sent, since its stamp is what the second is later compared by.
    ASSERT_TRUE(wait_until([&] { return w.messages().size() == 1 && w.messages().row(0).send_state.isEmpty(); }));
    w.send_message("chegou?");
    ASSERT_EQ(w.messages().size(), 2);
    EXPECT_EQ(w.messages().row(1).send_state, "sending");
    ASSERT_TRUE(wait_until([&] { return w.messages().row(1).send_state != "sending"; }));
    EXPECT_EQ(w.messages().row(1).send_state, "unconfirmed");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "ENVIO NÃO CONFIRMADO");
    // The wording must differ from that of a failed send, because whether the message arrived is
    // not known.
    EXPECT_NE(toasts[0].message, "Não foi possível entregar a mensagem.");
    hold.release();

    // Named by its local id, as an unconfirmed row has no server id. The resend asks for the
    // history first and finds the stored m-2, which turns the row into a delivered one.
    w.resend_message(w.messages().row(1).local_id);
    ASSERT_TRUE(wait_until([&] { return w.messages().row(1).send_state.isEmpty(); }));
    ASSERT_EQ(w.messages().size(), 2);
    EXPECT_EQ(w.messages().row(1).id, "m-2");
    EXPECT_EQ(w.messages().row(1).content, "chegou?");
    EXPECT_EQ(backend.requests_to("/api/chat/u-2").size(), 4u) << "the first load, the two posts and the check";
    EXPECT_EQ(stored->size(), 2u) << "posted once";
    ASSERT_EQ(recorded->withdrawn.size(), 1u) << "the toast goes once the message is known delivered";
    EXPECT_EQ(recorded->withdrawn[0], toasts[0]);
}

// The same text sent a moment before by another client of the account is not this send: a resend of the
// one whose answer did not come goes out, and both show.
TEST_F(ChatWindowController, AResendIsSentThoughAnotherClientSentTheSameTextBefore) {
    context.api_short = api::api_client_for(
        backend.base_url(), api::make_http_client(api::HttpClientOptions{.timeout = std::chrono::milliseconds(2000)}));
    testing::follow_config_session(context);
    auto stored = std::make_shared<std::vector<nlohmann::json>>();
    // The id follows from the number of messages stored so far, so a message must be pushed before
    // the next one is made or two would share an id.
    const auto own = [stored](std::string content, std::string created_at) {
        return nlohmann::json{{"id", "m-" + std::to_string(stored->size() + 1)},
                              {"sender_id", "u-1"},
                              {"sender_username", "demo"},
                              {"sender_display_name", "Demo"},
                              {"sender_avatar_letter", "D"},
                              {"recipient_id", "u-2"},
                              {"content", std::move(content)},
                              {"is_me", true},
                              {"created_at", std::move(created_at)}};
    };
    // The first post never reaches the server's store and its answer never comes; the next ones land.
    testing::ReplyHold hold;
    // Shared because the handler runs on the backend's side and the test reads the number
    // afterwards. It counts posts received, which differs from messages stored: the first post is
    // counted but not kept.
    auto posts = std::make_shared<int>(0);
    backend.route("GET", "/api/chat/u-2", [stored](const testing::RecordedRequest&) {
        return json_reply(200, nlohmann::json(*stored).dump());
    });
    backend.route("POST", "/api/chat/u-2", [stored, hold, posts, own](const testing::RecordedRequest& request) {
        if ((*posts)++ == 0) {
            // Held until the client has given up. The 500 behind it is not what the launcher
            // judges by, since its time limit has passed long before.
            testing::ScriptedReply lost = json_reply(500, "{}");
            lost.hold = hold;
            return lost;
        }
        stored->push_back(own(nlohmann::json::parse(request.body).value("content", ""), stamp_before_now()));
        return json_reply(200, stored->back().dump());
    });
    social::ChatWindowState& w = open_loaded("u-2");
    // Sent from the account's other client after this conversation was loaded.
    stored->push_back(own("ok", stamp_before_now(5s)));

    w.send_message("ok");
    // The other client's "ok" is already in the store but not in the window, which has not loaded
    // since. Row 0 is therefore the user's own unanswered one.
    ASSERT_TRUE(wait_until([&] { return w.messages().row(0).send_state == "unconfirmed"; }));
    hold.release();
    w.resend_message(w.messages().row(0).local_id);
    // The second post is the point of the test. Had the earlier "ok" been taken for this send, the
    // message would have been marked delivered and never sent.
    ASSERT_TRUE(wait_until([&] { return *posts == 2; })) << "the resend sent nothing";
    ASSERT_TRUE(wait_until([&] { return w.messages().size() == 2 && w.messages().row(1).send_state.isEmpty(); }));
    // The store's order decides: the other client's message takes m-1, the resend m-2. The
    // unconfirmed row is not left behind as a third.
    EXPECT_EQ(w.messages().row(0).id, "m-1");
    EXPECT_EQ(w.messages().row(1).id, "m-2");
    EXPECT_EQ(w.messages().row(1).content, "ok");
    EXPECT_EQ(stored->size(), 2u);
}

// How a send whose answer did not come is told apart from the account's other client sending the same
// text, on the server's clock and at its stamps' precision, whatever the launcher's clock says.
struct UnansweredSendCase {
    const char* name;
    // The server's clock minus the launcher's.
    std::chrono::seconds skew;
    // The unanswered post was stored all the same.
    bool landed;
    // The other client's same text, stamped this long after the unanswered post reached the server.
    std::optional<std::chrono::milliseconds> other;
    // The resend posts it again: the history cannot show it was delivered.
    bool posts_again;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failure would print the bytes of the case instead of its name.
void PrintTo(const UnansweredSendCase& c, std::ostream* out) {
    *out << c.name;
}

class UnansweredSend : public ChatWindowController, public ::testing::WithParamInterface<UnansweredSendCase> {};

// Post 0 is answered and gives the launcher the server's clock, post 1 goes unanswered, and a
// third comes only if the resend decides to post. The rule under test: when the history leaves a
// doubt, sending twice is preferred to losing the message.
TEST_P(UnansweredSend, IsFoundOnlyWhereNoOtherMessageCanBeAndNeverLost) {
    const UnansweredSendCase& c = GetParam();
    context.api_short = api::api_client_for(
        backend.base_url(), api::make_http_client(api::HttpClientOptions{.timeout = std::chrono::milliseconds(2000)}));
    testing::follow_config_session(context);
    // The skew moves every stamp the fake server gives, while the launcher's own clock stays real.
    const auto server_now = [skew = c.skew] { return std::chrono::system_clock::now() + skew; };
    auto stored = std::make_shared<std::vector<nlohmann::json>>();
    const auto own = [stored](std::string content, std::chrono::system_clock::time_point at) {
        return nlohmann::json{{"id", "m-" + std::to_string(stored->size() + 1)},
                              {"sender_id", "u-1"},
                              {"sender_username", "demo"},
                              {"sender_display_name", "Demo"},
                              {"sender_avatar_letter", "D"},
                              {"recipient_id", "u-2"},
                              {"content", std::move(content)},
                              {"is_me", true},
                              {"created_at", json::format_rfc3339(json::UtcDateTime::from_sys_time(
                                                 std::chrono::time_point_cast<std::chrono::nanoseconds>(at)))}};
    };
    // The first post is answered; the second is stored or not, and its answer never comes in time; the
    // other client's message is stored beside it.
    testing::ReplyHold hold;
    auto posts = std::make_shared<int>(0);
    backend.route("GET", "/api/chat/u-2", [stored](const testing::RecordedRequest&) {
        return json_reply(200, nlohmann::json(*stored).dump());
    });
    backend.route("POST", "/api/chat/u-2",
                  [&c, stored, hold, posts, own, server_now](const testing::RecordedRequest& request) {
                      const std::string content = nlohmann::json::parse(request.body).value("content", "");
                      const auto arrived = server_now();
                      // The old value is compared, so 1 means the second post. The user's message
                      // is stored before the other client's even when the latter has an earlier
                      // stamp, so the order in the store is not the order of the stamps.
                      if ((*posts)++ == 1) {
                          if (c.landed) stored->push_back(own(content, arrived));
                          if (c.other) stored->push_back(own(content, arrived + *c.other));
                          testing::ScriptedReply unanswered = json_reply(500, "{}");
                          unanswered.hold = hold;
                          return unanswered;
                      }
                      stored->push_back(own(content, arrived));
                      return json_reply(200, stored->back().dump());
                  });
    social::ChatWindowState& w = open_loaded("u-2");
    w.send_message("oi");
    ASSERT_TRUE(wait_until([&] { return w.messages().size() == 1 && w.messages().row(0).send_state.isEmpty(); }));
    // Early enough in a second on the server's clock that a message half a second before is in the same one.
    ASSERT_TRUE(wait_until([&] {
        // The skews are whole seconds and do not move this window. Sent at 600 to 800 ms, a
        // message half a second older lies at 100 to 300 ms of the same second, where stamps cut
        // to seconds would be equal.
        const auto into = server_now().time_since_epoch() % std::chrono::seconds(1);
        return into >= 600ms && into < 800ms;
    }));
    w.send_message("ok");
    ASSERT_TRUE(wait_until([&] { return w.messages().row(1).send_state == "unconfirmed"; }));
    hold.release();

    w.resend_message(w.messages().row(1).local_id);
    // A row keeps its local id until the server's message takes its place. No local id left means
    // that nothing is still being sent or in doubt.
    const auto settled = [&] {
        return std::ranges::none_of(w.messages().rows(), [](const auto& row) { return !row.local_id.isEmpty(); });
    };
    ASSERT_TRUE(wait_until(settled));
    // The "oi" and the first "ok" make two posts; a resend that goes out makes three.
    EXPECT_EQ(*posts, c.posts_again ? 3 : 2) << (c.posts_again ? "the resend sent nothing" : "the resend doubled it");
    const auto oks = std::ranges::count_if(w.messages().rows(), [](const auto& row) { return row.content == "ok"; });
    // Landed alone gives 1 + 0 + 0 = 1. Lost with the other client's message gives 0 + 1 + 1 = 2.
    // Landed beside the other client's gives 1 + 1 + 1 = 3, the price of not being able to tell
    // them apart.
    EXPECT_EQ(oks, (c.landed ? 1 : 0) + (c.other ? 1 : 0) + (c.posts_again ? 1 : 0));
    // The rows shown and the messages stored agree in number, the first "oi" included, so no local
    // row has stayed on beside its stored copy.
    EXPECT_EQ(static_cast<std::size_t>(w.messages().size()), stored->size());
    ASSERT_EQ(recorded->withdrawn.size(), 1u) << "the toast goes once the message is known delivered";
    EXPECT_EQ(recorded->withdrawn[0].title, "ENVIO NÃO CONFIRMADO");
}

// The skews catch a comparison with the launcher's clock. At -120 s a landed message is stamped
// two minutes before the launcher's time of sending and would be missed. At +120 s the other
// client's message, five seconds older on the server, would look 115 s newer and be taken for this
// send. The names become part of the test names, so they must be unique and hold letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(
    EachClock, UnansweredSend,
    ::testing::Values(UnansweredSendCase{"Landed", 0s, true, std::nullopt, false},
                      UnansweredSendCase{"LandedWithTheLauncherTwoMinutesAhead", -120s, true, std::nullopt, false},
                      UnansweredSendCase{"LandedWithTheLauncherTwoMinutesBehind", 120s, true, std::nullopt, false},
                      UnansweredSendCase{"LostAndTheOtherClientTwoSecondsAfter", 0s, false, 2000ms, true},
                      UnansweredSendCase{"LostAndTheOtherClientEarlierInTheSameSecond", 0s, false, -500ms, true},
                      UnansweredSendCase{"LostAndTheOtherClientBeforeWithTheLauncherTwoMinutesBehind", 120s, false,
                                         -5000ms, true},
                      UnansweredSendCase{"LandedBesideTheOtherClientsJustAfter", 0s, true, 300ms, true}),
    [](const auto& each) { return std::string(each.param.name); });

// A refused message keeps its mark in the conversation after the toast has gone, with the server's own
// words in the toast; sent again once the server takes it, it is one delivered row.
TEST_F(ChatWindowController, AFailedMessageStaysMarkedAndGoesWhenSentAgain) {
    social::ChatWindowState& w = open_loaded("u-2");
    // Unlike a timeout, a refusal is a definite answer, so the row is marked failed and not
    // unconfirmed.
    backend.route("POST", "/api/chat/u-2", testing::error_reply(404, "Amigo não encontrado"));
    w.send_message("oi");
    ASSERT_TRUE(wait_until([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts[0].title, "ERRO NO ENVIO");
    EXPECT_EQ(toasts[0].detail, "Erro ao enviar mensagem: Amigo não encontrado");
    ASSERT_EQ(w.messages().size(), 1);
    EXPECT_EQ(w.messages().row(0).send_state, "failed");
    EXPECT_TRUE(w.messages().row(0).id.isEmpty());

    // Reopened, the conversation still shows it, marked.
    open_loaded("u-2");
    // The server's history has nothing to show, so this row comes from what the launcher keeps for
    // the conversation. A reload must not drop a message that was never delivered.
    ASSERT_EQ(w.messages().size(), 1);
    EXPECT_EQ(w.messages().row(0).content, "oi");
    EXPECT_EQ(w.messages().row(0).send_state, "failed");

    backend.route("POST", "/api/chat/u-2",
                  json_reply(200, R"({"id":"m-9","sender_id":"u-1","sender_username":"demo",)"
                                  R"("sender_display_name":"Demo","sender_avatar_letter":"D",)"
                                  R"("recipient_id":"u-2","content":"oi","is_me":true,)"
                                  R"("created_at":"2026-12-18T09:30:00Z"})"));
    // The same row is used again: it takes the server's id m-9 and loses its mark, and no second
    // row or second toast appears.
    w.resend_message(w.messages().row(0).local_id);
    ASSERT_TRUE(wait_until([&] { return w.messages().row(0).send_state.isEmpty(); }));
    EXPECT_EQ(w.messages().row(0).id, "m-9");
    EXPECT_EQ(toasts.size(), 1u);
}

// A message longer than a message may be reads the same live as in the history later: cut to the
// limit, with the mark that says so.
TEST_F(ChatWindowController, ALongMessageReadsTheSameLiveAndInTheHistory) {
    connect_realtime();
    const std::string long_text(10000, 'a');
    nlohmann::json live = direct_message("m-long", "u-2", "Amiga");
    live["content"] = long_text;
    // The history's form of the same message: no `type`, and an is_me field that the pushed frame
    // does not have. Everything else is equal, so a difference in the shown text can only come
    // from how the two are read.
    nlohmann::json stored = live;
    stored.erase("type");
    stored["is_me"] = false;
    backend.route("GET", "/api/chat/u-2", json_reply(200, nlohmann::json::array({stored}).dump()));

    social::ChatWindowState& w = open_loaded("u-2");
    ASSERT_EQ(w.messages().size(), 1);
    const QString later = w.messages().row(0).content;
    // The server forgets the message, so that reopening empties the list. The live copy then
    // arrives as a new message instead of being recognised by the id already shown.
    backend.route("GET", "/api/chat/u-2", json_reply(200, "[]"));
    open_loaded("u-2");
    ASSERT_EQ(w.messages().size(), 0);
    backend.push_realtime_to("u-1", live.dump());
    ASSERT_TRUE(wait_until([&] { return w.messages().size() == 1; }));
    EXPECT_EQ(w.messages().row(0).content, later);
    // Comparing the two with each other would also pass if neither were cut, so the result is
    // checked against the limit as well: 2000 of the 10000 characters, then the mark.
    EXPECT_EQ(later,
              QString(2000, 'a') + QString::fromUtf8(social::chat_messages::kCutMark.data(),
                                                     static_cast<qsizetype>(social::chat_messages::kCutMark.size())));
}

// A text longer than a message may be is neither shown nor sent, whatever put it in the field.
TEST_F(ChatWindowController, ATextOverTheLimitIsNotSent) {
    social::ChatWindowState& w = open_loaded("u-2");
    // One character over the limit and the whole text is refused. It is not cut as a received one
    // would be, since the user would then send something other than what was typed.
    w.send_message(QString(2001, 'a'));
    EXPECT_EQ(w.messages().size(), 0);
    w.send_message(QString(2000, 'a'));
    ASSERT_EQ(w.messages().size(), 1);
    // The first load and one post. Had the longer text gone out, it would stand at index 1 and the
    // comparison below would fail.
    ASSERT_TRUE(wait_until([&] { return backend.requests_to("/api/chat/u-2").size() == 2; }));
    EXPECT_EQ(nlohmann::json::parse(backend.requests_to("/api/chat/u-2")[1].body)["content"], std::string(2000, 'a'));
}

}  // namespace
}  // namespace halvenport

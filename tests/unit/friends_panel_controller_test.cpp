// The friends panel's conversation handlers against the fake backend's demo world, and the panel in
// an off-screen main window with the real handlers behind it.
#include "account/account_state.hpp"
#include "launcher/launcher.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/window_callbacks.hpp"
#include "profile/profile_state.hpp"
#include "record_edit.hpp"
#include "social/friends_state.hpp"

#include "app/session_tasks.hpp"
#include "base/runtime.hpp"
#include "base/ui_post.hpp"
#include "fake_backend.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher_links_fixture.hpp"
#include "loopback_fixture.hpp"
#include "qml_harness.hpp"
#include "qt_wait.hpp"
#include "recording_toasts.hpp"
#include "social/friends_controller.hpp"
#include "social/interface/chat_message_item.hpp"
#include "social/interface/friend_item.hpp"
#include "social/interface/friends_window_state.hpp"
#include "social/social_wiring.hpp"
#include "social_links_fixture.hpp"
#include "ui/qt_ui_poster.hpp"
#include "ui/window_raise.hpp"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
using halvenport::test::wait_until;
using testing::FakeBackend;
using ui::testing::find;

// Fixture for the conversation side of the friends area. It is built like a signed-in launcher
// over the fake backend, but the friends window's host does nothing beyond making a state, because
// these tests look at the panel. Tests act through win.friends() and read its rows, the recorded
// toasts and the backend's requests. The derived fixture below puts the real main window on top of
// the same state.
class FriendsPanelController : public ::testing::Test {
protected:
    // The hooks are replaced after the installation, which is handed the services object they
    // belong to. The session is signed in before the controller is made, and the shell callbacks
    // are registered last, on a main window that already has its friends handlers.
    FriendsPanelController() {
        demo = testing::install_demo_world(backend, {.social_circle = true});
        services = halvenport::launcher::LauncherServices{};
        context = testing::loopback_handles_over(win, runtime, backend.base_url());
        areas = launcher::install_launcher_services(win, services, app::net_bridge::NetBridge::create({}), recorded,
                                                    testing::launcher_links(context));
        // No test here reaches a friend's game: the connection fails at once, so a join shows its
        // first toast and then its failure.
        services.bridge->connect_friend_game = [](const std::string&, const std::string&)
            -> boost::asio::awaitable<std::expected<boost::asio::ip::udp::endpoint, std::string>> {
            co_return std::unexpected(std::string("sem rota"));
        };
        *areas.social_links = testing::social_links(context);
        halvenport::testing::change_record(context.config, [&](core::state::config::LauncherConfig& s) {
            s.auth_token = demo.token;
            s.auth_user = json::read_json_record<api::AuthUserInfo>(demo.user_json).value();
        });
        testing::follow_config_session(context);
        social::FriendsWindowLinks host;
        // The fixture keeps the state and gives the controller a plain pointer. The other links
        // can stay empty, since showing and hiding are not looked at here.
        host.create = [this](std::string&) {
            window_state = std::make_unique<social::FriendsWindowState>();
            return window_state.get();
        };
        host.show = [](social::FriendsWindowState&) {};
        host.hide = [](social::FriendsWindowState&) {};
        host.minimize = [](social::FriendsWindowState&) {};
        host.restore_launcher = [] {};
        controller = launcher::make_friends_controller(
            win, *areas.social_links, context.game_session(), services, recorded, std::move(host),
            std::make_shared<social::SocialWindows>(), areas.conversations, areas.social_account);
        launcher::register_shell_callbacks(win, halvenport::testing::window_callbacks(context));
    }

    // Workers stop first, then the closures they had already posted are run while the fixture's
    // members still exist. The usual poster is put back last, because count_ui_closures replaces
    // it for the whole process and the next test would otherwise go on posting through this one's.
    ~FriendsPanelController() override {
        runtime.shutdown(2s);
        QCoreApplication::processEvents();
        ui::install_qt_ui_poster();
    }

    // The friend list as the sync after sign-in leaves it.
    void sync_friends() {
        // The null in the last place of the targets leaves out the friends window, so the panel
        // alone is filled. Four rows are the demo world's three friends and one incoming request.
        social::spawn_friends_refresh(*areas.social_links,
                                      {areas.social_account, areas.conversations, &win.friends(), nullptr},
                                      context.sessions->current());
        ASSERT_TRUE(wait_until([&] { return win.friends().friend_rows().count() == 4; }));
    }

    // Counts the closures posted to the UI thread that have run.
    void count_ui_closures() {
        // Takes the place of the process-wide poster until the destructor. The counter is captured
        // as a shared pointer, so a closure that runs late still has a counter to raise. The
        // closure itself is moved into shared ownership, which lets the queued lambda be copied
        // without copying the closure.
        base::set_ui_poster([ran = ran](base::UiClosure closure) {
            auto shared = std::make_shared<base::UiClosure>(std::move(closure));
            // Queued even when the caller already is on the UI thread, so the closures run from
            // the event loop and none runs inside the call that posted it.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [shared, ran] {
                    (*shared)();
                    // Raised after the closure has run, never before. Whoever waits for the count
                    // can therefore check the closure's effects at once.
                    ++*ran;
                },
                Qt::QueuedConnection);
        });
    }

    // Matches by path alone, so messages posted to the same conversation are counted along with
    // the loads of its history. A test that also sends has to reckon with both.
    std::size_t history_requests(const std::string& id) { return backend.requests_to("/api/chat/" + id).size(); }

    // First declared and last destroyed, so it is there for as long as the runtime and the
    // controller that use it.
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
    std::vector<halvenport::ui::Toast> toasts;
    std::shared_ptr<halvenport::testing::RecordingToasts> recorded =
        std::make_shared<halvenport::testing::RecordingToasts>(toasts);
    // Counts finished closures once count_ui_closures has been called, and stays at zero until
    // then. It is atomic and shared because the poster lambda lives outside the fixture.
    std::shared_ptr<std::atomic<int>> ran = std::make_shared<std::atomic<int>>(0);
};

TEST_F(FriendsPanelController, AnUnknownIdShowsAmigoAndAFailedLoadEndsInTheEmptyState) {
    social::FriendsState& f = win.friends();
    f.open_chat(QStringLiteral("u-nobody"));
    EXPECT_EQ(f.chat_peer_id(), "u-nobody");
    EXPECT_EQ(f.chat_peer_name(), "Amigo");
    EXPECT_EQ(f.chat_peer_avatar_letter(), "U");
    EXPECT_EQ(f.chat_peer_presence(), "offline");
    EXPECT_EQ(f.chat_peer_code(), 0);
    EXPECT_TRUE(f.chat_loading());
    EXPECT_TRUE(f.chat_open());
    EXPECT_EQ(f.friends_panel_view(), 1);
    // A refused history ends the loading as a successful one does. The panel is left with no rows
    // and no toast is shown, so to the user it looks like an empty conversation.
    ASSERT_TRUE(wait_until([&] { return !f.chat_loading(); }));
    EXPECT_EQ(history_requests("u-nobody"), 1u);
    EXPECT_EQ(f.chat_messages().count(), 0);
    EXPECT_TRUE(toasts.empty());
}

// Of two refreshes, the newer one's list stays when the older one's answer comes last.
TEST_F(FriendsPanelController, AnOlderRefreshAnsweringLastLeavesTheNewerList) {
    sync_friends();
    social::FriendsState& f = win.friends();
    // The older refresh reads the list with amiga in it, then waits for its unread counts.
    testing::ReplyHold hold;
    // Shared with the route's lambda, which the backend keeps and calls for later requests too. It
    // tells the first request for the unread counts from the ones after it.
    auto asked = std::make_shared<int>(0);
    backend.route("GET", "/api/chat/unread", [hold, asked](const testing::RecordedRequest&) {
        testing::ScriptedReply reply = testing::json_reply(200, "[]");
        // The first request is held and the following ones are answered at once. That lets a
        // refresh started second finish first, in the same order on each run.
        if ((*asked)++ == 0) reply.hold = hold;
        return reply;
    });
    social::spawn_friends_refresh(*areas.social_links, {areas.social_account, areas.conversations, &f, nullptr},
                                  context.sessions->current());
    // One held reply means the older refresh has got past reading the list and is now waiting for
    // the counts. Removing amiga before this point could let it read the list without her, and the
    // test would prove nothing.
    ASSERT_TRUE(wait_until([&] { return hold.waiting() == 1; }));
    // The removal's own refresh reads the list without her, and is shown first.
    f.remove_friend(QStringLiteral("u-2"));
    // Four rows less amiga. This is the newer refresh's list, shown while the older one is still
    // held.
    ASSERT_TRUE(wait_until([&] { return f.friend_rows().count() == 3; }));

    // Installed after the newer list is in place, so the closure counted next belongs to the older
    // refresh whose reply is released here.
    count_ui_closures();
    hold.release();
    ASSERT_TRUE(wait_until([&] { return *ran >= 1; }));
    EXPECT_EQ(f.friend_rows().count(), 3);
    // The shared state is checked as well as the rows. Had the late answer been written there,
    // amiga would be back in it even though the panel looked right.
    EXPECT_EQ(areas.social_account->friends.with([](core::realtime::SocialState& s) { return s.friends.size(); }), 3u);
}

TEST_F(FriendsPanelController, AFriendsUnreadCountGoesAtOnceAndTheHistoryFollows) {
    sync_friends();
    social::FriendsState& f = win.friends();
    const auto unread_of = [&](const QString& id) {
        for (const social::FriendItem& row : f.friend_rows().rows())
            if (row.user_id == id) return row.unread_count;
        // A missing row gives -1, so it cannot be taken for a friend with nothing unread.
        return -1;
    };
    ASSERT_EQ(unread_of("u-nico"), 2);
    f.open_chat(QStringLiteral("u-nico"));
    // Checked straight after the opening, before any answer can have come: the count goes when the
    // conversation is opened, not when its history arrives.
    EXPECT_EQ(unread_of("u-nico"), 0);
    EXPECT_EQ(f.chat_peer_name(), "Nico");
    EXPECT_EQ(f.chat_peer_avatar_letter(), "N");
    EXPECT_EQ(f.chat_peer_presence(), "offline");
    EXPECT_EQ(f.chat_peer_code(), 1006);
    ASSERT_TRUE(wait_until([&] { return !f.chat_loading(); }));
    const QList<social::ChatMessageItem> rows = f.chat_messages().rows();
    // Oldest first. The time is shown as hour and minute, and both messages are nico's, as the
    // unread count of two from before already suggested.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].content, "Ei, viu a atualização do Emberfold?");
    EXPECT_EQ(rows[0].time, "20:41");
    EXPECT_FALSE(rows[0].is_me);
    EXPECT_EQ(rows[1].content, "Me chama quando entrar!");
}

TEST_F(FriendsPanelController, ALateHistoryForAnotherFriendIsDropped) {
    sync_friends();
    // Each of the two openings below ends in one closure on the UI thread. Waiting for two tells
    // that both answers were handled, the dropped one too, which leaves no other trace to wait
    // for.
    count_ui_closures();
    social::FriendsState& f = win.friends();
    // Both answers run after the second opening, so nico's always arrives for another friend.
    f.open_chat(QStringLiteral("u-nico"));
    // No events are processed between the two openings, so nico's answer finds amiga's
    // conversation open however fast it was.
    f.open_chat(QStringLiteral("u-2"));
    ASSERT_TRUE(wait_until([&] { return ran->load() == 2; }));
    EXPECT_EQ(history_requests("u-nico"), 1u);
    EXPECT_EQ(f.chat_peer_id(), "u-2");
    EXPECT_FALSE(f.chat_loading());
    // Amiga's history is empty and nico's has two messages. A late answer that was not dropped
    // would show as two rows here.
    EXPECT_EQ(f.chat_messages().count(), 0);
}

TEST_F(FriendsPanelController, ASendIsTrimmedShownAtOnceAndGoesToTheIdGiven) {
    sync_friends();
    social::FriendsState& f = win.friends();
    f.open_chat(QStringLiteral("u-2"));
    ASSERT_TRUE(wait_until([&] { return !f.chat_loading(); }));
    // Trimmed to nothing, so there is no row and no request. The total of two requests found below
    // leaves no room for one from this call.
    f.send_chat_message(QStringLiteral("u-2"), QStringLiteral(" \t "));
    EXPECT_EQ(f.chat_messages().count(), 0);

    f.send_chat_message(QStringLiteral("u-2"), QStringLiteral("  oi amiga  "));
    // The row is there before the server has answered, with the trimmed text, the own name and a
    // time of five characters such as "20:41".
    ASSERT_EQ(f.chat_messages().count(), 1);
    const social::ChatMessageItem own = f.chat_messages().rows()[0];
    EXPECT_EQ(own.content, "oi amiga");
    EXPECT_TRUE(own.is_me);
    EXPECT_EQ(own.sender_name, "Demo");
    EXPECT_EQ(own.time.size(), 5);
    // The first request is the history load from the opening and the second one is the message,
    // which is why index 1 is looked at.
    ASSERT_TRUE(wait_until([&] { return backend.requests_to("/api/chat/u-2").size() == 2; }));
    const auto post = backend.requests_to("/api/chat/u-2")[1];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(nlohmann::json::parse(post.body).at("content"), "oi amiga");

    // Signed out: no row and no request.
    halvenport::testing::change_record(context.config,
                                       [](core::state::config::LauncherConfig& s) { s.auth_token.reset(); });
    // The token alone is removed and the user stays in the record, so it is the missing token that
    // stops the send. The session has to follow the record before the next call, or it would still
    // carry the old one.
    testing::follow_config_session(context);
    const int shown = f.chat_messages().count();
    f.send_chat_message(QStringLiteral("u-2"), QStringLiteral("alô"));
    EXPECT_EQ(f.chat_messages().count(), shown);
    EXPECT_EQ(backend.requests_to("/api/chat/u-2").size(), 2u);
}

TEST_F(FriendsPanelController, EachFailedSendShowsOneToastAndKeepsItsRow) {
    social::FriendsState& f = win.friends();
    f.open_chat(QStringLiteral("u-nobody"));
    f.send_chat_message(QStringLiteral("u-nobody"), QStringLiteral("um"));
    f.send_chat_message(QStringLiteral("u-nobody"), QStringLiteral("dois"));
    // Two messages refused, two toasts. The second failure is told by itself and not folded into
    // the first.
    ASSERT_TRUE(wait_until([&] { return toasts.size() == 2; }));
    for (const halvenport::ui::Toast& toast : toasts) {
        EXPECT_EQ(toast.kind, "error");
        EXPECT_EQ(toast.icon, "!");
        EXPECT_EQ(toast.title, "ERRO NO ENVIO");
        EXPECT_EQ(toast.message, "Não foi possível entregar a mensagem.");
        EXPECT_FALSE(toast.detail.empty());
        EXPECT_FALSE(toast.accept_label.has_value());
        EXPECT_EQ(toast.detail, "Erro ao enviar mensagem: Amigo não encontrado") << "the server's words, not its JSON";
    }
    // The refused messages stay in the conversation, marked as failed, so that their text is not
    // lost and they can be sent again.
    EXPECT_EQ(f.chat_messages().count(), 2);
    for (int index = 0; index < 2; ++index) EXPECT_EQ(f.chat_messages().row(index).send_state, "failed") << index;

    // Sent again from the panel, it goes once more and, refused again, keeps its mark.
    const std::size_t before = backend.requests_to("/api/chat/u-nobody").size();
    // The row is named by its local id, which it has although the server never accepted it.
    // Sending again uses the same row, so the count stays at two and the mark comes back with the
    // third refusal.
    f.resend_chat_message(QStringLiteral("u-nobody"), f.chat_messages().row(0).local_id);
    ASSERT_TRUE(wait_until([&] { return toasts.size() == 3; }));
    EXPECT_EQ(backend.requests_to("/api/chat/u-nobody").size(), before + 2) << "the history, then the post";
    EXPECT_EQ(f.chat_messages().row(0).send_state, "failed");
    EXPECT_EQ(f.chat_messages().count(), 2);
}

// The panel in the main window, served by the real handlers.
class FriendsPanelInWindow : public FriendsPanelController {
protected:
    void SetUp() override {
        // Notes whether the panel was open at the moment of the call, which shows the order of the
        // two steps. "profile:u-2,closed" means that the panel had gone before the page was
        // opened.
        win.profile().on_open_profile().set_handler([this](const QString& id) {
            calls.push_back("profile:" + id.toStdString() + (win.friends().friends_panel_open() ? ",open" : ",closed"));
        });
        win.account().on_set_presence_status().set_handler(
            [this](const QString& key) { calls.push_back("presence:" + key.toStdString()); });
        // The rows are filled before the window loads, so the panel has its friends as soon as it
        // opens. It starts open in the tests, and the check at the end stops the set-up if it is
        // not there.
        sync_friends();
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &win, {1280, 922});
        ASSERT_NE(window, nullptr);
        win.friends().set_friends_panel_open(true);
        harness.settle();
        ASSERT_NE(panel(), nullptr);
    }

    // Null while the panel is closed, as its item does not exist then. Tests use that as the sign
    // of a closed panel, and it must be looked up again after a reopening.
    QQuickItem* panel() { return find(window->contentItem(), QStringLiteral("friendsChatPanel")); }
    QQuickItem* item(const char* name) { return find(window->contentItem(), QString::fromLatin1(name)); }
    // The row whose name text reads `name`.
    QQuickItem* row_of(const QString& name) {
        // Walks the whole item tree, because the rows share one object name and only the name text
        // inside tells them apart. Null when no row has the name, which click() reports as a
        // failure.
        std::vector<QQuickItem*> found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            if (at->objectName() == "panelFriendRow" &&
                find(at, QStringLiteral("nameText"))->property("text").toString() == name)
                found.push_back(at);
            for (QQuickItem* child : at->childItems()) walk(child);
        };
        walk(window->contentItem());
        return found.empty() ? nullptr : found.front();
    }
    void click(QQuickItem* target) {
        // Stops before a null item reaches the harness. The failure is recorded, but the test
        // itself goes on after this helper returns.
        ASSERT_NE(target, nullptr);
        harness.click_item(target);
    }
    // What amiga's row counts unread (-1 while there is no row).
    int amigas_unread() {
        const auto rows = win.friends().friend_rows().rows();
        const auto amiga = std::ranges::find(rows, QString("u-2"), &social::FriendItem::user_id);
        return amiga == rows.end() ? -1 : amiga->unread_count;
    }
    // Looks for a chat toast among all that were recorded, so an unrelated one does not end a
    // wait. Tests clear the vector first when they mean a new message.
    bool chat_toast_shown() const {
        return std::ranges::any_of(toasts, [](const halvenport::ui::Toast& t) { return t.kind == "chat"; });
    }

    // A member of the derived class, so it is destroyed before the base class's destructor runs
    // and before the main window state that the loaded window shows.
    ui::testing::QmlHarness harness;
    QQuickWindow* window = nullptr;
    std::vector<std::string> calls;
};

TEST_F(FriendsPanelInWindow, PerfilClosesThePanelThenOpensTheProfilePageOnce) {
    click(find(row_of("Amiga"), QStringLiteral("profileButton")));
    EXPECT_EQ(calls, std::vector<std::string>{"profile:u-2,closed"});
    EXPECT_EQ(win.current_page(), 3);
    EXPECT_FALSE(win.friends().friends_panel_open());
    EXPECT_EQ(panel(), nullptr);
}

// Read means seen: with the panel open on amiga and the main window minimised or closed to the background,
// her message notifies and counts unread until the window is back, which reads it.
TEST_F(FriendsPanelInWindow, AConversationOffScreenNotifiesAndIsReadOnceTheWindowIsBack) {
    // Links the state with the real window. The tests that minimise or hide it do this first,
    // since whether a message counts as read depends on the window being on the screen.
    win.attach_window(window);
    const auto connection = context.reopen_session(*services.account, backend.base_url(), demo.token);
    ASSERT_TRUE(wait_until([&] { return connection && connection->connected(); }));
    sync_friends();
    win.friends().open_panel_chat(QStringLiteral("u-2"));
    ASSERT_EQ(win.friends().chat_peer_id(), "u-2");
    ASSERT_TRUE(wait_until([&] { return !win.friends().chat_loading(); }));
    const auto unread = [&] { return amigas_unread(); };
    // The two ways of leaving the screen, each with its way back. Both have to behave alike, so
    // they run through the same steps.
    const struct {
        const char* name;
        std::function<void()> leave;
        std::function<void()> come_back;
    } ways[] = {
        {"minimised", [&] { window->showMinimized(); }, [&] { window->showNormal(); }},
        {"closed to the background", [&] { window->hide(); }, [&] { window->show(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Toasts from the round before would end the wait for the new one at once.
        toasts.clear();
        way.leave();
        // Minimising or hiding may take effect a little later. A greeting sent before that would
        // find the conversation on the screen and be read straight away.
        ASSERT_TRUE(wait_until([&] { return !ui::on_screen(*window); }));
        demo.send_greeting();
        ASSERT_TRUE(wait_until([&] { return chat_toast_shown(); }));
        // Starts at zero in both rounds, because the round before ended with the message read. One
        // greeting therefore makes one.
        EXPECT_EQ(unread(), 1);
        way.come_back();
        ASSERT_TRUE(wait_until([&] { return unread() == 0; }));
    }
    (void)connection->queue_disconnect();
    // The base class's destructor does not touch the realtime slot, so a test that opened a
    // connection has to disconnect it and empty the slot itself.
    context.realtime->with([](auto& slot) { slot.reset(); });
}

// The window came back and went again before the server answered the read it asked for: that answer
// reads nothing, so what came meanwhile notifies and stays unread until the window is back once more.
TEST_F(FriendsPanelInWindow, AReadAnsweredAfterTheWindowWentAgainLeavesTheMessagesUnread) {
    win.attach_window(window);
    const auto connection = context.reopen_session(*services.account, backend.base_url(), demo.token);
    ASSERT_TRUE(wait_until([&] { return connection && connection->connected(); }));
    sync_friends();
    win.friends().open_panel_chat(QStringLiteral("u-2"));
    ASSERT_TRUE(wait_until([&] { return !win.friends().chat_loading(); }));
    window->showMinimized();
    ASSERT_TRUE(wait_until([&] { return !ui::on_screen(*window); }));
    demo.send_greeting();
    ASSERT_TRUE(wait_until([&] { return chat_toast_shown() && amigas_unread() == 1; }));

    testing::ReplyHold read;
    // Holds back the loads of amiga's history and nothing else, so messages and toasts go on
    // arriving. It is set while the window is minimised, to catch the read that coming back asks
    // for.
    backend.hold_replies(
        [](const testing::RecordedRequest& r) { return r.method == "GET" && r.path == "/api/chat/u-2"; }, read);
    window->showNormal();
    // The held request proves that the window's return has asked for the read. Hiding the window
    // before that could mean that no read was under way at all.
    ASSERT_TRUE(wait_until([&] { return read.waiting() >= 1; }));
    window->hide();
    ASSERT_TRUE(wait_until([&] { return !ui::on_screen(*window); }));
    // Cleared so that the wait below is ended by the second greeting, not by the toast of the
    // first.
    toasts.clear();
    demo.send_greeting();
    ASSERT_TRUE(wait_until([&] { return chat_toast_shown(); }));
    // The greeting from before and the new one. The first is still unread because the read that
    // would have covered it has not been answered.
    EXPECT_EQ(amigas_unread(), 2);
    // Nothing else is on its way to the UI thread now: the next closure to run is the held answer.
    count_ui_closures();
    read.release();
    ASSERT_TRUE(wait_until([&] { return ran->load() >= 1; }));
    // Still two after the late answer has run. Had it been taken as a read, the user would never
    // be told of a message that came while the window was away.
    EXPECT_EQ(amigas_unread(), 2);

    // Only this return, with the window staying on the screen until the answer, brings the count
    // to zero.
    window->show();
    ASSERT_TRUE(wait_until([&] { return amigas_unread() == 0; }));
    (void)connection->queue_disconnect();
    context.realtime->with([](auto& slot) { slot.reset(); });
}

TEST_F(FriendsPanelInWindow, ARowClickOpensTheConversationOnce) {
    click(find(row_of("Amiga"), QStringLiteral("avatar")));
    EXPECT_NE(item("chatView"), nullptr);
    EXPECT_EQ(item("friendsListView"), nullptr);
    EXPECT_EQ(win.friends().chat_peer_id(), "u-2");
    ASSERT_TRUE(wait_until([&] { return !win.friends().chat_loading(); }));
    // One load for one click. A click handled by both the avatar and the row around it would show
    // up as two.
    EXPECT_EQ(history_requests("u-2"), 1u);
    harness.settle();
    EXPECT_NE(item("chatViewEmptyState"), nullptr);

    // "← Amigos" goes back to a fresh list; the panel reopens on the page it had.
    click(item("backButton"));
    EXPECT_NE(item("friendsListView"), nullptr);
}

TEST_F(FriendsPanelInWindow, FicarOnlineRaisesOnceAndTheNoticeGoes) {
    // The offline mode as the presence shows it: chosen, and so shown.
    win.account().write_presence_status(QStringLiteral("offline"));
    win.account().set_chosen_presence_status(QStringLiteral("offline"));
    harness.settle();
    click(item("goOnlineButton"));
    // The handler here just records the key and writes no presence, so the one entry also tells
    // that the click raised the signal a single time.
    EXPECT_EQ(calls, std::vector<std::string>{"presence:online"});
    EXPECT_EQ(item("panelOfflineNotice"), nullptr);
}

TEST_F(FriendsPanelInWindow, AJoinClosesThePanel) {
    click(item("friendRowJoinButton"));
    EXPECT_FALSE(win.friends().friends_panel_open());
    EXPECT_EQ(panel(), nullptr);
    // The connection fails soon after, which may add a second toast. The first one is looked at by
    // index, and the number of toasts is left open.
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts[0].title, "ENTRANDO NO JOGO");
}

TEST_F(FriendsPanelInWindow, ReopeningForgetsTheArmedBlockAndTheFold) {
    click(find(row_of("Rafa"), QStringLiteral("blockButton")));
    click(item("blockedUsersHeader"));
    // The first click on the block button arms it for this user and asks for confirmation, so
    // nobody has been blocked yet. The id names whose row is armed.
    EXPECT_EQ(panel()->property("block_confirm_user_id").toString(), "u-rafa");
    EXPECT_TRUE(panel()->property("blocked_list_expanded").toBool());
    click(item("listCloseButton"));
    EXPECT_EQ(panel(), nullptr);
    win.friends().set_friends_panel_open(true);
    harness.settle();
    ASSERT_NE(panel(), nullptr);
    // The panel's item was destroyed on closing and made anew, so panel() is asked again here and
    // both properties are back at their starting values.
    EXPECT_EQ(panel()->property("block_confirm_user_id").toString(), "");
    EXPECT_FALSE(panel()->property("blocked_list_expanded").toBool());
}

// From the window's minimum size up, the card lies between the top bar and the bottom bar: the list
// scrolls down to the blocked users, and a message typed into the conversation's field is sent.
TEST_F(FriendsPanelInWindow, TheCardFitsBetweenTheBarsSoTheBlockedUsersAndTheMessageFieldAreReached) {
    ASSERT_TRUE(wait_until([&] { return win.friends().blocked_user_rows().count() == 1; }));
    int sent = 0;
    // From the smallest size upwards, each in a full round: open, scroll, unfold, talk, close. The
    // rectangles of the bars are taken anew in each round, since resizing moves the bottom bar.
    for (const QSize size : {QSize{980, 580}, QSize{1040, 640}, QSize{1366, 768}}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        window->resize(size);
        win.friends().set_friends_panel_open(true);
        harness.settle();
        const QRectF top_bar = ui::testing::window_rect(item("topBar"));
        const QRectF bottom_bar = ui::testing::window_rect(item("bottomBar"));
        // Says which item is missing or lies outside, and gives a failure for a missing one
        // instead of using a null pointer. Touching a bar's edge is allowed, overlapping it is
        // not.
        const auto between_the_bars = [&](const char* name) {
            QQuickItem* at = item(name);
            if (at == nullptr) return ::testing::AssertionFailure() << name << " is missing";
            const QRectF rect = ui::testing::window_rect(at);
            if (rect.top() < top_bar.bottom() || rect.bottom() > bottom_bar.top() || rect.right() > size.width())
                return ::testing::AssertionFailure() << name << " lies outside the room between the bars";
            return ::testing::AssertionSuccess();
        };
        EXPECT_TRUE(between_the_bars("friendsPanelCard"));

        // The list scrolls down to "Usuários bloqueados", which unfolds on a click.
        auto* list = item("friendListArea")->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(list, nullptr);
        // The furthest a list can scroll is its content height less its own height. For a content
        // of 700 in a list of 400 that is 300, and when everything fits the result is held at
        // zero.
        list->setProperty("contentY", std::max(0.0, list->property("contentHeight").toReal() - list->height()));
        harness.settle();
        EXPECT_TRUE(between_the_bars("blockedUsersHeader"));
        click(item("blockedUsersHeader"));
        harness.settle();
        EXPECT_TRUE(panel()->property("blocked_list_expanded").toBool());
        // Back to the top, because the click on amiga's row further down needs the row to be in
        // view.
        list->setProperty("contentY", 0.0);
        harness.settle();

        // The conversation's field and button lie above the bottom bar, and what is typed there is sent.
        click(find(row_of("Amiga"), QStringLiteral("avatar")));
        ASSERT_TRUE(wait_until([&] { return !win.friends().chat_loading(); }));
        harness.settle();
        EXPECT_TRUE(between_the_bars("chatComposerField"));
        EXPECT_TRUE(between_the_bars("chatSendButton"));
        // The width makes the text different in each round, for example "oi em 980", so an earlier
        // round's message cannot pass for this one.
        const QString text = QStringLiteral("oi em %1").arg(size.width());
        harness.type(item("chatComposerField"), text);
        QTest::keyClick(window, Qt::Key_Return);
        ++sent;
        // Each round opens the history once and sends once.
        ASSERT_TRUE(wait_until([&] { return backend.requests_to("/api/chat/u-2").size() == 2u * sent; }));
        // The last request is this round's message: its history was loaded before anything was
        // typed, so the post comes after it. By the third round there are six requests in all.
        EXPECT_EQ(nlohmann::json::parse(backend.requests_to("/api/chat/u-2").back().body).at("content"),
                  text.toStdString());
        // Back to the list and then closed, so the next round begins with a new panel. Its blocked
        // users are folded again, and one click unfolds them as it did here.
        click(item("backButton"));
        click(item("listCloseButton"));
        ASSERT_EQ(panel(), nullptr);
    }
}

// However a conversation opens, the keyboard is in its message field: typed text and Enter send it
// without a click first, also when another field held the keyboard before.
TEST_F(FriendsPanelInWindow, EveryWayIntoAConversationPutsTheKeyboardInItsMessageField) {
    // The last of the ways goes through a toast's button, whose handler is not registered by the
    // fixture.
    launcher::register_toast_callbacks(win, context.ui_thread, services.game, areas.social_account);
    struct Way {
        const char* name;
        std::function<void()> open;
    };
    // Four ways into the same conversation. The first two start in the open panel, while the
    // others close it beforehand to stand for a chat begun from elsewhere in the launcher.
    const Way ways[] = {
        {"Conversar on the friend's row", [&] { click(find(row_of("Amiga"), QStringLiteral("chatButton"))); }},
        {"a click on the friend's row", [&] { click(find(row_of("Amiga"), QStringLiteral("avatar"))); }},
        // The profile and community pages' chat buttons.
        {"another page's chat button",
         [&] {
             win.friends().set_friends_panel_open(false);
             harness.settle();
             win.friends().open_panel_chat(QStringLiteral("u-2"));
         }},
        {"RESPONDER on a chat toast",
         [&] {
             win.friends().set_friends_panel_open(false);
             harness.settle();
             // A chat toast's reply needs two things: whom the last message came from and that the
             // toast shown is a chat one. Both are set by hand here, as no message was received,
             // and then the toast's button is pressed through its callback.
             areas.social_account->last_chat_sender.with([](std::string& id) { id = "u-2"; });
             win.set_toast_kind(QStringLiteral("chat"));
             win.join_game_session();
         }},
    };
    // Picks out the posts, since loading the history uses the same path. The texts come in the
    // order in which the backend got them.
    const auto sent = [&] {
        std::vector<std::string> contents;
        for (const auto& request : backend.requests_to("/api/chat/u-2"))
            if (request.method == "POST") contents.push_back(nlohmann::json::parse(request.body).at("content"));
        return contents;
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        win.friends().open_friends_panel();
        harness.settle();
        // The keyboard starts in another field of the panel.
        harness.type(item("addFriendField"), QStringLiteral("x"));
        way.open();
        harness.settle();
        QQuickItem* field = item("chatComposerField");
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->hasActiveFocus());
        const std::size_t before = sent().size();
        // The place in the table, so the four texts run from "oi 0" to "oi 3". This needs the loop
        // variable to be a reference into the array, as a copy would have an unrelated address.
        const QString text = QStringLiteral("oi %1").arg(&way - ways);
        // Typed to whatever has the keyboard, with no item named. That is the point of the test:
        // text sent to the field directly would arrive there in any case.
        harness.keys(text);
        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_TRUE(wait_until([&] { return sent().size() > before; })) << "nothing was sent";
        // The check above does not stop the test, so back() is guarded against an empty list, and
        // the remaining ways are still tried after a failure.
        if (sent().size() > before) {
            EXPECT_EQ(sent().back(), text.toStdString());
        }
    }
}

TEST_F(FriendsPanelInWindow, UnblockingTheLastUserTakesTheHeaderAndLeavesTheOpenList) {
    ASSERT_TRUE(wait_until([&] { return win.friends().blocked_user_rows().count() == 1; }));
    harness.settle();
    click(item("blockedUsersHeader"));
    click(item("unblockButton"));
    ASSERT_TRUE(wait_until([&] { return win.friends().blocked_user_rows().count() == 0; }));
    harness.settle();
    // The header goes with the last blocked user. The list stays unfolded although it is now
    // empty, so unblocking does not throw away the state the user had chosen.
    EXPECT_EQ(item("blockedUsersHeader"), nullptr);
    EXPECT_NE(item("blockedUsersList"), nullptr);
}

// The friends panel and the friends window name a friend's game by its title, as the catalogue names
// it; a game no catalogue knows keeps its id.
TEST_F(FriendsPanelController, FriendRowsNameTheGameByItsTitle) {
    // The built-in games plus one added here, so a title can be expected that does not depend on
    // what is built in. The catalogue is replaced before the refresh, which turns the ids into
    // names.
    auto games = api::builtin_catalog().games;
    games.push_back(api::GameEntry{.id = "lanterns", .name = "Lanterns"});
    areas.social_links->catalogue = std::make_shared<const core::state::Catalogue>(games);
    // One accepted friend who is in the given game, in the form the list's route answers. The
    // display name is the same as the user name.
    const auto in_game = [](const char* id, const char* name, const char* game) {
        return nlohmann::json{{"friendship_id", std::string("f-") + id},
                              {"user_id", id},
                              {"username", name},
                              {"display_name", name},
                              {"avatar_url", ""},
                              {"status", "in_game"},
                              {"current_game_id", game},
                              {"friendship_status", "accepted"},
                              {"since", "2024-03-02T10:00:00Z"}};
    };
    const auto friends =
        nlohmann::json::array({in_game("u-lia", "lia", "lanterns"), in_game("u-teo", "teo", "cinder-road")});
    backend.route("GET", "/api/friends", testing::json_reply(200, friends.dump()));
    // A plain state without a controller, filled by the refresh directly. It is declared before
    // the harness that shows it, so the window is gone before the state is.
    social::FriendsWindowState friends_window;
    social::spawn_friends_refresh(*areas.social_links,
                                  {areas.social_account, areas.conversations, &win.friends(), &friends_window},
                                  context.sessions->current());
    // Both targets are waited for, since the windows loaded next should find their rows in place.
    ASSERT_TRUE(wait_until([&] { return friends_window.friend_count() == 2 && !win.friends().friends_loading(); }));

    // One window each.
    ui::testing::QmlHarness main_harness;
    ui::testing::QmlHarness friends_harness;
    QQuickWindow* main_window = main_harness.load_window(QStringLiteral("MainWindow.qml"), &win, {1280, 922});
    ASSERT_NE(main_window, nullptr);
    win.friends().set_friends_panel_open(true);
    main_harness.settle();
    QQuickWindow* shown_friends = friends_harness.load_window(
        QStringLiteral("qrc:/Halvenport/Social/qml/FriendsWindow.qml"), &friends_window, {340, 600});
    ASSERT_NE(shown_friends, nullptr);
    friends_harness.settle();
    // Gathers the texts of all items with the given object name below the root. They are sorted so
    // that the comparison does not depend on the order of the rows.
    const auto texts = [](QQuickItem* root, const QString& name) {
        QStringList found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            if (at->objectName() == name) found << at->property("text").toString();
            for (QQuickItem* child : at->childItems()) walk(child);
        };
        walk(root);
        found.sort();
        return found;
    };
    // "Lanterns" comes before "cinder-road" because the sort puts capital letters before small
    // ones. The second friend's game is in no catalogue, so its id stands where the title would.
    EXPECT_EQ(texts(main_window->contentItem(), QStringLiteral("statusText")),
              (QStringList{"Jogando Lanterns", "Jogando cinder-road"}));
    EXPECT_EQ(texts(shown_friends->contentItem(), QStringLiteral("presence_label")),
              (QStringList{"Jogando: Lanterns", "Jogando: cinder-road"}));
}

}  // namespace
}  // namespace halvenport

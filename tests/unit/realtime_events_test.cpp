// What realtime events do on the UI thread to the friends panel, the chat and friends windows and the toasts.
#include "account/main_window_user.hpp"
#include "base/runtime.hpp"
#include "core/state/account_settings.hpp"
#include "core/state/catalogue.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_links.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/realtime.hpp"
#include "record_edit.hpp"
#include "social/conversation.hpp"
#include "social/friends_panel.hpp"
#include "social/interface/social_services.hpp"
#include "social/presence_controller.hpp"
#include "social/social_events.hpp"

#include "account/account_state.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "qt_wait.hpp"
#include "recording_toasts.hpp"
#include "social/friends_state.hpp"
#include "social/interface/chat_message_item.hpp"
#include "social/interface/friend_item.hpp"
#include "social_links_fixture.hpp"
#include "store/store_state.hpp"
#include "test_env.hpp"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace hc = halvenport::core;
namespace ui = halvenport::ui;
namespace social = halvenport::social;
using namespace std::chrono_literals;

// Stands in for a chat window. A test sets id and username to choose whom the window shows, and
// reads the other fields to see what it was told last.
class FakeChatWindow : public halvenport::social::ChatWindowServices {
public:
    QString peer_id() const override { return id; }
    QString peer_username() const override { return username; }
    void set_peer_presence(const QString& s, const QString& g) override {
        status = s;
        game = g;
    }
    void set_peer_typing(bool t) override { typing = t; }
    void scroll_to_bottom() override { ++scrolls; }

    QString id = "u2";
    QString username = "marina";
    QString status;
    QString game;
    bool typing = false;
    // Filled by the message_added handler in follow_shown_conversation, not by a call of the
    // services interface.
    std::vector<social::ChatMessageItem> messages;
    int scrolls = 0;
};

// Stands in for the friends window and counts how often its whole list is replaced. Rows that a
// test puts straight into list go past set_rows and so do not count in replaced, which lets a test
// tell a replaced list from a row changed in place.
class FakeFriendsWindow : public halvenport::social::FriendsWindowServices {
public:
    QList<social::FriendItem> rows() const override { return list.rows(); }
    void set_rows(QList<social::FriendItem> rows, int online_count) override {
        list.set_rows(std::move(rows));
        online = online_count;
        ++replaced;
    }
    void set_status_key(const QString& status) override { status_key = status; }
    // Writes the same field as set_status_key, so status_key holds the latest status by whichever
    // way it came.
    void set_own_presence(const QString& effective, const QString&, bool) override { status_key = effective; }
    void set_own_display_name(const QString&) override {}
    void set_server_unreachable(bool unreachable) override { server_unreachable = unreachable; }

    // The window's rows, which show the conversations' unread counts as the friends window's do.
    ui::GadgetListModel<social::FriendItem> list;
    // Starts at -1, which no count of friends can be, so a window that was never given a count
    // differs from one told that nobody is online.
    int online = -1;
    int replaced = 0;
    QString status_key;
    bool server_unreachable = false;
};

// Rows start as accepted friends. A test that needs a request changes friendship_status
// afterwards.
social::FriendItem row(QString user_id, QString username, QString status) {
    social::FriendItem item;
    item.user_id = std::move(user_id);
    item.username = std::move(username);
    item.status = std::move(status);
    item.friendship_status = "accepted";
    return item;
}

// The account's counterpart of row(): the same friend as the social state keeps it, with standard
// strings. The ids have to agree with the rows' ids for both to mean one friend.
halvenport::api::FriendEntry friend_entry(std::string id, std::string username, std::string status) {
    halvenport::api::FriendEntry entry;
    entry.user_id = std::move(id);
    entry.username = std::move(username);
    entry.status = std::move(status);
    entry.friendship_status = "accepted";
    return entry;
}

// Timers that fire when the test says, in order of their due time.
struct ManualTimers {
    struct Pending {
        std::chrono::milliseconds due;
        std::function<void()> job;
    };
    // The returned function keeps a pointer to this object, so the ManualTimers must outlive
    // whatever holds it. The delay counts from now, the manual clock, so no real time passes.
    halvenport::ui::UiTimer timer() {
        return [this](std::chrono::milliseconds delay, std::function<void()> job) {
            pending.push_back({now + delay, std::move(job)});
        };
    }
    // Takes a point on the manual clock, not a step: advance_to(3s) followed by advance_to(4s)
    // moves one second. Jobs due exactly at until still run.
    void advance_to(std::chrono::milliseconds until) {
        for (;;) {
            // The search starts afresh in each round, because a job may add timers that are also
            // due before until. Of several jobs due at the same time min_element gives the first,
            // so they run in the order they were added.
            auto next = std::ranges::min_element(pending, {}, &Pending::due);
            if (next == pending.end() || next->due > until) break;
            // The clock stands at the job's own due time while it runs. A job due at 4s that asks
            // for 2s more gets 6s, even when the test advances to 10s in one go.
            now = next->due;
            // The job leaves the list before it runs: it may push a new timer, which can move the
            // vector's storage and make next invalid.
            auto job = std::move(next->job);
            pending.erase(next);
            job();
        }
        now = until;
    }
    std::chrono::milliseconds now{0};
    std::vector<Pending> pending;
};

using halvenport::testing::RecordingToasts;

// Wires the social, game and notice handlers to one signed-in session, much as the launcher would,
// with fakes for the chat and friends windows and recorded toasts. A test sets up who is shown
// where, passes a message to receive() and then looks at the fakes, the main window's state and
// the toasts. The account is "me"; its friends are u2 marina, online, and u3 tiago, offline.
class RealtimeEvents : public ::testing::Test {
protected:
    RealtimeEvents() {
        // Messages handed on to running games or to the p2p bridge end here without effect.
        services.game->forward_realtime_event_to_games = [](const hc::realtime::WsServerNotification&) {};
        services.bridge->handle_p2p_signal = [](const hc::realtime::WsServerNotification&) {};
        // The windows outlive the test: the handler's own timers may still fire after it.
        services.social->chat_window = [windows = windows]() -> halvenport::social::ChatWindowServices* {
            return windows->chat_open ? &windows->chat : nullptr;
        };
        services.social->friends_window = [windows = windows]() -> halvenport::social::FriendsWindowServices* {
            return windows->friends_open ? &windows->friends : nullptr;
        };
        // The test's own thread plays the UI thread, so work queued for it runs when receive()
        // processes events.
        context.ui_thread = QThread::currentThread();
        context.runtime = &runtime;
        context.window_lifetime = &window;
        context.config = state;
        halvenport::testing::change_record(state, [this](hc::state::config::LauncherConfig& s) {
            // Points the config at the test's temporary directory, so saved settings such as
            // offline mode do not land in a real config file.
            s.path_override = dir.path() / "config.json";
            s.auth_user = halvenport::api::AuthUserInfo{.id = "me", .username = "eu", .email = "eu@x"};
        });
        *links = halvenport::testing::social_links(context);
        // The presence keeps offline mode as the own presence's echo says.
        presence = std::make_shared<halvenport::social::PresenceController>(
            halvenport::social::PresenceLinks{.sessions = context.sessions,
                                              .settings = hc::state::PresenceSettingsWriter(links->config),
                                              .running_game = {},
                                              .bridge = services.bridge,
                                              .social = services.social},
            halvenport::launcher::main_window_presence(window), std::make_shared<RecordingToasts>(toasts));
        halvenport::social::serve_presence(*services.social, presence);
        // The account's friends and the two windows' rows are separate lists. They start out with
        // the same friends, and a test may then change one without the others.
        account->friends.with([](hc::realtime::SocialState& social) {
            social.friends = {friend_entry("u2", "marina", "online"), friend_entry("u3", "tiago", "offline")};
            social.loaded = true;
        });
        window.friends().friend_rows().set_rows({row("u2", "marina", "online"), row("u3", "tiago", "offline")});
        // Copies the rows, so later changes to the main window's list do not reach this one by
        // themselves.
        friends.list.set_rows(window.friends().friend_rows().rows());
        // The friend lists show the conversations' unread counts, as the social area's wiring and the
        // friends window's controller have them.
        conversations->show_unread_counts_in(window.friends().friend_rows());
        conversations->show_unread_counts_in(friends.list);
        // The recorder is built on the fixture's toasts vector, as is the one the presence
        // controller got, so tests find the toasts of both in one place.
        const auto recorded = std::make_shared<RecordingToasts>(toasts);
        social_events->attach(window.friends(),
                              std::make_shared<halvenport::account::MainWindowSignedInUser>(
                                  window.account(), services.avatar, services.social),
                              recorded);
        halvenport::social::register_conversation_callbacks(window.friends(), *links, recorded, conversations, account);
        social_events->subscribe(session);
        halvenport::launcher::subscribe_game_events(account, session, context.sessions, recorded, services.game,
                                                    services.bridge);
        halvenport::launcher::subscribe_notice_events(&window.store(), session, context.sessions, recorded,
                                                      services.store, services.inbox);
        // Makes the session the current one after the handlers have subscribed to it. The
        // subscriptions of game and notice events are given both the session and this holder of
        // the current one.
        context.sessions->replace(session);
    }

    ~RealtimeEvents() override {
        // A timer that fires after the test still holds the shared windows. With both flags off it
        // gets a null window, as if the user had closed them.
        windows->chat_open = false;
        windows->friends_open = false;
    }

    // The open chat window follows the conversation of the friend it shows, as the chat window's
    // controller binds it.
    void follow_shown_conversation() {
        // receive() binds anew for each message, so the earlier binding has to go first. Otherwise
        // a second message in the same conversation would be added to the fake window twice.
        if (auto* previous = followed.data()) {
            QObject::disconnect(previous, nullptr, &windows->chat_view, nullptr);
            previous->unwatch(windows->chat_view);
        }
        followed = nullptr;
        // A window known only by its user name has no conversation to follow, and neither has a
        // closed one.
        if (!chat_open || chat.id.isEmpty()) return;
        halvenport::social::Conversation& conversation = conversations->get(*links, chat.id);
        followed = &conversation;
        // The handler is tied to chat_view, which lives inside Windows. Qt drops the connection
        // when chat_view is destroyed, so the plain pointer is not used after that. A row of one's
        // own leaves the typing mark as it is, since only a message from the peer shows that the
        // peer has finished typing.
        QObject::connect(&conversation, &halvenport::social::Conversation::message_added, &windows->chat_view,
                         [windows = windows.get()](const social::ChatMessageItem& row, bool own) {
                             if (!own) windows->chat.typing = false;
                             windows->chat.messages.push_back(row);
                             ++windows->chat.scrolls;
                         });
        conversation.watch(windows->chat_view, [] { return true; });
    }

    // Sends the message through its JSON text and the real decoder, so a test writes what arrives
    // on the connection and a badly formed message fails here.
    void receive(const nlohmann::json& message) {
        auto decoded = hc::realtime::decode_server_message(message.dump());
        // A fatal failure only leaves receive(); the calling test goes on, and the message is not
        // dispatched.
        ASSERT_TRUE(decoded) << message.dump();
        // Binds just before the dispatch, so a test may change chat.id or chat_open at any time up
        // to the call.
        follow_shown_conversation();
        session->events().dispatch(*decoded);
        // Runs what the handlers queued for this thread, so the expectations after receive() see
        // the outcome.
        QCoreApplication::processEvents();
    }

    // Sender and names vary; the id "m1", the text and the time 21:07:33Z are fixed, and tests
    // compare against them.
    static nlohmann::json direct_message(std::string sender_id, std::string display_name, std::string username) {
        return {{"type", "direct_message"},
                {"id", "m1"},
                {"sender_id", sender_id},
                {"sender_username", username},
                {"sender_display_name", display_name},
                {"sender_avatar_letter", "M"},
                {"recipient_id", "me"},
                {"content", "bora jogar?"},
                {"created_at", "2026-12-17T21:07:33Z"}};
    }

    halvenport::test::TempDir dir;
    // A conversation on screen is fetched again when a message arrives in it (here from nowhere).
    halvenport::base::Runtime runtime;
    halvenport::launcher::MainWindowState window{halvenport::launcher::make_main_window_pages()};
    std::shared_ptr<const hc::state::ConfigFile> state = std::make_shared<const hc::state::ConfigFile>();
    halvenport::launcher::LauncherServices services = halvenport::launcher::LauncherServices{};
    halvenport::testing::LoopbackHandles context;
    // The signed-in session whose connection the messages arrive on.
    std::shared_ptr<halvenport::app::Session> session = std::make_shared<halvenport::app::Session>(
        halvenport::app::SessionAccount{"", "t", "me"}, halvenport::app::SessionClients{});
    // Tests that look at one event among several clear this first, since it gathers toasts for the
    // whole test.
    std::vector<halvenport::ui::Toast> toasts;
    // The delayed scrolls and the typing marks' ends run when the test says.
    ManualTimers timers;
    std::shared_ptr<halvenport::social::Conversations> conversations =
        std::make_shared<halvenport::social::Conversations>();
    // Becomes null by itself if the conversation is destroyed, so the next rebinding does not
    // touch a dead object.
    QPointer<halvenport::social::Conversation> followed;
    // What the social area keeps of the account: the friends the messages are judged by.
    std::shared_ptr<halvenport::social::SocialAccount> account = std::make_shared<halvenport::social::SocialAccount>();
    // Filled once the context is.
    std::shared_ptr<halvenport::social::SocialLinks> links = std::make_shared<halvenport::social::SocialLinks>();
    std::shared_ptr<halvenport::social::PresenceController> presence;
    // Built before the constructor's body runs, while links still points to empty links and the
    // services have no windows. It shares those objects, so filling them in place later reaches
    // it; putting a new object into the links pointer would not. It also uses timers, which is
    // declared earlier and therefore destroyed later.
    std::shared_ptr<halvenport::social::SocialEvents> social_events =
        std::make_shared<halvenport::social::SocialEvents>(services.social, links, conversations, account,
                                                           timers.timer());
    // What must live as long as the callbacks that look up the windows. They share ownership of
    // it, so a late timer finds valid objects even when the fixture is gone.
    struct Windows {
        // What the chat window's conversation is bound to.
        QObject chat_view;
        FakeChatWindow chat;
        FakeFriendsWindow friends;
        bool chat_open = true;
        bool friends_open = true;
    };
    std::shared_ptr<Windows> windows = std::make_shared<Windows>();
    // Short names for the tests. They refer into the shared Windows, so setting chat_open = false
    // is what the services' lookup sees.
    FakeChatWindow& chat = windows->chat;
    FakeFriendsWindow& friends = windows->friends;
    bool& chat_open = windows->chat_open;
};

TEST_F(RealtimeEvents, AFriendsPresenceReachesEveryOpenWindow) {
    // The friends window knows this friend only by user name, in other letters.
    friends.list.set_rows({row("", "MARINA", "online"), row("u3", "tiago", "offline")});
    // With no id on the window, the user name decides, and "Marina" matches "marina" whatever the
    // letter case.
    chat.id = "";
    chat.username = "Marina";
    receive({{"type", "presence_update"},
             {"user_id", "u2"},
             {"username", "marina"},
             {"status", "in_game"},
             {"current_game_id", "emberfold"},
             {"rich_presence", "Na masmorra"}});
    EXPECT_EQ(chat.status, "in_game");
    EXPECT_EQ(chat.game, "emberfold");
    ASSERT_EQ(friends.replaced, 1);
    EXPECT_EQ(friends.list.row(0).status, "in_game");
    EXPECT_EQ(friends.list.row(0).rich_presence, "Na masmorra");
    // A friend in a game counts as online: marina is in one and tiago is offline, which gives 1.
    EXPECT_EQ(friends.online, 1);
    EXPECT_EQ(window.friends().friend_rows().rows()[0].current_game_id, "emberfold");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "AMIGO JOGANDO");

    // Nobody's rows match a friend who is not listed there: nothing is replaced.
    chat.status.clear();
    receive({{"type", "presence_update"}, {"user_id", "u3"}, {"username", "tiago"}, {"status", "away"}});
    EXPECT_EQ(friends.replaced, 2);
    // Away counts as online too, so tiago joins marina and the count goes from 1 to 2.
    EXPECT_EQ(friends.online, 2);
    EXPECT_TRUE(chat.status.isEmpty());
    // Filled directly, so replaced stays at 2 and the next expectation shows that an update for
    // the missing tiago did not call set_rows.
    friends.list.set_rows({row("u2", "marina", "online")});
    receive({{"type", "presence_update"}, {"user_id", "u3"}, {"username", "tiago"}, {"status", "online"}});
    EXPECT_EQ(friends.replaced, 2);
}

TEST_F(RealtimeEvents, AFriendsNewGameIsNamedByItsTitle) {
    auto games = halvenport::api::builtin_catalog().games;
    games.push_back(halvenport::api::GameEntry{.id = "lanterns", .name = "Lanterns"});
    // Replaces the catalogue inside the shared links, so the handlers built earlier name games
    // from this one.
    links->catalogue = std::make_shared<const hc::state::Catalogue>(games);
    friends.list.set_rows({row("u2", "marina", "online")});
    window.friends().friend_rows().set_rows({row("u2", "marina", "online")});
    const struct {
        const char* game_id;
        const char* message;
        const char* title;
    } cases[] = {
        {"lanterns", "marina começou a jogar Lanterns!", "Lanterns"},
        // A game no catalogue names keeps its id.
        {"cinder-road", "marina começou a jogar cinder-road!", "cinder-road"},
    };
    for (const auto& c : cases) {
        toasts.clear();
        // Takes marina out of the previous case's game, so each case starts from online with no
        // game. This event raises no toast itself: exactly one is expected after both.
        receive({{"type", "presence_update"}, {"user_id", "u2"}, {"username", "marina"}, {"status", "online"}});
        receive({{"type", "presence_update"},
                 {"user_id", "u2"},
                 {"username", "marina"},
                 {"status", "in_game"},
                 {"current_game_id", c.game_id}});
        ASSERT_EQ(toasts.size(), 1u) << c.game_id;
        EXPECT_EQ(toasts[0].title, "AMIGO JOGANDO");
        EXPECT_EQ(toasts[0].message, c.message);
        // The friends window's and the panel's rows name it alike.
        EXPECT_EQ(friends.list.row(0).current_game_name, c.title);
        EXPECT_EQ(window.friends().friend_rows().rows()[0].current_game_name, c.title);
    }
}

TEST_F(RealtimeEvents, TheOwnPresenceSetsTheFriendsWindowsStatusAndOfflineMode) {
    // The user id is the account's own, so this is the echo of the own presence and not a friend's
    // update. Invisible turns offline mode on, and the away that follows turns it off again.
    receive({{"type", "presence_update"}, {"user_id", "me"}, {"username", "eu"}, {"status", "invisible"}});
    EXPECT_EQ(friends.status_key, "invisible");
    EXPECT_EQ(window.account().presence_status(), "invisible");
    EXPECT_TRUE(state->read([](const hc::state::config::LauncherConfig& s) {
        return hc::state::config::account_settings_of(s, "me").offline_mode;
    }));
    receive({{"type", "presence_update"}, {"user_id", "me"}, {"username", "eu"}, {"status", "away"}});
    EXPECT_EQ(friends.status_key, "away");
    EXPECT_FALSE(state->read([](const hc::state::config::LauncherConfig& s) {
        // Offline mode is read from the settings of the account "me" in the config record, where
        // the presence controller writes it.
        return hc::state::config::account_settings_of(s, "me").offline_mode;
    }));
}

TEST_F(RealtimeEvents, AMessageFromTheOpenConversationShowsInBothViewsWithoutAToast) {
    // The panel and the chat window both show u2, so one message has to reach two views.
    window.friends().open_panel_chat("u2");
    // Spaces and capitals in the window's id do not matter: " U2 " leads to the same conversation
    // as the sender id u2.
    chat.id = " U2 ";
    chat.typing = true;
    receive(direct_message("u2", "Marina", "marina"));
    // The handler bound by the fixture clears the mark, because the message_added signal says the
    // row is not one's own.
    EXPECT_FALSE(chat.typing);
    ASSERT_EQ(chat.messages.size(), 1u);
    EXPECT_EQ(chat.messages[0].id, "m1");
    // The row's time is the hour and minute of 21:07:33Z, with the seconds dropped.
    EXPECT_EQ(chat.messages[0].time, "21:07");
    EXPECT_FALSE(chat.messages[0].is_me);
    EXPECT_GE(chat.scrolls, 1);
    // The panel shows the conversation's own rows: the same row as the chat window.
    ASSERT_EQ(window.friends().chat_messages().rows().size(), 1);
    EXPECT_EQ(window.friends().chat_messages().rows()[0], chat.messages[0]);
    EXPECT_EQ(window.friends().friend_rows().rows()[0].unread_count, 0);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(RealtimeEvents, AMessageFromAnotherFriendCountsAsUnreadAndToasts) {
    // The window is open but shows tiago, so marina's message is not on screen anywhere and counts
    // as unread in both friend lists.
    chat.id = "u3";
    receive(direct_message("u2", "Marina", "marina"));
    EXPECT_TRUE(chat.messages.empty());
    EXPECT_EQ(window.friends().friend_rows().rows()[0].unread_count, 1);
    ASSERT_EQ(friends.list.size(), 2);
    EXPECT_EQ(friends.list.row(0).unread_count, 1);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, "chat");
    EXPECT_EQ(toasts[0].title, "Marina");
    EXPECT_EQ(toasts[0].detail, "Nova mensagem direta recebida");
    EXPECT_EQ(toasts[0].accept_label, "RESPONDER");
}

// The friends window lists accepted friends only: an unread message changes that friend's row
// there, and the window's list is not replaced by the main window's, which holds requests too.
TEST_F(RealtimeEvents, AnUnreadMessageChangesTheFriendsRowInTheFriendsWindowOnly) {
    chat_open = false;
    auto pending = row("u9", "rafa", "online");
    pending.friendship_status = "pending_incoming";
    auto rows = window.friends().friend_rows().rows();
    rows.push_back(pending);
    window.friends().friend_rows().set_rows(rows);
    // The spies watch only the friends window's model, from after its rows were filled, so the
    // counts below come from the message alone.
    QSignalSpy changed(&friends.list, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&friends.list, &QAbstractItemModel::modelReset);
    receive(direct_message("u3", "Tiago", "tiago"));
    EXPECT_EQ(window.friends().friend_rows().size(), 3) << "the main window keeps the request";
    ASSERT_EQ(friends.list.size(), 2);
    EXPECT_EQ(friends.list.row(0).user_id, "u2");
    EXPECT_EQ(friends.list.row(0).unread_count, 0);
    EXPECT_EQ(friends.list.row(1).unread_count, 1);
    EXPECT_EQ(changed.size(), 1) << "the one row changed in place";
    EXPECT_EQ(reset.size(), 0);
    // The unread count reaches the row through the model that show_unread_counts_in was given,
    // without a call of set_rows.
    EXPECT_EQ(friends.replaced, 0);
}

// Where both sides have an id, the id decides and the names are not consulted. Going by names here
// would put tiago's message into marina's conversation.
TEST_F(RealtimeEvents, ADisplayNameLikeThePeersDoesNotReachTheConversation) {
    // u3 calls himself what the open conversation's peer is called.
    chat.id = "u2";
    receive(direct_message("u3", "marina", "marina"));
    EXPECT_TRUE(chat.messages.empty());
    EXPECT_EQ(window.friends().friend_rows().rows()[1].unread_count, 1);
    EXPECT_EQ(toasts.size(), 1u);
}

// A purchase notice asks for the owned games again whether or not the checkout shows it; the toast
// only shows when the checkout is closed, since the checkout says so itself.
TEST_F(RealtimeEvents, APurchaseNoticeRefreshesTheOwnedGamesAndToastsUnlessTheCheckoutIsOpen) {
    for (const bool checkout_open : {false, true}) {
        SCOPED_TRACE(checkout_open ? "checkout open" : "checkout closed");
        toasts.clear();
        int refreshes = 0;
        std::vector<std::string> pushed;
        // Both callbacks refer to this round's variables, so they are set anew in each round
        // before the notice is sent.
        services.store->schedule_owned_games_refresh = [&] { ++refreshes; };
        services.inbox->push_notification_item = [&](const halvenport::api::NotificationItem& item) {
            pushed.push_back(item.id);
        };
        window.store().checkout().set_checkout_open(checkout_open);
        receive({{"type", "notification"},
                 {"notification",
                  {{"id", "n7"},
                   {"kind", "purchase"},
                   {"title", "Compra concluída"},
                   {"body", "Emberfold foi adicionado à sua biblioteca."},
                   {"created_at", "2026-12-17T21:07:33Z"}}}});
        // The notice carries the same id in both rounds and is still handled in full each time:
        // one refresh and one item in the inbox.
        EXPECT_EQ(refreshes, 1);
        EXPECT_EQ(pushed, std::vector<std::string>{"n7"});
        if (checkout_open) {
            EXPECT_TRUE(toasts.empty());
        } else {
            ASSERT_EQ(toasts.size(), 1u);
            EXPECT_EQ(toasts[0].title, "COMPRA CONCLUÍDA");
            EXPECT_EQ(toasts[0].accept_label, "IR PARA BIBLIOTECA");
        }
    }
}

TEST_F(RealtimeEvents, TypingShowsAtOnceAndGoesAwayFourSecondsAfterEachTrueEvent) {
    receive({{"type", "user_typing"}, {"from_user_id", "u2"}, {"is_typing", true}});
    EXPECT_TRUE(chat.typing);
    receive({{"type", "user_typing"}, {"from_user_id", "u3"}, {"is_typing", false}});
    EXPECT_TRUE(chat.typing) << "another user's event leaves the mark alone";

    // The clock is still at 0, so this mark, like the one from the message above, ends at 4s.
    social_events->apply_typing_change("u2", true);
    timers.advance_to(3s);
    // Comes at 3s, so its own end is due at 7s and is still pending when the clock reaches 4s.
    social_events->apply_typing_change("u2", true);
    EXPECT_TRUE(chat.typing);
    const int scrolls = chat.scrolls;
    timers.advance_to(4s);
    EXPECT_FALSE(chat.typing) << "the first event's timer is not moved by the second";
    EXPECT_GT(chat.scrolls, scrolls);
    // Set at 4s, so this one ends at 8s.
    social_events->apply_typing_change("u2", true);
    EXPECT_TRUE(chat.typing);

    // The window moved on to someone else: the old timer leaves the new conversation alone.
    chat.id = "u3";
    chat.typing = true;
    // Passes the ends due at 7s and 8s. Both belong to u2 while the window now shows u3, so the
    // mark set by hand stays.
    timers.advance_to(10s);
    EXPECT_TRUE(chat.typing);

    // No chat window: nothing to do.
    chat_open = false;
    // The id matches the window's, so only the closed window keeps this event from clearing the
    // mark.
    social_events->apply_typing_change("u3", false);
    EXPECT_TRUE(chat.typing);
}

}  // namespace

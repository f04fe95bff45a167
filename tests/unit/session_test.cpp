#include "app/session.hpp"

#include "app/session_posts.hpp"

#include "api/client_factory.hpp"
#include "api/requests.hpp"
#include "fake_backend.hpp"
#include "poll.hpp"
#include "recording_connection.hpp"
#include "run_task.hpp"
#include "test_env.hpp"

#include <QCoreApplication>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace hc = halvenport::core;
using halvenport::app::Session;
using halvenport::app::SessionAccount;
using halvenport::app::SessionSource;

std::shared_ptr<Session> session_of(std::string user_id, std::string api_url = "http://127.0.0.1:9/api/") {
    return std::make_shared<Session>(SessionAccount{std::move(api_url), "token-of-" + user_id, user_id},
                                     halvenport::app::SessionClients{});
}

// A session whose realtime connection is a recording one; `handler` receives what the connection hears.
struct Connected {
    std::shared_ptr<Session> session;
    std::weak_ptr<halvenport::testing::RecordingConnection> connection;
    hc::realtime::RealtimeEventHandler handler;
    std::string token_seen;
};

Connected connected(std::string user_id) {
    Connected out{session_of(std::move(user_id)), {}, {}, {}};
    out.session->connect_realtime([&](std::string_view, const halvenport::api::SessionToken& token,
                                      hc::realtime::RealtimeEventHandler handler, std::function<void()>) {
        auto connection = std::make_shared<halvenport::testing::RecordingConnection>();
        out.connection = connection;
        out.handler = std::move(handler);
        out.token_seen = halvenport::api::bearer_value(token);
        return connection;
    });
    return out;
}

hc::realtime::WsServerNotification decode(const nlohmann::json& message) {
    auto decoded = hc::realtime::decode_server_message(message.dump());
    EXPECT_TRUE(decoded) << message.dump();
    return decoded ? *decoded : hc::realtime::WsServerNotification{};
}

TEST(SessionObject, HoldsItsAccountAndBindsClientsToItsBase) {
    const auto session = session_of("u1");
    EXPECT_EQ(session->api_url(), "http://127.0.0.1:9/api");
    EXPECT_EQ(session->user_id(), "u1");
    EXPECT_EQ(halvenport::api::bearer_value(session->account_client().token), "Bearer token-of-u1");
    EXPECT_EQ(session->account_client().api.base_url, "http://127.0.0.1:9/api");
    EXPECT_EQ(session->main_client().api.base_url, "http://127.0.0.1:9/api");
}

TEST(SessionObject, ItsConnectionHearsWithTheSessionsTokenAndDoesNotKeepItAlive) {
    Connected c = connected("u1");
    EXPECT_EQ(c.token_seen, "Bearer token-of-u1");
    ASSERT_NE(c.session->realtime(), nullptr);
    std::weak_ptr<Session> weak = c.session;
    int heard = 0;
    c.session->events().on<hc::realtime::ws::Error>([&](const hc::realtime::ws::Error&) { ++heard; });
    c.handler(decode({{"type", "error"}, {"message", "x"}}));
    EXPECT_EQ(heard, 1);
    c.session.reset();
    // Only the connection's handler is left, and it holds the subscriptions, not the session.
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(c.connection.expired());
    c.handler(decode({{"type", "error"}, {"message", "y"}}));
    EXPECT_EQ(heard, 1);
}

TEST(SessionSourceSwitch, EachChangeEndsThePreviousSessionAndMovesTheRealtimeSlot) {
    auto slot = std::make_shared<hc::state::Slot<hc::realtime::RealtimeConnectionPtr>>();
    auto source = std::make_shared<SessionSource>(slot);
    const auto in_slot = [&] { return slot->with([](auto& held) { return held ? *held : nullptr; }); };

    Connected first = connected("u1");
    source->replace(first.session);
    EXPECT_EQ(source->current(), first.session);
    EXPECT_EQ(in_slot(), first.session->realtime());

    // The same account signed in again is another session: work of the first one is not current.
    Connected again = connected("u1");
    std::shared_ptr<const Session> held_by_task = first.session;
    source->replace(again.session);
    EXPECT_FALSE(held_by_task->scope().live());
    EXPECT_EQ(held_by_task->realtime(), nullptr);
    first.session.reset();
    EXPECT_TRUE(first.connection.expired()) << "a task holding the old session keeps its connection open";
    EXPECT_EQ(in_slot(), again.session->realtime());

    // A late "the session was refused" for the first session does not sign the second one out.
    EXPECT_FALSE(source->clear_if_current(held_by_task.get()));
    EXPECT_EQ(source->current(), again.session);
    EXPECT_TRUE(source->clear_if_current(again.session.get()));
    EXPECT_EQ(source->current(), nullptr);
    EXPECT_EQ(in_slot(), nullptr);
    EXPECT_FALSE(again.session->scope().live());

    // A session that has ended is never made current again: its scope has ended for good.
    (void)source->replace(held_by_task);
    EXPECT_EQ(source->current(), nullptr);
    EXPECT_FALSE(held_by_task->scope().live());
    EXPECT_EQ(in_slot(), nullptr);
}

// Each reply is posted, then the source changes, then the posted jobs run.
TEST(SessionSourceSwitch, AWrappedReplyRunsOnlyWhileItsSessionIsCurrent) {
    auto source = std::make_shared<SessionSource>();
    const auto first = session_of("u1");
    const auto second = session_of("u2");
    auto applied = std::make_shared<std::vector<std::string>>();
    const auto reply = [&](const char* what) {
        halvenport::app::post_while_current(applied, first,
                                            [what](std::vector<std::string>& seen) { seen.push_back(what); });
        QCoreApplication::processEvents();
    };
    reply("before it was current");
    source->replace(first);
    reply("while current");
    halvenport::app::post_while_current(applied, first, [](std::vector<std::string>& seen) { seen.push_back("late"); });
    source->replace(second);
    QCoreApplication::processEvents();
    reply("after a switch");
    // Back to the very same session object: its account's scope ended with the switch, and a reply
    // asked for it stays dropped.
    source->replace(first);
    reply("back");
    source->clear();
    reply("after sign-out");
    std::weak_ptr<std::vector<std::string>> gone;
    {
        auto owner = std::make_shared<std::vector<std::string>>();
        gone = owner;
        source->replace(first);
        halvenport::app::post_while_current(gone, first,
                                            [&](std::vector<std::string>&) { applied->push_back("gone"); });
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(*applied, (std::vector<std::string>{"while current"}));
}

// Every change is told, with the new current session or none; a subscription ends with its handle.
TEST(SessionSourceSwitch, EachChangeIsAnnouncedWithTheNewCurrentSession) {
    auto source = std::make_shared<SessionSource>();
    const auto first = session_of("u1");
    const auto second = session_of("u2");
    std::vector<std::string> heard;
    std::optional<SessionSource::Subscription> listening = source->on_change([&](const auto& current) {
        heard.push_back(current ? current->user_id() : "none");
        EXPECT_EQ(source->current(), current) << "the listener runs once the change is made";
    });
    source->replace(first);
    source->replace(first);  // no change: nothing to tell
    source->replace(second);
    EXPECT_FALSE(source->clear_if_current(first.get()));
    EXPECT_TRUE(source->clear_if_current(second.get()));
    source->clear();
    // An ended session is never current again: the same account signs in with a new one.
    EXPECT_FALSE(source->replace(first));
    source->replace(session_of("u1"));
    source->clear();
    SessionSource::Subscription moved = std::move(*listening);
    listening.reset();
    source->replace(session_of("u2"));
    EXPECT_EQ(heard, (std::vector<std::string>{"u1", "u2", "none", "u1", "none", "u2"}));
    moved = {};
    source->clear();
    EXPECT_EQ(heard.size(), 6u) << "no listener after its subscription ended";
}

// A session's requests end when its account leaves: a task that sends only after a switch (it started
// late, on a loaded machine) sends nothing with the last account's token and says so in the log, and one
// already on its way is cut off. What must go for the ended session (its logout) still goes.
TEST(SessionClients, EndWhenTheAccountLeavesSaveWhatMustGoAfterIt) {
    namespace support = halvenport::testing;
    const halvenport::test::LogCapture logs;
    support::FakeBackend backend;
    backend.route("GET", "/api/apps/*/achievements", support::json_reply(200, R"({"total":0,"achievements":[]})"));
    backend.route("POST", "/api/auth/logout", support::json_reply(200, "{}"));
    const support::ReplyHold hold;
    backend.hold_replies([](const support::RecordedRequest& r) { return r.path == "/api/apps/held/achievements"; },
                         hold);
    halvenport::base::Runtime runtime{halvenport::base::Runtime::Options{.worker_threads = 1}};
    const auto http = halvenport::api::make_http_client();
    const auto session = [&](std::string user_id) {
        return std::make_shared<Session>(SessionAccount{backend.base_url(), "token-of-" + user_id, user_id},
                                         halvenport::app::SessionClients{http, http, http, http});
    };
    SessionSource sessions;
    const auto demo = session("u-1");
    ASSERT_TRUE(sessions.replace(demo));

    auto on_its_way =
        boost::asio::co_spawn(runtime.executor(), halvenport::api::fetch_game_achievements(demo->main_client(), "held"),
                              boost::asio::use_future);
    ASSERT_TRUE(halvenport::test::poll_until([&] { return hold.waiting() == 1; }));
    // Taken while demo is signed in, as a task spawned for demo holds it; sent after the switch.
    const auto late = demo->main_client();
    const std::size_t switched_at = backend.requests().size();
    ASSERT_TRUE(sessions.replace(session("u-2")));

    EXPECT_FALSE(support::run_task(runtime, halvenport::api::fetch_game_achievements(late, "emberfold")));
    EXPECT_EQ(logs.count("Request not sent, its client has stopped: GET"), 1u);
    const bool cut_off = on_its_way.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    hold.release();
    EXPECT_TRUE(cut_off) << "a request of demo's went on after the switch";
    EXPECT_FALSE(on_its_way.get());

    const auto logout = support::run_task(runtime, halvenport::api::send_logout(demo->client_after_end(http), false));
    ASSERT_TRUE(logout && *logout);
    EXPECT_EQ((*logout)->status(), 200);

    std::vector<std::string> sent;
    const auto requests = backend.requests();
    for (std::size_t i = switched_at; i < requests.size(); ++i)
        sent.push_back(requests[i].method + " " + requests[i].path + " " +
                       requests[i].header("authorization").value_or(""));
    EXPECT_EQ(sent, std::vector<std::string>{"POST /api/auth/logout Bearer token-of-u-1"});
}

TEST(SessionRealtimeEvents, TheGateRunsFirstThenSubscribersByKindInOrder) {
    halvenport::app::RealtimeEvents events;
    std::vector<std::string> seen;
    events.on_every([&](const hc::realtime::WsServerNotification&) { seen.push_back("every"); });
    events.on<hc::realtime::ws::DirectMessage>(
        [&](const hc::realtime::ws::DirectMessage& m) { seen.push_back("dm " + m.content); });
    events.on<hc::realtime::ws::PresenceUpdate>(
        [&](const hc::realtime::ws::PresenceUpdate& p) { seen.push_back("presence " + p.status); });
    events.set_gate([](const hc::realtime::WsServerNotification& m) { return !m.get_if<hc::realtime::ws::Error>(); });

    events.dispatch(decode({{"type", "presence_update"}, {"user_id", "u2"}, {"username", "a"}, {"status", "away"}}));
    events.dispatch(decode({{"type", "error"}, {"message", "dropped by the gate"}}));
    events.dispatch(decode({{"type", "direct_message"},
                            {"id", "m1"},
                            {"sender_id", "u2"},
                            {"sender_username", "a"},
                            {"sender_display_name", "A"},
                            {"sender_avatar_letter", "A"},
                            {"recipient_id", "u1"},
                            {"content", "oi"},
                            {"created_at", "2026-12-17T21:07:33Z"}}));
    EXPECT_EQ(seen, (std::vector<std::string>{"every", "presence away", "every", "dm oi"}));
}

}  // namespace

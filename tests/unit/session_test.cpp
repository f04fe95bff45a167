#include "app/session.hpp"

#include "recording_connection.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace hc = halvenport::core;
using halvenport::RealtimeEvents;
using halvenport::Session;
using halvenport::SessionAccount;
using halvenport::SessionSource;

std::shared_ptr<Session> session_of(std::string user_id, std::string api_url = "http://127.0.0.1:9/api/") {
    return std::make_shared<Session>(SessionAccount{std::move(api_url), "token-of-" + user_id, user_id},
                                     halvenport::SessionClients{});
}

// A session whose realtime connection is a recording one; `handler` receives what the connection hears.
struct Connected {
    std::shared_ptr<Session> session;
    std::weak_ptr<halvenport::testing::RecordingConnection> connection;
    hc::RealtimeEventHandler handler;
    std::string token_seen;
};

Connected connected(std::string user_id) {
    Connected out{session_of(std::move(user_id)), {}, {}, {}};
    out.session->connect_realtime([&](std::string_view, const std::string& token, hc::RealtimeEventHandler handler) {
        auto connection = std::make_shared<halvenport::testing::RecordingConnection>();
        out.connection = connection;
        out.handler = std::move(handler);
        out.token_seen = token;
        return connection;
    });
    return out;
}

hc::WsServerNotification decode(const nlohmann::json& message) {
    auto decoded = hc::decode_server_message(message.dump());
    EXPECT_TRUE(decoded) << message.dump();
    return decoded ? *decoded : hc::WsServerNotification{};
}

TEST(SessionObject, HoldsItsAccountAndBindsClientsToItsBase) {
    const auto session = session_of("u1");
    EXPECT_EQ(session->api_url(), "http://127.0.0.1:9/api");
    EXPECT_EQ(session->user_id(), "u1");
    EXPECT_EQ(halvenport::api::bearer_value(session->token()), "Bearer token-of-u1");
    EXPECT_EQ(session->account().base_url, "http://127.0.0.1:9/api");
    EXPECT_EQ(session->main().base_url, "http://127.0.0.1:9/api");
}

TEST(SessionObject, ItsConnectionHearsWithTheSessionsTokenAndDoesNotKeepItAlive) {
    Connected c = connected("u1");
    EXPECT_EQ(c.token_seen, "token-of-u1");
    ASSERT_NE(c.session->realtime(), nullptr);
    std::weak_ptr<Session> weak = c.session;
    int heard = 0;
    c.session->events().on<hc::ws::Error>([&](const hc::ws::Error&) { ++heard; });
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
    auto slot = std::make_shared<hc::Slot<hc::RealtimeConnectionPtr>>();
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
    EXPECT_FALSE(source->is_current(held_by_task.get()));
    EXPECT_TRUE(held_by_task->ended());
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
    EXPECT_TRUE(again.session->ended());
    EXPECT_FALSE(source->is_current(nullptr));
}

TEST(SessionSourceSwitch, AWrappedReplyRunsOnlyWhileItsSessionIsCurrent) {
    auto source = std::make_shared<SessionSource>();
    const auto first = session_of("u1");
    const auto second = session_of("u2");
    std::vector<std::string> applied;
    source->replace(first);
    auto reply = halvenport::while_current(source, first, [&](const std::string& what) { applied.push_back(what); });
    reply("while current");
    source->replace(second);
    reply("after a switch");
    source->replace(first);  // back to the very same session object: current again
    reply("back");
    source->clear();
    reply("after sign-out");
    EXPECT_EQ(applied, (std::vector<std::string>{"while current", "back"}));
}

TEST(SessionRealtimeEvents, TheGateRunsFirstThenSubscribersByKindInOrder) {
    RealtimeEvents events;
    std::vector<std::string> seen;
    events.on_every([&](const hc::WsServerNotification&) { seen.push_back("every"); });
    events.on<hc::ws::DirectMessage>([&](const hc::ws::DirectMessage& m) { seen.push_back("dm " + m.content); });
    events.on<hc::ws::PresenceUpdate>([&](const hc::ws::PresenceUpdate& p) { seen.push_back("presence " + p.status); });
    events.set_gate([](const hc::WsServerNotification& m) { return !m.get_if<hc::ws::Error>(); });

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

#include "core/realtime/presence.hpp"
#include "poll.hpp"

#include "base/runtime.hpp"
#include "fake_backend.hpp"
#include "syscall_faults.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace halvenport::core::realtime {
namespace {

using namespace std::chrono_literals;
using testing::FakeBackend;

template <class F>
bool wait_until(F done) {
    return halvenport::test::poll_until(done, std::chrono::seconds(10));
}

struct Received {
    std::mutex mutex;
    std::vector<WsServerNotification> messages;
    std::size_t size() {
        std::lock_guard lock(mutex);
        return messages.size();
    }
};

// Where the link stood at each change the connection told.
struct LinkStates : std::enable_shared_from_this<LinkStates> {
    std::mutex mutex;
    std::vector<LinkState> seen;
    LinkState last() {
        std::lock_guard lock(mutex);
        return seen.empty() ? LinkState::connecting : seen.back();
    }
    std::vector<LinkState> all() {
        std::lock_guard lock(mutex);
        return seen;
    }
    // The task may outlive the test's body, so the callback keeps the record alive.
    std::function<void(LinkState)> recorder() {
        return [self = shared_from_this()](LinkState state) {
            std::lock_guard lock(self->mutex);
            self->seen.push_back(state);
        };
    }
};

class PresenceConnection : public ::testing::Test {
protected:
    PresenceOptions fast() {
        PresenceOptions options;
        options.retry_delay = 20ms;
        options.handshake_timeout = 2s;
        return options;
    }

    RealtimeConnectionPtr start(std::string_view status, PresenceOptions options) {
        return start_presence_connection(
            runtime.executor(), backend.base_url() + "/", api::SessionToken("tok-1"), status,
            [received = received](const WsServerNotification& message) {
                std::lock_guard lock(received->mutex);
                received->messages.push_back(message);
            },
            options);
    }

    // Client frames of the realtime endpoint that are not pings.
    std::vector<std::string> frames() {
        std::vector<std::string> out;
        for (auto& text : backend.websocket_messages())
            if (text != R"({"type":"ping"})") out.push_back(text);
        return out;
    }

    // Whether the connection's task is over: it held the only other references to `received`, in its handler.
    bool task_over() const { return received.use_count() == 1; }

    void TearDown() override { runtime.shutdown(1s); }

    base::Runtime runtime;
    FakeBackend backend;
    std::shared_ptr<Received> received = std::make_shared<Received>();
};

TEST_F(PresenceConnection, AnnouncesThePresenceAndDeliversServerMessages) {
    auto connection = start("Away", fast());
    ASSERT_TRUE(wait_until([&] { return connection->connected() && backend.websocket_messages().size() >= 2; }));
    const auto upgrade = backend.requests_to("/ws").at(0);
    EXPECT_EQ(upgrade.header("authorization"), "Bearer tok-1");
    EXPECT_EQ(upgrade.header("x-orvek-presence"), "online");
    const auto sent = backend.websocket_messages();
    EXPECT_EQ(sent[0], R"({"type":"set_presence","status":"online"})");
    EXPECT_EQ(sent[1], R"({"type":"ping"})");

    backend.push_realtime("not json");
    backend.push_realtime(R"({"type":"error","message":"manutenção"})");
    ASSERT_TRUE(wait_until([&] { return received->size() == 1; }));
    std::lock_guard lock(received->mutex);
    ASSERT_NE(received->messages[0].get_if<ws::Error>(), nullptr);
    EXPECT_EQ(received->messages[0].get_if<ws::Error>()->message, "manutenção");
}

// The process's threads that carry a name.
std::size_t threads_named(const std::string& name) {
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "comm");
        std::string comm;
        std::getline(in, comm);
        if (comm == name) ++count;
    }
    return count;
}

// A connection at rest holds no thread of its own: its name lookup's thread ends with the lookup.
TEST_F(PresenceConnection, AConnectedClientKeepsNoThreadForItsNameLookup) {
    // The workers name themselves once they run: their count is the runtime's, not what /proc shows yet.
    const std::size_t workers = runtime.worker_count();
    auto connection = start("online", fast());
    ASSERT_TRUE(wait_until([&] { return connection->connected(); }));
    EXPECT_TRUE(wait_until([&] { return threads_named("runtime") == workers && threads_named("name-lookup") == 0; }));
}

TEST_F(PresenceConnection, AHostileServerCannotHandOverHugeMessagesOrTexts) {
    auto connection = start("online", fast());
    ASSERT_TRUE(wait_until([&] { return connection->connected() && backend.realtime_connection_count() == 1; }));

    // Ten megabytes in one frame: the read fails at its head, the message never reaches the handler, and
    // the connection comes back after the usual pause.
    backend.push_realtime(R"({"type":"error","message":")" + std::string(10'000'000, 'x') + R"("})");
    ASSERT_TRUE(wait_until([&] {
        return backend.realtime_handshakes() == 2 && connection->connected() &&
               backend.realtime_connection_count() == 1;
    }));
    EXPECT_EQ(received->size(), 0u);

    // Under the frame limit, every text is cut at 4,000 characters, not bytes; a chat message's 2,000 stay.
    std::string long_text;
    for (int i = 0; i < 5000; ++i) long_text += "é";
    std::string first_4000;
    for (int i = 0; i < 4000; ++i) first_4000 += "é";
    const std::string chat(2000, 'c');
    backend.push_realtime(R"({"type":"error","message":")" + long_text + R"("})");
    backend.push_realtime(R"({"type":"direct_message","id":"m1","sender_id":"u2","sender_username":"marina",)"
                          R"("sender_display_name":")" +
                          long_text + R"(","sender_avatar_letter":"M","recipient_id":"me","content":")" + chat +
                          R"(","created_at":"2026-12-17T21:07:33Z"})");
    ASSERT_TRUE(wait_until([&] { return received->size() == 2; }));
    std::lock_guard lock(received->mutex);
    ASSERT_NE(received->messages[0].get_if<ws::Error>(), nullptr);
    EXPECT_EQ(received->messages[0].get_if<ws::Error>()->message, first_4000);
    const auto* direct = received->messages[1].get_if<ws::DirectMessage>();
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->sender_display_name, first_4000);
    EXPECT_EQ(direct->content, chat);
}

TEST_F(PresenceConnection, ReconnectsAfterADroppedConnectionWithTheLatestPresence) {
    auto connection = start("online", fast());
    ASSERT_TRUE(wait_until([&] { return connection->connected(); }));
    connection->set_presence({"away", {}, {}, {}});
    ASSERT_TRUE(wait_until([&] { return frames().size() == 2; }));
    backend.clear_websocket_messages();

    backend.drop_realtime_connections();
    ASSERT_TRUE(wait_until([&] { return backend.realtime_handshakes() == 2 && !frames().empty(); }));
    EXPECT_EQ(backend.requests_to("/ws").at(1).header("x-orvek-presence"), "away");
    EXPECT_EQ(frames().at(0), R"({"type":"set_presence","status":"away"})");
}

// The listener hears each connection that follows a lost one, not the first: what came meanwhile is
// for it to fetch.
TEST_F(PresenceConnection, TellsEachReconnectButNotTheFirstConnection) {
    auto reconnects = std::make_shared<std::atomic<int>>(0);
    PresenceOptions options = fast();
    options.on_reconnected = [reconnects] { ++*reconnects; };
    auto connection = start("online", options);
    ASSERT_TRUE(wait_until([&] { return connection->connected() && !frames().empty(); }));
    EXPECT_EQ(reconnects->load(), 0);
    for (int round = 1; round <= 2; ++round) {
        backend.drop_realtime_connections();
        ASSERT_TRUE(wait_until([&] { return reconnects->load() == round; })) << round;
        EXPECT_EQ(backend.realtime_handshakes(), static_cast<std::size_t>(round + 1));
    }
}

// A far end that stops answering while its TCP stays up fails no read: the unanswered pings end the link,
// and the next one is a reconnect like any other, its listener told.
TEST_F(PresenceConnection, AFarEndThatGoesSilentIsDroppedAndReconnected) {
    auto reconnects = std::make_shared<std::atomic<int>>(0);
    PresenceOptions options = fast();
    options.ping_interval = 100ms;
    options.on_reconnected = [reconnects] { ++*reconnects; };
    auto connection = start("online", options);
    ASSERT_TRUE(wait_until([&] { return connection->connected() && !frames().empty(); }));
    backend.silence_realtime_connections();
    ASSERT_TRUE(wait_until([&] { return reconnects->load() >= 1; }));
    EXPECT_GE(backend.realtime_handshakes(), 2u);
    // The new link carries messages again.
    ASSERT_TRUE(wait_until([&] { return connection->connected(); }));
    backend.push_realtime(R"({"type":"error","message":"de volta"})");
    EXPECT_TRUE(wait_until([&] { return received->size() >= 1; }));
}

// Where the link stands is told at each change: trying, up, down while the server refuses or drops it, and
// away while the user is offline on purpose.
TEST_F(PresenceConnection, TellsWhereTheLinkStands) {
    const auto states = std::make_shared<LinkStates>();
    PresenceOptions options = fast();
    options.on_link = states->recorder();
    backend.refuse_realtime(503);
    auto connection = start("online", options);
    ASSERT_TRUE(wait_until([&] { return states->all().size() >= 2; }));
    EXPECT_EQ(states->all().at(0), LinkState::connecting);
    EXPECT_EQ(states->all().at(1), LinkState::down);

    backend.refuse_realtime(0);
    ASSERT_TRUE(wait_until([&] { return states->last() == LinkState::up; }));
    backend.drop_realtime_connections();
    ASSERT_TRUE(wait_until([&] {
        const auto seen = states->all();
        return std::ranges::count(seen, LinkState::up) == 2 && seen.back() == LinkState::up;
    }));
    // Every refused attempt is told; how many come before the refusal is lifted is up to the machine.
    const auto before_disconnect = states->all();
    const auto refused = std::ranges::count(before_disconnect, LinkState::down) - 1;
    EXPECT_GE(refused, 1);
    std::vector<LinkState> expected{LinkState::connecting};
    expected.insert(expected.end(), std::max<std::ptrdiff_t>(refused, 0), LinkState::down);
    expected.insert(expected.end(), {LinkState::up, LinkState::down, LinkState::up});
    EXPECT_EQ(before_disconnect, expected) << "refused, then up, dropped and up again";

    ASSERT_TRUE(connection->queue_disconnect());
    ASSERT_TRUE(wait_until([&] { return states->last() == LinkState::away; }));
    connection->queue_reconnect();
    ASSERT_TRUE(wait_until([&] { return states->last() == LinkState::up; }));
    const auto seen = states->all();
    EXPECT_EQ(seen.at(seen.size() - 2), LinkState::connecting);
}

TEST_F(PresenceConnection, StopsForGoodWhenTheSessionIsRefused) {
    test::LogCapture logs;
    backend.refuse_realtime(401);
    auto connection = start("online", fast());
    ASSERT_TRUE(wait_until([&] { return logs.count("recusou a sessão (401)") == 1; }));
    backend.refuse_realtime(0);
    connection->queue_reconnect();
    // Nothing is left that could try again.
    ASSERT_TRUE(wait_until([&] { return task_over(); }));
    EXPECT_EQ(backend.requests_to("/ws").size(), 1u);
    EXPECT_FALSE(connection->connected());
}

TEST_F(PresenceConnection, RetriesAfterAnyOtherRefusal) {
    test::LogCapture logs;
    backend.refuse_realtime(500);
    auto connection = start("online", fast());
    ASSERT_TRUE(wait_until([&] { return backend.requests_to("/ws").size() >= 2; }));
    backend.refuse_realtime(0);
    ASSERT_TRUE(wait_until([&] { return connection->connected(); }));
    EXPECT_GE(logs.count("Tentando reconectar em 5s..."), 1u);
}

TEST_F(PresenceConnection, DisconnectAnnouncesOfflineAndReconnectComesBack) {
    auto connection = start("busy", fast());
    ASSERT_TRUE(wait_until([&] { return connection->connected(); }));
    connection->queue_typing("u-2", true);
    ASSERT_TRUE(connection->queue_disconnect());
    ASSERT_TRUE(wait_until([&] { return backend.realtime_connection_count() == 0 && !connection->connected(); }));
    EXPECT_EQ(frames(), (std::vector<std::string>{R"({"type":"set_presence","status":"busy"})",
                                                  R"({"type":"typing","target_user_id":"u-2","is_typing":true})",
                                                  R"({"type":"set_presence","status":"offline"})"}));
    connection->queue_typing("u-2", false);  // lost while disconnected
    connection->set_presence({"away", {}, {}, {}});
    connection->queue_reconnect();
    ASSERT_TRUE(wait_until([&] { return backend.realtime_handshakes() == 2 && frames().size() == 4; }));
    EXPECT_EQ(frames().back(), R"({"type":"set_presence","status":"away"})");
}

// A far end that no longer answers leaves the close to run out of time, and the read ends with it: the
// user still asked to be away, so the link is away, not down, and waits for the reconnect.
TEST_F(PresenceConnection, ADisconnectFromASilentFarEndIsStillAway) {
    const auto states = std::make_shared<LinkStates>();
    PresenceOptions options = fast();
    options.handshake_timeout = 300ms;
    options.on_link = states->recorder();
    const auto last = [&] { return states->last(); };
    auto connection = start("online", options);
    ASSERT_TRUE(wait_until([&] { return last() == LinkState::up && !frames().empty(); }));
    backend.silence_realtime_connections();
    ASSERT_TRUE(connection->queue_disconnect());
    ASSERT_TRUE(wait_until([&] { return !connection->connected() && last() != LinkState::up; }));
    EXPECT_EQ(last(), LinkState::away);
    EXPECT_EQ(backend.realtime_handshakes(), 1u);
    connection->queue_reconnect();
    EXPECT_TRUE(wait_until([&] { return last() == LinkState::up && backend.realtime_handshakes() == 2; }));
}

TEST_F(PresenceConnection, OfflineStartWaitsForReconnect) {
    auto options = fast();
    options.start_disconnected = true;
    auto connection = start("online", options);
    // Until the reconnect the task only waits for it and drops what else comes; connected already, it would
    // send this notice once the connection is up.
    connection->queue_typing("u-2", true);
    connection->queue_reconnect();
    ASSERT_TRUE(wait_until([&] { return connection->connected(); }));
    connection->queue_typing("u-3", true);
    ASSERT_TRUE(wait_until([&] { return frames().size() == 2; }));
    EXPECT_EQ(backend.requests_to("/ws").size(), 1u);
    EXPECT_EQ(frames(), (std::vector<std::string>{R"({"type":"set_presence","status":"online"})",
                                                  R"({"type":"typing","target_user_id":"u-3","is_typing":true})"}));
}

TEST_F(PresenceConnection, ReleasingTheHandleEndsTheConnection) {
    auto connection = start("online", fast());
    ASSERT_TRUE(wait_until([&] { return backend.realtime_connection_count() == 1; }));
    connection.reset();
    ASSERT_TRUE(wait_until([&] { return backend.realtime_connection_count() == 0; }));
    ASSERT_TRUE(wait_until([&] { return task_over(); }));
    EXPECT_EQ(backend.realtime_handshakes(), 1u);
}

// A handle its owners keep past the runtime, its task waiting for a reconnect: what it queues then, and
// its release, reach nothing the runtime held.
TEST_F(PresenceConnection, AHandleOutlivingItsRuntimeIsReleasedSafely) {
    RealtimeConnectionPtr connection;
    {
        base::Runtime own(base::Runtime::Options{.worker_threads = 1});
        connection = start_presence_connection(
            own.executor(), backend.base_url() + "/", api::SessionToken("tok-1"), "online",
            [](const WsServerNotification&) {}, fast());
        ASSERT_TRUE(wait_until([&] { return connection->connected(); }));
        ASSERT_TRUE(connection->queue_disconnect());
        ASSERT_TRUE(wait_until([&] { return backend.realtime_connection_count() == 0; }));
    }
    connection->set_presence({"away", {}, {}, {}});
    connection.reset();
}

// Signed out while the server was away: the task ends at its next attempt, and the server never hears the
// old token again.
TEST_F(PresenceConnection, ReleasingTheHandleDuringAnOutageEndsTheRetries) {
    backend.refuse_realtime(503);
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> task_holds = alive;
    auto connection = start_presence_connection(
        runtime.executor(), backend.base_url() + "/", api::SessionToken("tok-1"), "online",
        [alive = std::move(alive)](const WsServerNotification&) {}, fast());
    ASSERT_TRUE(wait_until([&] { return backend.requests_to("/ws").size() >= 2; }));
    connection.reset();
    // The handler goes with the task.
    ASSERT_TRUE(wait_until([&] { return task_holds.expired(); }));
    const auto attempts = backend.requests_to("/ws").size();
    backend.refuse_realtime(0);
    EXPECT_EQ(backend.realtime_handshakes(), 0u);
    EXPECT_EQ(backend.requests_to("/ws").size(), attempts);
}

// The limit covers the name lookup too: a resolver that never answers fails the attempt like a connect that
// never answers.
TEST_F(PresenceConnection, AHangingNameLookupFailsTheAttemptAtTheHandshakeLimit) {
    test::LogCapture logs;
    test::stall_lookups_of("lookup-never-answers.test");
    auto options = fast();
    options.handshake_timeout = 300ms;
    auto connection = start_presence_connection(runtime.executor(), "http://lookup-never-answers.test:9/",
                                                api::SessionToken("tok-1"), "online", {}, options);
    const bool failed = wait_until([&] { return logs.count("Falha ao conectar ao WebSocket Orvek") >= 1; });
    const auto stalled = test::stalled_lookups();
    test::release_lookups();
    connection.reset();
    EXPECT_GE(stalled, 1u);
    EXPECT_TRUE(failed);
}

TEST_F(PresenceConnection, UnusableUrlEndsAtOnce) {
    test::LogCapture logs;
    auto connection = start_presence_connection(runtime.executor(), "", api::SessionToken("tok"), "online", {}, fast());
    EXPECT_EQ(logs.count("URL de WebSocket inválida"), 1u);
    connection->queue_reconnect();
    EXPECT_FALSE(connection->connected());
}

}  // namespace
}  // namespace halvenport::core::realtime

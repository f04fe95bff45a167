// The network bridge between two launchers, with in-memory ICE agents.

#include "api/client_factory.hpp"
#include "app/net_bridge/ice_servers.hpp"
#include "app/net_bridge/launcher_bridge.hpp"
#include "fake_backend.hpp"
#include "fake_ice.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/main_window_pages.hpp"
#include "library/library_state.hpp"
#include "library/session_card.hpp"
#include "net_bridge_support.hpp"
#include "recording_connection.hpp"
#include "run_task.hpp"
#include "test_env.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>

namespace halvenport::app::net_bridge {
namespace {

using namespace std::chrono_literals;
using halvenport::test::RealtimeRelay;
using halvenport::test::TestLauncher;
using udp = boost::asio::ip::udp;

// Drives two launcher bridges against each other in one process: a relay carries their signals, a
// fake backend hands out the ICE servers and fake agents stand in for real connections. Tests on
// the NetBridgeTest fixture begin with both bridges not yet initialised; they call relay.init for
// the sides they need, report a hosted game, then join or feed signals in by hand. Sessions run on
// the runtime's worker threads, so effects that no call returns are polled for with wait_for. The
// remaining tests take the ICE server fetch, the session table, the session card and the realtime
// link on their own.
const std::string kGame = "emberfold";

// A game's UDP socket on 127.0.0.1.
class Game {
public:
    // Binding to port 0 lets the system pick a free port, which getsockname reads back, so several
    // games can run side by side. Because the socket is bound from here on, a datagram sent before
    // receive is called waits in its queue.
    Game() : m_fd(::socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address = loopback(0);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~Game() { ::close(m_fd); }
    // Each Game owns its descriptor and closes it in the destructor; a copy would close the same
    // descriptor a second time.
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    std::uint16_t port() const { return m_port; }
    void send(std::uint16_t to, const std::string& payload) const {
        sockaddr_in address = loopback(to);
        ::sendto(m_fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // Waits for one datagram and gives nullopt when the wait runs out or the read fails. A
    // datagram without payload comes back as an empty string, and one longer than 2048 bytes is
    // cut to that size. from_port is written only when a datagram arrived.
    std::optional<std::string> receive(std::chrono::milliseconds wait = 5s, std::uint16_t* from_port = nullptr) const {
        // The socket option takes seconds and microseconds apart: 1500ms becomes 1 second and 500
        // * 1000 = 500000 microseconds. A wait of zero would switch the limit off, and recvfrom
        // would then block until something arrives.
        timeval tv{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>(wait.count() % 1000 * 1000)};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string buffer(2048, '\0');
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n =
            ::recvfrom(m_fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) return std::nullopt;
        buffer.resize(static_cast<std::size_t>(n));
        if (from_port != nullptr) *from_port = ntohs(from.sin_port);
        return buffer;
    }

private:
    static sockaddr_in loopback(std::uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }
    int m_fd;
    std::uint16_t m_port = 0;
};

class NetBridgeTest : public ::testing::Test {
protected:
    // The relay takes the runtime's executor, so the runtime has to be declared, and with that
    // constructed, before it. The launchers are added in the body because their settings need the
    // factory as well.
    NetBridgeTest() : runtime(base::Runtime::Options{.worker_threads = 2}), relay(runtime.executor()) {
        // The reply depends on the token: a fetch with anything but the token of one of the two
        // launchers gets a 401 and no servers.
        backend.route("POST", "/api/net/ice-servers", [](const testing::RecordedRequest& request) {
            const auto auth = request.header("authorization");
            if (auth != "Bearer host-token" && auth != "Bearer joiner-token")
                return testing::json_reply(401, R"({"error":"x"})");
            return testing::json_reply(
                200, R"({"ice_servers":[{"urls":["turn:127.0.0.1:3478"],"username":"u","credential":"p"}]})");
        });
        host = relay.add("u-host", backend.base_url(), "host-token", settings());
        // The extra slashes at the end of the joiner's base URL make each successful join show
        // that its ICE server request still finds the route.
        joiner = relay.add("u-joiner", backend.base_url() + "//", "joiner-token", settings());
    }

    // The order matters: the bridges are told to end, the agents are seen closed and then
    // released, and only then does the runtime stop, since the session tasks need its threads to
    // finish. A test may therefore return with sessions still open.
    ~NetBridgeTest() override {
        host->bridge->end_game_networking();
        joiner->bridge->end_game_networking();
        // Every session task ends (its agent closed) before the runtime goes.
        (void)wait_for([&] {
            return std::ranges::all_of(factory->agents(), [](const auto& agent) { return agent->close_count() > 0; });
        });
        // ...and lets go of it: the factory (and this look's copy) holds each agent alone.
        EXPECT_TRUE(wait_for([&] {
            return std::ranges::all_of(factory->agents(), [](const auto& agent) { return agent.use_count() == 2; });
        }));
        runtime.shutdown(std::chrono::seconds(2));
    }

    // The idle limit of 60s is far above the 5s that the waits here allow, so a quiet session does
    // not end by idling while a test looks at it.
    NetBridge::Settings settings() { return {.agent_factory = factory, .negotiation_timeout = 5s, .idle_limit = 60s}; }

    // Runs the joiner's coroutine on the runtime and blocks the test thread until it has a result:
    // the local endpoint for the joining game, or the error shown to the player.
    std::expected<udp::endpoint, core::p2p::P2pError> join(const std::string& game_id = kGame) {
        return testing::run_task(runtime, joiner->bridge->connect_friend_game("u-host", game_id));
    }

    // The payloads a launcher received, as JSON texts.
    static std::vector<std::string> received(TestLauncher& launcher) {
        // The texts are copied under the launcher's mutex, so a caller can count them while
        // further signals come in.
        std::lock_guard lock(launcher.mutex);
        std::vector<std::string> out;
        for (const auto& payload : launcher.received_payloads) out.push_back(payload.dump());
        return out;
    }

    // Polls 200 times, 25ms apart, which makes about 5 seconds, then looks once more so that a
    // change during the last sleep still counts. It reports false instead of failing, so the
    // caller has to check the result.
    static bool wait_for(const std::function<bool()>& condition) {
        for (int i = 0; i < 200; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(25ms);
        }
        return condition();
    }

    // Members are destroyed in reverse order, so the log capture and the backend outlive the
    // runtime and the launchers that use them.
    test::LogCapture logs;
    testing::FakeBackend backend;
    std::shared_ptr<testing::FakeIceFactory> factory = std::make_shared<testing::FakeIceFactory>();
    base::Runtime runtime;
    RealtimeRelay relay;
    std::shared_ptr<TestLauncher> host;
    std::shared_ptr<TestLauncher> joiner;
};

TEST_F(NetBridgeTest, SignalsNeedTheBridgeAndARealtimeConnection) {
    const SignalTarget target{"u-joiner", "0123456789abcdef"};
    // Without init the bridge has no link to send on, so the signal is dropped and no frame
    // appears.
    host->bridge->send_p2p_signal(target, {core::p2p::SignalBye{}});
    EXPECT_TRUE(host->frames_copy().empty());

    relay.init(host);
    // Now the bridge is initialised but the link reports no connection; the signal is dropped, not
    // queued, as the count of exactly one frame further down shows.
    host->connected->store(false);
    host->bridge->send_p2p_signal(target, {core::p2p::SignalBye{}});
    EXPECT_TRUE(host->frames_copy().empty());

    host->connected->store(true);
    // The three values are ufrag, pwd and pubkey in that order. The frame is compared as exact
    // text, in which the payload's keys stand in alphabetical order.
    host->bridge->send_p2p_signal(target, {core::p2p::SignalAnswer{"u", "p", "k"}});
    ASSERT_EQ(host->frames_copy().size(), 1u);
    EXPECT_EQ(host->frames_copy()[0],
              R"({"type":"p2p_signal","target_user_id":"u-joiner","session_id":"0123456789abcdef",)"
              R"("payload":{"kind":"answer","pubkey":"k","pwd":"p","ufrag":"u"}})");

    // A second init keeps the first context: signals still go through the first link.
    host->bridge->init(runtime.executor(), host->sessions, RealtimeLink{});
    host->bridge->send_p2p_signal(target, {core::p2p::SignalBye{}});
    EXPECT_EQ(host->frames_copy().size(), 2u);
}

TEST_F(NetBridgeTest, RefusingAJoinRequestLogsOnceAndSendsOneReject) {
    relay.init(host);
    // The reason travels to the friend as plain UTF-8 text inside the reject signal, so the
    // accented letters are expected unescaped in the frame.
    host->bridge->refuse_join_request({"u-joiner", "0123456789abcdef"}, kGame, "o mundo está cheio");
    EXPECT_EQ(logs.count("P2P: refusing friend's join request"), 1u);
    ASSERT_EQ(host->frames_copy().size(), 1u);
    EXPECT_NE(host->frames_copy()[0].find(R"("payload":{"kind":"reject","reason":"o mundo está cheio"})"),
              std::string::npos);
}

TEST_F(NetBridgeTest, ReportedHostingAddresses) {
    relay.init(host);
    int marks = 0;
    host->bridge->set_on_hosting_reported([&](const std::string&) { ++marks; });
    for (const char* address : {"127.0.0.1:7777", "0.0.0.0:7777", "7777", "[::1]:7777", "+7777"}) {
        host->bridge->register_hosted_game("other", "1:1");
        host->bridge->register_hosted_game(kGame, address);
        const auto hosted = host->bridge->hosted_game();
        ASSERT_TRUE(hosted.has_value()) << address;
        EXPECT_EQ(hosted->game_id, kGame);
        EXPECT_EQ(hosted->address, udp::endpoint(boost::asio::ip::address_v4::loopback(), 7777)) << address;
    }
    // None of these yields a usable port; 70000, for one, is above 65535, and 7777x has a
    // character left over. The world reported before stays in place, so the game id remains kGame
    // and does not become "changed".
    for (const char* address : {"127.0.0.1:", "host:abc", "70000", "-1", "+", "", "7777x"}) {
        host->bridge->register_hosted_game("changed", address);
        EXPECT_EQ(host->bridge->hosted_game()->game_id, kGame) << address;
    }
    // Each report fires the callback and sends a presence, even when its address is not usable: 5
    // rounds with 2 reports each, plus 7 with a bad address, make 17. That is why the last
    // presence names "changed" although kGame is still the hosted game.
    EXPECT_EQ(marks, 17);
    const auto presence = host->presence_copy();
    ASSERT_EQ(presence.size(), 17u);
    EXPECT_EQ(presence.back().status, "in_game");
    EXPECT_EQ(presence.back().game_id, "changed");
    EXPECT_EQ(presence.back().app_id, 1001u);
    EXPECT_EQ(presence.back().rich_presence, "Hospedando um mundo");
}

TEST_F(NetBridgeTest, FriendsJoinTheHostedWorldAndTheGamesTalkThroughTheTunnel) {
    relay.init(host);
    relay.init(joiner);
    Game hosted;
    host->bridge->register_hosted_game(kGame, "127.0.0.1:" + std::to_string(hosted.port()));

    // Two joins to the same world must not share anything: each gets its own local port and its
    // own entry in the joiner's table.
    auto first = join();
    ASSERT_TRUE(first.has_value()) << first.error().detailed();
    auto second = join();
    ASSERT_TRUE(second.has_value()) << second.error().detailed();
    EXPECT_EQ(first->address(), boost::asio::ip::address_v4::loopback());
    EXPECT_NE(first->port(), 0);
    EXPECT_NE(first->port(), second->port());
    EXPECT_EQ(joiner->bridge->sessions().size(), 2u);
    EXPECT_EQ(logs.count("P2P: connected to friend's game via relay (TURN)"), 2u);
    // The joiner's lines are there once join has returned, but the host logs from its own session
    // tasks, which may finish a little later, so this count is polled for.
    EXPECT_TRUE(wait_for([&] { return logs.count("P2P: friend connected via relay (TURN)") == 2; }));

    // Two different session ids went out in the offers.
    const auto frames = joiner->frames_copy();
    std::set<std::string> session_ids;
    // A session can send several frames, all under one id; the set folds them together, leaving
    // one id for each join.
    for (const auto& frame : frames) session_ids.insert(nlohmann::json::parse(frame).at("session_id"));
    EXPECT_EQ(session_ids.size(), 2u);
    for (const auto& id : session_ids) {
        EXPECT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    }

    Game joining;
    // The joining game talks only to the local port that join returned. From there the datagram
    // goes through the tunnel to the host's bridge, which passes it to the hosted game from a
    // local port of its own; friend_port picks that port up.
    joining.send(first->port(), "hello world");
    std::uint16_t friend_port = 0;
    EXPECT_EQ(hosted.receive(5s, &friend_port), "hello world");
    // The hosted game answers the friend at the local port the friend's datagrams come from.
    hosted.send(friend_port, "welcome");
    EXPECT_EQ(joining.receive(), "welcome");
    EXPECT_EQ(host->bridge->sessions().hosted_count(), 2u);

    // The host's game exits: every friend gets a bye, the joiner's sessions end and leave the table.
    host->bridge->end_game_networking();
    EXPECT_FALSE(host->bridge->is_hosting_game());
    EXPECT_TRUE(wait_for([&] { return joiner->bridge->sessions().size() == 0; }));
    EXPECT_TRUE(wait_for([&] { return logs.count("P2P: session with friend ended") == 2; }));
    EXPECT_GE(std::ranges::count(received(*joiner), R"({"kind":"bye"})"), 2);

    // A later offer is refused: nothing is hosted.
    auto refused = join();
    // The joiner sees the host's reject reason behind a fixed lead-in, so this text checks both
    // sides at once.
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "o amigo recusou: não está hospedando este jogo");
}

// A world hosted by a game the last account started is that account's: once another account signs in on the
// host's launcher, a friend's offer reaching it is refused and the launcher shows no hosting; back in, the
// account that hosted it lets its friends in again.
TEST_F(NetBridgeTest, AnOfferReachingAnotherAccountIsRefusedForTheLastAccountsWorld) {
    relay.init(host);
    relay.init(joiner);
    Game hosted;
    host->bridge->register_hosted_game(kGame, "127.0.0.1:" + std::to_string(hosted.port()));
    ASSERT_TRUE(host->bridge->is_hosting_game());

    // Only the signed-in account changes; the hosted game is not ended. The bridge hides the world
    // from the new account but keeps it, which is what lets it show again below without a second
    // register_hosted_game.
    host->sessions->replace(std::make_shared<app::Session>(
        app::SessionAccount{backend.base_url(), "other-token", "u-other"}, app::SessionClients{}));
    EXPECT_FALSE(host->bridge->is_hosting_game());
    EXPECT_FALSE(host->bridge->hosted_game().has_value());
    auto refused = join();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "o amigo recusou: não está hospedando este jogo");
    EXPECT_EQ(host->bridge->sessions().hosted_count(), 0u);

    host->sign_in(backend.base_url(), "host-token");
    EXPECT_TRUE(host->bridge->is_hosting_game());
    auto joined = join();
    ASSERT_TRUE(joined.has_value()) << joined.error().detailed();
    EXPECT_EQ(host->bridge->sessions().hosted_count(), 1u);

    // The game exits while another account is signed in: its friend's session ends without a word on that
    // account's connection.
    host->sessions->replace(std::make_shared<app::Session>(
        app::SessionAccount{backend.base_url(), "other-token", "u-other"}, app::SessionClients{}));
    // Taken after the account switch and before the game ends, so that a bye sent on the other
    // account's connection would raise the count.
    const std::size_t sent = host->frames_copy().size();
    host->bridge->end_game_networking();
    EXPECT_EQ(host->bridge->sessions().hosted_count(), 0u);
    EXPECT_EQ(host->frames_copy().size(), sent);
}

TEST_F(NetBridgeTest, OffersTheHostCannotServeAreRefused) {
    relay.init(host);
    relay.init(joiner);
    auto nothing_hosted = join();
    ASSERT_FALSE(nothing_hosted.has_value());
    EXPECT_EQ(nothing_hosted.error().message(), "o amigo recusou: não está hospedando este jogo");
    // With nothing hosted there is no game to differ from, so this line stays unlogged. The friend
    // gets the same refusal text in both cases; only the host's log tells them apart.
    EXPECT_EQ(logs.count("P2P: join request for a different game"), 0u);

    host->bridge->register_hosted_game(kGame, "7777");
    // Game ids are compared with case, so "Emberfold" does not match the hosted "emberfold".
    auto other_case = join("Emberfold");
    ASSERT_FALSE(other_case.has_value());
    EXPECT_EQ(other_case.error().message(), "o amigo recusou: não está hospedando este jogo");
    EXPECT_EQ(logs.count("P2P: join request for a different game"), 1u);
    EXPECT_EQ(joiner->bridge->sessions().size(), 0u);

    // 16 host sessions fill the world; joiner sessions in the table do not count.
    for (int i = 0; i < 16; ++i) {
        auto [sender, receiver] = make_signal_channel();
        ASSERT_TRUE(host->bridge->sessions().admit_host_session("hosted-session-" + std::to_string(i), "u-x", sender,
                                                                std::make_shared<std::atomic<bool>>(false)));
    }
    auto [sender, receiver] = make_signal_channel();
    (void)host->bridge->sessions().register_joiner_session("joining-elsewhere", "u-y", sender,
                                                           std::make_shared<std::atomic<bool>>(false));
    auto full = join();
    ASSERT_FALSE(full.has_value());
    EXPECT_EQ(full.error().message(), "o amigo recusou: o mundo está cheio");
    // Three refusals reached the joiner in this test: nothing hosted, another game and a full
    // world.
    EXPECT_EQ(logs.count("P2P: friend refused the connection"), 3u);
}

TEST_F(NetBridgeTest, SignalsOutsideAnySessionAreDroppedAndOddOffersGetNoReply) {
    relay.init(host);
    host->bridge->register_hosted_game(kGame, "7777");
    // The offer itself is well formed and names the hosted game, so only the length of the session
    // id, 7 or 65 characters, can be the reason it is dropped. The key is 64 hex digits, which is
    // 32 bytes.
    const auto offer = *core::p2p::encode_p2p_signal({core::p2p::SignalOffer{kGame, "u", "p", std::string(64, 'a')}});
    for (const std::string& id : {std::string(7, 's'), std::string(65, 's')})
        host->bridge->handle_p2p_signal({"u-joiner", std::nullopt, id, offer});
    EXPECT_TRUE(host->frames_copy().empty());
    EXPECT_EQ(host->bridge->sessions().size(), 0u);

    // A bye or a candidate for a session that is not in the table is dropped without a log line,
    // while a reject for one is logged.
    host->bridge->handle_p2p_signal({"u-joiner", std::nullopt, "unknown-session", nlohmann::json{{"kind", "bye"}}});
    host->bridge->handle_p2p_signal(
        {"u-joiner", std::nullopt, "unknown-session", nlohmann::json{{"kind", "candidate"}, {"candidate", "c"}}});
    EXPECT_EQ(logs.count("P2P: signal for unknown session"), 0u);
    host->bridge->handle_p2p_signal(
        {"u-joiner", std::nullopt, "unknown-session", nlohmann::json{{"kind", "reject"}, {"reason", "r"}}});
    EXPECT_EQ(logs.count("P2P: signal for unknown session"), 1u);
    // An unknown kind and a payload that is not an object both count as malformed, which makes two
    // lines.
    host->bridge->handle_p2p_signal({"u-joiner", std::nullopt, "unknown-session", nlohmann::json{{"kind", "hello"}}});
    host->bridge->handle_p2p_signal({"u-joiner", std::nullopt, "unknown-session", nlohmann::json("bye")});
    EXPECT_EQ(logs.count("P2P: malformed signal ignored"), 2u);

    // Before init nothing is admitted either.
    auto fresh = NetBridge::create(settings());
    fresh->register_hosted_game(kGame, "7777");
    fresh->handle_p2p_signal({"u-joiner", std::nullopt, "0123456789abcdef", offer});
    EXPECT_EQ(fresh->sessions().size(), 0u);
}

TEST_F(NetBridgeTest, ASecondOfferOfARunningSessionGoesIntoThatSession) {
    relay.init(host);
    host->bridge->register_hosted_game(kGame, "7777");
    testing::FakeIceBehaviour waiting;
    // An agent that never connects keeps the first session in negotiation, so the second offer
    // finds it still in the table. The behaviour has to be set before the first offer, which leads
    // to the agent being made.
    waiting.connect = testing::FakeIceBehaviour::Connect::never;
    factory->set_behaviour(waiting);
    auto pair = *core::p2p::generate_key_pair();
    const auto offer = *core::p2p::encode_p2p_signal(
        {core::p2p::SignalOffer{kGame, "u", "p", core::p2p::pubkey_to_hex(pair.public_key)}});
    host->bridge->handle_p2p_signal({"u-joiner", std::nullopt, "0123456789abcdef", offer});
    host->bridge->handle_p2p_signal({"u-joiner", std::nullopt, "0123456789abcdef", offer});
    // The agent is made on a worker thread, hence the wait. A second offer treated as a new
    // session would show as a second agent, table entry or log line.
    EXPECT_TRUE(wait_for([&] { return factory->agents().size() == 1; }));
    EXPECT_EQ(host->bridge->sessions().size(), 1u);
    EXPECT_EQ(logs.count("P2P: friend is joining the hosted game"), 1u);
    // A signal of that session from someone else does not reach it.
    host->bridge->handle_p2p_signal({"u-stranger", std::nullopt, "0123456789abcdef", nlohmann::json{{"kind", "bye"}}});
    EXPECT_EQ(host->bridge->sessions().size(), 1u);
}

TEST_F(NetBridgeTest, JoiningChecksComeFirst) {
    // The checks run in a fixed order: init, sign-in, realtime connection, then the relay servers.
    // Each step below repairs one condition so that the next one is what stops the join, and the
    // first three must fail without a request to the backend.
    auto before_init = join();
    ASSERT_FALSE(before_init.has_value());
    EXPECT_EQ(before_init.error().message(), kBridgeNotInitialised);

    relay.init(joiner);
    joiner->sessions->clear();
    auto signed_out = join();
    ASSERT_FALSE(signed_out.has_value());
    EXPECT_EQ(signed_out.error().message(), kSignInFirst);
    EXPECT_TRUE(backend.requests_to("/api/net/ice-servers").empty());

    joiner->sign_in(backend.base_url() + "//", "joiner-token");
    joiner->connected->store(false);
    auto offline = join();
    ASSERT_FALSE(offline.has_value());
    EXPECT_EQ(offline.error().message(), kNoPlatformConnection);
    EXPECT_TRUE(backend.requests_to("/api/net/ice-servers").empty());

    joiner->connected->store(true);
    // Replaces the fixture's route: the request succeeds but offers no server, and a join without
    // a relay is given up before a session enters the table.
    backend.route("POST", "/api/net/ice-servers", testing::json_reply(200, R"({"ice_servers":[]})"));
    auto no_relay = join();
    ASSERT_FALSE(no_relay.has_value());
    EXPECT_EQ(no_relay.error().message(), core::p2p::kRelayUnavailable);
    // The servers are asked for with the current session's token, as it is.
    const auto asked = backend.requests_to("/api/net/ice-servers");
    // Only the last of the four attempts got far enough to ask for servers.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].header("authorization"), "Bearer joiner-token");
    EXPECT_EQ(joiner->bridge->sessions().size(), 0u);
    EXPECT_EQ(logs.count("P2P: could not join friend: servidor de relay"), 1u);
}

TEST(IceServerList, FetchesWithTheSessionAndTurnsEveryFailureIntoAnEmptyList) {
    base::Runtime runtime(base::Runtime::Options{.worker_threads = 1});
    testing::FakeBackend backend;
    test::LogCapture logs;
    const auto session_at = [](std::string_view base) {
        return api::new_session_api_client(base, api::make_http_client(), api::SessionToken("tok"));
    };
    // The second entry has no urls, yet it is expected in the result: the fetch passes entries on
    // as they came and does not filter them. A missing username stays unset.
    backend.route(
        "POST", "/api/net/ice-servers",
        testing::json_reply(200, R"({"ice_servers":[{"urls":["stun:a","turn:b"],"credential":"c"},{"urls":[]}]})"));
    // Base URLs with no, one and three trailing slashes must all lead to the same path, so three
    // requests are counted under it.
    for (const std::string& base : {backend.base_url(), backend.base_url() + "/", backend.base_url() + "///"}) {
        auto servers = testing::run_task(runtime, fetch_ice_servers(session_at(base)));
        ASSERT_EQ(servers.size(), 2u);
        EXPECT_EQ(servers[0].urls, (std::vector<std::string>{"stun:a", "turn:b"}));
        EXPECT_EQ(servers[0].credential, "c");
        EXPECT_FALSE(servers[0].username.has_value());
    }
    const auto requests = backend.requests_to("/api/net/ice-servers");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/net/ice-servers");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer tok");
    EXPECT_TRUE(requests[0].body.empty());

    struct Case {
        testing::ScriptedReply reply;
        const char* log;
    };
    // A bad status is logged with its number, whatever the body holds; a 200 whose body cannot be
    // read has a line of its own.
    const Case cases[] = {
        {testing::json_reply(401, R"({"error":"no"})"), "P2P: ICE servers unavailable status=401"},
        {testing::json_reply(500, "oops"), "P2P: ICE servers unavailable status=500"},
        {testing::json_reply(200, "not json"), "P2P: invalid ICE servers response"},
    };
    for (const Case& c : cases) {
        backend.route("POST", "/api/net/ice-servers", c.reply);
        EXPECT_TRUE(testing::run_task(runtime, fetch_ice_servers(session_at(backend.base_url()))).empty());
        EXPECT_EQ(logs.count(c.log), 1u) << c.log;
    }
    backend.route("POST", "/api/net/ice-servers", testing::json_reply(200, R"({"ice_servers":[]})"));
    // An empty list is a valid answer, not a failure, so the number of bridge log lines must not
    // grow.
    const std::size_t warnings = logs.count("P2P: ");
    EXPECT_TRUE(testing::run_task(runtime, fetch_ice_servers(session_at(backend.base_url()))).empty());
    EXPECT_EQ(logs.count("P2P: "), warnings);

    // No HTTP reply comes back here, so the line carries the error after a colon. The earlier
    // lines have "status=" in that place and do not match, which leaves a count of 1.
    EXPECT_TRUE(testing::run_task(runtime, fetch_ice_servers(session_at("http://127.0.0.1:1"))).empty());
    EXPECT_EQ(logs.count("P2P: ICE servers unavailable: "), 1u);
}

TEST(SessionTableTest, ReplacingAnEntryClosesTheOldChannelAndUnknownIdsChangeNothing) {
    SessionTable table;
    EXPECT_FALSE(table.remove_session("nope").has_value());
    auto [first_sender, first_receiver] = make_signal_channel();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    // The sender is moved in because a channel closes when its last sender goes; one kept here
    // would hold it open and spoil the closed() checks.
    EXPECT_FALSE(table.register_joiner_session("s", "u-1", std::move(first_sender), stop).has_value());
    auto [second_sender, second_receiver] = make_signal_channel();
    // Registering an id again hands the old entry back to the caller. The first channel stays open
    // as long as that entry lives and closes at the reset.
    auto replaced = table.register_joiner_session("s", "u-1", std::move(second_sender), stop);
    ASSERT_TRUE(replaced.has_value());
    EXPECT_FALSE(first_receiver->closed());
    replaced.reset();
    EXPECT_TRUE(first_receiver->closed());
    EXPECT_FALSE(second_receiver->closed());
    // A route needs the session id and the user to match, so knowing an id is not enough to reach
    // someone else's session.
    EXPECT_FALSE(table.route("s", "u-2").has_value());
    EXPECT_TRUE(table.route("s", "u-1").has_value());
    EXPECT_EQ(table.hosted_count(), 0u);
    // take_all empties the table into a temporary, which dies at the end of this statement and
    // takes the second sender with it; the channel is therefore closed on the next line.
    EXPECT_EQ(table.take_all().size(), 1u);
    EXPECT_TRUE(second_receiver->closed());
    EXPECT_EQ(table.size(), 0u);
}

}  // namespace
}  // namespace halvenport::app::net_bridge

namespace halvenport::app::net_bridge {
namespace {

TEST(LauncherBridge, HostingMarksTheWindowAndItsStatusOnlyForTheSelectedGame) {
    launcher::MainWindowState window{halvenport::launcher::make_main_window_pages()};
    library::SessionCard card(window.library());
    window.library().set_selected_game_id(QStringLiteral("the-gloam"));
    // Another game is selected, so the window is marked as hosting but the status text keeps
    // speaking of the selected game.
    card.show_hosting("emberfold");
    EXPECT_TRUE(window.library().hosting_game());
    EXPECT_EQ(window.library().status_text(), QStringLiteral("Pronto para jogar"));
    window.library().set_selected_game_id(QStringLiteral("emberfold"));
    card.show_hosting("emberfold");
    EXPECT_EQ(window.library().status_text(), QStringLiteral("Hospedando um mundo"));
}

TEST(LauncherBridge, MessagesGoOnTheSessionsRealtimeConnectionWhileThereIsOne) {
    auto slot = std::make_shared<core::state::Slot<core::realtime::RealtimeConnectionPtr>>();
    // The link is made once, while the slot is empty, and looks into the slot at each call.
    // Filling the slot later is enough to make the same link work.
    const RealtimeLink link = realtime_link(slot);
    EXPECT_FALSE(link.connected());
    EXPECT_FALSE(link.send(PresenceMessage{"in_game", "emberfold", 1001, "Hospedando um mundo"}));

    auto connection = std::make_shared<testing::RecordingConnection>();
    // The slot is filled through its own accessor; the link, made earlier, is not touched.
    slot->with([&](auto& held) { held = connection; });
    EXPECT_TRUE(link.connected());
    EXPECT_TRUE(link.send(PresenceMessage{"in_game", "emberfold", 1001, "Hospedando um mundo"}));
    EXPECT_TRUE(link.send(P2pSignalMessage{"u-friend", "s-1", nlohmann::json{{"kind", "bye"}}}));
    EXPECT_EQ(connection->presences(),
              (std::vector<core::realtime::ws::SetPresence>{{"in_game", "emberfold", 1001, "Hospedando um mundo"}}));
    EXPECT_EQ(connection->calls().back(), R"(p2p u-friend s-1 {"kind":"bye"})");
}

}  // namespace
}  // namespace halvenport::app::net_bridge

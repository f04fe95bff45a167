// Two launchers' bridges on libnice, connected through Debian's coturn on 127.0.0.1.

#include "core/p2p/nice_agent.hpp"
#include "fake_backend.hpp"
#include "net_bridge_support.hpp"
#include "run_task.hpp"
#include "test_env.hpp"
#include "turn_relay.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace halvenport::app::net_bridge {
namespace {

using namespace std::chrono_literals;
using halvenport::test::RealtimeRelay;
using halvenport::test::TestLauncher;

const std::string kRelayGame = "emberfold";

// Opens a UDP socket that stands in for a game. Binding to port 0 lets the system pick a free
// port, which getsockname then reads back. The caller closes the descriptor.
int loopback_socket(std::uint16_t* port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    // A datagram that never arrives ends the wait after 10 seconds, so the test fails instead of
    // hanging.
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

void send_to(int fd, std::uint16_t port, const std::string& payload) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    ::sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

// Returns nothing on a timeout or error, and an empty string for an empty datagram. The buffer of
// 2048 bytes holds the largest payload sent here, 1400. from_port gives the sender's port, which
// is where a reply has to go.
std::optional<std::string> receive(int fd, std::uint16_t* from_port = nullptr) {
    std::string buffer(2048, '\0');
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(n));
    if (from_port != nullptr) *from_port = ntohs(from.sin_port);
    return buffer;
}

// Gives each test a host and a joiner, both signed in to a fake backend whose ICE server list
// names the local TURN relay.
class RelayedSession : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping leaves SetUp before turn is set, and TearDown still runs afterwards; it uses
        // the empty pointer to tell that there is nothing to close.
        if (!testing::TurnRelay::installed()) GTEST_SKIP() << "coturn (turnserver) is not available";
        auto started = testing::TurnRelay::start();
        ASSERT_TRUE(started) << started.error();
        turn = std::move(*started);
        backend.route("POST", "/api/net/ice-servers", testing::json_reply(200, turn->ice_servers_json()));
        // libnice leaves loopback out; the relay on 127.0.0.1 is reached through it only when added.
        NetBridge::Settings settings{
            .agent_factory = core::p2p::make_nice_agent_factory({.extra_local_addresses = {"127.0.0.1"}}),
            .negotiation_timeout = 20s,
            .idle_limit = 60s};
        // Both launchers are registered before either bridge starts, so a signal from one can
        // already find the other.
        host = relay.add("u-host", backend.base_url(), "host-token", settings);
        joiner = relay.add("u-joiner", backend.base_url(), "joiner-token", settings);
        relay.init(host);
        relay.init(joiner);
    }

    void TearDown() override {
        if (!turn) return;
        host->bridge->end_game_networking();
        joiner->bridge->end_game_networking();
        // Sessions close in the background, so this polls for up to 80 times 50 ms, 4 seconds, and
        // goes on as soon as both sides have none.
        for (int i = 0; i < 80 && (host->bridge->sessions().size() + joiner->bridge->sessions().size()) > 0; ++i)
            std::this_thread::sleep_for(50ms);
        // Let the agents' close reach the relay before it stops.
        std::this_thread::sleep_for(200ms);
    }

    // Members are destroyed from the last to the first: the launchers go before the TURN server
    // and the signal relay, and the relay before the runtime whose executor it holds. Keep that
    // order when adding one.
    test::LogCapture logs;
    testing::FakeBackend backend;
    base::Runtime runtime{base::Runtime::Options{.worker_threads = 2}};
    RealtimeRelay relay{runtime.executor()};
    std::unique_ptr<testing::TurnRelay> turn;
    std::shared_ptr<TestLauncher> host;
    std::shared_ptr<TestLauncher> joiner;
};

TEST_F(RelayedSession, GamesTalkBothWaysThroughTheRelay) {
    std::uint16_t hosted_port = 0;
    const int hosted = loopback_socket(&hosted_port);
    host->bridge->register_hosted_game(kRelayGame, "127.0.0.1:" + std::to_string(hosted_port));

    // On success this yields a local address. The joining game sends its datagrams there, and the
    // tunnel delivers them to the hosted game's port.
    auto joined = testing::run_task(runtime, joiner->bridge->connect_friend_game("u-host", kRelayGame));
    ASSERT_TRUE(joined.has_value()) << joined.error().detailed() << "\n" << logs.text() << "\n" << turn->log();
    EXPECT_EQ(logs.count("P2P: connected to friend's game via relay (TURN)"), 1u);
    // Relay candidates only, on both sides.
    for (const auto& frame : joiner->frames_copy()) {
        // The recorded frames include other kinds of signal, so only candidates are checked for
        // the relay type.
        const auto payload = nlohmann::json::parse(frame).at("payload");
        if (payload.at("kind") == "candidate") {
            EXPECT_NE(payload.at("candidate").get<std::string>().find(" typ relay"), std::string::npos);
        }
    }

    std::uint16_t joining_port = 0;
    const int joining = loopback_socket(&joining_port);
    send_to(joining, joined->port(), "ping through the relay");
    std::uint16_t friend_port = 0;
    EXPECT_EQ(receive(hosted, &friend_port), "ping through the relay");
    // The host's game sees the tunnel's local port as its peer and answers there, just as it would
    // answer a player on the same machine.
    send_to(hosted, friend_port, "pong through the relay");
    EXPECT_EQ(receive(joining), "pong through the relay");

    // The tunnel carries the largest payload too.
    const std::string largest(1400, 'z');
    send_to(joining, joined->port(), largest);
    EXPECT_EQ(receive(hosted), largest);
    ::close(hosted);
    ::close(joining);
}

TEST_F(RelayedSession, JoinsTheHostCannotServeAreRefused) {
    // Nothing is registered yet, so the host's refusal travels back through signalling and becomes
    // the joiner's error.
    auto not_hosted = testing::run_task(runtime, joiner->bridge->connect_friend_game("u-host", kRelayGame));
    ASSERT_FALSE(not_hosted.has_value());
    EXPECT_EQ(not_hosted.error().message(), "o amigo recusou: não está hospedando este jogo");

    // No socket listens on this port; the join is refused before any game traffic would need one.
    host->bridge->register_hosted_game(kRelayGame, "7777");
    // Takes 16 host places directly, without real peers. Each is admitted, and the join that
    // follows would be the 17th.
    for (int i = 0; i < 16; ++i) {
        auto [sender, receiver] = make_signal_channel();
        ASSERT_TRUE(host->bridge->sessions().admit_host_session("filler-session-" + std::to_string(i), "u-x", sender,
                                                                std::make_shared<std::atomic<bool>>(false)));
    }
    auto full = testing::run_task(runtime, joiner->bridge->connect_friend_game("u-host", kRelayGame));
    ASSERT_FALSE(full.has_value());
    EXPECT_EQ(full.error().message(), "o amigo recusou: o mundo está cheio");
    // A refused join must not leave a session behind on the joining side.
    EXPECT_EQ(joiner->bridge->sessions().size(), 0u);
}

}  // namespace
}  // namespace halvenport::app::net_bridge

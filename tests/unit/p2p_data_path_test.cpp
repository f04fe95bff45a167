// The data path between two local games through a pair of in-memory ICE connections.

#include "core/p2p/friend_session.hpp"
#include "fake_ice.hpp"
#include "run_task.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

namespace halvenport::core::p2p {
namespace {

using namespace std::chrono_literals;
using udp = boost::asio::ip::udp;

// A plain blocking UDP socket on 127.0.0.1, standing in for a game.
class Game {
public:
    // The port is left at 0, so the system picks a free one and getsockname reads it back. Tests
    // running side by side thus do not compete for a fixed port.
    Game() : m_fd(::socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~Game() { ::close(m_fd); }
    // A copy would close the same descriptor a second time.
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    std::uint16_t port() const { return m_port; }
    udp::endpoint endpoint() const { return {boost::asio::ip::address_v4::loopback(), m_port}; }

    // The socket is never connected, so one game can send to any port and receive from any sender.
    // The result is ignored; tests judge by what arrives.
    void send(std::uint16_t to, const std::string& payload) const {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(to);
        ::sendto(m_fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }

    struct Datagram {
        std::string payload;
        std::uint16_t from = 0;
    };
    // The next datagram, or none within `wait`.
    std::optional<Datagram> receive(std::chrono::milliseconds wait = 3s) const {
        // Splits the wait into whole seconds and the remaining microseconds: 300 ms becomes 0 s
        // and 300000 us. The wait must be above zero, because a zero SO_RCVTIMEO means waiting
        // without limit.
        timeval tv{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>(wait.count() % 1000 * 1000)};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string buffer(2048, '\0');
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n =
            ::recvfrom(m_fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        // A timeout and any other receive error both end up here. An empty datagram does not: it
        // has n = 0 and returns an empty payload.
        if (n < 0) return std::nullopt;
        buffer.resize(static_cast<std::size_t>(n));
        return Datagram{buffer, ntohs(from.sin_port)};
    }

private:
    int m_fd;
    std::uint16_t m_port = 0;
};

// Builds both ends of a friend session in one process: two fake agents and the two matching
// ciphers. Each test connects the agents, then starts a real session on one end or both.
class DataPath : public ::testing::Test {
protected:
    DataPath() : runtime(base::Runtime::Options{.worker_threads = 2}) {
        // The agents are created by a coroutine, so run_task drives it on the runtime and blocks
        // the constructor until both exist.
        auto agents = testing::run_task(runtime, make_agents());
        host_agent = agents.first;
        joiner_agent = agents.second;
        auto joiner_keys = *generate_key_pair();
        auto host_keys = *generate_key_pair();
        const Key32 joiner_public = joiner_keys.public_key;
        const Key32 host_public = host_keys.public_key;
        joiner_cipher = *derive_session_keys(joiner_keys.secret, host_public, joiner_public, host_public, "s", true);
        host_cipher = *derive_session_keys(host_keys.secret, joiner_public, joiner_public, host_public, "s", false);
    }

    asio::awaitable<std::pair<std::shared_ptr<testing::FakeIceAgent>, std::shared_ptr<testing::FakeIceAgent>>>
    make_agents() {
        const AgentConfig config;
        // The cast back to the fake type is valid because this factory makes the agents; the tests
        // need it for close_count.
        auto host = std::static_pointer_cast<testing::FakeIceAgent>(*co_await factory.create(config));
        auto joiner = std::static_pointer_cast<testing::FakeIceAgent>(*co_await factory.create(config));
        co_return std::pair{host, joiner};
    }

    std::pair<IceConnectionPtr, IceConnectionPtr> connect_pair() {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // The host's connect is spawned without waiting, so both attempts are under way together
        // while this thread waits for the joiner's. Each side is given the other's local
        // credentials, and both share one deadline.
        auto host_side = boost::asio::co_spawn(
            runtime.executor(), host_agent->connect(joiner_agent->local_credentials().first, "", deadline),
            boost::asio::use_future);
        auto joiner_side =
            testing::run_task(runtime, joiner_agent->connect(host_agent->local_credentials().first, "", deadline));
        return {*host_side.get(), *joiner_side};
    }

    // Starts one side's session on a socket bound to 127.0.0.1:0; returns its port and its end.
    std::pair<std::uint16_t, std::future<void>> start(IceConnectionPtr connection, SharedCipher cipher,
                                                      IceAgentPtr agent, std::optional<udp::endpoint> game,
                                                      StopFlag stop, std::chrono::milliseconds idle = 60s) {
        udp::socket socket(runtime.executor(), udp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
        // The port has to be read now, since the socket is moved into the session below.
        const std::uint16_t port = socket.local_endpoint().port();
        IceSession session{"", std::move(connection), std::move(cipher), std::move(agent), PathKind::relay};
        // A game endpoint makes this the host's end, which already knows its game. Without one it
        // is the joiner's end, which learns its game from the first local datagram. The future
        // becomes ready when the session coroutine finishes.
        auto done = boost::asio::co_spawn(runtime.executor(),
                                          run_friend_session(std::move(socket), std::move(session), idle, game, stop),
                                          boost::asio::use_future);
        return {port, std::move(done)};
    }

    // Declared first, so it is destroyed last, after the agents and ciphers that follow it.
    base::Runtime runtime;
    testing::FakeIceFactory factory;
    std::shared_ptr<testing::FakeIceAgent> host_agent;
    std::shared_ptr<testing::FakeIceAgent> joiner_agent;
    SharedCipher joiner_cipher;
    SharedCipher host_cipher;
    // The flags are atomic and shared because the test thread sets them while a session on a
    // worker thread reads them.
    StopFlag host_stop = std::make_shared<std::atomic<bool>>(false);
    StopFlag joiner_stop = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(DataPath, GamesTalkBothWaysAndTheJoinerKeepsItsFirstSender) {
    Game hosted;
    Game joining;
    Game intruder;
    auto [host_conn, joiner_conn] = connect_pair();
    auto [host_port, host_done] = start(host_conn, host_cipher, host_agent, hosted.endpoint(), host_stop);
    auto [joiner_port, joiner_done] = start(joiner_conn, joiner_cipher, joiner_agent, std::nullopt, joiner_stop);

    // The friend's datagram waits for nobody: before the joining game spoke, it is dropped.
    hosted.send(host_port, "too early");
    // Checks that nothing arrives have to sit out their whole wait, so they use 300 ms instead of
    // the default 3 s.
    EXPECT_FALSE(joining.receive(300ms).has_value());

    // This datagram does two things: it crosses to the host, and it fixes the joining game's
    // address as the place for later replies.
    joining.send(joiner_port, "hello host");
    auto at_host = hosted.receive();
    ASSERT_TRUE(at_host.has_value());
    EXPECT_EQ(at_host->payload, "hello host");
    EXPECT_EQ(at_host->from, host_port);  // the hosted game sees its friend at the session's own port

    hosted.send(host_port, "hello joiner");
    auto at_joiner = joining.receive();
    ASSERT_TRUE(at_joiner.has_value());
    EXPECT_EQ(at_joiner->payload, "hello joiner");
    EXPECT_EQ(at_joiner->from, joiner_port);

    // Another local sender is not the joining game; another sender at the host is not the hosted game.
    intruder.send(joiner_port, "from elsewhere");
    // This would reach the joining game if the host's end took datagrams from any local sender; it
    // accepts them only from the endpoint it was started with.
    intruder.send(host_port, "to the friend");
    EXPECT_FALSE(hosted.receive(300ms).has_value());
    EXPECT_FALSE(joining.receive(300ms).has_value());

    // 1400 bytes cross; 1401 do not.
    joining.send(joiner_port, std::string(1401, 'x'));
    // The larger one is sent first on purpose. As the next datagram to arrive is the one of 1400
    // bytes, the other was dropped and is not merely late.
    joining.send(joiner_port, std::string(1400, 'y'));
    auto largest = hosted.receive();
    ASSERT_TRUE(largest.has_value());
    EXPECT_EQ(largest->payload, std::string(1400, 'y'));

    host_stop->store(true);
    joiner_stop->store(true);
    // The wait is bounded, so a session that ignores its flag fails the test instead of hanging
    // it.
    ASSERT_EQ(host_done.wait_for(5s), std::future_status::ready);
    ASSERT_EQ(joiner_done.wait_for(5s), std::future_status::ready);
    // Each session closes its own agent when it ends, and does so exactly once.
    EXPECT_EQ(host_agent->close_count(), 1);
    EXPECT_EQ(joiner_agent->close_count(), 1);
}

TEST_F(DataPath, SilenceLongerThanTheIdleLimitEndsTheSession) {
    auto [host_conn, joiner_conn] = connect_pair();
    Game hosted;
    // Nothing is sent and the stop flag stays false, so only the 200 ms idle limit can end this
    // session. The other tests keep the default of 60 s, far longer than they run.
    auto [port, done] = start(host_conn, host_cipher, host_agent, hosted.endpoint(), host_stop, 200ms);
    ASSERT_EQ(done.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(host_agent->close_count(), 1);
}

TEST_F(DataPath, ClosingTheAgentEndsTheSessionAndAFailedSendTowardsTheGameDoesNot) {
    auto [host_conn, joiner_conn] = connect_pair();
    std::uint16_t closed_port = 0;
    {
        // Borrows a port from the system and gives it back at the end of the block, which leaves a
        // real port number with no socket behind it.
        Game gone;
        closed_port = gone.port();
    }
    auto [port, done] = start(host_conn, host_cipher, host_agent,
                              udp::endpoint(boost::asio::ip::address_v4::loopback(), closed_port), host_stop);
    // Datagrams towards a closed port fail to arrive; the session goes on.
    for (int i = 0; i < 5; ++i) {
        // There is no joiner session here. The datagrams are sealed by hand and put straight on
        // the joiner's connection, and the host's end opens them like any others.
        auto sealed = joiner_cipher->seal(Bytes{'p', static_cast<std::uint8_t>(i)});
        (void)testing::run_task(runtime, joiner_conn->send(*sealed));
    }
    // A timeout is the wanted result: the session is still running after the sends that reached
    // nobody.
    EXPECT_EQ(done.wait_for(1200ms), std::future_status::timeout);

    // A bye from the friend closes the agent; the failed receive ends the session.
    (void)testing::run_task(runtime, host_agent->close());
    ASSERT_EQ(done.wait_for(5s), std::future_status::ready);
}

TEST_F(DataPath, ForgedOrReplayedTunnelDatagramsAreNotDelivered) {
    Game hosted;
    auto [host_conn, joiner_conn] = connect_pair();
    auto [port, done] = start(host_conn, host_cipher, host_agent, hosted.endpoint(), host_stop);
    auto sealed = *joiner_cipher->seal(Bytes{'o', 'k'});
    Bytes forged = sealed;
    // The last byte belongs to the tag, so the forged copy keeps the genuine counter and
    // ciphertext but fails verification. It is sent first to show that a refused datagram does not
    // use up its counter: the genuine one still arrives, and only its second copy is dropped as a
    // replay.
    forged.back() ^= 1;
    (void)testing::run_task(runtime, joiner_conn->send(forged));
    (void)testing::run_task(runtime, joiner_conn->send(sealed));
    (void)testing::run_task(runtime, joiner_conn->send(sealed));
    auto first = hosted.receive();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->payload, "ok");
    EXPECT_FALSE(hosted.receive(300ms).has_value());
    host_stop->store(true);
    ASSERT_EQ(done.wait_for(5s), std::future_status::ready);
}

}  // namespace
}  // namespace halvenport::core::p2p

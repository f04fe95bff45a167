#include "core/realtime/hosting.hpp"
#include "poll.hpp"
#include "test_env.hpp"

#include "syscall_faults.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace halvenport::core::realtime::hosting;
using namespace std::chrono_literals;

TEST(ParseHostingNotice, Table) {
    const std::string id64(64, 'g');
    const std::pair<std::string, std::optional<HostingNotice>> cases[] = {
        {"HOSTING game-a 127.0.0.1:7777", HostingNotice{"game-a", "127.0.0.1:7777", std::nullopt}},
        {"  HOSTING game-a [::1]:7777 tok extra\n", HostingNotice{"game-a", "[::1]:7777", "tok"}},
        {"HOSTING  game-a\t\t127.0.0.1:1  ", HostingNotice{"game-a", "127.0.0.1:1", std::nullopt}},
        {"HOSTING " + id64 + " h:1", HostingNotice{id64, "h:1", std::nullopt}},
        {"HOSTING " + id64 + "g h:1", std::nullopt},  // 65-byte id
        {"hosting game-a 127.0.0.1:7777", std::nullopt},
        {"HOSTING game-a", std::nullopt},
        {"HOSTING ", std::nullopt},
        {"HOSTINGgame-a x:1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(parse_hosting_notice(bytes), expected) << bytes;
}

TEST(JudgeHostingNotice, Table) {
    const HostingNotice legacy{"game-a", "127.0.0.1:7777", std::nullopt};
    const HostingNotice with_token{"game-a", "127.0.0.1:7777", "secret-1"};
    const HostingNotice off_by_one{"game-a", "127.0.0.1:7777", "secret-2"};
    const RunningSession running{"game-a", "secret-1"};
    const RunningSession no_token{"game-a", std::nullopt};
    const RunningSession empty_token{"game-a", ""};
    const RunningSession other{"game-b", "secret-1"};
    // Without a token a notice is heard only while the session has none either.
    EXPECT_EQ(judge_hosting_notice(legacy, running), Verdict::invalid_token);
    EXPECT_EQ(judge_hosting_notice(legacy, no_token), Verdict::accepted_legacy);
    EXPECT_EQ(judge_hosting_notice(legacy, empty_token), Verdict::accepted_legacy);
    EXPECT_EQ(judge_hosting_notice(with_token, empty_token), Verdict::invalid_token);
    EXPECT_EQ(judge_hosting_notice(with_token, running), Verdict::accepted);
    EXPECT_EQ(judge_hosting_notice(off_by_one, running), Verdict::invalid_token);
    EXPECT_EQ(judge_hosting_notice(with_token, no_token), Verdict::invalid_token);
    EXPECT_EQ(judge_hosting_notice(HostingNotice{"game-a", "x:1", "secret-1x"}, running), Verdict::invalid_token);
    EXPECT_EQ(judge_hosting_notice(legacy, other), Verdict::game_not_running);
    EXPECT_EQ(judge_hosting_notice(with_token, RunningSession{}), Verdict::game_not_running);
}

namespace {

int connect_loopback(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The socket bound to 127.0.0.1:`port` among this process's descriptors: the listening one, or the
// listener's end of a connection it has accepted.
int socket_fd_on(std::uint16_t port, bool listening) {
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        int accepts = 0;
        socklen_t flag_length = sizeof accepts;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.sin_family == AF_INET &&
            ntohs(address.sin_port) == port && getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepts, &flag_length) == 0 &&
            (accepts != 0) == listening)
            return fd;
    }
    return -1;
}

template <class F>
bool wait_until(F done) {
    return halvenport::test::poll_until(done, std::chrono::seconds(10));
}

// Sends one notice and waits until the listener has closed the connection.
void send_notice(std::uint16_t port, const std::string& notice) {
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, notice.data(), notice.size(), 0), static_cast<ssize_t>(notice.size()));
    char byte;
    EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << "the listener closes without an answer";
    close(fd);
}

// serve() on a thread of its own: which thread it is, and whether serve() has returned. A test that
// ends early stops the listener on the way out.
class ServeThread {
public:
    explicit ServeThread(HostingListener& listener)
        : m_listener(listener), m_thread([this] {
              m_id = gettid();
              m_listener.serve();
              m_returned.set_value();
          }) {}
    ~ServeThread() {
        m_listener.stop();
        join();
    }
    pid_t id() const { return m_id; }
    bool returns_within(std::chrono::milliseconds limit) { return m_done.wait_for(limit) == std::future_status::ready; }
    void join() {
        if (m_thread.joinable()) m_thread.join();
    }

private:
    HostingListener& m_listener;
    std::atomic<pid_t> m_id{0};
    std::promise<void> m_returned;
    std::future<void> m_done = m_returned.get_future();
    std::thread m_thread;
};

}  // namespace

TEST(HostingListener, ServesNoticesOverTcpOneAtATime) {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> hosted;
    HostingListener listener(
        0,
        [] {
            return RunningSession{"game-a", "tok"};
        },
        [&](const std::string& id, const std::string& address) {
            std::lock_guard lock(mutex);
            hosted.emplace_back(id, address);
        });
    std::thread server([&] { listener.serve(); });
    while (listener.bound_port() == 0) std::this_thread::sleep_for(1ms);

    // A silent sender is dropped after the read limit and does not block the next notice for good.
    const int silent = connect_loopback(listener.bound_port());
    ASSERT_GE(silent, 0);
    for (const std::string notice : {"HOSTING game-a 127.0.0.1:9000 tok\n", "HOSTING game-a 127.0.0.1:9001 bad",
                                     "HOSTING game-b 127.0.0.1:9002", "HOSTING game-a 127.0.0.1:9003"}) {
        const int fd = connect_loopback(listener.bound_port());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(send(fd, notice.data(), notice.size(), 0), static_cast<ssize_t>(notice.size()));
        char byte;
        EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << "the listener closes without an answer";
        close(fd);
    }
    close(silent);
    listener.stop();
    server.join();
    // The last one has no token while the session holds one: any local process could have sent it.
    const std::vector<std::pair<std::string, std::string>> expected = {{"game-a", "127.0.0.1:9000"}};
    EXPECT_EQ(hosted, expected);
}

TEST(HostingListener, HearsANoticeWithoutTokenOnlyWhileTheSessionHasNone) {
    struct Case {
        std::optional<std::string> session_token;
        bool hosted;
    };
    const Case cases[] = {{"tok", false}, {std::nullopt, true}, {"", true}};
    for (const Case& c : cases) {
        std::mutex mutex;
        std::vector<std::string> hosted;
        HostingListener listener(
            0,
            [&] {
                return RunningSession{"game-a", c.session_token};
            },
            [&](const std::string&, const std::string& address) {
                std::lock_guard lock(mutex);
                hosted.push_back(address);
            });
        std::thread server([&] { listener.serve(); });
        ASSERT_TRUE(wait_until([&] { return listener.bound_port() != 0; }));
        send_notice(listener.bound_port(), "HOSTING game-a 127.0.0.1:9100\n");
        listener.stop();
        server.join();
        EXPECT_EQ(hosted, c.hosted ? std::vector<std::string>{"127.0.0.1:9100"} : std::vector<std::string>{})
            << "session token: " << c.session_token.value_or("<none>");
    }
}

// Out of descriptors, accept fails at once every time: the loop must wait before it tries again.
TEST(HostingListener, WaitsAfterAFailedAcceptInsteadOfRetryingAtOnce) {
    HostingListener listener(
        0, [] { return RunningSession{}; }, [](auto&, auto&) {});
    std::thread server([&] { listener.serve(); });
    ASSERT_TRUE(wait_until([&] { return listener.bound_port() != 0; }));
    const int fd = socket_fd_on(listener.bound_port(), true);
    ASSERT_GE(fd, 0);
    const auto before = halvenport::test::failed_accepts();
    halvenport::test::fail_accepts_on(fd, EMFILE);
    // One connection gets the accept waiting now through; every later one fails.
    const int client = connect_loopback(listener.bound_port());
    ASSERT_GE(client, 0);
    close(client);
    const bool waits = wait_until([&] {
        return halvenport::test::failed_accepts() > before &&
               halvenport::test::thread_is_asleep(halvenport::test::failed_accept_thread());
    });
    halvenport::test::stop_failing_accepts();
    listener.stop();
    server.join();
    EXPECT_TRUE(waits) << "accept failed " << halvenport::test::failed_accepts() - before
                       << " times and the loop never waited";
}

TEST(HostingListener, GivesUpWhenThePortStaysTaken) {
    HostingListener first(
        0, [] { return RunningSession{}; }, [](auto&, auto&) {});
    std::thread server([&] { first.serve(); });
    while (first.bound_port() == 0) std::this_thread::sleep_for(1ms);

    HostingListener second(
        first.bound_port(), [] { return RunningSession{}; }, [](auto&, auto&) {},
        BindRetry{.attempts = 3, .pause = 5ms});
    second.serve();  // returns after its attempts
    EXPECT_EQ(second.bound_port(), 0);
    first.stop();
    server.join();
}

// Another program holds the port: a stop while the listener waits to try again ends serve() at once,
// long before that pause would have run out.
TEST(HostingListener, StopEndsTheWaitForATakenPort) {
    const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);

    halvenport::test::LogCapture logs;
    HostingListener listener(
        ntohs(address.sin_port), [] { return RunningSession{}; }, [](auto&, auto&) {},
        BindRetry{.attempts = 60, .pause = 30s});
    ServeThread server(listener);
    // Its first try has failed and it sleeps until the next.
    const bool waiting = wait_until([&] {
        return logs.count("Game notification port busy") == 1 && halvenport::test::thread_is_asleep(server.id());
    });
    listener.stop();
    const bool ended = server.returns_within(5s);
    server.join();
    close(taken);
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(ended) << "serve() slept on after stop()";
    EXPECT_EQ(listener.bound_port(), 0);
}

// A game that connects and never speaks holds the listener in its read; a quit cuts that read short
// instead of sitting it out. The read limit here is far beyond the wait for serve() to return, so only
// the stop can have ended it.
TEST(HostingListener, StopCutsASilentSendersReadShort) {
    HostingListener listener(
        0, [] { return RunningSession{}; }, [](auto&, auto&) {}, BindRetry{}, 24h);
    ServeThread server(listener);
    ASSERT_TRUE(wait_until([&] { return listener.bound_port() != 0; }));
    const int silent = connect_loopback(listener.bound_port());
    ASSERT_GE(silent, 0);
    // Accepted, and the listener sleeps waiting for its first byte.
    const bool reading = wait_until([&] {
        return socket_fd_on(listener.bound_port(), false) >= 0 && halvenport::test::thread_is_asleep(server.id());
    });
    listener.stop();
    const bool ended = server.returns_within(20s);
    pollfd hangup{silent, POLLIN, 0};
    char byte;
    const bool hung_up = ended && poll(&hangup, 1, 20'000) == 1 && recv(silent, &byte, 1, 0) == 0;
    // Hanging up lets a listener that read on through the stop go, so the test ends either way.
    close(silent);
    server.join();
    EXPECT_TRUE(reading);
    EXPECT_TRUE(ended) << "serve() went on reading the silent sender after stop()";
    EXPECT_TRUE(hung_up) << "the listener hangs up on the sender";
}

// The listener hangs up first, so each connection's end waits in TIME_WAIT on the port: a restart
// must bind it at once, not a minute later.
TEST(HostingListener, ARestartBindsThePortAtOnceAfterANotice) {
    std::uint16_t port = 0;
    {
        HostingListener first(
            0,
            [] {
                return RunningSession{"game-a", std::nullopt};
            },
            [](auto&, auto&) {});
        ServeThread server(first);
        ASSERT_TRUE(wait_until([&] { return first.bound_port() != 0; }));
        port = first.bound_port();
        send_notice(port, "HOSTING game-a 127.0.0.1:9200\n");
    }

    halvenport::test::LogCapture logs;
    HostingListener second(
        port, [] { return RunningSession{}; }, [](auto&, auto&) {}, BindRetry{.attempts = 1, .pause = 0ms});
    ServeThread server(second);
    // With one attempt serve() returns when the bind fails, so this wait ends either way.
    ASSERT_TRUE(wait_until([&] { return second.bound_port() != 0 || server.returns_within(0ms); }));
    EXPECT_EQ(second.bound_port(), port);
    EXPECT_EQ(logs.count("Game notification port busy"), 0);
}

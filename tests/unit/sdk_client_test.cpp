// The SDK client library against a scripted launcher on a real Unix socket.

#include "orvek/client.hpp"
#include "orvek/line_io.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvek {
namespace {

using namespace std::chrono_literals;
using halvenport::test::ScopedEnv;
using halvenport::test::TempDir;

// A listening socket standing in for the launcher; each accepted connection is scripted by the test.
class ScriptedLauncher {
public:
    // A socket file in `dir`, or, for an endpoint without "/", an abstract name.
    explicit ScriptedLauncher(std::string endpoint) : m_endpoint(std::move(endpoint)) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::size_t used = m_endpoint.size();
        if (m_endpoint.find('/') != std::string::npos) {
            std::memcpy(address.sun_path, m_endpoint.data(), m_endpoint.size());
        } else {
            std::memcpy(address.sun_path + 1, m_endpoint.data(), m_endpoint.size());
            ++used;
        }
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + used);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_fd, 8) != 0) {
            ADD_FAILURE() << "cannot listen on " << m_endpoint << ": " << std::strerror(errno);
        }
    }
    ~ScriptedLauncher() { ::close(m_fd); }

    // The next connection, or -1 when none comes within a generous bound.
    int accept_one(std::chrono::milliseconds within = 10s) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(within.count())) != 1) return -1;
        return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    }

    const std::string& endpoint() const { return m_endpoint; }

private:
    std::string m_endpoint;
    int m_fd = -1;
};

// Reads one line from an accepted connection, without its line feed.
std::string read_line(int fd) {
    LineReader reader(fd);
    std::string line;
    if (!reader.read_line(line)) return {};
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

void send_line(int fd, const ServerMessage& message) {
    ASSERT_TRUE(write_all(fd, write_sdk_server_message(message)));
}

// Polls until `count` events have arrived (or a generous bound has passed).
std::vector<SdkEvent> wait_for_events(const SdkClient& client, std::size_t count) {
    std::vector<SdkEvent> events;
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (events.size() < count && std::chrono::steady_clock::now() < give_up) {
        for (auto& event : sdk_client_poll(client)) events.push_back(std::move(event));
        std::this_thread::sleep_for(1ms);
    }
    return events;
}

// The delays the client waited, recorded from its thread.
struct WaitLog {
    std::mutex mutex;
    std::vector<std::chrono::milliseconds> delays;

    std::function<void(std::chrono::milliseconds)> recorder() {
        return [this](std::chrono::milliseconds delay) {
            std::lock_guard lock(mutex);
            delays.push_back(delay);
        };
    }
    std::vector<std::chrono::milliseconds> first(std::size_t count) {
        const auto give_up = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (delays.size() >= count || std::chrono::steady_clock::now() > give_up)
                    return {delays.begin(),
                            delays.begin() + static_cast<std::ptrdiff_t>(std::min(count, delays.size()))};
            }
            std::this_thread::sleep_for(1ms);
        }
    }
};

class SdkClientTest : public ::testing::Test {
protected:
    std::string socket_path() const { return (m_dir / "sdk.sock").string(); }

    SdkClient start(std::string endpoint, std::string game_id = "emberfold") {
        auto client = sdk_client_init_with({.endpoint = std::move(endpoint),
                                            .token = "ipc-token",
                                            .game_id = std::move(game_id),
                                            .first_retry_delay = 1ms,
                                            .max_retry_delay = 20ms,
                                            .on_wait = m_waits.recorder()});
        EXPECT_TRUE(client.has_value());
        m_clients.push_back(*client);
        return *client;
    }

    void TearDown() override {
        for (const auto& client : m_clients) sdk_client_shutdown(client);
    }

    TempDir m_dir;
    WaitLog m_waits;
    std::vector<SdkClient> m_clients;
};

TEST(SdkClientInit, NeedsAnEndpointAndATokenFromTheEnvironment) {
    {
        ScopedEnv endpoint("ORVEK_SDK_ENDPOINT", "");
        ScopedEnv token("ORVEK_LAUNCHER_IPC_TOKEN", "t");
        EXPECT_FALSE(sdk_client_init().has_value());
    }
    {
        ScopedEnv endpoint("ORVEK_SDK_ENDPOINT", "/nonexistent/sdk.sock");
        ScopedEnv token("ORVEK_LAUNCHER_IPC_TOKEN", nullptr);
        EXPECT_FALSE(sdk_client_init().has_value());
    }
    {
        ScopedEnv endpoint("ORVEK_SDK_ENDPOINT", "/nonexistent/sdk.sock");
        ScopedEnv token("ORVEK_LAUNCHER_IPC_TOKEN", "\xff");
        EXPECT_FALSE(sdk_client_init().has_value());
    }
    EXPECT_FALSE(sdk_client_init_with({.endpoint = "x", .token = ""}).has_value());
}

TEST_F(SdkClientTest, HelloCarriesTheCredentialsAndAnUnsetGameIdIsEmpty) {
    ScriptedLauncher launcher(socket_path());
    ScopedEnv endpoint("ORVEK_SDK_ENDPOINT", socket_path().c_str());
    ScopedEnv token("ORVEK_LAUNCHER_IPC_TOKEN", "ipc-token");
    ScopedEnv game("ORVEK_GAME_ID", nullptr);
    auto client = sdk_client_init();
    ASSERT_TRUE(client.has_value());
    m_clients.push_back(*client);
    const int fd = launcher.accept_one();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read_line(fd), R"({"type":"hello","protocol":1,"token":"ipc-token","game_id":"","sdk_version":"0.2.0"})");
    ::close(fd);
}

TEST_F(SdkClientTest, WithoutALauncherTheWaitsDoubleUpToTheCapAndNothingIsQueued) {
    auto client = start(socket_path());
    EXPECT_FALSE(sdk_client_send(client, {Ping{}}));
    const std::vector<std::chrono::milliseconds> expected = {1ms, 2ms, 4ms, 8ms, 16ms, 20ms, 20ms};
    EXPECT_EQ(m_waits.first(expected.size()), expected);
    EXPECT_TRUE(sdk_client_poll(client).empty());
}

TEST_F(SdkClientTest, AConnectionClosedBeforeAWelcomeKeepsTheBackOffGoing) {
    ScriptedLauncher launcher(socket_path());
    auto client = start(socket_path());
    for (int i = 0; i < 3; ++i) {
        const int fd = launcher.accept_one();
        ASSERT_GE(fd, 0);
        EXPECT_NE(read_line(fd).find("\"type\":\"hello\""), std::string::npos);
        ::close(fd);
    }
    EXPECT_EQ(m_waits.first(3), (std::vector<std::chrono::milliseconds>{1ms, 2ms, 4ms}));
    EXPECT_TRUE(sdk_client_poll(client).empty());
}

TEST_F(SdkClientTest, WelcomeThenCloseGivesConnectedThenLostAndTheDelayStartsOver) {
    ScriptedLauncher launcher(socket_path());
    auto client = start(socket_path());
    int fd = launcher.accept_one();
    ASSERT_GE(fd, 0);
    (void)read_line(fd);
    ::close(fd);  // not welcomed: the back-off grows
    fd = launcher.accept_one();
    ASSERT_GE(fd, 0);
    (void)read_line(fd);
    const SdkUser user{"u1", "demo", "Demo"};
    send_line(fd, {Welcome{1, user}});
    auto events = wait_for_events(client, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (SdkEvent{SdkEvent::Connected{user}}));
    EXPECT_EQ(sdk_client_current_user(client), user);
    ::close(fd);
    events = wait_for_events(client, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (SdkEvent{SdkEvent::ConnectionLost{}}));
    // After the unwelcomed connection the delay grew; the welcomed one set it back to the first.
    EXPECT_EQ(m_waits.first(2), (std::vector<std::chrono::milliseconds>{1ms, 1ms}));
    fd = launcher.accept_one();
    ASSERT_GE(fd, 0);
    ::close(fd);
}

TEST_F(SdkClientTest, MessagesBecomeEventsAndBadLinesAreSkipped) {
    ScriptedLauncher launcher(socket_path());
    auto client = start(socket_path());
    const int fd = launcher.accept_one();
    ASSERT_GE(fd, 0);
    (void)read_line(fd);
    const std::string prefix = R"({"type":"error","request_id":1,"message":")";
    const std::string longest = prefix + std::string(kMaxLineBytes - prefix.size() - 3, 'x') + "\"}\n";
    ASSERT_EQ(longest.size(), kMaxLineBytes);
    ASSERT_TRUE(write_all(fd,
                          "\n{\"type\":\"mystery\"}\n{\"type\":\"friend_presence\",\"user_id\":\"u\"}\n"
                          "  {\"type\":\"pong\"}\r\n" +
                              longest));
    auto events = wait_for_events(client, 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (SdkEvent{SdkEvent::Message{{Pong{}}}}));
    EXPECT_EQ(std::get<Error>(std::get<SdkEvent::Message>(events[1].value).message.value).request_id, 1u);
    // One byte more ends the connection.
    ASSERT_TRUE(write_all(fd, std::string(kMaxLineBytes, 'x') + "\n"));
    ::close(fd);
    // The client comes back on a new connection; the one it dropped was never welcomed, so it reported
    // nothing before reconnecting.
    const int again = launcher.accept_one();
    ASSERT_GE(again, 0);
    EXPECT_TRUE(sdk_client_poll(client).empty());
    ::close(again);
}

TEST_F(SdkClientTest, RejectionEndsTheClientForGood) {
    ScriptedLauncher launcher(socket_path());
    auto client = start(socket_path());
    const int fd = launcher.accept_one();
    ASSERT_GE(fd, 0);
    (void)read_line(fd);
    EXPECT_TRUE(sdk_client_send(client, {Ping{}}));
    EXPECT_EQ(read_line(fd), R"({"type":"ping"})");
    send_line(fd, {Rejected{"invalid session"}});
    const auto events = wait_for_events(client, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (SdkEvent{SdkEvent::Rejected{"invalid session"}}));
    ::close(fd);
    EXPECT_EQ(launcher.accept_one(100ms), -1);
    EXPECT_FALSE(sdk_client_send(client, {Ping{}}));
}

TEST_F(SdkClientTest, RequestHelpersNumberTheirRequestsAcrossOperations) {
    const std::string name = "halvenport-test-" + std::to_string(::getpid()) + "-abstract";  // no "/" in it
    auto client = start(name);
    ScriptedLauncher launcher(name);
    const int fd = launcher.accept_one();
    ASSERT_GE(fd, 0);
    LineReader reader(fd);
    std::string line;
    ASSERT_TRUE(reader.read_line(line));
    // Wait until the hello is behind us, so the writer slot is filled.
    while (!sdk_client_send(client, {Ping{}})) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(reader.read_line(line));
    EXPECT_EQ(sdk_client_get_friends(client).request_id, 1u);
    EXPECT_EQ(sdk_client_send_chat(client, "u2", "oi").request_id, 2u);
    const SentRequest comment = sdk_client_add_profile_comment(client, "u2", "gg");
    EXPECT_EQ(comment.request_id, 3u);
    EXPECT_TRUE(comment.sent);
    for (const char* expected : {R"({"type":"get_friends","request_id":1})"
                                 "\n",
                                 R"({"type":"send_chat","request_id":2,"user_id":"u2","content":"oi"})"
                                 "\n",
                                 R"({"type":"add_profile_comment","request_id":3,"target":"u2","content":"gg"})"
                                 "\n"}) {
        ASSERT_TRUE(reader.read_line(line));
        EXPECT_EQ(line, expected);
    }
    ::close(fd);
}

}  // namespace
}  // namespace orvek

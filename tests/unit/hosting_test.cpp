#include "core/hosting.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

using namespace halvenport::core::hosting;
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
    const RunningSession other{"game-b", "secret-1"};
    EXPECT_EQ(judge_hosting_notice(legacy, running), Verdict::accepted_legacy);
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
    const std::vector<std::pair<std::string, std::string>> expected = {{"game-a", "127.0.0.1:9000"},
                                                                       {"game-a", "127.0.0.1:9003"}};
    EXPECT_EQ(hosted, expected);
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

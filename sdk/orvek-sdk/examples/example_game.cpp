// A tiny game that talks to the launcher which started it: it waits for the welcome, asks for the
// friend list and the player's statistics, writes every line it receives to its output and ends by
// itself once both answers are in (or after 20 s without them).
//
// Built against nothing but orvek-sdk: a game needs no other library of the launcher's.

#include "orvek/client.hpp"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

void print(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main() {
    const auto client = orvek::sdk_client_init();
    if (!client) {
        print("not started by the launcher: ORVEK_SDK_ENDPOINT and ORVEK_LAUNCHER_IPC_TOKEN are needed\n");
        return 1;
    }

    std::uint64_t friends_request = 0;
    std::uint64_t stats_request = 0;
    bool friends_answered = false;
    bool stats_answered = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);

    while (std::chrono::steady_clock::now() < give_up) {
        for (const auto& event : orvek::sdk_client_poll(*client)) {
            if (const auto* connected = std::get_if<orvek::SdkEvent::Connected>(&event.value)) {
                print("connected as " + connected->user.username + "\n");
                friends_request = orvek::sdk_client_get_friends(*client).request_id;
                stats_request = orvek::sdk_client_next_request_id(*client);
                (void)orvek::sdk_client_send(*client, {orvek::RequestStats{stats_request}});
            } else if (const auto* rejected = std::get_if<orvek::SdkEvent::Rejected>(&event.value)) {
                print("rejected: " + rejected->reason + "\n");
                return 2;
            } else if (std::holds_alternative<orvek::SdkEvent::ConnectionLost>(event.value)) {
                print("connection lost\n");
            } else if (const auto* message = std::get_if<orvek::SdkEvent::Message>(&event.value)) {
                print(orvek::write_sdk_server_message(message->message));
                const auto& value = message->message.value;
                if (const auto* friends = std::get_if<orvek::Friends>(&value)) {
                    friends_answered |= friends->request_id == friends_request;
                } else if (const auto* stats = std::get_if<orvek::Stats>(&value)) {
                    stats_answered |= stats->request_id == stats_request;
                } else if (const auto* error = std::get_if<orvek::Error>(&value)) {
                    friends_answered |= error->request_id == friends_request;
                    stats_answered |= error->request_id == stats_request;
                }
            }
        }
        if (friends_answered && stats_answered) {
            print("done\n");
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));  // one frame
    }
    print("gave up waiting for the launcher\n");
    return 3;
}

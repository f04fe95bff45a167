// A tiny game that talks to the launcher which started it: it waits for the welcome, asks for the
// friend list, the player's statistics and an overlay host, opens the friends window through the
// overlay client, writes everything it receives to its output and ends by itself once all of it is in.
// It waits 20 s for the answers (`--wait=SECONDS` says how long); without an overlay host it says so
// and goes on.
//
// Built against nothing but orvek-sdk: a game needs no other library of the launcher's.

#include "orvek/client.hpp"
#include "orvek/overlay_client.hpp"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFrame = std::chrono::milliseconds(16);

// One call per line, so lines written by the overlay's thread never mix with the loop's.
void print(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

// The time given as "--wait=SECONDS", else 20 s.
std::chrono::seconds wait_limit(int argc, char** argv) {
    constexpr std::string_view prefix = "--wait=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!argument.starts_with(prefix)) continue;
        int seconds = 0;
        const auto text = argument.substr(prefix.size());
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (error == std::errc() && end == text.data() + text.size() && seconds > 0)
            return std::chrono::seconds(seconds);
    }
    return std::chrono::seconds(20);
}

// Opens the friends window at the host named by the launcher's `overlay_ui` answer and prints what the
// host sends until the window's first picture has come. The host binds its socket once it has
// started, so connecting is tried once a frame until `give_up`. Reading blocks, so this runs on a
// thread of its own and the game's loop goes on; `finished` is set at the end, whatever the outcome.
void show_friends_window(const orvek::OverlayUi& host, Clock::time_point give_up,
                         const std::shared_ptr<std::atomic<bool>>& finished) {
    const auto done = [&](const std::string& line) {
        print(line + "\n");
        finished->store(true);
    };
    std::optional<orvek::OverlayClient> overlay;
    while (!overlay) {
        auto client = orvek::OverlayClient::connect(host.endpoint, host.token, 1.0F);
        if (client) {
            overlay.emplace(std::move(*client));
        } else if (client.error() == "invalid session") {
            return done("no overlay: the overlay host refused us");
        } else if (Clock::now() >= give_up) {
            return done("no overlay: the overlay host did not answer");
        } else {
            std::this_thread::sleep_for(kFrame);
        }
    }
    print("overlay connected\n");
    if (auto sent = overlay->send({orvek::OpenFriends{}}); !sent) return done("no overlay: " + sent.error());

    std::optional<std::uint32_t> friends_window;
    for (;;) {
        auto next = overlay->read();
        if (!next) return done("no overlay: " + next.error());
        if (std::holds_alternative<orvek::EndOfStream>(*next))
            return done("no overlay: the overlay host closed the connection");
        if (const auto* message = std::get_if<orvek::OverlayHostMessage>(&*next)) {
            print(orvek::overlay_message_json(*message) + "\n");
            // The first window the host opens after our request is the friends window.
            if (const auto* opened = std::get_if<orvek::WindowOpened>(&message->value); opened && !friends_window)
                friends_window = opened->window;
            continue;
        }
        const auto& frame = std::get<orvek::OverlayFrame>(*next).header;
        const bool whole = frame.rect_width == frame.width && frame.rect_height == frame.height;
        if (friends_window && frame.window == *friends_window && whole) {
            // A game would draw the window over its picture now; this one only says what came.
            overlay->close();
            return done("friends window drawn: " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                        " pixels");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto client = orvek::sdk_client_init();
    if (!client) {
        print("not started by the launcher: ORVEK_SDK_ENDPOINT and ORVEK_LAUNCHER_IPC_TOKEN are needed\n");
        return 1;
    }

    std::uint64_t friends_request = 0;
    std::uint64_t stats_request = 0;
    std::uint64_t overlay_request = 0;
    bool friends_answered = false;
    bool stats_answered = false;
    // Set by the overlay's thread, or here when the launcher has no overlay host for us.
    const auto overlay_finished = std::make_shared<std::atomic<bool>>(false);
    const auto give_up = Clock::now() + wait_limit(argc, argv);

    while (Clock::now() < give_up) {
        for (const auto& event : orvek::sdk_client_poll(*client)) {
            if (const auto* connected = std::get_if<orvek::SdkEvent::Connected>(&event.value)) {
                print("connected as " + connected->user.username + "\n");
                friends_request = orvek::sdk_client_get_friends(*client).request_id;
                stats_request = orvek::sdk_client_next_request_id(*client);
                (void)orvek::sdk_client_send(*client, {orvek::RequestStats{stats_request}});
                // One overlay is enough, also after a reconnection.
                if (overlay_request == 0) {
                    overlay_request = orvek::sdk_client_next_request_id(*client);
                    (void)orvek::sdk_client_send(*client, {orvek::OpenOverlayUi{overlay_request}});
                }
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
                } else if (const auto* host = std::get_if<orvek::OverlayUi>(&value);
                           host && host->request_id == overlay_request) {
                    std::thread(show_friends_window, *host, give_up, overlay_finished).detach();
                } else if (const auto* error = std::get_if<orvek::Error>(&value)) {
                    friends_answered |= error->request_id == friends_request;
                    stats_answered |= error->request_id == stats_request;
                    if (error->request_id == overlay_request) {
                        print("no overlay: " + error->message + "\n");
                        overlay_finished->store(true);
                    }
                }
            }
        }
        if (friends_answered && stats_answered && overlay_finished->load()) {
            print("done\n");
            return 0;
        }
        std::this_thread::sleep_for(kFrame);  // one frame
    }
    if (friends_answered && stats_answered) {
        // The overlay is a nicety: a game goes on without it.
        print("no overlay: the overlay host did not answer in time\ndone\n");
        return 0;
    }
    print("gave up waiting for the launcher\n");
    return 3;
}

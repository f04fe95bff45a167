#pragma once

// The client a game keeps to the launcher that started it. One background thread ("orvek-sdk") keeps a
// connection to the launcher's SDK socket, reconnecting with a back-off, and turns every line the
// launcher sends into an event; the game sends with calls that return once the line is written and
// collects answers and events with sdk_client_poll. Nothing here logs or throws.
//
//     auto client = orvek::sdk_client_init();          // none when the launcher did not start us
//     if (client) orvek::sdk_client_get_friends(*client);
//     for (auto& event : orvek::sdk_client_poll(*client)) { ... }  // once per frame

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "orvek/protocol.hpp"

namespace orvek {

struct SdkEvent {
    // A welcome arrived: the signed-in user.
    struct Connected {
        SdkUser user;
        friend bool operator==(const Connected&, const Connected&) = default;
    };
    // A welcomed connection ended; the client reconnects by itself.
    struct ConnectionLost {
        friend bool operator==(const ConnectionLost&, const ConnectionLost&) = default;
    };
    // The launcher refused us; the client stays disconnected for the rest of the process.
    struct Rejected {
        std::string reason;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    // Any other message, unchanged.
    struct Message {
        ServerMessage message;
        friend bool operator==(const Message&, const Message&) = default;
    };

    std::variant<Connected, ConnectionLost, Rejected, Message> value;
    friend bool operator==(const SdkEvent&, const SdkEvent&) = default;
};

// Where and how the client connects. The retry delays start at `first_retry_delay`, double after every
// wait and stop growing at `max_retry_delay`.
struct SdkClientOptions {
    // A path when it contains "/", else a name in the abstract socket namespace.
    std::string endpoint;
    std::string token;
    std::string game_id;
    std::chrono::milliseconds first_retry_delay{500};
    std::chrono::milliseconds max_retry_delay{10'000};
    // Told of each wait before it starts (tests watch the back-off with it); runs on the client thread.
    std::function<void(std::chrono::milliseconds)> on_wait;
};

// A handle to one client; copies share it. The client thread keeps its own reference, so the client
// lives on (connected) when every handle is gone.
class SdkClient {
public:
    struct State;
    explicit SdkClient(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    State& state() const { return *m_state; }

private:
    std::shared_ptr<State> m_state;
};

// Reads ORVEK_SDK_ENDPOINT, ORVEK_LAUNCHER_IPC_TOKEN and ORVEK_GAME_ID and starts the client; none when
// the endpoint or the token is unset, empty or not UTF-8.
std::optional<SdkClient> sdk_client_init();
// The same with everything given; none when the endpoint or the token is empty.
std::optional<SdkClient> sdk_client_init_with(SdkClientOptions options);

// Writes one message on the current connection; false when there is none or the write failed.
bool sdk_client_send(const SdkClient& client, const ClientMessage& message);

// The next request id: 1, 2, 3, ... for the life of the client.
std::uint64_t sdk_client_next_request_id(const SdkClient& client);

// What a request helper did: the id it used up, and whether its line was written.
struct SentRequest {
    std::uint64_t request_id = 0;
    bool sent = false;
};

SentRequest sdk_client_get_friends(const SdkClient& client);
SentRequest sdk_client_add_profile_comment(const SdkClient& client, std::string target_user_id, std::string content);
SentRequest sdk_client_send_chat(const SdkClient& client, std::string user_id, std::string content);

// Every event queued so far, in arrival order; never waits.
std::vector<SdkEvent> sdk_client_poll(const SdkClient& client);

// The user of the last welcome, until the connection ends or that user's session ends (`session_ended`).
std::optional<SdkUser> sdk_client_current_user(const SdkClient& client);

// Stops the client thread and waits for it: the connection is closed and nothing is retried. Sends
// fail from then on. Games need not call it; it is for tools and tests that outlive their client.
void sdk_client_shutdown(const SdkClient& client);

}  // namespace orvek

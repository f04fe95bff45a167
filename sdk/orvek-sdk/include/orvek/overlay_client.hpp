#pragma once

// The game's side of the overlay protocol: connect to the endpoint of the SDK's `overlay_ui` answer,
// say hello with the token and the display scale, then send input and read windows and frames.
//
//     auto overlay = orvek::OverlayClient::connect(answer.endpoint, answer.token, 1.5F);
//     if (overlay) overlay->send({orvek::OpenFriends{}});
//     auto next = overlay->read();   // WindowOpened, frames, ... (blocks)

#include <expected>
#include <memory>
#include <string>

#include "orvek/overlay.hpp"

namespace orvek {

class OverlayClient {
public:
    // Connects (a path when the endpoint holds "/", else an abstract name), sends hello and waits for
    // the host's answer. The error is "invalid session" when the host refused us.
    static std::expected<OverlayClient, std::string> connect(const std::string& endpoint, const std::string& token,
                                                             float scale);

    OverlayClient(OverlayClient&&) noexcept;
    OverlayClient& operator=(OverlayClient&&) noexcept;
    ~OverlayClient();

    // Writes one message; the write error otherwise. Not for two threads at once.
    std::expected<void, std::string> send(const GameMessage& message);
    // The next host message or frame, or the end of the stream; blocks.
    std::expected<OverlayRead<OverlayHostMessage>, std::string> read();
    // The socket, for a game that waits on it with poll().
    int fd() const;
    // Ends the connection now; the host takes this as the game leaving.
    void close();

private:
    struct State;
    explicit OverlayClient(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// Connects a stream socket to an endpoint; -1 when the address cannot be formed or nobody listens.
int connect_overlay_endpoint(const std::string& endpoint);

}  // namespace orvek

#pragma once

// The overlay host's side of the game's UI socket: the listener, one thread per connection that checks
// the hello and then reads the game's messages, and the channel that hands what they read to the UI
// thread.

#include "orvek/overlay.hpp"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>

namespace halvenport::overlay {

// The game's connection; the writing side is shared with the UI thread after the handshake.
struct GameConnection {
    explicit GameConnection(int descriptor) : fd(descriptor) {}
    GameConnection(const GameConnection&) = delete;
    GameConnection& operator=(const GameConnection&) = delete;
    ~GameConnection() { ::close(fd); }
    int fd;
};
using GameConnectionPtr = std::shared_ptr<GameConnection>;

struct HostConnected {
    GameConnectionPtr connection;
    float scale = 1.0F;
};
struct HostGame {
    orvek::GameMessage message;
};
struct HostDisconnected {};
using OverlayHostEvent = std::variant<HostConnected, HostGame, HostDisconnected>;

// What the listener and connection threads share with the UI thread: the event channel, and the
// listening socket so the host can stop accepting when it ends. The socket is closed with the last
// owner, so the accept thread never waits on a descriptor number that was closed and reused.
struct HostShared {
    HostShared() = default;
    HostShared(const HostShared&) = delete;
    HostShared& operator=(const HostShared&) = delete;
    ~HostShared() {
        if (listener >= 0) ::close(listener);
    }

    std::mutex mutex;
    std::deque<OverlayHostEvent> events;
    bool closed = false;
    // Wakes the UI thread; replaced by a no-op when the host is gone.
    std::function<void()> wake;
    int listener = -1;
    std::atomic<bool> stopping{false};
    // Connections whose hello is still being read.
    std::atomic<int> waiting{0};

    bool push(OverlayHostEvent event) {
        std::function<void()> notify;
        {
            const std::lock_guard lock(mutex);
            if (closed) return false;
            events.push_back(std::move(event));
            notify = wake;
        }
        if (notify) notify();
        return true;
    }
    std::deque<OverlayHostEvent> take() {
        const std::lock_guard lock(mutex);
        return std::exchange(events, {});
    }
};

// Binds `endpoint` (a path when it contains "/", else a name in the abstract namespace) and listens;
// the socket, or the error text.
std::expected<int, std::string> listen_on(const std::string& endpoint);

// Accepts on `shared->listener` until the host stops, each connection on a thread of its own that
// must say hello with `token` within `hello_limit`.
void accept_overlay_connections(std::shared_ptr<HostShared> shared, std::string token,
                                std::chrono::milliseconds hello_limit);

}  // namespace halvenport::overlay

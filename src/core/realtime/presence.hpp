#pragma once

// The realtime connection of a signed-in session: one WebSocket to the backend's "/ws" endpoint that
// announces the user's presence and carries invitations, typing notices and P2P signals out, and the
// server's notifications in. It reconnects by itself every 5 s (also after the far end has gone silent
// for two ping intervals) and stops for good on HTTP 401.

#include "api/session_token.hpp"
#include "core/realtime/realtime_handle.hpp"
#include "core/realtime/realtime_messages.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace halvenport::core::realtime {

// The statuses a connection may announce: "away", "busy", "in_game" and "invisible" stay, anything
// else is "online".
std::string normalise_presence_status(std::string_view status);

// The game the user is playing, as the presence line needs it.
struct PresenceGame {
    std::string id;
    std::string name;
    std::optional<std::string> rich_presence;
    std::optional<std::int32_t> app_id;
};

// The set_presence body for the status the user chose, offline mode and the running game.
ws::SetPresence presence_line(std::string_view chosen_status, bool offline, const std::optional<PresenceGame>& game);

// Called on the connection's task for each server message; must return quickly.
using RealtimeEventHandler = std::function<void(const WsServerNotification&)>;

struct PresenceOptions {
    std::chrono::milliseconds retry_delay = std::chrono::seconds(5);
    // Also how long the far end may stay silent: two intervals without a frame drop the link.
    std::chrono::milliseconds ping_interval = std::chrono::seconds(30);
    // A connect, TLS or upgrade that never answers must not hang the task.
    std::chrono::milliseconds handshake_timeout = std::chrono::seconds(15);
    // Starts away (offline mode): no handshake until queue_reconnect.
    bool start_disconnected = false;
    // Called on the connection's task after each handshake that follows a lost or closed connection;
    // must return quickly.
    std::function<void()> on_reconnected;
    // Called on the connection's task at each change of where the connection stands, first when the task
    // starts; must return quickly.
    std::function<void(LinkState)> on_link;
    // Extra trusted CA bundle for "wss://" (tests); the system's CAs are always trusted.
    std::string ca_file;
};

// Starts the connection task on `executor` and returns its handle; never waits and cannot fail.
RealtimeConnectionPtr start_presence_connection(boost::asio::any_io_executor executor, std::string_view api_base,
                                                api::SessionToken token, std::string_view status,
                                                RealtimeEventHandler handler, PresenceOptions options = {});

}  // namespace halvenport::core::realtime

#pragma once

// The SDK server as the rest of the launcher sees it: realtime notifications turned into game events,
// and what games ask of the realtime connection.

#include "app/services.hpp"
#include "app/session.hpp"
#include "core/realtime/realtime_messages.hpp"
#include "orvek/protocol.hpp"
#include "ui/toasts.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace halvenport::app::sdk_server {

// The event games hear of one realtime notification; none for those that mean nothing to games.
// `session_user_id` marks the user's own chat messages.
std::optional<orvek::ServerMessage> game_event_for(const core::realtime::WsServerNotification& notification,
                                                   const std::optional<std::string>& session_user_id);

// Fills the SDK server's entries of `game`: the server thread, forwarding notifications to games,
// whether a game is connected, and the typing, presence and invitation messages games send, which go
// on the realtime connection of `sessions`' current session. Games' requests reach `toasts` and
// `bridge`; a request to show a profile is handed to `profile_requested`.
void install_sdk_services(const std::shared_ptr<GameServices>& game, const std::shared_ptr<ui::Toasts>& toasts,
                          const std::shared_ptr<const BridgeServices>& bridge,
                          std::function<void(const std::string& user_id)> profile_requested,
                          std::shared_ptr<const SessionSource> sessions);

}  // namespace halvenport::app::sdk_server

#pragma once

// The process-wide registry of connected games and the realtime events broadcast to them. Both cells
// live until the process ends: detached connection threads may still touch them at exit.

#include "app/sdk_server/channel.hpp"
#include "orvek/protocol.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::app::sdk_server {

using OutgoingChannel = Channel<orvek::ServerMessage>;
using OutgoingSender = OutgoingChannel::Sender;

// Whether a registered connection hears realtime events now: its account is the signed-in one.
using HearsEvents = std::function<bool()>;

// Adds the sender of a connection that passed the handshake; without `hears_events` it hears every
// event. Entries leave only through a broadcast that finds their writer gone, or drop_sdk_connections.
void register_sdk_connection(OutgoingSender sender, HearsEvents hears_events = {});

// True while the registry holds a sender (possibly of a connection that ended since).
bool sdk_games_connected();

// Empties the registry (the game has exited); idle writers then end.
void drop_sdk_connections();

// Queues a copy of `event` on every sender and removes each whose receiver is gone; the rest keep their
// order.
void broadcast_sdk_event(std::vector<OutgoingSender>& list, const orvek::ServerMessage& event);

// The signed-in user's id at the last accepted handshake; none before the first.
void record_sdk_session_user(std::string user_id);
std::optional<std::string> sdk_session_user_id();

// Builds the event of one realtime notification, given the user id of the last accepted handshake;
// none when the notification means nothing to games.
using GameEventBuilder = std::function<std::optional<orvek::ServerMessage>(const std::optional<std::string>&)>;

// Called by the realtime connection for every notification it accepted. With no game connected the
// builder is never called; otherwise its event goes to every connected game that hears events now.
void forward_realtime_event_to_games(const GameEventBuilder& build_event);

// Tells every connected game whether the user hosts a world.
void broadcast_hosting_state(bool hosting);

// The events of the realtime notifications games hear about.
orvek::ServerMessage game_invite_event(std::string from_username, std::string game_id, std::string game_name,
                                       std::string connect_string);
orvek::ServerMessage friend_presence_event(std::string user_id, std::string status,
                                           std::optional<std::string> current_game_id,
                                           std::optional<std::string> rich_presence);
// Friend request received or accepted.
orvek::ServerMessage friends_changed_event();
// `is_me` is true exactly when the sender is the user recorded at the last accepted handshake.
orvek::ServerMessage chat_received_event(std::string id, std::string sender_id, std::string sender_display_name,
                                         std::string recipient_id, std::string content, std::string created_at,
                                         const std::optional<std::string>& session_user_id);
orvek::ServerMessage typing_event(std::string from_user_id, bool is_typing);

}  // namespace halvenport::app::sdk_server

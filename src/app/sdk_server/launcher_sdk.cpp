/*
 * Connects the realtime side of the launcher with its connected games, in both directions. Towards
 * games, a notification is translated into an event by `game_event_for`, which the registry calls
 * as its builder and then broadcasts. From games, the typing, presence and invitation entries look
 * up the current session's connection at each call, so they follow sign-outs and account switches
 * without being installed again. Installation overwrites these entries in the shared services
 * object.
 */
#include "app/sdk_server/launcher_sdk.hpp"

#include "app/sdk_server/registry.hpp"
#include "app/sdk_server/server.hpp"
#include "app/session.hpp"

namespace halvenport::app::sdk_server {

namespace ws = core::realtime::ws;

std::optional<orvek::ServerMessage> game_event_for(const core::realtime::WsServerNotification& notification,
                                                   const std::optional<std::string>& session_user_id) {
    if (const auto* invite = notification.get_if<ws::GameInvite>())
        return game_invite_event(invite->from_username, invite->game_id, invite->game_name, invite->connect_string);
    if (const auto* presence = notification.get_if<ws::PresenceUpdate>())
        return friend_presence_event(presence->user_id, presence->status, presence->current_game_id,
                                     presence->rich_presence);
    // Both kinds become one event without a payload: it says that the list changed, not how, so a
    // game has to ask for its friends again.
    if (notification.get_if<ws::FriendRequestReceived>() || notification.get_if<ws::FriendRequestAccepted>())
        return friends_changed_event();
    // The session user's id travels along only here, because chat is the one event that tells the
    // user's own messages from others'.
    if (const auto* message = notification.get_if<ws::DirectMessage>())
        return chat_received_event(message->id, message->sender_id, message->sender_display_name, message->recipient_id,
                                   message->content, message->created_at, session_user_id);
    if (const auto* typing = notification.get_if<ws::UserTyping>())
        return typing_event(typing->from_user_id, typing->is_typing);
    return std::nullopt;
}

void install_sdk_services(const std::shared_ptr<GameServices>& game, const std::shared_ptr<ui::Toasts>& toasts,
                          const std::shared_ptr<const BridgeServices>& bridge,
                          std::function<void(const std::string& user_id)> profile_requested,
                          std::shared_ptr<const SessionSource> sessions) {
    // The current session's connection, or none while signed out or without one. The source is held
    // weakly: its sessions' subscriptions hold these services.
    const auto connection_now =
        [weak = std::weak_ptr<const SessionSource>(sessions)]() -> core::realtime::RealtimeConnectionPtr {
        const auto source = weak.lock();
        const auto session = source ? source->current() : nullptr;
        return session ? session->realtime() : nullptr;
    };
    auto& services = *game;
    // The closure is stored inside `*game`, so a strong pointer to it would form a cycle and keep
    // the services alive for good. The weak ones are locked when the thread is spawned, and come
    // out null if their object has gone by then.
    services.spawn_sdk_server_thread = [toasts, self = weakly(game), bridge = weakly(bridge),
                                        profile_requested = std::move(profile_requested)](const SdkServerLinks& links) {
        spawn_sdk_server_thread(links, {toasts, self.lock(), bridge.lock(), profile_requested});
    };
    services.sdk_game_connected = &sdk_games_connected;
    services.drop_sdk_connections = &drop_sdk_connections;
    services.forward_realtime_event_to_games = [](const core::realtime::WsServerNotification& notification) {
        // Capturing the notification by reference is enough: the registry runs the builder before
        // this call returns and keeps no copy of it.
        forward_realtime_event_to_games(
            [&](const std::optional<std::string>& user_id) { return game_event_for(notification, user_id); });
    };
    services.broadcast_hosting_state = &broadcast_hosting_state;
    services.send_typing_notice = [connection_now](const std::string& target_user_id, bool is_typing) {
        // Without a connection the notice is dropped, not kept for a later one.
        if (auto connection = connection_now()) connection->queue_typing(target_user_id, is_typing);
    };
    services.send_presence_update =
        [connection_now](const std::string& status, const std::optional<std::string>& game_id,
                         std::optional<std::int32_t> app_id, const std::optional<std::string>& rich_presence) {
            if (auto connection = connection_now())
                connection->set_presence(ws::SetPresence{status, game_id, app_id, rich_presence});
        };
    services.send_game_invite = [connection_now](const std::string& target_username, const std::string& game_id,
                                                 const std::string& game_name, const std::string& connect_string) {
        auto connection = connection_now();
        if (!connection) return false;
        connection->queue_invite(target_username, game_id, game_name, connect_string);
        // True means the invitation was queued on a connection, not that it was delivered.
        return true;
    };
}

}  // namespace halvenport::app::sdk_server

/*
 * Wires the network bridge to the rest of the launcher through callbacks. install_bridge_services
 * fills the service entries; the start-up entry runs init_launcher_bridge, which sets the hosting
 * callback and then starts the bridge with a link over the realtime slot. Outgoing signals and
 * presence go through that link to the connection the slot holds at that moment, and incoming
 * signals reach the bridge through their own service entry. The entries share ownership of the
 * bridge but hold the game services weakly.
 */
#include "app/net_bridge/launcher_bridge.hpp"

#include "base/ui_post.hpp"
#include "core/realtime/realtime_messages.hpp"

namespace halvenport::app::net_bridge {

namespace {

// The bridge's join with its failure as the text shown to the user.
asio::awaitable<std::expected<asio::ip::udp::endpoint, std::string>> connect_friend_game_text(
    NetBridgePtr bridge, std::string friend_user_id, std::string game_id) {
    // The bridge pointer and both ids live in the coroutine's frame, so the bridge outlasts the
    // wait.
    auto address = co_await bridge->connect_friend_game(std::move(friend_user_id), std::move(game_id));
    if (!address) co_return std::unexpected(address.error().message());
    co_return *address;
}

// The connection the slot holds now, or none.
core::realtime::RealtimeConnectionPtr connection_in(
    const core::state::SharedSlot<core::realtime::RealtimeConnectionPtr>& slot) {
    // A missing slot and an empty one look the same to callers: a null pointer. Otherwise the
    // shared pointer is copied out, so the connection stays alive after the access to the slot
    // ends.
    if (!slot) return nullptr;
    return slot->with([](const std::optional<core::realtime::RealtimeConnectionPtr>& held) {
        return held ? *held : core::realtime::RealtimeConnectionPtr{};
    });
}

}  // namespace

RealtimeLink realtime_link(core::state::SharedSlot<core::realtime::RealtimeConnectionPtr> slot) {
    // Looked up anew for each message and each question, so a connection put into the slot later
    // is used without building a new link.
    auto current = [slot] { return connection_in(slot); };
    return {.send =
                [current](RealtimeMessage message) {
                    auto connection = current();
                    // False means that no connection was held and the message was dropped. True
                    // means only that it was handed to a connection, not that it was delivered.
                    if (!connection) return false;
                    if (auto* signal = std::get_if<P2pSignalMessage>(&message)) {
                        connection->queue_p2p_signal(std::move(signal->target_user_id), std::move(signal->session_id),
                                                     signal->payload);
                    } else {
                        // std::get throws when the variant holds another alternative, so a further
                        // message type needs its own branch before this one.
                        auto& presence = std::get<PresenceMessage>(message);
                        std::optional<std::int32_t> app_id;
                        // An absent app id stays absent instead of becoming 0.
                        if (presence.app_id) app_id = static_cast<std::int32_t>(*presence.app_id);
                        connection->set_presence(core::realtime::ws::SetPresence{std::move(presence.status),
                                                                                 std::move(presence.game_id), app_id,
                                                                                 std::move(presence.rich_presence)});
                    }
                    return true;
                },
            .connected =
                [current] {
                    auto connection = current();
                    return connection && connection->connected();
                }};
}

void init_launcher_bridge(NetBridge& bridge, const NetBridgeLinks& links, HostingStarted hosting_started,
                          HostingReported hosting_reported) {
    // Set before init, so the callback is in place by the time the bridge starts.
    bridge.set_on_hosting_reported([hosting_started = std::move(hosting_started),
                                    hosting_reported = std::move(hosting_reported)](const std::string& game_id) {
        // The posted call may run after this callback has returned, so it takes its own copy of
        // the id. Each callback is tested first because calling an empty std::function throws.
        if (hosting_started) base::post_to_ui([hosting_started, game_id] { hosting_started(game_id); });
        if (hosting_reported) hosting_reported();
    });
    // links.runtime is null by default and must be set before this call.
    bridge.init(links.runtime->executor(), links.sessions, realtime_link(links.realtime), links.client);
}

void install_bridge_services(BridgeServices& services, NetBridgePtr bridge,
                             const std::shared_ptr<const GameServices>& game, HostingStarted hosting_started,
                             HostingReported hosting_reported) {
    services.init_net_bridge = [bridge, hosting_started = std::move(hosting_started),
                                hosting_reported = std::move(hosting_reported)](const NetBridgeLinks& links) {
        // The entry passes copies and keeps its own callbacks, so a later call still has them.
        init_launcher_bridge(*bridge, links, hosting_started, hosting_reported);
    };
    // The overlay host is a separate process: it hears of the hosted world from the SDK server.
    services.register_hosted_game = [bridge, game = weakly(game)](const std::string& game_id,
                                                                  const std::string& address) {
        // The hosting state is read after the registration, so the broadcast carries the state
        // that results from it.
        bridge->register_hosted_game(game_id, address);
        if (const auto games = game.lock(); games && games->broadcast_hosting_state)
            games->broadcast_hosting_state(bridge->is_hosting_game());
    };
    services.is_hosting_game = [bridge] { return bridge->is_hosting_game(); };
    services.hosted_game_snapshot = [bridge]() -> std::optional<HostedGameSnapshot> {
        auto hosted = bridge->hosted_game();
        if (!hosted) return std::nullopt;
        return HostedGameSnapshot{hosted->game_id, endpoint_text(hosted->address)};
    };
    services.end_game_networking = [bridge, game = weakly(game)] {
        // Locked once for both calls, so the game services live until the last one is done. When
        // they are already gone, the bridge's networking is still ended.
        const auto games = game.lock();
        if (games && games->drop_sdk_connections) games->drop_sdk_connections();
        bridge->end_game_networking();
        if (games && games->end_overlay_ui_host) games->end_overlay_ui_host();
    };
    services.handle_p2p_signal = [bridge](const core::realtime::WsServerNotification& notification) {
        // Notifications of other kinds are ignored here.
        if (const auto* signal = notification.get_if<core::realtime::ws::P2pSignal>()) {
            bridge->handle_p2p_signal(
                IncomingP2pSignal{signal->from_user_id, signal->from_username, signal->session_id, signal->payload});
        }
    };
    services.connect_friend_game =
        [bridge](const std::string& friend_user_id,
                 const std::string& game_id) -> asio::awaitable<std::expected<asio::ip::udp::endpoint, std::string>> {
        // The lambda is not a coroutine itself: it copies the bridge pointer and both ids into the
        // coroutine it calls, which therefore never refers to the caller's strings or to this
        // lambda's captures.
        return connect_friend_game_text(bridge, friend_user_id, game_id);
    };
}

}  // namespace halvenport::app::net_bridge

#pragma once

// The launcher's one network bridge, set up on the start-up's shared handles.

#include "app/net_bridge/bridge.hpp"
#include "app/services.hpp"
#include "app/session.hpp"
#include "base/runtime.hpp"
#include "core/state/shared.hpp"

#include <functional>
#include <memory>
#include <string>

namespace halvenport::app::net_bridge {

// Told on the UI thread that a game of this launcher hosts the world of `game_id`.
using HostingStarted = std::function<void(const std::string& game_id)>;
// Told at once, on the bridge's thread, that a game of this launcher reported a hosted world.
using HostingReported = std::function<void()>;

// What the bridge starts over, from the start-up: the runtime, the signed-in session, the realtime slot
// and the client with the short limit.
struct NetBridgeLinks {
    base::Runtime* runtime = nullptr;
    std::shared_ptr<const SessionSource> sessions;
    core::state::SharedSlot<core::realtime::RealtimeConnectionPtr> realtime;
    api::HttpClient client;
};

// The bridge's links from the start-up, and the
// hosting marks for the worlds games report: `hosting_started` (the main window's) and
// `hosting_reported` (the friends window's).
void init_launcher_bridge(NetBridge& bridge, const NetBridgeLinks& links, HostingStarted hosting_started,
                          HostingReported hosting_reported);

// Fills the bridge's entries of `services` with `bridge`: its start-up, hosted worlds, incoming
// signals, joining a friend's world and the end of a game's networking, which also ends the game's SDK
// connections and overlay host through `game` (the bridge itself knows nothing of either); a hosted
// world is told to the connected games through `game` too, and to `hosting_started` and
// `hosting_reported` (none: not shown).
void install_bridge_services(BridgeServices& services, NetBridgePtr bridge,
                             const std::shared_ptr<const GameServices>& game, HostingStarted hosting_started = {},
                             HostingReported hosting_reported = {});

// The realtime slot as the bridge uses it.
RealtimeLink realtime_link(core::state::SharedSlot<core::realtime::RealtimeConnectionPtr> slot);

}  // namespace halvenport::app::net_bridge

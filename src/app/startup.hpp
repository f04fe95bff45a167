#pragma once

#include "api/api_client.hpp"
#include "app/args.hpp"
#include "app/net_bridge/launcher_bridge.hpp"
#include "app/sdk_server/server.hpp"
#include "app/services.hpp"
#include "base/runtime.hpp"
#include "core/state/catalogue.hpp"
#include "core/state/config.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::app {

// The game selected in the library when the launcher starts: a launch id wins; else the stored
// selection when the stored user owns it (or owns nothing) and the catalogue knows it; else the
// first owned game; without a stored user's owned list, the stored selection when known, else the
// catalogue's first game.
std::string initial_selected_game_id(const std::optional<std::string>& launch_id,
                                     const core::state::config::LauncherConfig& config,
                                     const std::vector<api::GameEntry>& catalog);

enum class FirstWindow {
    setup_wizard,  // setup not completed, visible start
    nothing,       // hidden start (tray only), or setup not completed while hidden
    primary,       // the main window when signed in, else the login window
};

FirstWindow choose_first_window(bool setup_completed, bool start_hidden);

// The start-up steps without a window, in the order the composition root calls them between its
// window steps.

// The desktop integration (except for a side-by-side profile), with the entries of the games `catalogue`
// holds.
void start_desktop_integration(base::Runtime& runtime, const core::state::config::LauncherConfig& config,
                               const AppServices& services, const core::state::Catalogue& catalogue);

// The session source, and the slot it keeps holding the current session's realtime connection.
struct SessionHandles {
    core::state::SharedSlot<core::realtime::RealtimeConnectionPtr> realtime;
    std::shared_ptr<SessionSource> sessions;
};
SessionHandles make_session_handles();

// Every HTTP client of the launcher, made once at start-up; remote images come from `config`'s API.
api::Clients make_launcher_clients(const core::state::config::LauncherConfig& config);

class Tray;

struct StartedTray {
    std::shared_ptr<Tray> tray;  // null when there is no tray icon
    bool start_hidden = false;
};

// The tray, and whether to start hidden in it.
StartedTray start_tray(const LaunchArguments& args);

// Background threads: games' SDK connections, the network bridge, a second start's commands and the
// legacy hosting notices.
void start_background_work(const sdk_server::SdkServerLinks& sdk, const net_bridge::NetBridgeLinks& bridge,
                           const AppServices& services);

}  // namespace halvenport::app

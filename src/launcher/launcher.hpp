#pragma once

// The composition root: the one place that names every area. It fills the service slices with this
// build's modules, makes the main window and connects each area to it, in start-up order.

#include "account/inbox_feed.hpp"
#include "app/args.hpp"
#include "app/game_session.hpp"
#include "app/net_bridge/bridge.hpp"
#include "app/session.hpp"
#include "app/startup.hpp"
#include "base/runtime.hpp"
#include "core/state/config.hpp"
#include "core/state/config_file.hpp"
#include "launcher/areas.hpp"
#include "launcher/frame/main_window.hpp"
#include "launcher/launcher_services.hpp"
#include "ui/toasts.hpp"

#include <expected>
#include <memory>
#include <string>

class QQmlEngine;

namespace halvenport::app {
class MemoryTrim;
class Tray;
}  // namespace halvenport::app

namespace halvenport::launcher {

// What the launcher's services are built over.
struct LauncherLinks {
    // The signed-in session: what games send on the realtime connection goes on its connection.
    std::shared_ptr<const app::SessionSource> sessions;
    // The configuration file, whose sections' writers go to their owners.
    std::shared_ptr<const core::state::ConfigFile> config;
};

// The main window's one toast, made once by the root and handed to every area that tells the user
// something; the desktop hears of each toast too while no game of `services` is connected. Each toast
// shown while an account of `sessions` is signed in goes from the window with that account's scope.
std::shared_ptr<ui::Toasts> make_main_window_toasts(launcher::MainWindowState& win, const LauncherServices& services,
                                                    std::shared_ptr<const app::SessionSource> sessions = nullptr);

// Fills `services` with this build's modules, `bridge` and the main window's `toasts`; what the members
// show goes into `win`, over the session source and the configuration file of `links`. The members read
// the other slices when they are called, so a member replaced afterwards (a test's fake) is the one the
// others reach.
InstalledAreas install_launcher_services(launcher::MainWindowState& win, const LauncherServices& services,
                                         app::net_bridge::NetBridgePtr bridge,
                                         const std::shared_ptr<ui::Toasts>& toasts, const LauncherLinks& links);

// The running launcher: its main window, its one network bridge and what start-up built.
struct RunningLauncher {
    std::unique_ptr<launcher::MainWindow> main_window;
    app::net_bridge::NetBridgePtr bridge;
    // What start-up built that lives until the event loop ends: the desktop's file chooser.
    std::shared_ptr<ui::FileChooser> file_chooser;
    LauncherServices services;
    std::shared_ptr<app::Tray> tray;
    std::shared_ptr<app::MemoryTrim> memory_trim;
    // The configuration file, whose writer the end of the process stops last: what is still pending is
    // written before the process exits.
    std::shared_ptr<const core::state::ConfigFile> config;

    // Once the event loop has ended: start-up's parts first, then the bridge, then the window.
    void stop();
};

// The launcher's start-up between the engine's creation and the event loop, in order: the configuration
// file's owner (saving setup as completed when `args` says the installer started it), the main window,
// the services, shared state, the first contents, the social area's links and presence, session restore,
// the tray and the lifecycle, the areas (kAreaEntries), background threads and the first window. The
// error says why the main window could not be made.
std::expected<RunningLauncher, std::string> start_launcher(const app::LaunchArguments& args, base::Runtime& runtime,
                                                           QQmlEngine& engine,
                                                           core::state::config::LauncherConfig config);

}  // namespace halvenport::launcher

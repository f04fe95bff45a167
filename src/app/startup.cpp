/*
 * Holds the start-up steps that need no window: choosing the first game and first window,
 * refreshing the desktop entries, and making the session handles, the HTTP clients, the tray and
 * the background threads. The two choosing functions only compute from their arguments, while the
 * others start work or change process-wide state. Slow or blocking work goes to the runtime or to
 * threads of its own, and what a second start asks for is brought back to the UI thread before it
 * is acted on.
 */
#include "app/startup.hpp"

#include "api/client_factory.hpp"
#include "app/lifecycle.hpp"
#include "app/tray.hpp"
#include "base/background_threads.hpp"
#include "base/module_logger.hpp"
#include "base/paths.hpp"
#include "base/ui_post.hpp"
#include "core/desktop/instance.hpp"
#include "core/desktop/remote_image.hpp"
#include "core/realtime/hosting.hpp"

#include <QThread>

#include <algorithm>
#include <functional>

namespace halvenport::app {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto startup_log = base::module_logger<"halvenport">;

// Compares against a string_view, so no temporary string is made for the lookup.
bool contains(const std::vector<std::string>& list, std::string_view value) {
    return std::ranges::find(list, value) != list.end();
}

bool catalog_has(const std::vector<api::GameEntry>& catalog, std::string_view id) {
    return std::ranges::find(catalog, id, &api::GameEntry::id) != catalog.end();
}

// A thread for the rest of the process, stopped and joined at its end; failing to start one is fatal,
// as the launcher cannot work without it.
void spawn_thread(const char* name, std::move_only_function<void()> body, std::move_only_function<void()> stop) {
    // Both callables are moved into the helper. On failure abort() ends the process at once,
    // without running destructors, so the log line before it is the only trace.
    if (!base::start_background_thread(name, std::move(body), std::move(stop))) {
        startup_log().error("failed to spawn thread");
        std::abort();
    }
}

}  // namespace

// Example: with a stored selection "b", an owned list of "a" and "c" gives "a", since "b" is not
// owned. An owned list that is present but empty keeps "b" if the catalogue has it and otherwise
// gives an empty string, not the catalogue's first game.
std::string initial_selected_game_id(const std::optional<std::string>& launch_id,
                                     const core::state::config::LauncherConfig& config,
                                     const std::vector<api::GameEntry>& catalog) {
    // The launch id is returned as it came, without a look at the catalogue or the owned list.
    if (launch_id) return *launch_id;
    const std::string& stored = config.selected_game_id;
    // A missing owned list differs from an empty one: missing means ownership is not known and
    // falls through to the catalogue rules below.
    if (config.auth_user && config.auth_user->owned_game_ids) {
        const auto& owned = *config.auth_user->owned_game_ids;
        if (owned.empty()) return catalog_has(catalog, stored) ? stored : std::string();
        return contains(owned, stored) && catalog_has(catalog, stored) ? stored : owned.front();
    }
    if (catalog_has(catalog, stored)) return stored;
    return catalog.empty() ? std::string() : catalog.front().id;
}

// The hidden start is tested first, so it wins over an unfinished setup and the wizard does not
// open.
FirstWindow choose_first_window(bool setup_completed, bool start_hidden) {
    if (start_hidden) return FirstWindow::nothing;
    return setup_completed ? FirstWindow::primary : FirstWindow::setup_wizard;
}

void start_desktop_integration(base::Runtime& runtime, const core::state::config::LauncherConfig& config,
                               const AppServices& services, const core::state::Catalogue& catalogue) {
    // The games are taken once here, and the task below gets its own copy, so it reads neither
    // `catalogue` nor `config` from its thread.
    std::vector<api::GameEntry> catalog = catalogue.games();

    // 15. Desktop integration, except for a side-by-side profile.
    if (const auto& profile = base::active_profile()) {
        startup_log().warn({{"profile", *profile}},
                           "Running a side-by-side test profile (own accounts/config/logs, no system integration, no "
                           "self-update)");
    } else if (config.setup_completed) {
        // The entries' cache programs may take a while; the window does not wait for them.
        runtime.spawn_blocking([update = services.update, config, catalog] {
            // Each service function may be unset, and calling an empty std::function would throw.
            if (update->install_desktop_integration)
                update->install_desktop_integration(config.start_with_system, config.menu_shortcut);
            if (update->refresh_game_desktop_entries) update->refresh_game_desktop_entries(config, catalog);
        });
    }
}

SessionHandles make_session_handles() {
    // The source is given a copy of the slot pointer before the pointer is moved out, so both
    // handles refer to the same slot: a connection put in through one is seen through the other.
    auto realtime = std::make_shared<core::state::Slot<core::realtime::RealtimeConnectionPtr>>();
    auto sessions = std::make_shared<SessionSource>(realtime);
    return {std::move(realtime), std::move(sessions)};
}

// Also sets the base address for remote images, which is process-wide state and not part of the
// returned clients.
api::Clients make_launcher_clients(const core::state::config::LauncherConfig& config) {
    api::Clients clients = api::make_clients();
    core::desktop::remote_image::set_image_base_url(config.api_url);
    return clients;
}

StartedTray start_tray(const LaunchArguments& args) {
    // 23-24. The tray, and whether to start hidden in it.
    StartedTray started;
    if (args.start_hidden) {
        // Support is asked here only for a hidden start. Without a tray the user would have
        // neither a window nor an icon, so the request is dropped and the window shows.
        started.start_hidden = tray_supported();
        if (!started.start_hidden)
            startup_log().warn(
                "--silent requested but system tray is not supported or active on this desktop; starting with window "
                "visible.");
    }
    // The actions capture nothing and call the lifecycle functions when chosen, so the tray keeps
    // no reference to a window.
    auto tray =
        Tray::create({[] { restore_from_tray(std::nullopt); }, [] { request_shutdown("exit chosen from tray menu"); }});
    if (tray) {
        started.tray = std::move(*tray);
    } else {
        // A missing tray icon does not stop the start; `tray` stays null and callers have to test
        // it.
        startup_log().info("No tray icon: {}", tray.error());
    }
    return started;
}

void start_background_work(const sdk_server::SdkServerLinks& sdk, const net_bridge::NetBridgeLinks& bridge,
                           const AppServices& services) {
    // 28. Background threads: games' SDK connections, the network bridge, a second start's
    // commands and the legacy hosting notices.
    services.game->spawn_sdk_server_thread(sdk);
    services.bridge->init_net_bridge(bridge);
    // Without a listener there is nothing to serve and the thread is not started.
    if (auto listener = core::desktop::instance::take_instance_listener()) {
        namespace instance = core::desktop::instance;
        spawn_thread(
            "instance-cmds",
            [listener = std::move(*listener)]() mutable {
                // The listener is moved out of the closure, so this body can run only once. The
                // inner callback does no work itself but posts each command to the UI thread,
                // which decides whether it is taken or refused.
                instance::serve_instance_commands(
                    std::move(listener), [](instance::InstanceCommand command, instance::InstanceReply reply) {
                        // Answered from the event loop itself: a command posted to a loop that has ended is
                        // never run, and its reply, dropped unanswered, tells the start to wait.
                        base::post_to_ui([command = std::move(command), reply = std::move(reply)]() mutable {
                            if (take_instance_command(command.launch_game_id, command.show))
                                reply.taken();
                            else
                                reply.refused();
                        });
                    });
            },
            [] { instance::stop_instance_commands(); });
    }
    // Shared by the serving and the stopping callable below, so the listener lives until both are
    // gone, whichever ends last.
    auto hosting = std::make_shared<core::realtime::hosting::HostingListener>(
        core::realtime::hosting::kHostingPort,
        [games = sdk.games] {
            // With no game running, the session is returned as constructed, without a game id or
            // token from here.
            core::realtime::hosting::RunningSession session;
            if (const auto running = games->running_game()) {
                session.game_id = running->game_id;
                session.ipc_token = running->ipc_token;
            }
            return session;
        },
        [bridge = services.bridge](const std::string& game_id, const std::string& address) {
            bridge->register_hosted_game(game_id, address);
        });
    spawn_thread(
        "hosting-listen", [hosting] { hosting->serve(); }, [hosting] { hosting->stop(); });
}

}  // namespace halvenport::app

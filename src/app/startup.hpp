#pragma once

#include "app/args.hpp"
#include "app/context.hpp"
#include "app/services.hpp"
#include "base/runtime.hpp"
#include "core/config.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvenport {

namespace ui {
class MainWindow;
}

// The game selected in the library when the launcher starts: a launch id wins; else the stored
// selection when the stored user owns it (or owns nothing) and the catalogue knows it; else the
// first owned game; without a stored user's owned list, the stored selection when known, else the
// catalogue's first game.
std::string initial_selected_game_id(const std::optional<std::string>& launch_id,
                                     const core::config::LauncherConfig& config,
                                     const std::vector<api::GameEntry>& catalog);

enum class FirstWindow {
    setup_wizard,  // setup not completed, visible start
    nothing,       // hidden start (tray only), or setup not completed while hidden
    primary,       // the main window when signed in, else the login window
};

FirstWindow choose_first_window(bool setup_completed, bool start_hidden);

class Tray;
class MemoryTrim;

// Everything start-up built that lives until the event loop ends.
struct Launcher {
    std::shared_ptr<handlers::HandlerContext> context;
    handlers::Services services;
    std::shared_ptr<Tray> tray;
    std::shared_ptr<MemoryTrim> memory_trim;
};

// The launcher's start-up between the main window's creation and the event loop, in order: shared
// state, session restore, handler registrations, background threads and the first window.
Launcher start_launcher(const LaunchArguments& args, base::Runtime& runtime, ui::MainWindow& main_window,
                        core::config::LauncherConfig config, handlers::Services services);

}  // namespace halvenport

#pragma once

// What the library, store and system areas reach of the main window, as the composition root gives it
// to them: the areas' controllers take their page states and these adapters, and the main window keeps
// them. The window's top bar, its menus and its page switches are written here, not in an area.

#include "app/game_session.hpp"
#include "core/state/catalogue.hpp"
#include "core/state/config.hpp"
#include "core/state/config_file.hpp"
#include "core/state/secrets.hpp"
#include "launcher/launcher_services.hpp"
#include "library/game_settings_controller.hpp"
#include "social/presence_controller.hpp"
#include "ui/toasts.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvenport::launcher {
class MainWindowState;
}  // namespace halvenport::launcher

namespace halvenport::ui {
class FileChooser;
}  // namespace halvenport::ui

namespace halvenport::library {
class LibraryServiceLinks;
}

namespace halvenport::store {
struct StoreServiceLinks;
}

namespace halvenport::system {
struct UpdateServiceLinks;
}

namespace halvenport::launcher {

// What the library page runs with: the game session its games start through, and the launcher
// update it offers.
struct LibraryWindowLinks {
    app::game_session::GameSessionLinks game_session;
    core::state::SharedSlot<core::desktop::LauncherUpdate> pending_update;
};

// What the store page runs with: its requests go through `client` for the signed-in session.
struct StoreWindowLinks {
    base::Runtime* runtime = nullptr;
    std::shared_ptr<const app::SessionSource> sessions;
    api::HttpClient client;
};

// What the settings window and the setup wizard open over: the launcher's switches and the library
// folders in `config`, the desktop's file chooser and the signed-in session.
struct SetupWizardOpenLinks {
    base::Runtime* runtime = nullptr;
    std::shared_ptr<const core::state::Catalogue> catalogue;
    std::shared_ptr<const core::state::ConfigFile> config;
    std::shared_ptr<ui::FileChooser> file_chooser;
    std::shared_ptr<const app::SessionSource> sessions;
};

// What the About window and the update commands run with.
struct AboutWindowLinks {
    base::Runtime* runtime = nullptr;
    core::state::SharedSlot<core::desktop::LauncherUpdate> pending_update;
};

// The user's presence as `win` shows it: the account area's status keys and the library's hosting mark;
// nothing once the window is gone.
std::shared_ptr<social::PresenceWindowLinks> main_window_presence(launcher::MainWindowState& win);

// What the game properties windows reach of `win`: its engine, its library page and its raising; the
// library controller adds its branch switches.
library::GameSettingsMainWindowLinks game_settings_main_window_links(launcher::MainWindowState& win);

// Makes the library controller on `win`'s library and downloads pages, kept with the window, and
// records it in `made`; the library page starts games through `game`, updates the launcher through
// `update`, and shows its toasts through `toasts`, and its properties windows keep beta access codes in
// `vault`; the library's part of `config` is its to change, and `launch_game` the game a launch request selects first.
// The top bar's update buttons reach the controller.
void register_library_callbacks(
    launcher::MainWindowState& win, const LibraryWindowLinks& links, library::LibraryServiceLinks& made,
    const std::shared_ptr<const app::GameServices>& game, const std::shared_ptr<const app::UpdateServices>& update,
    std::shared_ptr<ui::Toasts> toasts, std::shared_ptr<const core::state::ConfigFile> config,
    std::optional<std::string> launch_game, core::state::secrets::Vault& vault = core::state::secrets::process_vault());

// Makes the store and checkout controllers on `win`'s store page, kept with the window, and records
// them in `made`; a purchase reaches `account` and `library`, the wishlist's and the checkout's toasts
// `toasts`, and the web app's pages open through `open_web_app_page`.
void register_store_callbacks(launcher::MainWindowState& win, const StoreWindowLinks& links,
                              store::StoreServiceLinks& made,
                              const std::shared_ptr<const account::AccountServices>& account,
                              const std::shared_ptr<const library::LibraryServices>& library,
                              std::shared_ptr<ui::Toasts> toasts,
                              std::function<void(std::string_view path)> open_web_app_page,
                              std::shared_ptr<const core::state::ConfigFile> config);

// What the setup wizard's finish does for a signed-in user: the main window shows the stored user,
// signed in, and `show` brings it up.
std::function<void(const core::state::config::LauncherConfig&)> signed_in_hand_over(
    launcher::MainWindowState& win, std::weak_ptr<const account::AccountServices> account, std::function<void()> show);

// Serves the main window's `open_settings`: the settings window's controller, kept with the window; it
// tells its answers through `toasts`.
void register_settings_callbacks(launcher::MainWindowState& win, const SetupWizardOpenLinks& links,
                                 const LauncherServices& services, std::shared_ptr<ui::Toasts> toasts);

// Serves the main window's `open_system_info`: the system information window's controller, kept with
// the window.
void register_system_info_callbacks(launcher::MainWindowState& win, base::Runtime& runtime,
                                    std::shared_ptr<const core::state::ConfigFile> config);

// Fills the update slice's members that open the setup wizard on `main_window` and run the update
// commands; they reach the other slices through `services`, and the commands through the returned record.
std::shared_ptr<system::UpdateServiceLinks> install_system_services(launcher::MainWindowState& main_window,
                                                                    const LauncherServices& services);

// Serves the main window's About entry: the update commands on its top bar (recorded in `commands`)
// and the About window's controller, kept with the window; the commands tell their answers through
// `toasts`.
void register_about_window_callbacks(launcher::MainWindowState& win, const AboutWindowLinks& links,
                                     const LauncherServices& services, system::UpdateServiceLinks& commands,
                                     std::shared_ptr<ui::Toasts> toasts);

}  // namespace halvenport::launcher

#pragma once

// The user's side of launcher updates outside the updater window: update-now, the manual check with
// its toasts, the launcher-update button's states, and the About window. UI thread only; the checks
// run as tasks on the runtime.

#include "app/context.hpp"
#include "app/services.hpp"

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace halvenport::ui {
class AboutWindowState;
class MainWindowState;
}  // namespace halvenport::ui

namespace halvenport::handlers::launcher_update {

struct UpdateCommandDeps {
    std::shared_ptr<const ShellServices> shell;
    std::shared_ptr<const UpdateServices> update;
    // A game runs, or a game download is being prepared or transferred (a paused one does not count).
    std::function<bool()> game_or_download_active;
    std::function<void()> record_update_check_time;
    // How long "Launcher Atualizado" stays on the button, and how long the found toast shows before
    // the updater window opens.
    std::chrono::milliseconds label_reset_delay{3000};
    std::chrono::milliseconds open_delay{600};
};

// Installs the pending update now, or looks for one first; refused while a game or download runs.
void update_launcher_now(ui::MainWindowState& win, const HandlerContext& context, const UpdateCommandDeps& deps);

// The check the user asked for: toasts for every outcome, and the updater for a found update.
void check_for_launcher_update(ui::MainWindowState& win, const HandlerContext& context, const UpdateCommandDeps& deps);

struct AboutDeps {
    UpdateCommandDeps commands;
    // The About window, made hidden; the error says why not.
    std::function<std::expected<ui::AboutWindowState*, std::string>()> create_window;
    std::function<void(const std::string& address)> open_url;
};

// Creates the About window on first use (then keeps it), fills it and shows it.
void show_about_window(ui::MainWindowState& win, const HandlerContext& context, const AboutDeps& deps);
// The kept About window, if it has been made.
ui::AboutWindowState* about_window();

// Serves the main window's About entry.
void register_about_window_callbacks(ui::MainWindowState& win, const HandlerContext& context, AboutDeps deps);

// Fills `update`'s update-now, manual check and About members; the commands reach the shell's toasts,
// the update members and the lifecycle.
void install_update_command_services(const std::shared_ptr<UpdateServices>& update,
                                     const std::shared_ptr<const ShellServices>& shell);

}  // namespace halvenport::handlers::launcher_update

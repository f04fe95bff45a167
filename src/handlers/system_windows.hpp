#pragma once

// The system area's windows as the launcher wires them: each controller made when the main window's
// callbacks are registered (the setup wizard when it is first opened), kept by the main window and
// reached from its entries.

#include "app/services.hpp"
#include "core/config.hpp"

#include <functional>
#include <memory>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::system {
class LauncherUpdateCommands;
}

namespace halvenport::handlers::system_windows {

// What the setup wizard's finish does for a signed-in user: the main window shows the stored user,
// signed in, and `show` brings it up.
std::function<void(const core::config::LauncherConfig&)> signed_in_hand_over(
    ui::MainWindowState& win, std::weak_ptr<const AccountServices> account, std::function<void()> show);

// Serves the main window's `open_settings`: the settings window's controller, kept with the window; it
// tells its answers through `toasts`.
void register_settings_callbacks(ui::MainWindowState& win, const HandlerContext& context, const Services& services,
                                 std::shared_ptr<ui::Toasts> toasts);

// Serves the main window's `open_system_info`: the system information window's controller, kept with
// the window.
void register_system_info_callbacks(ui::MainWindowState& win, const HandlerContext& context);

// The main window's update commands once the About registration made them; the update slice's
// members reach them here.
struct UpdateCommandsMade {
    std::weak_ptr<system::LauncherUpdateCommands> commands;
};

// Fills the update slice's members that open the setup wizard and run the update commands; they reach
// the other slices through `services`, and the commands through the returned record.
std::shared_ptr<UpdateCommandsMade> install_system_services(const Services& services);

// Serves the main window's About entry: the update commands on its top bar (recorded in `commands`)
// and the About window's controller, kept with the window; the commands tell their answers through
// `toasts`.
void register_about_window_callbacks(ui::MainWindowState& win, const HandlerContext& context, const Services& services,
                                     UpdateCommandsMade& commands, std::shared_ptr<ui::Toasts> toasts);

}  // namespace halvenport::handlers::system_windows

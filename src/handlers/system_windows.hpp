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

namespace halvenport::handlers::system_windows {

// What the setup wizard's finish does for a signed-in user: the main window shows the stored user,
// signed in, and `show` brings it up.
std::function<void(const core::config::LauncherConfig&)> signed_in_hand_over(
    ui::MainWindowState& win, std::weak_ptr<const AccountServices> account, std::function<void()> show);

// Serves the main window's `open_settings`: the settings window's controller, kept with the window.
void register_settings_callbacks(ui::MainWindowState& win, const HandlerContext& context, const Services& services);

// Serves the main window's `open_system_info`: the system information window's controller, kept with
// the window.
void register_system_info_callbacks(ui::MainWindowState& win, const HandlerContext& context);

// Fills the update slice's members that open the setup wizard and About windows, and its update
// commands; they reach the other slices through `services`.
void install_system_services(const Services& services);

}  // namespace halvenport::handlers::system_windows

#pragma once

// Accounts and the session: sign-in and registration from the login window and from the main
// window's account dialogs, session activation, the login window with the remembered accounts,
// account switching, sign-out, the friends and inventory data of a session, and the profile page.

#include "app/context.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvenport::ui {
class LoginWindowState;
class MainWindowState;
}  // namespace halvenport::ui

namespace halvenport::handlers::auth {

// How the login window and the main window are shown and hidden; tests stand in for the window system.
struct WindowHost {
    // Creates the login window's state and window; nullptr (with the error logged) when it cannot.
    std::function<ui::LoginWindowState*()> create_login_window;
    std::function<bool(ui::LoginWindowState&)> show_login;
    std::function<void(ui::LoginWindowState&)> hide_login;
    std::function<void(ui::LoginWindowState&)> minimize_login;
    std::function<bool(ui::MainWindowState&)> show_main;
    std::function<void(ui::MainWindowState&)> hide_main;
    std::function<void(std::string_view reason)> request_shutdown;
};

// The host of the running launcher: QML windows in the main window's engine and the lifecycle's quit.
WindowHost desktop_window_host(const HandlerContext& context);

// Fills the account area and the own profile page from the configuration's user, or resets them to
// the signed-out defaults.
void apply_user_to_main_window(ui::MainWindowState& win, const core::config::LauncherConfig& config, bool online,
                               bool in_game, const Services& services);

// Registers the main window's account, dialog, profile and toast callbacks, and keeps what the login
// window's callbacks need for the rest of the process.
void register_main_window_auth_callbacks(ui::MainWindowState& win, const HandlerContext& context, WindowHost host);

// Shows the login window (created on first use) with the remembered accounts; hides it on quit.
void show_login_window();
void hide_login_window();
// The login window while it exists (tests).
ui::LoginWindowState* login_window();

// The friends list of the session: stored for the realtime filter, then shown in the friends panel.
void spawn_friends_refresh(ui::MainWindowState& win, const HandlerContext& context);

void show_inventory_rows(ui::MainWindowState& win, const std::vector<api::InventoryItem>& items);

// The profile page from a fetched profile.
void show_profile(ui::MainWindowState& win, const api::FullProfileData& profile, const Services& services);

}  // namespace halvenport::handlers::auth

namespace halvenport::handlers {

// Sets the seams this module fills (toasts, the account area, the login window, the realtime
// connection, inventory rows, the profile, the account callbacks and the friends data). Call it
// after every other seam is set: some of these capture the others.
void install_account_services(Services& services);

}  // namespace halvenport::handlers

#pragma once

// Accounts and the session: sign-in and registration from the login window and from the main
// window's account dialogs, session activation, the login window with the remembered accounts,
// account switching, sign-out, and the friends and inventory data of a session.

#include "app/context.hpp"
#include "app/session_tasks.hpp"
#include "handlers/realtime.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvenport::ui {
class LoginWindowState;
class MainWindowState;
}  // namespace halvenport::ui

namespace halvenport::handlers {

// What sign-in, sign-out and the profile page call in the other areas.
struct AuthServices {
    std::shared_ptr<const ShellServices> shell;
    std::shared_ptr<const AccountServices> account;
    std::shared_ptr<const LibraryServices> library;
    std::shared_ptr<const InboxServices> inbox;
    SessionTaskServices session_tasks;
    std::shared_ptr<const SocialServices> social;
};

// The slices the account slice's members reach, held weakly (services.hpp).
struct AccountLinks {
    std::weak_ptr<const ShellServices> shell;
    std::weak_ptr<const AccountServices> account;
    std::weak_ptr<const LibraryServices> library;
    std::weak_ptr<const InboxServices> inbox;
    std::weak_ptr<const AvatarServices> avatar;
    SessionTaskLinks session_tasks;
    realtime::RealtimeLinks realtime;

    AuthServices lock() const {
        return {shell.lock(), account.lock(),       library.lock(),
                inbox.lock(), session_tasks.lock(), realtime.social.lock()};
    }
};

}  // namespace halvenport::handlers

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
// A signed-out window's inbox is emptied; a user's avatar picture is loaded.
void apply_user_to_main_window(ui::MainWindowState& win, const core::config::LauncherConfig& config, bool online,
                               bool in_game, const InboxServices& inbox, const AvatarServices& avatar);

// Registers the main window's account, dialog and toast callbacks, and keeps what the login
// window's callbacks need for the rest of the process.
void register_main_window_auth_callbacks(ui::MainWindowState& win, const HandlerContext& context, AuthServices services,
                                         WindowHost host);

// Shows the login window (created on first use) with the remembered accounts; hides it on quit.
void show_login_window();
void hide_login_window();
// The login window while it exists (tests).
ui::LoginWindowState* login_window();

}  // namespace halvenport::handlers::auth

namespace halvenport::handlers {

// Fills `account` (the account area, the login window, the realtime connection, the account
// callbacks and the friends data). The members reach the slices of `links` when
// they are called, so the other slices may be filled before or after.
void install_account_services(const std::shared_ptr<AccountServices>& account, const AccountLinks& links);

}  // namespace halvenport::handlers

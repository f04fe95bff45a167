#pragma once

// The account area as the launcher wires it: the account controller kept with the main window's
// account area, the login window's host, and what signing in and out changes in the rest of the main
// window until those areas have their own controllers.

#include "account/account_controller.hpp"
#include "app/context.hpp"
#include "app/session_tasks.hpp"
#include "handlers/realtime.hpp"

#include <memory>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers {

// What sign-in, sign-out and the account area call in the other areas.
struct AuthServices {
    std::shared_ptr<const AccountServices> account;
    std::shared_ptr<const LibraryServices> library;
    std::shared_ptr<const InboxServices> inbox;
    SessionTaskServices session_tasks;
    std::shared_ptr<const SocialServices> social;
};

// The slices the account slice's members reach, held weakly (services.hpp).
struct AccountLinks {
    std::weak_ptr<const InboxServices> inbox;
    std::weak_ptr<const AvatarServices> avatar;
    // What subscribes to each session the account opens; the composition root fills it.
    std::shared_ptr<const realtime::SessionSubscribers> session_subscribers;
};

}  // namespace halvenport::handlers

namespace halvenport::handlers::auth {

// The host of the running launcher: QML windows in the main window's engine and the lifecycle's quit.
account::WindowHost desktop_window_host(const HandlerContext& context);

// Fills the account area and the own profile page from the configuration's user, or resets them to
// the signed-out defaults.
// A signed-out window's inbox is emptied; a user's avatar picture is loaded.
void apply_user_to_main_window(ui::MainWindowState& win, const core::config::LauncherConfig& config, bool online,
                               bool in_game, const InboxServices& inbox, const AvatarServices& avatar);

// Makes the account controller for the main window's account area, kept with it; the login window
// is the controller's, created on first use.
std::shared_ptr<account::AccountController> register_main_window_auth_callbacks(ui::MainWindowState& win,
                                                                                const HandlerContext& context,
                                                                                AuthServices services,
                                                                                account::WindowHost host);

}  // namespace halvenport::handlers::auth

namespace halvenport::handlers {

// The controller of the main window's account area, once start-up made it; the login window's calls
// reach it here.
struct AccountMade {
    std::weak_ptr<account::AccountController> controller;
};

// Fills `account` (the account area, the login window, the realtime connection and the friends
// data); the user is shown in `win`. The members reach the slices of `links` when they are called, so
// the other slices may be filled before or after, and the account controller through the returned
// record.
std::shared_ptr<AccountMade> install_account_services(const std::shared_ptr<AccountServices>& account,
                                                      const AccountLinks& links, ui::MainWindowState& win);

}  // namespace halvenport::handlers

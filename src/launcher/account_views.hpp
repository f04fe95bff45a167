#pragma once

// The account area on the main window, as the composition root connects it: the account controller
// kept with the window's account area, and what signing in and out shows in the rest of the main window
// (the account area with the own profile, the friends panel, the chat and the inventory).

#include "account/account_controller.hpp"
#include "account/account_wiring.hpp"
#include "account/interface/account_services.hpp"
#include "app/session_tasks.hpp"
#include "launcher/realtime.hpp"
#include "library/interface/library_services.hpp"
#include "profile/interface/avatar_services.hpp"
#include "social/interface/social_services.hpp"
#include "social/presence_controller.hpp"

#include <memory>

namespace halvenport::launcher {
class MainWindowState;
}  // namespace halvenport::launcher

namespace halvenport::auth {

// What sign-in, sign-out and the account area call in the other areas.
struct AuthServices {
    std::shared_ptr<const account::AccountServices> account;
    std::shared_ptr<const library::LibraryServices> library;
    std::shared_ptr<const account::InboxServices> inbox;
    std::shared_ptr<SessionReports> session_reports;
    std::shared_ptr<const social::SocialServices> social;
};

// The slices the account slice's members reach, held weakly (services.hpp).
struct AccountLinks {
    std::weak_ptr<const account::InboxServices> inbox;
    std::weak_ptr<const profile::AvatarServices> avatar;
    // What subscribes to each session the account opens; the composition root fills it.
    std::shared_ptr<const realtime::SessionSubscribers> session_subscribers;
};

// What the main window's account controller runs with: the session it opens on sign-in, the session
// tasks it starts, and the configuration file whose account record it writes.
struct MainWindowAuthLinks {
    account::SessionOpenLinks session_open;
    SessionTaskLinks session_tasks;
    std::shared_ptr<const core::state::ConfigFile> config;
};

// The user's presence as `win` shows it: the account area's status keys and the library's hosting mark;
// nothing once the window is gone.
std::shared_ptr<social::PresenceView> main_window_presence(launcher::MainWindowState& win);

// Makes the account controller for the main window's account area, kept with it; the login window
// is the controller's, created on first use.
std::shared_ptr<account::AccountController> register_main_window_auth_callbacks(launcher::MainWindowState& win,
                                                                                const MainWindowAuthLinks& links,
                                                                                AuthServices services,
                                                                                account::WindowHost host);

// Fills `account` (the account area, the login window, the realtime connection and the friends
// data); the user is shown in `win`. The members reach the slices of `links` when they are called, so
// the other slices may be filled before or after, and the account controller through the returned
// record.
std::shared_ptr<account::AccountMade> install_account_services(const std::shared_ptr<account::AccountServices>& account,
                                                               const AccountLinks& links,
                                                               launcher::MainWindowState& win);

}  // namespace halvenport::auth

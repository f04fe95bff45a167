#pragma once

// The account area on the main window: the account controller kept with the window's account area,
// what signing in and out shows in the rest of the main window (the account area with the own profile,
// the library, the friends), and the account slice's member that shows the signed-in user.

#include "account/account_controller.hpp"
#include "account/account_wiring.hpp"
#include "account/inbox.hpp"
#include "account/inbox_feed.hpp"
#include "account/interface/account_services.hpp"
#include "account/interface/inbox_panels_state.hpp"
#include "app/session_tasks.hpp"
#include "library/interface/library_services.hpp"
#include "profile/interface/avatar_services.hpp"
#include "profile/interface/own_profile.hpp"
#include "social/interface/social_services.hpp"

#include <memory>

namespace halvenport::account {

class AccountState;

// What sign-in, sign-out and the account area call in the other areas.
struct SignInLinks {
    std::shared_ptr<const AccountServices> account;
    std::shared_ptr<const library::LibraryServices> library;
    std::shared_ptr<const InboxServices> inbox;
    std::shared_ptr<app::SessionReportLinks> session_reports;
    std::shared_ptr<const social::SocialServices> social;
};

// The slices the account slice's members reach, held weakly (services.hpp).
struct SignedInUserLinks {
    std::weak_ptr<const InboxServices> inbox;
    std::weak_ptr<const profile::AvatarServices> avatar;
};

// What the main window's account controller runs with: the session it opens on sign-in, the session
// tasks it starts, and the configuration file whose account record it writes.
struct MainWindowAccountLinks {
    SessionOpenLinks session_open;
    app::SessionTaskLinks session_tasks;
    std::shared_ptr<const core::state::ConfigFile> config;
};

// Makes the account controller for the main window's account area `page`, kept with it; the login
// window is the controller's, created on first use.
std::shared_ptr<AccountController> register_account_callbacks(AccountState& page, const MainWindowAccountLinks& links,
                                                              SignInLinks services, AccountWindowLinks host);

// The account area's start on the main window: its controller on `page` (register_account_callbacks)
// and the inbox of `top_bar` over `inbox_links` and `feed`.
std::shared_ptr<AccountController> start(AccountState& page, InboxPanelsState& top_bar,
                                         const MainWindowAccountLinks& links, SignInLinks services,
                                         AccountWindowLinks host, const inbox::InboxLinks& inbox_links, InboxFeed feed);

// Fills `account`'s login window members and the member that shows the user in `page` and in
// `own_profile`. The members reach the slices of `links` when they are called, so the other slices may
// be filled before or after, and the account controller through the returned record.
std::shared_ptr<AccountServiceLinks> install_account_services(const std::shared_ptr<AccountServices>& account,
                                                              const SignedInUserLinks& links, AccountState& page,
                                                              std::shared_ptr<profile::OwnProfile> own_profile);

}  // namespace halvenport::account

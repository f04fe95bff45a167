#pragma once

// The signed-in user as the main window shows it: the account area and the own profile, filled from
// the configuration's user on each sign-in, or reset to their signed-out defaults.

#include "account/interface/account_services.hpp"
#include "core/state/config.hpp"
#include "profile/interface/avatar_services.hpp"
#include "profile/interface/own_profile.hpp"

namespace halvenport::account {

class AccountState;

// A signed-out window's inbox is emptied; a user's avatar picture is loaded through `avatar`.
void show_signed_in_user(AccountState& account, profile::OwnProfile& own_profile,
                         const core::state::config::LauncherConfig& config, bool online, bool in_game,
                         const InboxServices& inbox, const profile::AvatarServices& avatar);

}  // namespace halvenport::account

#pragma once

// What the store asks of the account area: the signed-in user shown again after a purchase, and the
// account dialog for a signed-out user.

#include "core/config.hpp"

namespace halvenport::account {

class AccountView {
public:
    virtual ~AccountView() = default;

    // Shows the user of `config` (name, wallet, games) in the main window, online. UI thread.
    virtual void show_user(const core::config::LauncherConfig& config) = 0;
    // Opens the account dialog, where a signed-out user signs in. UI thread.
    virtual void open_account_dialog() = 0;
};

}  // namespace halvenport::account

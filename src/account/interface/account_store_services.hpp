#pragma once

// What the store asks of the account area: the user a purchase changed, kept and shown again, and the
// account dialog for a signed-out user.

#include "api/records/account.hpp"
#include "core/state/config.hpp"

#include <optional>

namespace halvenport::app {
class Session;
}  // namespace halvenport::app

namespace halvenport::account {

class AccountStoreServices {
public:
    virtual ~AccountStoreServices() = default;

    // A purchase asked for by `asked` went through and the backend sent the user after it: the account
    // keeps it (games, wallet) while `asked` is still the current session and returns the record it
    // saved; none when the session changed meanwhile. Any thread.
    virtual std::optional<core::state::config::LauncherConfig> keep_purchased_user(const app::Session& asked,
                                                                                   const api::AuthUserInfo& user) = 0;
    // Shows the user of `config` (name, wallet, games) in the main window, online. UI thread.
    virtual void show_user(const core::state::config::LauncherConfig& config) = 0;
    // Opens the account dialog, where a signed-out user signs in. UI thread.
    virtual void open_account_dialog() = 0;
};

}  // namespace halvenport::account

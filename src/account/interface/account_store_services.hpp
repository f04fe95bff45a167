#pragma once

// What the store asks of the account area: the user a purchase changed, kept and shown again, and the
// account dialog for a signed-out user.

#include "api/records/account.hpp"
#include "core/state/config.hpp"
#include "core/state/config_file.hpp"

#include <optional>

namespace halvenport::app {
class Session;
}  // namespace halvenport::app

namespace halvenport::account {

class AccountStoreServices {
public:
    virtual ~AccountStoreServices() = default;

    // Numbers a request whose reply is the user (a purchase, a fetch of the account) as it leaves. Any
    // thread.
    virtual core::state::AccountRequest ask_for_user() = 0;
    // A purchase or fetch asked for by `asked` as `request` went through and the backend sent the user
    // after it: the account keeps it (games, wallet) while `asked` is still the current session and no
    // later request's reply is kept, and returns the record as it then stands (with this user, or with
    // the newer reply's that `auth_user_reply` names); none when the session changed meanwhile. Any thread.
    virtual std::optional<core::state::config::LauncherConfig> keep_purchased_user(const app::Session& asked,
                                                                                   core::state::AccountRequest request,
                                                                                   const api::AuthUserInfo& user) = 0;
    // Shows the user of `config` (name, wallet, games) in the main window, online. UI thread.
    virtual void show_user(const core::state::config::LauncherConfig& config) = 0;
    // Opens the account dialog, where a signed-out user signs in. UI thread.
    virtual void open_account_dialog() = 0;
};

}  // namespace halvenport::account

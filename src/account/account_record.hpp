#pragma once

// The signed-in user's record as other areas' replies change it: a purchase hands back the user with
// their games and wallet after it, a saved profile its texts and picture, and the account keeps them for
// the session that asked.

#include "account/interface/stored_user.hpp"
#include "api/records/account.hpp"
#include "app/session.hpp"
#include "core/state/config.hpp"
#include "core/state/config_file.hpp"

#include <memory>
#include <optional>

namespace halvenport::account {

// Saves `user`, the reply to `request`, as the signed-in user while `asked` is still the current session and
// the record holds no reply of a later request, so an older reply never undoes a newer one;
// returns the record as it then stands (its `auth_user_reply` tells whose user it holds), none when the
// session changed meanwhile, so a late reply never lands in another account's record. A failed write keeps
// the record in memory, as every save does.
std::optional<core::state::config::LauncherConfig> keep_user_of_session(const core::state::AccountRecordWriter& record,
                                                                        const app::Session& asked,
                                                                        core::state::AccountRequest request,
                                                                        const api::AuthUserInfo& user);

// The stored user as the profile changes it, written through the account's `record`.
std::shared_ptr<const StoredUser> make_stored_user(core::state::AccountRecordWriter record);

}  // namespace halvenport::account

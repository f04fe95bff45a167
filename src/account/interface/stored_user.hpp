#pragma once

// What the other areas change of the signed-in user's stored record: the profile's saved texts and the
// new picture. The account area is the record's one writer; the others hand it the change, numbered as
// its request left, so a fetch of the whole user sent before the change never takes it back.

#include "api/records/account.hpp"
#include "core/state/config_file.hpp"

#include <functional>
#include <optional>

namespace halvenport::app {
class Session;
}  // namespace halvenport::app

namespace halvenport::account {

class StoredUser {
public:
    virtual ~StoredUser() = default;

    // Numbers a change of the user as its request leaves, in the order of every other account request
    // (a fetch of the user, a purchase). Any thread.
    virtual core::state::AccountRequest ask() const = 0;
    // Applies `edit`, what the reply to `request` says, to the stored signed-in user and saves, while
    // `asked` is still the current session, someone is signed in and the record holds no reply of a
    // request that left later; otherwise nothing is changed or saved. Returns the stored user as it then
    // stands (with this change, or with the newer reply's), none once `asked` is no longer current or
    // nobody is signed in. A failed write keeps the change in memory, as every save does. Any thread.
    virtual std::optional<api::AuthUserInfo> change_user_of_session(
        const app::Session& asked, core::state::AccountRequest request,
        const std::function<void(api::AuthUserInfo&)>& edit) const = 0;
};

}  // namespace halvenport::account

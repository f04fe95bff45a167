#pragma once

// What the other areas change of the signed-in user's stored record: the profile's saved texts and the
// new picture. The account area is the record's one writer; the others hand it the change.

#include "api/records/account.hpp"

#include <functional>

namespace halvenport::app {
class Session;
}  // namespace halvenport::app

namespace halvenport::account {

class StoredUser {
public:
    virtual ~StoredUser() = default;

    // Applies `edit` to the stored signed-in user and saves, while `asked` is still the current session
    // and someone is signed in; otherwise nothing is changed or saved. A failed write keeps the change
    // in memory, as every save does. Any thread.
    virtual void change_user_of_session(const app::Session& asked,
                                        const std::function<void(api::AuthUserInfo&)>& edit) const = 0;
};

}  // namespace halvenport::account

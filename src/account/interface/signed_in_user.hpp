#pragma once

// What the other areas change of the signed-in user as the account area shows it (the top bar and
// the account popup).

#include <string>

namespace halvenport::account {

class SignedInUser {
public:
    virtual ~SignedInUser() = default;

    // The name shown for the signed-in user.
    virtual void show_display_name(const std::string& display_name) = 0;
    // The user's new picture: the old one goes at once and the new one loads; an empty address loads none.
    virtual void show_avatar(const std::string& avatar_url) = 0;
};

}  // namespace halvenport::account

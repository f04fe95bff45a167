#pragma once

// What the other areas change of the signed-in user as the account area shows it (the top bar and
// the account popup).

#include "ui/image_ref.hpp"

#include <string>

namespace halvenport::account {

class SignedInUser {
public:
    virtual ~SignedInUser() = default;

    // The name shown for the signed-in user.
    virtual void show_display_name(const std::string& display_name) = 0;
    // The user's new picture: the old one goes at once and the new one loads; an empty address loads none.
    virtual void show_avatar(const std::string& avatar_url) = 0;
    // The user's picture, once loaded.
    virtual void show_avatar_image(const ui::ImageRef& image) = 0;
    // The effective presence key the top bar shows ("online", "in_game", "offline", ...).
    virtual void show_presence_status(const std::string& status) = 0;
};

}  // namespace halvenport::account

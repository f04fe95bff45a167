#pragma once

// How the profile area has a user's picture loaded: the image cache fetches it in the background.

#include <string>

namespace halvenport::profile {

class AvatarImages {
public:
    virtual ~AvatarImages() = default;

    // Loads the picture at `avatar_url` into the profile page while it still shows `user_id`; an
    // empty address loads nothing.
    virtual void load_profile_avatar(const std::string& avatar_url, const std::string& user_id) = 0;
};

}  // namespace halvenport::profile

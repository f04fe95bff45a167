#pragma once

// What the other areas and the composition root call of the profile area's avatar pictures.

#include <functional>
#include <string>

namespace halvenport::profile {

// Avatar pictures and the image cache.
struct AvatarServices {
    // Loads an avatar picture in the background into avatar_image, or profile_avatar_image of the
    // profile with that user id; an empty address loads nothing.
    std::function<void(const std::string& avatar_url)> load_user_avatar_image;
    std::function<void(const std::string& avatar_url, const std::string& user_id)> load_profile_avatar_image;
    std::function<void()> prune_image_cache;
};

}  // namespace halvenport::profile

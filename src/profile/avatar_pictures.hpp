#pragma once

// The avatars of the signed-in user and of the profile on show, and the image cache behind them. They
// come through the main window's image loader (ui/images.hpp). UI thread only.

#include <functional>
#include <memory>
#include <string>

namespace halvenport::account {
class SignedInUser;
}  // namespace halvenport::account

namespace halvenport::ui {
class ImageLoader;
}  // namespace halvenport::ui

namespace halvenport::profile {

class ProfileState;
struct AvatarServices;

// The signed-in user's avatar shown on `user` through `loader` (none: nothing); only under the https
// API base's avatar route. With `latest`, the picture shows only while `avatar_url` is still the last
// one asked for: the last account's picture that arrives after a switch stays out of the top bar.
void load_user_avatar_image(ui::ImageLoader* loader, std::shared_ptr<account::SignedInUser> user,
                            const std::string& avatar_url, std::shared_ptr<const std::string> latest = nullptr);
// A profile's avatar into the page's profile_avatar_image, dropped when another profile is on show by then.
void load_profile_avatar_image(ui::ImageLoader* loader, ProfileState& page, const std::string& avatar_url,
                               const std::string& user_id);

// Fills the avatar slice: the pictures go to `user` and into `page` through the loader `loader`
// returns when one is asked for, and the image cache is pruned and pointed at the API base.
void install_avatar_picture_services(profile::AvatarServices& avatar, std::shared_ptr<account::SignedInUser> user,
                                     ProfileState& page, std::function<ui::ImageLoader*()> loader);

}  // namespace halvenport::profile

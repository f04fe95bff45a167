#pragma once

// The account's pictures: the avatars of the user and of the profile on show. They come through the
// window's image loader (ui/images.hpp). UI thread only.

#include "app/services.hpp"
#include "ui/row_types.hpp"

#include <QList>
#include <QString>

#include <string>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers::images {

// The signed-in user's avatar into account().avatar_image; only under the https API base's avatar route.
void load_user_avatar_image(ui::MainWindowState& win, const std::string& avatar_url);
// A profile's avatar into profile().profile_avatar_image, dropped when another profile is on show by then.
void load_profile_avatar_image(ui::MainWindowState& win, const std::string& avatar_url, const std::string& user_id);

// Fills the avatar slice's picture members.
void install_image_services(AvatarServices& avatar);

}  // namespace halvenport::handlers::images

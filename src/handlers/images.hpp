#pragma once

// The store's and the account's pictures: every picture of the store rows into the rows, the featured
// game and the open game (the library then borrows them), and the avatars of the user and of the
// profile on show. They come through the window's image loader (ui/images.hpp). UI thread only.

#include "app/services.hpp"
#include "ui/row_types.hpp"

#include <QList>
#include <QString>

#include <functional>
#include <string>

namespace halvenport::ui {
class AccountState;
class ImageLoader;
class MainWindowState;
class ProfileState;
}  // namespace halvenport::ui

namespace halvenport::handlers::images {

// The image slots of a store row.
enum class StoreSlot { Banner, Card, Cover, Logo, Trailer, Icon, Screenshot1, Screenshot2, Screenshot3, Screenshot4 };

// Requests every picture of every row; with a warm cache it completes at once.
void apply_store_images(ui::MainWindowState& win, const QList<ui::StoreGameItem>& rows);
// Puts a picture into every store row of that id, the featured game and the open game; the library
// borrows it from the rows.
void apply_store_image(ui::MainWindowState& win, const QString& game_id, StoreSlot slot, const ui::ImageRef& image);

// The signed-in user's avatar into the account area's avatar_image through `loader` (none: nothing);
// only under the https API base's avatar route.
void load_user_avatar_image(ui::ImageLoader* loader, ui::AccountState& account, const std::string& avatar_url);
// A profile's avatar into the page's profile_avatar_image, dropped when another profile is on show by then.
void load_profile_avatar_image(ui::ImageLoader* loader, ui::ProfileState& page, const std::string& avatar_url,
                               const std::string& user_id);

// Fills the avatar slice's picture members: the pictures go into `account` and `page` through the
// loader `loader` returns when one is asked for.
void install_image_services(AvatarServices& avatar, ui::AccountState& account, ui::ProfileState& page,
                            std::function<ui::ImageLoader*()> loader);

}  // namespace halvenport::handlers::images

#pragma once

// The profile area as the launcher wires it: its controllers kept with the profile page, and what they
// reach of the account area and the image cache through the service slices.

#include "account/interface/signed_in_user.hpp"
#include "account/interface/stored_user.hpp"
#include "app/session.hpp"
#include "base/runtime.hpp"
#include "core/state/config_file.hpp"
#include "profile/avatar_images.hpp"
#include "profile/interface/avatar_services.hpp"
#include "profile/interface/inventory_services.hpp"

#include <QPointer>

#include <memory>
#include <string>

namespace halvenport::ui {
class FileChooser;
class Toasts;
}  // namespace halvenport::ui

namespace halvenport::profile {

class ProfileState;

// What the profile page's controllers reach outside the page.
struct ProfileLinks {
    base::Runtime* runtime = nullptr;
    std::shared_ptr<const app::SessionSource> sessions;
    // The configuration, where offline mode is read.
    std::shared_ptr<const core::state::ConfigFile> config;
    // The stored user, whose texts and picture the page changes through the account area.
    std::shared_ptr<const account::StoredUser> stored_user;
    // The desktop's file chooser, for a new picture.
    std::shared_ptr<ui::FileChooser> file_chooser;
};

// The profile page's pictures through the avatar slice's loader.
class MainWindowAvatarImages final : public AvatarImages {
public:
    explicit MainWindowAvatarImages(std::weak_ptr<const profile::AvatarServices> avatar);

    void load_profile_avatar(const std::string& avatar_url, const std::string& user_id) override;

private:
    std::weak_ptr<const profile::AvatarServices> m_avatar;
};

// Makes the profile page's controllers, kept with `page`: the profile, its comments, the inventory
// and the user's picture; their toasts go through `toasts`, the profile pictures through `avatar`, and
// a new display name or picture of the user also reaches `user`. `inventory` is served by the
// inventory's controller.
void register_profile_callbacks(ProfileState& page, std::shared_ptr<account::SignedInUser> user,
                                const ProfileLinks& links, std::shared_ptr<ui::Toasts> toasts,
                                const std::weak_ptr<const profile::AvatarServices>& avatar,
                                profile::InventoryServices& inventory);

}  // namespace halvenport::profile

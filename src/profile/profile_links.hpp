#pragma once

// The profile area as the launcher wires it: its controllers kept with the profile page, and what they
// reach of the account area and the image cache through the service slices.

#include "account/interface/signed_in_user.hpp"
#include "app/services.hpp"
#include "profile/avatar_images.hpp"

#include <QPointer>

#include <memory>
#include <string>

namespace halvenport::ui {
class AccountState;
}  // namespace halvenport::ui

namespace halvenport::profile {

class ProfileState;

// The signed-in user in the account area and in the friends window while it is shown;
// the picture loads through `avatar`.
class MainWindowSignedInUser final : public account::SignedInUser {
public:
    MainWindowSignedInUser(ui::AccountState& account, std::weak_ptr<const handlers::AvatarServices> avatar,
                           std::weak_ptr<const handlers::SocialServices> social);

    void show_display_name(const std::string& display_name) override;
    void show_avatar(const std::string& avatar_url) override;

private:
    QPointer<ui::AccountState> m_account;
    std::weak_ptr<const handlers::AvatarServices> m_avatar;
    std::weak_ptr<const handlers::SocialServices> m_social;
};

// The profile page's pictures through the avatar slice's loader.
class MainWindowAvatarImages final : public AvatarImages {
public:
    explicit MainWindowAvatarImages(std::weak_ptr<const handlers::AvatarServices> avatar);

    void load_profile_avatar(const std::string& avatar_url, const std::string& user_id) override;

private:
    std::weak_ptr<const handlers::AvatarServices> m_avatar;
};

// Fills the account slice's profile members: showing a profile and the inventory on `page`.
void install_profile_services(const handlers::Services& services, ProfileState& page);

// Makes the profile page's controllers, kept with `page`: the profile, its comments, the inventory
// and the user's picture; their toasts go through `toasts`, the pictures through `avatar`, and a new
// display name also reaches `account` and the friends window of `social`.
void register_profile_callbacks(ProfileState& page, ui::AccountState& account, const handlers::HandlerContext& context,
                                std::shared_ptr<ui::Toasts> toasts,
                                const std::weak_ptr<const handlers::AvatarServices>& avatar,
                                const std::weak_ptr<const handlers::SocialServices>& social);

}  // namespace halvenport::profile

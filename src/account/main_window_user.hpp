#pragma once

// The signed-in user as the main window shows it, for the areas that change it through
// account::SignedInUser.

#include "account/interface/signed_in_user.hpp"
#include "profile/interface/avatar_services.hpp"
#include "social/interface/social_services.hpp"

#include <QPointer>

#include <memory>
#include <string>

namespace halvenport::account {

class AccountState;

// The signed-in user in the account state and in the friends window while it is shown; the picture
// loads through `avatar`. Does nothing once the account state is gone. UI thread.
class MainWindowSignedInUser final : public SignedInUser {
public:
    MainWindowSignedInUser(AccountState& account, std::weak_ptr<const profile::AvatarServices> avatar,
                           std::weak_ptr<const social::SocialServices> social);

    void show_display_name(const std::string& display_name) override;
    void show_avatar(const std::string& avatar_url) override;
    void show_avatar_image(const ui::ImageRef& image) override;
    void show_presence_status(const std::string& status) override;

private:
    QPointer<AccountState> m_account;
    std::weak_ptr<const profile::AvatarServices> m_avatar;
    std::weak_ptr<const social::SocialServices> m_social;
};

}  // namespace halvenport::account

#include "account/main_window_user.hpp"

#include "account/account_state.hpp"
#include "profile/interface/avatar_services.hpp"
#include "social/interface/social_services.hpp"
#include "ui/qt_text.hpp"

namespace halvenport::account {

MainWindowSignedInUser::MainWindowSignedInUser(AccountState& account,
                                               std::weak_ptr<const profile::AvatarServices> avatar,
                                               std::weak_ptr<const social::SocialServices> social)
    : m_account(&account), m_avatar(std::move(avatar)), m_social(std::move(social)) {}

void MainWindowSignedInUser::show_display_name(const std::string& display_name) {
    if (!m_account.isNull()) m_account->set_display_name(ui::qtext(display_name));
    // A friends window shown now keeps its own copy of the name; a hidden one reads it again when shown.
    const auto social = m_social.lock();
    if (!social || !social->friends_window) return;
    if (social::FriendsWindowServices* friends = social->friends_window())
        friends->set_own_display_name(ui::qtext(display_name));
}

void MainWindowSignedInUser::show_avatar(const std::string& avatar_url) {
    if (m_account.isNull()) return;
    m_account->set_avatar_image({});
    if (const auto avatar = m_avatar.lock()) avatar->load_user_avatar_image(avatar_url);
}

void MainWindowSignedInUser::show_avatar_image(const ui::ImageRef& image) {
    if (!m_account.isNull()) m_account->set_avatar_image(image);
}

void MainWindowSignedInUser::show_presence_status(const std::string& status) {
    if (!m_account.isNull()) m_account->write_presence_status(ui::qtext(status));
}

}  // namespace halvenport::account

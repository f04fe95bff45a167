#include "profile/own_profile_page.hpp"

#include "profile/profile_state.hpp"

namespace halvenport::profile {

OwnProfilePage::OwnProfilePage(ProfileState& page) : m_page(&page) {}

void OwnProfilePage::show_own_user(const OwnProfileUser& user) {
    if (m_page.isNull()) return;
    ProfileState& page = *m_page;
    // Another user's friends, or none loaded yet, are not this user's.
    if (page.profile_user_id() != user.user_id) {
        page.set_profile_friends_known(false);
        page.set_profile_friends_failed(false);
    }
    page.set_profile_is_own(true);
    page.set_profile_user_id(user.user_id);
    page.set_profile_user_name(user.user_name);
    page.set_profile_display_name(user.display_name);
    page.set_profile_email(user.email);
    page.set_profile_avatar_letter(user.avatar_letter);
    page.set_profile_presence(user.presence);
    page.set_profile_bio(user.bio);
    page.set_profile_country(user.country);
    page.set_profile_account_id(user.account_id);
}

void OwnProfilePage::show_signed_out() {
    if (m_page.isNull()) return;
    ProfileState& page = *m_page;
    page.set_profile_is_own(true);
    page.set_profile_user_id(QString());
    page.set_profile_user_name(QString());
    page.set_profile_display_name(QString());
    page.set_profile_bio(QString());
    page.set_profile_country(QStringLiteral("Brasil"));
    page.profile_comment_rows().clear();
    page.set_profile_comment_count(0);
    page.profile_mutual_friend_rows().clear();
    page.set_profile_mutual_friend_count(0);
    page.profile_friend_rows().clear();
    page.set_profile_friends_count(0);
    page.set_profile_friends_known(false);
    page.set_profile_friends_failed(false);
}

}  // namespace halvenport::profile

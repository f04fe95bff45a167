#pragma once

// The own profile as the profile page state shows it.

#include "profile/interface/own_profile.hpp"

#include <QPointer>

namespace halvenport::profile {

class ProfileState;

// Writes into `page` while it lives. UI thread.
class OwnProfilePage final : public OwnProfile {
public:
    explicit OwnProfilePage(ProfileState& page);

    void show_own_user(const OwnProfileUser& user) override;
    void show_signed_out() override;

private:
    QPointer<ProfileState> m_page;
};

}  // namespace halvenport::profile

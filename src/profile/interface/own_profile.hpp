#pragma once

// The own profile page as the account area fills it on each sign-in and sign-out.

#include <QString>

namespace halvenport::profile {

// The signed-in user as the own profile page shows it.
struct OwnProfileUser {
    QString user_id;
    QString user_name;
    QString display_name;
    QString email;
    QString avatar_letter;
    // The presence key the page shows ("online", "in_game", "offline").
    QString presence;
    QString bio;
    QString country;
    int account_id = 0;
};

class OwnProfile {
public:
    virtual ~OwnProfile() = default;

    // The page becomes the signed-in user's own.
    virtual void show_own_user(const OwnProfileUser& user) = 0;
    // The page of nobody: no texts, no comments, no friends.
    virtual void show_signed_out() = 0;
};

}  // namespace halvenport::profile

#pragma once

// An interface header: one friend as the friend lists show it; the profile and the overlay build them too.

#include "ui/gadget_macros.hpp"
#include "ui/image_ref.hpp"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

namespace halvenport::social {

// One friend, friend request or friend listed on a profile.
struct FriendItem {
    Q_GADGET
    QML_VALUE_TYPE(friendItem)
    HP_FIELD(QString, avatar_letter)
    HP_FIELD(QString, avatar_url)
    HP_FIELD(QString, current_game_id)
    // The game of current_game_id as the user knows it (its title, else its id); empty for none.
    HP_FIELD(QString, current_game_name)
    HP_FIELD(QString, display_name)
    HP_FIELD(QString, friendship_id)
    HP_FIELD(QString, friendship_status)
    HP_FIELD(QString, rich_presence)
    HP_FIELD(QString, status)
    HP_FIELD(QString, user_id)
    HP_FIELD(QString, username)
    HP_FIELD(int, account_id, 0)
    HP_FIELD(int, unread_count, 0)
    HP_FIELD(bool, is_hosting, false)

public:
    bool operator==(const FriendItem&) const = default;
};

}  // namespace halvenport::social

#pragma once

// The UI row types that handlers build and the windows display through list models.

#include "ui/gadget_macros.hpp"
#include "ui/image_ref.hpp"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

namespace halvenport::ui {

// One friend, friend request or friend listed on a profile.
struct FriendItem {
    Q_GADGET
    QML_VALUE_TYPE(friendItem)
    HP_FIELD(QString, avatar_letter)
    HP_FIELD(QString, avatar_url)
    HP_FIELD(QString, current_game_id)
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

// A blocked user as the blocked-users list shows it; `user_id` goes back to unblock_user.
struct BlockedUserItem {
    Q_GADGET
    QML_VALUE_TYPE(blockedUserItem)
    HP_FIELD(QString, label)
    HP_FIELD(QString, user_id)

public:
    bool operator==(const BlockedUserItem&) const = default;
};

// One chat message; own messages are laid out on the other side.
struct ChatMessageItem {
    Q_GADGET
    QML_VALUE_TYPE(chatMessageItem)
    HP_FIELD(QString, content)
    HP_FIELD(QString, id)
    HP_FIELD(QString, sender_id)
    HP_FIELD(QString, sender_letter)
    HP_FIELD(QString, sender_name)
    HP_FIELD(QString, time)
    HP_FIELD(bool, is_me, false)

public:
    bool operator==(const ChatMessageItem&) const = default;
};

// One notification of the signed-in user, newest first in the top bar's notifications panel.
// `actor_username` is the user who caused it ("" when none); `time` is its age as a short text.
struct NotificationRowItem {
    Q_GADGET
    QML_VALUE_TYPE(notificationRowItem)
    HP_FIELD(QString, actor_username)
    HP_FIELD(QString, body)
    HP_FIELD(QString, id)
    HP_FIELD(QString, kind)
    HP_FIELD(QString, time)
    HP_FIELD(QString, title)
    HP_FIELD(bool, unread, false)

public:
    bool operator==(const NotificationRowItem&) const = default;
};

// One platform notice (an announcement), newest first in the top bar's notices panel. `game_id` is
// "" when the notice names no game; `level` is the backend's key, "" when absent.
struct PlatformNoticeItem {
    Q_GADGET
    QML_VALUE_TYPE(platformNoticeItem)
    HP_FIELD(QString, body)
    HP_FIELD(QString, game_id)
    HP_FIELD(QString, id)
    HP_FIELD(QString, level)
    HP_FIELD(QString, time)
    HP_FIELD(QString, title)
    HP_FIELD(bool, unread, false)

public:
    bool operator==(const PlatformNoticeItem&) const = default;
};

}  // namespace halvenport::ui

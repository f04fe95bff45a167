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

// One comment on a profile page, as the backend listed it; `created_text` is its age when the
// row was built.
struct ProfileCommentItem {
    Q_GADGET
    QML_VALUE_TYPE(profileCommentItem)
    HP_FIELD(QString, author_avatar_letter)
    HP_FIELD(QString, author_display_name)
    HP_FIELD(QString, author_id)
    HP_FIELD(QString, author_username)
    HP_FIELD(bool, can_delete, false)
    HP_FIELD(QString, content)
    HP_FIELD(QString, created_text)
    HP_FIELD(QString, id)

public:
    bool operator==(const ProfileCommentItem&) const = default;
};

// One game a profile played lately.
struct RecentGameItem {
    Q_GADGET
    QML_VALUE_TYPE(recentGameItem)
    HP_FIELD(QString, game_id)
    HP_FIELD(QString, last_played)
    HP_FIELD(QString, playtime)
    HP_FIELD(QString, title)

public:
    bool operator==(const RecentGameItem&) const = default;
};

// One item of the signed-in user's inventory on the profile page.
struct InventoryRow {
    Q_GADGET
    QML_VALUE_TYPE(inventoryRow)
    HP_FIELD(QString, acquired_at)
    HP_FIELD(QString, description)
    HP_FIELD(QString, icon)
    HP_FIELD(QString, id)
    HP_FIELD(QString, item_def_id)
    HP_FIELD(QString, kind_label)
    HP_FIELD(QString, name)
    HP_FIELD(QString, rarity_label)
    HP_FIELD(QColor, rarity_background)
    HP_FIELD(QColor, rarity_color)

public:
    bool operator==(const InventoryRow&) const = default;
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

#pragma once

// An interface header: the rows of the top bar's inbox panels, which the main window's frame shows, and
// their builders from the inbox records. Pure functions.

#include "api/records/social_records.hpp"
#include "ui/gadget_macros.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <chrono>

namespace halvenport::account {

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

// A notification as its row shows it: the actor's user name ("" when none), unread while not read,
// and its age seen from `now` (base::format_local_date).
NotificationRowItem notification_row(const api::NotificationItem& item, std::chrono::system_clock::time_point now);

// An announcement as its row shows it; whether it counts as unread is the feed's to say.
PlatformNoticeItem platform_notice_row(const api::AnnouncementItem& item, bool unread,
                                       std::chrono::system_clock::time_point now);

}  // namespace halvenport::account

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

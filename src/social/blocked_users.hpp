#pragma once

// The blocked users as the friends panel lists them.

#include "api/records.hpp"
#include "ui/gadget_macros.hpp"

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>

#include <span>

namespace halvenport::social {

// A blocked user as the blocked-users list shows it; `user_id` goes back to unblock_user.
struct BlockedUserItem {
    Q_GADGET
    QML_VALUE_TYPE(blockedUserItem)
    HP_FIELD(QString, label)
    HP_FIELD(QString, user_id)

public:
    bool operator==(const BlockedUserItem&) const = default;
};

// "@username" when the display name is absent or equal to it, else "Display (@username)".
QList<BlockedUserItem> build_blocked_user_items(std::span<const api::BlockedUser> users);

}  // namespace halvenport::social

#pragma once

// An interface header: one message of a conversation; the overlay's chat builds them too.

#include "ui/gadget_macros.hpp"
#include "ui/image_ref.hpp"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

namespace halvenport::social {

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
    // The user's own message until the server has it: its key in the conversation ("" otherwise).
    HP_FIELD(QString, local_id)
    // How its sending went: "" taken by the server (or not the user's own), "sending" on its way,
    // "failed" refused or never sent, "unconfirmed" sent but its answer did not come.
    HP_FIELD(QString, send_state)
    // When the server stored it, as the server wrote it; "" for a row the server has not given.
    HP_FIELD(QString, created_at)

public:
    bool operator==(const ChatMessageItem&) const = default;
};

}  // namespace halvenport::social

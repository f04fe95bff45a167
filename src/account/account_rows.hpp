#pragma once

// The account chooser's rows and their builder.

#include "api/records.hpp"
#include "ui/gadget_macros.hpp"
#include "ui/image_ref.hpp"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

namespace halvenport::account {

// One remembered account of the login window's chooser.
struct SavedAccountRow {
    Q_GADGET
    QML_VALUE_TYPE(savedAccountRow)
    HP_FIELD(QString, avatar_letter)
    HP_FIELD(QString, display_name)
    HP_FIELD(QString, email)
    HP_FIELD(QString, user_id)
    HP_FIELD(QString, username)

public:
    bool operator==(const SavedAccountRow&) const = default;
};

// A remembered account of the login window's chooser.
SavedAccountRow saved_account_row(const api::AuthUserInfo& user);

}  // namespace halvenport::account

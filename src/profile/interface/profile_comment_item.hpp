#pragma once

// One comment on a profile page, as the profile page and the in-game overlay list it.

#include "ui/gadget_macros.hpp"
#include "ui/image_ref.hpp"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

namespace halvenport::profile {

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

}  // namespace halvenport::profile

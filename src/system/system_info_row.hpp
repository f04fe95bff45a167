#pragma once

// One line of the system information window: a section heading or a label with its value.

#include "ui/gadget_macros.hpp"
#include "ui/image_ref.hpp"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

namespace halvenport::system {

// One line of the system information report: a section's upper-cased title, or a label and value.
struct SystemInfoRow {
    Q_GADGET
    QML_VALUE_TYPE(systemInfoRow)
    HP_FIELD(QString, label)
    HP_FIELD(QString, value)
    HP_FIELD(bool, is_header, false)

public:
    bool operator==(const SystemInfoRow&) const = default;
};

}  // namespace halvenport::system

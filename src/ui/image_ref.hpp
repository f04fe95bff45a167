#pragma once

#include "ui/gadget_macros.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QSize>
#include <QString>

namespace halvenport::ui {

// A decoded image as rows and properties carry it: the versioned image:// URL that QML loads
// ("image://hp/<key>?v=<n>", or a qrc: URL for the built-in icons) and its pixel size, known
// without loading it. The default value is the empty image ("" URL, 0 × 0).
struct ImageRef {
    Q_GADGET
    QML_VALUE_TYPE(imageRef)
    HP_FIELD(QString, url)
    HP_FIELD(int, width, 0)
    HP_FIELD(int, height, 0)

public:
    Q_INVOKABLE bool is_empty() const { return url.isEmpty() || width <= 0 || height <= 0; }
    QSize size() const { return {width, height}; }
    bool operator==(const ImageRef&) const = default;
};

}  // namespace halvenport::ui

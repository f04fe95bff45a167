#pragma once

// A library folder as the settings and the storage manager list it.

#include "ui/gadget_macros.hpp"
#include "ui/image_ref.hpp"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

namespace halvenport::library {

// One library folder, as the move-install dialog and the folder lists show it.
struct LibraryFolderItem {
    Q_GADGET
    QML_VALUE_TYPE(libraryFolderItem)
    /// Available bytes of the folder's file system as a size text; empty when unknown.
    HP_FIELD(QString, free_space)
    /// "{n} jogo(s): {names}", or "Nenhum jogo instalado".
    HP_FIELD(QString, games_summary)
    HP_FIELD(QString, label)
    /// The folder's path in display form.
    HP_FIELD(QString, path)
    HP_FIELD(QString, total_space)
    HP_FIELD(int, installed_count, 0)
    /// Used fraction of the file system, 0 to 1.
    HP_FIELD(float, used_fraction, 0.0f)
    HP_FIELD(bool, is_default, false)

public:
    bool operator==(const LibraryFolderItem&) const = default;
};

}  // namespace halvenport::library

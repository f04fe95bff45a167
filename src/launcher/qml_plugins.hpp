#pragma once

// The program's QML modules are linked in statically, so an executable that makes the launcher's windows
// imports their plugins by name for the engine to find them. Include this in one source of that executable.

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(HalvenportPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_OverlayPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_LauncherPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_StorePlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_ProfilePlugin)

#pragma once

#include "account/interface/inbox_panels_state.hpp"
#include "system/interface/launcher_update_entry.hpp"
#include "ui/qml_macros.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace halvenport::launcher {

// The top bar's own state beside the account area: the notices and notifications panels, which the
// inbox fills, and the launcher update entry, which the update commands write.
// The setters of the update entry's properties implement system::LauncherUpdateEntry. The bases are
// written in full, namespace and all, so QML knows the panels' properties are the top bar's.
// The main window state holds one, as `win.top_bar`. UI thread only.
class TopBarState : public halvenport::account::InboxPanelsState, public halvenport::system::LauncherUpdateEntry {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by MainWindowState")

    HP_PROPERTY(bool, launcher_update_available, false)
    HP_PROPERTY(bool, launcher_update_busy, false)
    HP_PROPERTY(QString, launcher_update_label, QStringLiteral("Atualizar Launcher"))

    // --- callbacks (the page raises them, handler modules serve them)
    HP_CALLBACK(start_launcher_update)
    HP_CALLBACK(apply_launcher_update)

public:
    explicit TopBarState(QObject* parent = nullptr) : InboxPanelsState(parent) {}
};

}  // namespace halvenport::launcher

#pragma once

#include "ui/qml_macros.hpp"
#include "ui/row_types.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace halvenport::ui {

// The top bar's own state beside the account area: the notices and notifications panels and the
// launcher update entry.
// The main window state holds one, as `win.top_bar`. UI thread only.
class TopBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by MainWindowState")

    /// The inbox feed's notifications and platform notices, newest first (rebuilt whole on each change).
    HP_MODEL(NotificationRowItem, notification_rows)
    HP_MODEL(PlatformNoticeItem, notice_rows)
    /// A panel's load started with its list empty and has not ended yet.
    HP_PROPERTY(bool, inbox_loading, false)
    HP_PROPERTY(int, unread_notification_count, 0)
    HP_PROPERTY(int, unread_notice_count, 0)
    HP_PROPERTY(bool, launcher_update_available, false)
    HP_PROPERTY(bool, launcher_update_busy, false)
    HP_PROPERTY(QString, launcher_update_label, QStringLiteral("Atualizar Launcher"))

    // --- callbacks (the page raises them, handler modules serve them)
    HP_CALLBACK(start_launcher_update)
    HP_CALLBACK(apply_launcher_update)
    HP_CALLBACK(load_notifications)
    HP_CALLBACK(load_platform_notices)
    HP_CALLBACK(clear_notifications)

public:
    explicit TopBarState(QObject* parent = nullptr) : QObject(parent) {}
};

}  // namespace halvenport::ui

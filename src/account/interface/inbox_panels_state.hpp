#pragma once

// An interface header: the state of the top bar's inbox panels, which the inbox fills and the main
// window's frame shows.

#include "account/interface/inbox_rows.hpp"
#include "ui/qml_macros.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace halvenport::account {

// The notices and notifications panels: their lists, loading indicator and unread badges, and the
// calls they raise. The main window's top bar state is one (`win.top_bar`). UI thread only.
class InboxPanelsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the main window's top bar state is one")

    /// The inbox feed's notifications and platform notices, newest first (rebuilt whole on each change).
    HP_MODEL(NotificationRowItem, notification_rows)
    HP_MODEL(PlatformNoticeItem, notice_rows)
    /// A panel's load started with its list empty and has not ended yet.
    HP_PROPERTY(bool, inbox_loading, false)
    /// Why the last panel load failed, in the user's words; shown in place of an empty list. Empty once a
    /// load succeeds.
    HP_PROPERTY(QString, inbox_error)
    HP_PROPERTY(int, unread_notification_count, 0)
    HP_PROPERTY(int, unread_notice_count, 0)

    // --- callbacks (the panels raise them, the inbox serves them)
    HP_CALLBACK(load_notifications)
    HP_CALLBACK(load_platform_notices)
    HP_CALLBACK(clear_notifications)

public:
    explicit InboxPanelsState(QObject* parent = nullptr) : QObject(parent) {}
};

}  // namespace halvenport::account

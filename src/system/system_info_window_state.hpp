#pragma once

#include "system/system_info_row.hpp"
#include "ui/qml_macros.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

namespace halvenport::system {

// The system information window: its whole interface. Its controller starts a collection at every
// opening and on "Atualizar", and fills the report when it arrives; "Copiar" is the window's own.
// UI thread only.
class SystemInfoWindowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the system information controller")

    /// A collection is running: the body shows the notice and the buttons are disabled.
    HP_PROPERTY(bool, loading, false)
    /// The report's lines, headers first in each section.
    HP_MODEL(system::SystemInfoRow, rows)
    /// The whole report as plain text; what "Copiar" copies and the save writes.
    HP_PROPERTY(QString, report_text)
    /// The footer's status line: the save's or the copy's outcome.
    HP_PROPERTY(QString, status_text)

    HP_CALLBACK(close_window)
    HP_CALLBACK(minimize_window)
    HP_CALLBACK(refresh_report)
    HP_CALLBACK(save_report)

public:
    explicit SystemInfoWindowState(QObject* parent = nullptr) : QObject(parent) {}
    // The attached window goes with its state; its bindings read the state until it is gone.
    ~SystemInfoWindowState() override { delete m_window.data(); }
    SystemInfoWindowState(const SystemInfoWindowState&) = delete;
    SystemInfoWindowState& operator=(const SystemInfoWindowState&) = delete;

    QQuickWindow* window() const { return m_window; }
    // Takes ownership of `window`.
    void attach_window(QQuickWindow* window) { m_window = window; }

private:
    QPointer<QQuickWindow> m_window;
};

}  // namespace halvenport::system

#pragma once

#include "ui/qml_macros.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

namespace halvenport::system {

// The self-update window's whole interface: its view fills the properties from the updater's calls
// and hands the two callbacks to the updater. A new one is made for every update. UI thread only.
class UpdaterWindowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the updater")

    HP_PROPERTY(QString, heading_text, QStringLiteral("Atualizando o Halvenport"))
    HP_PROPERTY(QString, download_status_text, QStringLiteral("Preparando download da nova versão..."))
    /// The version being installed; the header's badge.
    HP_PROPERTY(QString, update_version)
    /// The downloaded fraction, 0 to 1.
    HP_PROPERTY(double, download_progress, 0.0)
    HP_PROPERTY(QString, restart_notice,
                QStringLiteral("O launcher será reiniciado automaticamente após a instalação."))
    /// Which bottom block shows: the failure actions instead of the download progress.
    HP_PROPERTY(bool, update_failed, false)
    HP_PROPERTY(QString, error_text)

    HP_CALLBACK(open_launcher)
    HP_CALLBACK(retry_update)

public:
    explicit UpdaterWindowState(QObject* parent = nullptr) : QObject(parent) {}
    ~UpdaterWindowState() override { delete m_window.data(); }
    UpdaterWindowState(const UpdaterWindowState&) = delete;
    UpdaterWindowState& operator=(const UpdaterWindowState&) = delete;

    // The header's close button: leaving the window is the same as "ABRIR LAUNCHER".
    Q_INVOKABLE void close_requested() { open_launcher(); }

    QQuickWindow* window() const { return m_window; }
    // Takes ownership of `window`.
    void attach_window(QQuickWindow* window) { m_window = window; }

private:
    QPointer<QQuickWindow> m_window;
};

}  // namespace halvenport::system

#pragma once

#include "ui/qml_macros.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

namespace halvenport::system {

// The About window's whole interface: its controller sets the four properties at every opening
// and serves the four callbacks. Made on first use and kept. UI thread only.
class AboutWindowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the About controller")

    HP_PROPERTY(QString, version_text)
    HP_PROPERTY(QString, platform_text)
    /// A launcher update is waiting: the update button exists and the status line is green.
    HP_PROPERTY(bool, update_available, false)
    HP_PROPERTY(QString, update_status_text)

    HP_CALLBACK(close_window)
    /// "site", "about" or "support".
    HP_CALLBACK_1(open_link, QString, key)
    HP_CALLBACK(update_now)
    HP_CALLBACK(open_system_info)

public:
    explicit AboutWindowState(QObject* parent = nullptr) : QObject(parent) {}
    ~AboutWindowState() override { delete m_window.data(); }
    AboutWindowState(const AboutWindowState&) = delete;
    AboutWindowState& operator=(const AboutWindowState&) = delete;

    QQuickWindow* window() const { return m_window; }
    // Takes ownership of `window`.
    void attach_window(QQuickWindow* window) { m_window = window; }

private:
    QPointer<QQuickWindow> m_window;
};

}  // namespace halvenport::system

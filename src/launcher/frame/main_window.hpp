#pragma once

#include "launcher/frame/main_window_state.hpp"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>

#include <expected>
#include <memory>
#include <string>

namespace halvenport::launcher {

// A window root of the frame's QML module (qml/<file>).
inline QString window_url(const QString& file) {
    return QStringLiteral("qrc:/Halvenport/Launcher/qml/") + file;
}

// The launcher's main window: its state object and the frameless QML window bound to it.
// Created hidden; lives as long as the process. UI thread only.
class MainWindow {
public:
    // Builds the window over `pages` in `engine` (which must outlive it); the error text tells why not.
    static std::expected<std::unique_ptr<MainWindow>, std::string> create(QQmlEngine& engine, MainWindowPages pages);

    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    MainWindowState& state() { return *m_state; }
    QQuickWindow& window() { return *m_window; }

private:
    MainWindow(std::unique_ptr<MainWindowState> state, std::unique_ptr<QQuickWindow> window);

    std::unique_ptr<MainWindowState> m_state;
    std::unique_ptr<QQuickWindow> m_window;
};

}  // namespace halvenport::launcher

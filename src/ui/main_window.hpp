#pragma once

#include "ui/main_window_state.hpp"

#include <QQmlEngine>
#include <QQuickWindow>

#include <expected>
#include <memory>
#include <string>

namespace halvenport::ui {

// The launcher's main window: its state object and the frameless QML window bound to it.
// Created hidden; lives as long as the process. UI thread only.
class MainWindow {
public:
    // Builds the window in `engine` (which must outlive it); the error text tells why not.
    static std::expected<std::unique_ptr<MainWindow>, std::string> create(QQmlEngine& engine);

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

// Creates a window from a QML file of the Halvenport module with `win` bound to `state`.
std::expected<std::unique_ptr<QQuickWindow>, std::string> create_window(QQmlEngine& engine, const QString& file,
                                                                        QObject* state);

}  // namespace halvenport::ui

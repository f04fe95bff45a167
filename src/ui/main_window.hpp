#pragma once

#include "ui/main_window_state.hpp"
#include "ui/window_raise.hpp"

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

// Creates a window with `win` bound to `state` (and the further initial `properties`) from a QML file of
// the Halvenport module (windows/<file>), or from an area module's file given by its qrc URL.
std::expected<std::unique_ptr<QQuickWindow>, std::string> create_window(QQmlEngine& engine, const QString& file,
                                                                        QObject* state,
                                                                        const QVariantMap& properties = {});

// Makes a window state owned by C++ on the main window's engine and its window from `file`, bound to
// it; the error text tells why not. The state keeps the window.
template <class State>
std::expected<State*, std::string> create_state_window(MainWindow* main_window, const QString& file) {
    QQmlEngine* engine = main_window != nullptr ? qmlEngine(&main_window->window()) : nullptr;
    if (engine == nullptr) return std::unexpected("no QML engine");
    auto state = std::make_unique<State>(engine);
    QQmlEngine::setObjectOwnership(state.get(), QQmlEngine::CppOwnership);
    auto window = create_window(*engine, file, state.get());
    if (!window) return std::unexpected(window.error());
    state->attach_window(window->release());
    return state.release();
}

}  // namespace halvenport::ui

/*
 * Builds the main window as a pair, the state object and the QML window bound to it, and takes the
 * pair down in the reverse order. `create` makes the state first because the window is created
 * over it.
 */
#include "launcher/frame/main_window.hpp"

#include "ui/windows.hpp"

namespace halvenport::launcher {

MainWindow::MainWindow(std::unique_ptr<MainWindowState> state, std::unique_ptr<QQuickWindow> window)
    : m_state(std::move(state)), m_window(std::move(window)) {
    m_state->attach_window(m_window.get());
}

MainWindow::~MainWindow() {
    // The QML bindings read the state until the window is gone.
    m_window.reset();
    m_state.reset();
}

std::expected<std::unique_ptr<MainWindow>, std::string> MainWindow::create(QQmlEngine& engine, MainWindowPages pages) {
    auto state = std::make_unique<MainWindowState>(std::move(pages));
    // The unique_ptr owns the state, so the QML engine's garbage collector must never delete it.
    QQmlEngine::setObjectOwnership(state.get(), QQmlEngine::CppOwnership);
    auto window =
        ui::create_window(engine, window_url(QStringLiteral("MainWindow.qml")), state.get(), state->page_properties());
    // On failure the state is destroyed on return, together with the pages it adopted as children.
    if (!window) return std::unexpected(window.error());
    return std::unique_ptr<MainWindow>(new MainWindow(std::move(state), std::move(*window)));
}

}  // namespace halvenport::launcher

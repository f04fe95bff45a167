/*
 * Turns the updater's calls into property changes on a window state that may vanish before the
 * view does, and passes the window's buttons back to the updater. The state is a child of the QML
 * engine and owns the window attached to it, while the view holds just a guarded pointer that
 * becomes null when the state is destroyed. After that the view's calls do nothing.
 */
#include "system/updater_window.hpp"

#include "system/make_system_window.hpp"
#include "ui/qt_text.hpp"
#include "ui/windows.hpp"

#include <QQmlEngine>
#include <QQuickWindow>

namespace halvenport::system {

UpdaterWindow::UpdaterWindow(UpdaterWindowState& state, app::updater::Updater& updater) : m_state(&state) {
    // The updater outlives its views, and a view takes its handlers away when it goes.
    state.on_open_launcher().set_handler([this, &updater] { updater.open_launcher(*this); });
    state.on_retry_update().set_handler([this, &updater] { updater.retry_update(*this); });
}

UpdaterWindow::~UpdaterWindow() {
    if (m_state.isNull()) return;
    // The handlers capture this view as a raw pointer and the state can outlive it, so a click
    // after this point must find no handler.
    m_state->on_open_launcher().clear_handler();
    m_state->on_retry_update().clear_handler();
}

void UpdaterWindow::show_update(std::string_view version, std::string_view heading, std::string_view restart_notice) {
    if (m_state.isNull()) return;
    m_state->set_update_version(ui::qtext(version));
    m_state->set_heading_text(ui::qtext(heading));
    m_state->set_restart_notice(ui::qtext(restart_notice));
}

// Also serves a retry: clearing the failed flag brings the download block back and the bar
// restarts at 0. The old error text stays until the next failure replaces it.
void UpdaterWindow::show_started(std::string_view status) {
    if (m_state.isNull()) return;
    m_state->set_update_failed(false);
    m_state->set_download_progress(0.0);
    m_state->set_download_status_text(ui::qtext(status));
}

void UpdaterWindow::show_progress(double fraction, std::string_view status) {
    if (m_state.isNull()) return;
    m_state->set_download_progress(fraction);
    m_state->set_download_status_text(ui::qtext(status));
}

void UpdaterWindow::show_failure(std::string_view error) {
    if (m_state.isNull()) return;
    m_state->set_update_failed(true);
    m_state->set_error_text(ui::qtext(error));
}

void UpdaterWindow::raise() {
    if (m_state.isNull() || m_state->window() == nullptr) return;
    ui::bring_to_front(*m_state->window());
}

void UpdaterWindow::close() {
    if (m_state.isNull()) return;
    if (QQuickWindow* shown = m_state->window()) shown->hide();
    // The click that got here is still being delivered by this window.
    m_state->deleteLater();
}

// Still true right after close(), because the deferred deletion runs only once control is back in
// the event loop.
bool UpdaterWindow::is_open() const {
    return !m_state.isNull();
}

std::expected<std::unique_ptr<app::updater::UpdaterWindowLinks>, std::string> create_updater_window(
    QQuickWindow* main_window, app::updater::Updater& updater) {
    QQmlEngine* engine = main_window == nullptr ? nullptr : qmlEngine(main_window);
    if (engine == nullptr) return std::unexpected(std::string("no QML engine"));
    auto* state = new UpdaterWindowState(engine);
    // Explicit C++ ownership keeps the QML garbage collector away from the state, which lives
    // until close() or until its parent engine goes.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    auto created = ui::create_window(*engine, window_url(QStringLiteral("UpdaterWindow.qml")), state);
    if (!created) {
        delete state;
        return std::unexpected(created.error());
    }
    // From here the state owns the window, and deleting the state deletes both.
    state->attach_window(created->release());
    return std::make_unique<UpdaterWindow>(*state, updater);
}

}  // namespace halvenport::system

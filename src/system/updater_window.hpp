#pragma once

// The updater window: the updater's view over its state, and the window made on the main window's
// QML engine.

#include "app/updater.hpp"
#include "system/updater_window_state.hpp"

#include <QPointer>

#include <expected>
#include <memory>
#include <string>
#include <string_view>

class QQuickWindow;

namespace halvenport::system {

// Fills the window's state from the updater's calls and hands its two buttons to the updater. The
// state goes with its window (deleted later on close, or with the engine); every call checks that it
// still exists.
class UpdaterWindow final : public app::updater::UpdaterWindowLinks {
public:
    UpdaterWindow(UpdaterWindowState& state, app::updater::Updater& updater);
    ~UpdaterWindow() override;
    UpdaterWindow(const UpdaterWindow&) = delete;
    UpdaterWindow& operator=(const UpdaterWindow&) = delete;

    void show_update(std::string_view version, std::string_view heading, std::string_view restart_notice) override;
    void show_started(std::string_view status) override;
    void show_progress(double fraction, std::string_view status) override;
    void show_failure(std::string_view error) override;
    void raise() override;
    void close() override;
    bool is_open() const override;

    // The state while it exists, else null.
    UpdaterWindowState* state() const { return m_state.data(); }

private:
    QPointer<UpdaterWindowState> m_state;
};

// A new, hidden updater window on `main_window`'s QML engine, its buttons calling `updater`.
std::expected<std::unique_ptr<app::updater::UpdaterWindowLinks>, std::string> create_updater_window(
    QQuickWindow* main_window, app::updater::Updater& updater);

}  // namespace halvenport::system

#pragma once

// The self-update as the user sees it: the updater window that follows one install run, its two
// actions, the background install, and the end of the process once the new launcher has started.
// Everything here runs on the UI thread apart from the install task.

#include "api/request_error.hpp"
#include "app/services.hpp"
#include "base/runtime.hpp"
#include "core/launcher_update.hpp"
#include "core/updater.hpp"

#include <QPointer>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QQuickWindow;
class QThread;

namespace halvenport::ui {
class MainWindow;
class UpdaterWindowState;
}  // namespace halvenport::ui

namespace halvenport::updater {

namespace asio = boost::asio;

// One install run: the core's install with the launcher's download client and key. Tests stand in.
using InstallRun = std::function<asio::awaitable<std::expected<void, api::RequestError>>(
    core::updater::RunToken, core::LauncherUpdate, std::vector<std::string> extra_args,
    std::function<void(const core::updater::Progress&)> on_progress)>;

struct UpdaterEnv {
    QThread* ui_thread = nullptr;
    base::Runtime* runtime = nullptr;
    // The main window that leaving an updater opened from it brings back; none: the primary window is
    // shown instead.
    std::optional<QPointer<QQuickWindow>> main_window;
    // A new, hidden updater window; the error says why not.
    std::function<std::expected<ui::UpdaterWindowState*, std::string>()> create_window;
    InstallRun install;
    std::function<void(std::string_view reason)> request_shutdown;
    std::function<void()> show_primary_window;
};

// A new, hidden updater window on the main window's QML engine.
std::expected<ui::UpdaterWindowState*, std::string> create_updater_window(QQuickWindow* main_window);

// "Baixando atualização: 12.0 MB de 24.0 MB (50%)": the percentage rounded half away from zero.
std::string download_status_text(const core::updater::Progress& progress);

class Updater {
public:
    explicit Updater(UpdaterEnv env);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Opens a new updater window for `update` and starts installing it; while another run goes on
    // it starts nothing and shows that run's window, or the main window. Leaving the window brings the
    // main window back when it was opened from there (`from_main_window`), else shows the primary
    // window, which is the login window for a signed-out user.
    void open_updater_window(const core::LauncherUpdate& update, bool from_main_window = true);
    // An updater window is kept and shown.
    bool updater_window_open() const;
    ui::UpdaterWindowState* current_window() const;

    // The install without a window (the tray's, with "--silent" when `silent`); on success the
    // process is asked to quit.
    asio::awaitable<std::expected<void, api::RequestError>> install_in_background(core::LauncherUpdate update,
                                                                                  bool silent = true);

private:
    void start_run(core::updater::RunToken token, const core::LauncherUpdate& update,
                   QPointer<ui::UpdaterWindowState> window);
    void leave(QPointer<ui::UpdaterWindowState> window, bool from_main_window);
    void bring_main_window_back(bool from_main_window);

    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

// Fills the self-update members of `update`: the check against the built-in address, the background
// install and the updater window. They reach the lifecycle's main window, runtime and quit path, and
// make their HTTP clients, on first use.
void install_updater_services(const std::shared_ptr<handlers::UpdateServices>& update);

}  // namespace halvenport::updater

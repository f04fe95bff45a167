#pragma once

// The self-update as the user sees it: the updater window that follows one install run, its two
// actions, the background install, and the end of the process once the new launcher has started.
// Everything here runs on the UI thread apart from the install task.

#include "api/request_error.hpp"
#include "app/services.hpp"
#include "base/runtime.hpp"
#include "core/desktop/launcher_update_record.hpp"
#include "core/desktop/updater.hpp"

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

namespace halvenport::app::updater {

namespace asio = boost::asio;

// One install run: the core's install with the launcher's download client and key. Tests stand in.
using InstallRun = std::function<asio::awaitable<std::expected<void, api::RequestError>>(
    core::desktop::updater::RunToken, core::desktop::LauncherUpdate, std::vector<std::string> extra_args,
    std::function<void(const core::desktop::updater::Progress&)> on_progress)>;

// The updater window as the updater drives it; its buttons call the updater that made it
// (`Updater::open_launcher`, `Updater::retry_update`). UI thread only; once the window is gone every
// call does nothing.
class UpdaterWindowLinks {
public:
    virtual ~UpdaterWindowLinks() = default;

    // The header: the version being installed, the heading and the notice under the progress.
    virtual void show_update(std::string_view version, std::string_view heading, std::string_view restart_notice) = 0;
    // A run starts: the progress block, empty, with `status` under the bar.
    virtual void show_started(std::string_view status) = 0;
    virtual void show_progress(double fraction, std::string_view status) = 0;
    // The failure actions with `error`; the progress keeps its last report.
    virtual void show_failure(std::string_view error) = 0;
    // Shows the window, restored when minimised, in front.
    virtual void raise() = 0;
    // Hides the window and lets it go once the event being delivered (the click on it) is done.
    virtual void close() = 0;
    // The window still exists.
    virtual bool is_open() const = 0;
};

class Updater;

// A new, hidden updater window whose buttons call `updater`; the error says why not. The updater keeps
// each view until its window is gone and destroys the ones left when it goes, so a view may hold on
// to `updater`.
using UpdaterWindowFactory =
    std::function<std::expected<std::unique_ptr<UpdaterWindowLinks>, std::string>(Updater& updater)>;

struct UpdaterLinks {
    QThread* ui_thread = nullptr;
    base::Runtime* runtime = nullptr;
    // The main window that leaving an updater opened from it brings back; none: the primary window is
    // shown instead.
    std::optional<QPointer<QQuickWindow>> main_window;
    UpdaterWindowFactory create_window;
    InstallRun install;
    std::function<void(std::string_view reason)> request_shutdown;
    std::function<void()> show_primary_window;
};

// "Baixando atualização: 12.0 MB de 24.0 MB (50%)": the percentage rounded half away from zero.
std::string download_status_text(const core::desktop::updater::Progress& progress);

class Updater {
public:
    explicit Updater(UpdaterLinks env);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Opens a new updater window for `update` and starts installing it; while another run goes on
    // it starts nothing and shows that run's window, or the main window. Leaving the window brings the
    // main window back when it was opened from there (`from_main_window`), else shows the primary
    // window, which is the login window for a signed-out user.
    void open_updater_window(const core::desktop::LauncherUpdate& update, bool from_main_window = true);
    // An updater window is kept and shown.
    bool updater_window_open() const;
    UpdaterWindowLinks* current_window() const;

    // The window's buttons, from `view`, one of the windows this updater made. "ABRIR LAUNCHER" and
    // the close button leave the window; "TENTAR NOVAMENTE" starts its run again unless another
    // run goes on. Off the UI thread: nothing.
    void open_launcher(const UpdaterWindowLinks& view);
    void retry_update(const UpdaterWindowLinks& view);

    // The install without a window (the tray's, with "--silent" when `silent`); on success the
    // process is asked to quit.
    asio::awaitable<std::expected<void, api::RequestError>> install_in_background(core::desktop::LauncherUpdate update,
                                                                                  bool silent = true);

private:
    void start_run(core::desktop::updater::RunToken token, const core::desktop::LauncherUpdate& update,
                   const std::shared_ptr<UpdaterWindowLinks>& view);
    void bring_main_window_back(bool from_main_window);

    struct Window;
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

// Makes the updater window on `main_window`'s QML engine, its buttons calling `updater`.
using UpdaterWindowMaker = std::function<std::expected<std::unique_ptr<UpdaterWindowLinks>, std::string>(
    QQuickWindow* main_window, Updater& updater)>;

// Fills the self-update members of `update`: the check against the built-in address, the background
// install and the updater window, made by `make_window`. They reach the lifecycle's main window,
// runtime and quit path, and make their HTTP clients, on first use.
void install_updater_services(const std::shared_ptr<UpdateServices>& update, UpdaterWindowMaker make_window);

}  // namespace halvenport::app::updater

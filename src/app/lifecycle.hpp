#pragma once

#include "app/game_activity.hpp"
#include "app/services.hpp"
#include "app/session.hpp"
#include "base/runtime.hpp"
#include "core/content/activity.hpp"
#include "core/desktop/launcher_update_record.hpp"
#include "core/realtime/realtime_handle.hpp"
#include "core/state/config_file.hpp"
#include "ui/toasts.hpp"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QQuickWindow;
class QThread;

namespace halvenport::app {

// Moves the launcher between shown, background and quitting: closing the main window keeps the
// process alive, a restore brings it back, and only an explicit quit ends it. Also decides what
// happens to a found launcher update depending on the window state.
class Lifecycle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Context {
        QThread* ui_thread = nullptr;
        QPointer<QQuickWindow> main_qwindow;
        // Whether someone is signed in and whether updates install themselves.
        std::shared_ptr<const core::state::ConfigFile> config;
        core::state::SharedSlot<core::realtime::RealtimeConnectionPtr> realtime;
        // Who is signed in: the window shown on a restore depends on it.
        std::shared_ptr<const SessionSource> sessions;
        core::state::SharedSlot<core::desktop::LauncherUpdate> pending_update;
        // What the content engine is doing: its download is paused on quit.
        std::shared_ptr<core::content::ContentActivity> content_activity;
        // The game that runs or is being launched: no self-update meanwhile.
        std::shared_ptr<const game_session::GameActivity> games = std::make_shared<game_session::GameActivity>();
        bool has_tray = false;
        base::Runtime* runtime = nullptr;
        // The main window's toast.
        std::shared_ptr<ui::Toasts> toasts;
        std::shared_ptr<const UpdateServices> update;
        // A restore found no one signed in: the login window is wanted instead of the main window.
        std::function<void()> sign_in_wanted = [] {};
        // The quit began, on the UI thread: the windows besides the main one go.
        std::function<void()> quit_begun = [] {};
        // Whether the content engine is at work that a restart would cut short: a download that is
        // not paused, or the selected game's files being checked.
        std::function<bool()> content_busy = [] { return false; };
        // A launch request brought the main window up for a game: its pages are refreshed and the
        // library page selects the game; the action for that game (never for whatever is shown) runs
        // shortly after. False while there is no main window (nor an action then).
        std::function<bool(const std::string& game_id)> launch_requested = [](const std::string&) { return false; };
        std::function<void(const std::string& game_id)> run_game_action = [](const std::string&) {};
        // A launcher update was found that is not installed in the background: shown on the main
        // window, which then also gets the toast; false while there is no main window.
        std::function<bool(const core::desktop::LauncherUpdate&)> update_offered =
            [](const core::desktop::LauncherUpdate&) { return false; };
        // Stops the UI event loop (QCoreApplication::quit in the launcher).
        std::function<void()> stop_event_loop;
        // True when the process was started with --updated.
        bool started_after_update = false;
        Clock now = [] { return std::chrono::steady_clock::now(); };
        std::chrono::milliseconds realtime_grace{400};
        std::chrono::milliseconds launch_delay{600};
    };

    explicit Lifecycle(Context context);

    void request_shutdown(std::string_view reason);
    void on_main_window_closed();
    void show_primary_window(const std::optional<std::string>& game_id);
    void restore_from_tray(const std::optional<std::string>& game_id);
    // A second start's command, on the UI thread: refused (false) once the quit has begun, a quit signal
    // counting from its arrival; else taken: SHOW and LAUNCH restore as restore_from_tray does, PING
    // (`show` false) does nothing.
    bool take_instance_command(const std::optional<std::string>& game_id, bool show);
    bool install_update_in_background(const core::desktop::LauncherUpdate& update);
    bool can_auto_install_update();
    bool is_launcher_update_pending();
    void store_pending_launcher_update(const core::desktop::LauncherUpdate& update);
    void record_update_check_time();
    // The single check: ask for a newer build, remember one, record the time.
    void spawn_update_check();
    // Checks every `interval`, the first one an interval after the call, until quitting.
    void spawn_periodic_update_check(std::chrono::milliseconds interval = std::chrono::hours(1));

    bool quitting() const { return m_quitting.load(); }
    bool background_install_running() const { return m_background_install.load(); }
    const Context& context() const { return m_context; }

private:
    bool on_ui_thread() const;
    bool main_window_hidden() const;
    std::optional<core::desktop::LauncherUpdate> pending_update();
    boost::asio::awaitable<void> run_update_check(std::string_view failure_text, bool periodic);

    Context m_context;
    std::atomic<bool> m_quitting{false};
    std::atomic<bool> m_background_install{false};
    std::atomic<bool> m_close_notice_shown{false};
    std::mutex m_mutex;  // guards the two fields below
    std::optional<std::string> m_last_announced_version;
    std::optional<std::chrono::steady_clock::time_point> m_last_update_check;
};

// The process's lifecycle, set once at start-up; the functions below do nothing before that.
void init_lifecycle(Lifecycle::Context context);
Lifecycle* lifecycle();

void request_shutdown(std::string_view reason);
void restore_from_tray(const std::optional<std::string>& game_id);
// False before the lifecycle is set: nothing would show the command.
bool take_instance_command(const std::optional<std::string>& game_id, bool show);

}  // namespace halvenport::app

/*
 * Runs the launcher's quit, its return to the front and its launcher updates, through one
 * process-wide object that the free functions at the end forward to. A quit raises a flag that the
 * restore, instance-command and update paths check, stops long work, then ends the event loop once
 * a live realtime connection has had its grace time. Update checks store what they find in a
 * shared slot; closing or restoring the window reads that slot and may install from it. Windows
 * and toasts are touched on the UI thread only, so coroutines post back to it, while atomics and a
 * mutex guard the state shared between threads.
 */
#include "app/lifecycle.hpp"

#include "api/api_client.hpp"
#include "app/quit_signals.hpp"
#include "base/module_logger.hpp"
#include "base/paths.hpp"
#include "base/ui_post.hpp"
#include "core/desktop/instance.hpp"
#include "ui/window_raise.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <QCoreApplication>
#include <QQuickWindow>
#include <QThread>

#include <memory>

namespace halvenport::app {

namespace asio = boost::asio;

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto lifecycle_log = base::module_logger<"halvenport::lifecycle">;

// The timer runs on the executor of the awaiting coroutine, so a wait suspends that coroutine and
// blocks no worker thread.
asio::awaitable<void> sleep_for(std::chrono::milliseconds delay) {
    asio::steady_timer timer(co_await asio::this_coro::executor, delay);
    co_await timer.async_wait(asio::use_awaitable);
}

std::string product_initial() {
    return "H";
}

}  // namespace

Lifecycle::Lifecycle(Context context) : m_context(std::move(context)) {}

bool Lifecycle::on_ui_thread() const {
    return QThread::currentThread() == m_context.ui_thread;
}

// A missing window counts as not hidden, so false does not prove that a window is visible; code
// that goes on to use the window checks for null itself.
bool Lifecycle::main_window_hidden() const {
    return !m_context.main_qwindow.isNull() && !m_context.main_qwindow->isVisible();
}

// Hands out a copy, so the caller can keep using the update while another thread replaces the
// slot. An absent slot and an empty one both give nullopt.
std::optional<core::desktop::LauncherUpdate> Lifecycle::pending_update() {
    if (!m_context.pending_update) return std::nullopt;
    return m_context.pending_update->copy();
}

void Lifecycle::request_shutdown(std::string_view reason) {
    // The exchange lets exactly one caller through, whichever thread it is on; a second request
    // returns before it can log, pause or post anything again.
    if (m_quitting.exchange(true)) return;
    // First: a start from now on waits for this launcher to leave and then runs itself.
    core::desktop::instance::stop_instance_commands();
    lifecycle_log().info({{"reason", std::string(reason)}}, "Halvenport shutdown requested");
    // Long work (a move's copy, cloud transfers) ends now, not once the event loop has stopped: the quit's
    // bound counts from here.
    if (m_context.runtime != nullptr) m_context.runtime->request_quit();

    // The window belongs to the UI thread. A quit requested from another thread skips both the
    // hiding and quit_begun, and goes on with the rest.
    if (on_ui_thread()) {
        if (!m_context.main_qwindow.isNull()) m_context.main_qwindow->hide();
        m_context.quit_begun();
    }

    const bool game_running = m_context.games->running_game().has_value();
    std::optional<core::content::ContentActivity::DownloadFlags> download;
    if (m_context.content_activity) {
        if (auto game = m_context.content_activity->downloading_game())
            download = m_context.content_activity->download_flags(*game);
    }
    // Only raises the flag that the download polls; the quit does not wait here for the download
    // to react.
    if (download && download->pause) {
        lifecycle_log().info("Pausing active download before shutdown");
        download->pause->store(true);
    }
    if (game_running)
        lifecycle_log().warn(
            "Launcher is quitting while a game is still running; playtime of this session will not be recorded");

    std::chrono::milliseconds delay{0};
    // The delay stays zero unless a connection exists, so an offline launcher ends its loop at
    // once. With a connection and a grace of 300 ms, the disconnect is queued and the loop ends
    // about 300 ms later, which leaves time for it to be sent.
    if (m_context.realtime) {
        m_context.realtime->with([&](std::optional<core::realtime::RealtimeConnectionPtr>& connection) {
            if (connection && *connection) {
                (void)(*connection)->queue_disconnect();
                delay = m_context.realtime_grace;
            }
        });
    }
    auto stop = m_context.stop_event_loop;
    // Nothing to wait for: no worker of the runtime is needed to end the loop.
    if (m_context.runtime == nullptr || delay.count() == 0) {
        base::post_to_ui([stop] { stop(); });
        return;
    }
    // The values go in as parameters because a coroutine copies those into its frame. Captures
    // would live in the lambda object, which is gone after this statement while the coroutine is
    // still waiting.
    m_context.runtime->spawn(
        [](std::chrono::milliseconds wait, std::function<void()> stop_loop) -> asio::awaitable<void> {
            if (wait.count() > 0) co_await sleep_for(wait);
            base::post_to_ui([stop_loop] { stop_loop(); });
        }(delay, stop));
}

void Lifecycle::on_main_window_closed() {
    lifecycle_log().info({{"has_tray", m_context.has_tray ? "true" : "false"}},
                         "MainWindow closed: launcher keeps running in background");
    bool started = false;
    // The install is tried before the notice: once it has started, or when a tray icon shows that
    // the launcher is still there, the user needs no message.
    if (auto update = pending_update()) started = install_update_in_background(*update);
    if (started || m_context.has_tray) return;
    if (m_close_notice_shown.exchange(true)) return;
    if (!on_ui_thread()) return;
    m_context.toasts->show({.kind = "info",
                            .icon = product_initial(),
                            .title = "Halvenport",
                            .message = "O Halvenport continua em execução em segundo plano.",
                            .detail = "Para encerrar, use \"Sair\" no menu Halvenport."});
}

void Lifecycle::show_primary_window(const std::optional<std::string>& game_id) {
    // Both are required: a live session object and a stored user. If either is missing, the
    // sign-in is asked for and the requested game is dropped, not remembered for later.
    const bool signed_in = m_context.sessions && m_context.sessions->current() &&
                           m_context.config->read([](const core::state::config::LauncherConfig& config) {
                               return config.auth_user.has_value();
                           });
    if (!signed_in) {
        m_context.sign_in_wanted();
        return;
    }
    if (!on_ui_thread() || m_context.main_qwindow.isNull()) return;
    ui::bring_to_front(*m_context.main_qwindow);
    // The window is already in front here, so a launch_requested that answers false still leaves
    // the user with the launcher open.
    if (!game_id || !m_context.launch_requested(*game_id)) return;
    if (m_context.runtime == nullptr) return;
    // The request is the signed-in account's: once that session has ended (a sign-out or a switch during the
    // delay), it is nobody's to carry out.
    m_context.runtime->spawn([](std::chrono::milliseconds delay,
                                std::function<void(const std::string&)> run_game_action, std::string game,
                                std::weak_ptr<const Session> requested_by) -> asio::awaitable<void> {
        co_await sleep_for(delay);
        base::post_to_ui([run_game_action, game, requested_by] {
            // The weak pointer keeps a waiting launch from prolonging the session. A successful
            // lock only shows that someone still holds the object, so live() is asked as well, on
            // the UI thread right before the action runs.
            const auto session = requested_by.lock();
            if (!session || !session->scope().live()) {
                lifecycle_log().info({{"game_id", game}}, "Launch request dropped: its session ended");
                return;
            }
            run_game_action(game);
        });
    }(m_context.launch_delay, m_context.run_game_action, *game_id, m_context.sessions->current()));
}

void Lifecycle::restore_from_tray(const std::optional<std::string>& game_id) {
    if (m_quitting) return;
    if (m_context.update->updater_window_open()) {
        lifecycle_log().info("Restore requested while updater window is active; ignoring");
        return;
    }
    // The first-run setup is the window the user is in: it comes back, and nothing opens over it.
    if (on_ui_thread() && m_context.update->raise_setup_wizard && m_context.update->raise_setup_wizard()) {
        lifecycle_log().info("Restore requested while the setup wizard is shown; bringing it to the front");
        return;
    }
    if (game_id) {
        show_primary_window(game_id);
    } else {
        const auto update = pending_update();
        // A requested game takes the other branch, so it is not held up by an install. With the
        // window already visible, the update is left for the user to start.
        if (main_window_hidden() && update && can_auto_install_update()) {
            lifecycle_log().info({{"version", update->version}},
                                 "Installing pending launcher update on restore (auto-update on)");
            // The main window was not open, and a signed-out user must get the login window back.
            m_context.update->open_updater_window(*update, false);
            return;
        }
        show_primary_window(std::nullopt);
    }
    bool due = false;
    {
        std::lock_guard lock(m_mutex);
        // Due when no check has finished yet or the last one is at least 600 seconds old: after
        // 599 seconds nothing starts, after 600 a check does. The lock covers only this read and
        // is released before the check is spawned.
        due = !m_last_update_check || m_context.now() - *m_last_update_check >= std::chrono::seconds(600);
    }
    if (due) spawn_update_check();
}

// False tells the caller that this launcher is leaving and did not take the command. True with
// show unset only acknowledges it, without touching a window.
bool Lifecycle::take_instance_command(const std::optional<std::string>& game_id, bool show) {
    if (m_quitting || quit_signal_received()) return false;
    if (show) restore_from_tray(game_id);
    return true;
}

// True means the install has been taken on, and callers then skip their own notice. It needs a
// tray icon and an existing but hidden main window, so it does not replace a launcher the user is
// looking at.
bool Lifecycle::install_update_in_background(const core::desktop::LauncherUpdate& update) {
    if (!m_context.has_tray || !can_auto_install_update() || m_context.update->updater_window_open()) return false;
    if (!on_ui_thread() || m_context.main_qwindow.isNull() || !main_window_hidden()) return false;
    // Tested last, so an attempt refused above does not claim the flag. It admits one install at a
    // time and is cleared again only on failure, which lets a later close or check retry.
    if (m_background_install.exchange(true)) return false;
    lifecycle_log().info({{"version", update.version}},
                         "Installing launcher update in the background (auto-update on)");
    if (m_context.runtime == nullptr) return true;
    // Holds the object by reference across the download, which relies on the Lifecycle never being
    // destroyed.
    m_context.runtime->spawn([](Lifecycle& self, core::desktop::LauncherUpdate copy) -> asio::awaitable<void> {
        auto result = co_await self.m_context.update->install_launcher_update(copy, true);
        if (!result) {
            lifecycle_log().warn("Background launcher update failed: {}", result.error().detailed());
            self.m_background_install = false;
        }
    }(*this, update));
    return true;
}

// Covers only whether an install may start without asking: the setting is on, nothing is busy, no
// quit has begun, no profile is active and this launcher was not itself started after an update.
bool Lifecycle::can_auto_install_update() {
    const bool auto_update =
        m_context.config->read([](const core::state::config::LauncherConfig& config) { return config.auto_update; });
    if (!auto_update || is_launcher_update_pending() || m_quitting) return false;
    if (base::active_profile() || m_context.started_after_update) return false;
    return true;
}

// Despite its name, true means that an update has to wait because a game or content work is in
// progress. Whether an update exists is what pending_update() tells.
bool Lifecycle::is_launcher_update_pending() {
    // A game that is starting counts too: its cloud-save sync runs, then the launcher spawns it.
    const bool game_running = m_context.games->busy();
    return game_running || m_context.content_busy();
}

void Lifecycle::store_pending_launcher_update(const core::desktop::LauncherUpdate& update) {
    if (m_context.pending_update) m_context.pending_update->with([&](auto& slot) { slot = update; });
    bool is_new = false;
    {
        std::lock_guard lock(m_mutex);
        // Compared with the last announced version only. Finding 1.2.0 twice gives true, then
        // false, so one toast; a later 1.3.0 gives true again. The slot above is overwritten
        // either way.
        is_new = !m_last_announced_version || *m_last_announced_version != update.version;
        m_last_announced_version = update.version;
    }
    // Checks finish on a runtime worker, while the install conditions and the toast need the UI
    // thread. A background install ends the matter; otherwise update_offered decides whether a
    // toast may follow.
    base::post_to_ui([this, update, is_new] {
        if (install_update_in_background(update)) return;
        if (!m_context.update_offered(update)) return;
        if (is_new) {
            m_context.toasts->show({.kind = "info",
                                    .icon = product_initial(),
                                    .title = "Atualização Disponível",
                                    .message = "Halvenport v" + update.version + " está disponível.",
                                    .detail = "Clique em \"Atualizar\" no launcher quando quiser instalar."});
        }
    });
}

void Lifecycle::record_update_check_time() {
    std::lock_guard lock(m_mutex);
    m_last_update_check = m_context.now();
}

// The failure text is a format string with one placeholder for the error. It is held as a view
// across the await, so callers pass literals, which outlive the coroutine.
asio::awaitable<void> Lifecycle::run_update_check(std::string_view failure_text, bool periodic) {
    auto result = co_await m_context.update->check_launcher_version();
    // Recorded before the result is looked at, so a failed check also counts and restores do not
    // repeat it for the next 600 seconds.
    record_update_check_time();
    if (!result) {
        lifecycle_log().warn(fmt::runtime(failure_text), result.error().detailed());
    } else if (*result) {
        if (periodic) lifecycle_log().info({{"version", (*result)->version}}, "Periodic check found a launcher update");
        store_pending_launcher_update(**result);
    }
}

void Lifecycle::spawn_update_check() {
    if (m_context.runtime == nullptr) return;
    m_context.runtime->spawn([](Lifecycle& self) -> asio::awaitable<void> {
        co_await self.run_update_check("Background launcher update check failed: {}", false);
    }(*this));
}

void Lifecycle::spawn_periodic_update_check(std::chrono::milliseconds interval) {
    if (m_context.runtime == nullptr) return;
    m_context.runtime->spawn([](Lifecycle& self, std::chrono::milliseconds every) -> asio::awaitable<void> {
        // Ticks keep their schedule: a late tick is followed by the next one on time.
        asio::steady_timer timer(co_await asio::this_coro::executor);
        // The first check comes one full interval after the start. With an hourly interval and a
        // check lasting five minutes, ticks fall at 1:00 and 2:00, not 2:05, because the next time
        // is added to the schedule and not to the current time.
        auto next = std::chrono::steady_clock::now();
        while (true) {
            next += every;
            timer.expires_at(next);
            co_await timer.async_wait(asio::use_awaitable);
            // Looked at after the wait, so a tick that falls during a quit ends the loop without
            // another request.
            if (self.m_quitting) co_return;
            co_await self.run_update_check("Periodic launcher update check failed: {}", true);
        }
    }(*this, interval));
}

namespace {

// Never destroyed: threads left behind at exit may still ask it whether the launcher is quitting.
Lifecycle*& lifecycle_cell() {
    static Lifecycle* cell = nullptr;
    return cell;
}

}  // namespace

void init_lifecycle(Lifecycle::Context context) {
    // The first context wins; a later call changes nothing and its context is dropped. The pointer
    // is read without a lock, so this has to run before other threads ask for the object.
    if (lifecycle_cell() == nullptr) lifecycle_cell() = new Lifecycle(std::move(context));
}

Lifecycle* lifecycle() {
    return lifecycle_cell();
}

void request_shutdown(std::string_view reason) {
    if (Lifecycle* current = lifecycle()) {
        current->request_shutdown(reason);
        return;
    }
    // Without a Lifecycle there is no window, download or connection to wind down, so Qt's own
    // quit is posted directly.
    core::desktop::instance::stop_instance_commands();
    lifecycle_log().info({{"reason", std::string(reason)}}, "Halvenport shutdown requested");
    base::post_to_ui([] { QCoreApplication::quit(); });
}

void restore_from_tray(const std::optional<std::string>& game_id) {
    if (Lifecycle* current = lifecycle()) current->restore_from_tray(game_id);
}

bool take_instance_command(const std::optional<std::string>& game_id, bool show) {
    Lifecycle* current = lifecycle();
    // Before the object exists the answer is false, the same as during a quit.
    return current != nullptr && current->take_instance_command(game_id, show);
}

}  // namespace halvenport::app

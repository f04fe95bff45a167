#pragma once

// The main window's own callbacks: the title bar's close, minimise, maximise and drag, quitting
// from the product menu, the toast countdown and buttons, page switching with its reloads, and the
// link routines. Everything here runs on the UI thread.

#include "app/services.hpp"
#include "app/session_tasks.hpp"
#include "core/desktop/launcher_update_record.hpp"
#include "library/interface/library_services.hpp"
#include "social/interface/social_account.hpp"
#include "social/interface/social_services.hpp"
#include "social/social_links.hpp"
#include "ui/toasts.hpp"
#include "ui/web_links.hpp"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QThread;

namespace halvenport::launcher {
class MainWindowState;
}  // namespace halvenport::launcher

namespace halvenport::launcher {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// How long the second press of a double press on the title bar may come after the first.
inline constexpr std::chrono::nanoseconds kDoublePressWindow = std::chrono::milliseconds(450);
inline constexpr std::chrono::milliseconds kToastTick{200};

// Tells a second press on the title bar within 450 ms from a first one. A double press is
// forgotten once seen, so a third press starts over.
class TitleBarPresses {
public:
    explicit TitleBarPresses(Clock now) : m_now(std::move(now)) {}

    // True when this press completes a double press; otherwise it is remembered.
    bool press();

private:
    Clock m_now;
    std::optional<std::chrono::steady_clock::time_point> m_last;
};

// One tick of the toast countdown: takes a sixtieth off the remaining time of a shown toast and
// hides it when nothing is left. True when the toast expired on this tick.
bool tick_toast_countdown(launcher::MainWindowState& win);

// What the callbacks need from the rest of the launcher, so tests can stand in for each part.
struct WindowFrameLinks {
    QThread* ui_thread = nullptr;
    Clock now = [] { return std::chrono::steady_clock::now(); };

    // The launcher's lifecycle.
    std::function<void()> on_main_window_closed;
    std::function<void(std::string_view reason)> request_shutdown;

    // The window system; the defaults act on the state's attached window.
    std::function<void()> hide_window;
    std::function<void()> minimize;
    std::function<bool()> is_maximized;
    std::function<void(bool)> set_maximized;

    // Page reloads started by refresh_all.
    std::function<void()> reload_store_page;
    std::function<void()> rebuild_library_list;
    // Reloads account, profile and inventory; does nothing while signed out.
    std::function<void()> reload_profile_page;

    // Drops the invitation offered in an expiring toast.
    std::function<void()> clear_pending_game_invite;
    // Opens a store link in the browser; nothing when left empty.
    std::function<void(const std::string&)> open_url;
};

// Connects the window-wide callbacks of `win` and its toast countdown (a timer owned by the window that
// runs only while a toast is shown). Window-system members of `deps` left empty act on `win`'s attached window.
void register_window_callbacks(launcher::MainWindowState& win, WindowFrameLinks deps);

// What the main window's own callbacks run with: the UI thread they act on, and the session tasks the
// page reloads start (whose runtime opens addresses and whose sessions sign the web pages in).
struct WindowCallbackLinks {
    QThread* ui_thread = nullptr;
    app::SessionTaskLinks session_tasks;
};

// What the window-wide callbacks call: the presence toasts, the library list, the hosting flag and the
// page reloads.
struct MainWindowCallbackLinks {
    std::shared_ptr<ui::Toasts> toasts;
    std::shared_ptr<const library::LibraryServices> library;
    std::shared_ptr<const app::BridgeServices> bridge;
    std::shared_ptr<app::SessionReportLinks> session_reports;
    std::shared_ptr<const social::SocialServices> social;
    // Holds the pending invitation the toast's expiry drops.
    std::shared_ptr<social::SocialAccount> social_account;
    // What a report to the moderators is sent with.
    std::shared_ptr<const social::SocialLinks> social_links;
};

// The launcher's registration: `register_window_callbacks` wired to the lifecycle, the page reloads
// and the pending invitation of the social account, then the presence choice and the help and notice entries.
void register_main_window_callbacks(launcher::MainWindowState& win, const WindowCallbackLinks& links,
                                    MainWindowCallbackLinks services);

// The main window's own callbacks that start-up connects directly: the friends panel's close and list,
// the move dialog's close, the logs folder and the restore request.
void register_shell_callbacks(launcher::MainWindowState& win, const WindowCallbackLinks& links);

// The toast buttons: the first joins the offered game (invitation), opens the conversation (chat) or
// the library (purchase); the second drops an offered invitation. Both hide the toast. The invitation
// and the chat's sender are the ones `account` keeps.
void register_toast_callbacks(launcher::MainWindowState& win, QThread* ui_thread,
                              std::shared_ptr<const app::GameServices> game,
                              std::shared_ptr<social::SocialAccount> account);

// What the lifecycle reports, shown on `win` while it exists: a launch request's game selected on
// refreshed pages, and a found launcher update on the top bar. Each is false once the window is gone.
std::function<bool(const std::string& game_id)> show_launch_request(launcher::MainWindowState& win);
std::function<bool(const core::desktop::LauncherUpdate&)> show_update_offer(launcher::MainWindowState& win);

}  // namespace halvenport::launcher

#pragma once

// The user's side of launcher updates outside the updater window: update-now and the manual check
// with its toasts, and the launcher-update button's states. UI thread only; the checks run as tasks
// on the runtime.

#include "app/services.hpp"
#include "base/runtime.hpp"
#include "core/desktop/launcher_update_record.hpp"
#include "core/state/shared.hpp"
#include "system/interface/launcher_update_entry.hpp"
#include "ui/toasts.hpp"

#include <QPointer>
#include <QQuickWindow>

#include <chrono>
#include <functional>
#include <memory>

namespace halvenport::system {

// The launcher-update button offers `update`.
void show_update_found(LauncherUpdateEntry& top_bar, const core::desktop::LauncherUpdate& update);

struct LauncherUpdateLinks {
    // The version check and the updater window.
    std::shared_ptr<const app::UpdateServices> update;
    // A game runs, or a game download is being prepared or transferred (a paused one does not count).
    std::function<bool()> game_or_download_active;
    std::function<void()> record_update_check_time;
    // How long "Launcher Atualizado" stays on the button, and how long the found toast shows before
    // the updater window opens.
    std::chrono::milliseconds label_reset_delay{3000};
    std::chrono::milliseconds open_delay{600};
};

class LauncherUpdateCommands : public std::enable_shared_from_this<LauncherUpdateCommands> {
public:
    // `top_bar` holds the launcher-update button; `main_window` is hidden when the updater opens.
    LauncherUpdateCommands(LauncherUpdateEntry& top_bar, QQuickWindow* main_window, ui::Toasts& toasts,
                           core::state::SharedSlot<core::desktop::LauncherUpdate> pending_update,
                           base::Runtime* runtime, LauncherUpdateLinks links);

    // Installs the pending update now, or looks for one first; refused while a game or download runs.
    void update_now();

    // The check the user asked for: toasts for every outcome, and the updater for a found update.
    void check();

private:
    void hide_main_window();
    void open_updater(const core::desktop::LauncherUpdate& update);

    static boost::asio::awaitable<void> update_now_check(std::weak_ptr<LauncherUpdateCommands> weak,
                                                         LauncherUpdateLinks links,
                                                         core::state::SharedSlot<core::desktop::LauncherUpdate> slot);
    static boost::asio::awaitable<void> manual_check(std::weak_ptr<LauncherUpdateCommands> weak,
                                                     LauncherUpdateLinks links,
                                                     core::state::SharedSlot<core::desktop::LauncherUpdate> slot);

    LauncherUpdateEntry& m_top_bar;
    QPointer<QQuickWindow> m_main_window;
    ui::Toasts& m_toasts;
    core::state::SharedSlot<core::desktop::LauncherUpdate> m_pending_update;
    base::Runtime* m_runtime;
    LauncherUpdateLinks m_links;
};

}  // namespace halvenport::system

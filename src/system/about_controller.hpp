#pragma once

// The About window: made on first use and kept, filled with the version and the pending update at
// every opening; its update button hands over to the update commands.

#include "core/desktop/launcher_update_record.hpp"
#include "core/state/shared.hpp"
#include "system/about_window_state.hpp"
#include "system/launcher_update.hpp"

#include <QQmlEngine>

#include <functional>
#include <memory>
#include <string>

namespace halvenport::system {

struct AboutLinks {
    std::shared_ptr<LauncherUpdateCommands> commands;
    // The main window's own entry, which opens the one system information window.
    std::function<void()> open_system_info;
    std::function<void(const std::string& address)> open_url;
};

class AboutController : public std::enable_shared_from_this<AboutController> {
public:
    AboutController(QQmlEngine* engine, core::state::SharedSlot<core::desktop::LauncherUpdate> pending_update,
                    AboutLinks links);

    // Creates the window on first use, fills it and shows it.
    void open();

    // The window once made, or null.
    AboutWindowState* window() const { return m_window.get(); }

private:
    void connect_window();
    void close_window();
    void open_link(const QString& key);
    void update_now();
    void open_system_info();

    QQmlEngine* m_engine;
    core::state::SharedSlot<core::desktop::LauncherUpdate> m_pending_update;
    AboutLinks m_links;
    std::unique_ptr<AboutWindowState> m_window;
};

}  // namespace halvenport::system

#pragma once

// The main window's one toast and the desktop notification that goes with it while no game is
// connected to the local SDK server.

#include "app/desktop_notifier.hpp"
#include "app/services.hpp"

#include "ui/toasts.hpp"

#include <QPointer>

#include <memory>
#include <string_view>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers::toast {

// Friend, chat and invite notices stay until the user sees them; every other kind expires.
bool is_transient_kind(std::string_view kind);

// Fills and shows the toast (restarting its countdown), then notifies the desktop unless a game is
// connected.
void show_toast(ui::MainWindowState& win, const ui::Toast& toast, bool game_connected, DesktopNotifier& notifier);

// The toast alone, without actions and without a desktop notification: the answers to the user's own
// choices in the menus (help pages, notices, a presence change). On the UI thread.
void show_direct_toast(ui::MainWindowState& win, const ui::Toast& toast);

// The main window's toast as the controllers take it: the shell's `show_toast` on `win`; nothing once
// the window is gone (a late answer of a background task).
class WindowToasts final : public ui::Toasts {
public:
    WindowToasts(ui::MainWindowState& win, std::shared_ptr<const ShellServices> shell)
        : m_win(&win), m_shell(std::move(shell)) {}

    void show(const ui::Toast& toast) override {
        if (m_win && m_shell) m_shell->show_toast(*m_win, toast);
    }

private:
    QPointer<ui::MainWindowState> m_win;
    std::shared_ptr<const ShellServices> m_shell;
};

// The toast alone (show_direct_toast) as the controllers take it, for the answers to the user's own
// choices; nothing once the window is gone.
class DirectToasts final : public ui::Toasts {
public:
    explicit DirectToasts(ui::MainWindowState& win) : m_win(&win) {}

    void show(const ui::Toast& toast) override {
        if (m_win) show_direct_toast(*m_win, toast);
    }

private:
    QPointer<ui::MainWindowState> m_win;
};

}  // namespace halvenport::handlers::toast

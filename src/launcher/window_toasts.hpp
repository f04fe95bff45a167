#pragma once

// The main window's one toast and the desktop notification that goes with it while no game is
// connected to the local SDK server.

#include "app/desktop_notifier.hpp"
#include "app/session.hpp"
#include "ui/toasts.hpp"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace halvenport::launcher {
class MainWindowState;
}  // namespace halvenport::launcher

namespace halvenport::launcher {

// The scope of the account signed in when a toast is shown, which the toast goes with: the window's
// toasts of that scope go, shown or waiting, when it ends. One hook per scope, however many toasts it
// shows. UI thread.
class AccountToastScope {
public:
    explicit AccountToastScope(std::shared_ptr<const app::SessionSource> sessions) : m_sessions(std::move(sessions)) {}
    // The owner to give a toast shown on `win` now: the signed-in account's scope, none while nobody is.
    std::weak_ptr<const void> hold(MainWindowState& win);

private:
    std::shared_ptr<const app::SessionSource> m_sessions;
    std::weak_ptr<app::AccountScope> m_hooked;
};

// Friend, chat and invite notices stay until the user sees them; every other kind expires.
bool is_transient_kind(std::string_view kind);

// The toast alone, without actions and without a desktop notification: the answers to the user's own
// choices in the menus (help pages, notices, a presence change). It too waits for a toast that holds its
// place. On the UI thread.
void show_direct_toast(launcher::MainWindowState& win, const ui::Toast& toast);

// The main window's toast as the controllers take it, the one the composition root makes: fills and
// shows the toast (restarting its countdown), then notifies the desktop unless `game_connected` says a
// game is connected to the local SDK server; nothing once the window is gone (a late answer of a
// background task). A toast that holds its place (a failure, an unanswered invitation) is not replaced:
// the later ones wait their turn (ToastQueue). A toast shown while an account is signed in belongs to its
// scope: it goes from the window, and from the wait, when that scope ends, so the next account never
// sees the last one's; the desktop notifications of its kinds that stay (friend, chat, invite) are
// withdrawn then.
class WindowToasts final : public ui::Toasts {
public:
    WindowToasts(launcher::MainWindowState& win, std::function<bool()> game_connected,
                 app::DesktopNotifier& notifier = app::desktop_notifier(),
                 std::shared_ptr<const app::SessionSource> sessions = nullptr);

    void show(const ui::Toast& toast) override;
    void withdraw(const ui::Toast& toast) override;

private:
    // Where the desktop notifications that stay are kept for the signed-in account, withdrawn at its
    // scope's end; none while nobody is signed in.
    std::shared_ptr<app::KeptNotifications> kept_for_account();

    QPointer<launcher::MainWindowState> m_win;
    std::function<bool()> m_game_connected;
    app::DesktopNotifier& m_notifier;
    std::shared_ptr<const app::SessionSource> m_sessions;
    AccountToastScope m_scope;
    struct Shown {
        // The desktop notifications kept for the scope in `kept_scope`.
        std::weak_ptr<app::AccountScope> kept_scope;
        std::shared_ptr<app::KeptNotifications> kept;
    };
    std::shared_ptr<Shown> m_shown = std::make_shared<Shown>();
};

// The toast alone (show_direct_toast) as the controllers take it, for the answers to the user's own
// choices; nothing once the window is gone. Given the session source, a toast shown while an account is
// signed in belongs to its scope and goes from the window when that scope ends (a presence change is the
// account's); without it the toast is the machine's.
class DirectToasts final : public ui::Toasts {
public:
    explicit DirectToasts(launcher::MainWindowState& win, std::shared_ptr<const app::SessionSource> sessions = nullptr);

    void show(const ui::Toast& toast) override;

private:
    QPointer<launcher::MainWindowState> m_win;
    AccountToastScope m_scope;
};

}  // namespace halvenport::launcher

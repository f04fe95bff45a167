/*
 * Shows toasts on the main window under the signed-in account's scope and, for WindowToasts, hands
 * them on as desktop notifications while no game is connected. Each show first asks
 * AccountToastScope for an owner; the end of that scope drops the owner's toasts from the window.
 * Notifications that stay are gathered in one holder per scope and withdrawn at the same moment.
 * The window is held by QPointer, so calls after it is gone do nothing.
 */
#include "launcher/window_toasts.hpp"

#include "launcher/frame/main_window_state.hpp"

namespace halvenport::launcher {

bool is_transient_kind(std::string_view kind) {
    return kind != "chat" && kind != "invite" && kind != "friend";
}

std::weak_ptr<const void> AccountToastScope::hold(MainWindowState& win) {
    const auto current = m_sessions ? m_sessions->current() : nullptr;
    if (!current) return {};
    const std::weak_ptr<app::AccountScope> scope = current->scope_handle();
    if (!same_owner(m_hooked, scope)) {
        m_hooked = scope;
        // Once per scope, however many toasts it shows.
        current->scope().on_end([win = QPointer<MainWindowState>(&win), scope] {
            if (!win.isNull()) win->toasts().drop(scope);
        });
    }
    return scope;
}

WindowToasts::WindowToasts(launcher::MainWindowState& win, std::function<bool()> game_connected,
                           app::DesktopNotifier& notifier, std::shared_ptr<const app::SessionSource> sessions)
    : m_win(&win),
      m_game_connected(std::move(game_connected)),
      m_notifier(notifier),
      m_sessions(sessions),
      m_scope(std::move(sessions)) {}

void WindowToasts::show(const ui::Toast& given) {
    if (m_win.isNull()) return;
    const ui::Toast toast = shown_toast_texts(given);
    // Actions are offered only when the toast carries an accept label.
    m_win->toasts().show(toast, toast.accept_label.has_value(), m_scope.hold(*m_win));
    if (m_game_connected && m_game_connected()) return;
    const bool transient = is_transient_kind(toast.kind);
    m_notifier.submit({toast.title, app::notification_body(toast.message, toast.detail), transient,
                       transient ? nullptr : kept_for_account()});
}

void WindowToasts::withdraw(const ui::Toast& toast) {
    if (!m_win.isNull()) m_win->toasts().withdraw(toast);
}

std::shared_ptr<app::KeptNotifications> WindowToasts::kept_for_account() {
    const auto current = m_sessions ? m_sessions->current() : nullptr;
    if (!current) return nullptr;
    // One holder serves the whole scope: a second chat notice of the same account reuses it, while
    // another account gets a new one.
    if (m_shown->kept && same_owner(m_shown->kept_scope, current->scope_handle())) return m_shown->kept;
    m_shown->kept_scope = current->scope_handle();
    m_shown->kept = std::make_shared<app::KeptNotifications>();
    // While these toasts live, so does the notifier they were given.
    current->scope().on_end([notifier = &m_notifier, kept = m_shown->kept, shown = std::weak_ptr<Shown>(m_shown)] {
        const auto held = shown.lock();
        if (!held) return;
        notifier->withdraw(kept);
        // Another account may already have put its own holder here. The ended scope withdraws the
        // holder it captured and clears the shared slot only if that is still its own.
        if (held->kept == kept) held->kept.reset();
    });
    return m_shown->kept;
}

DirectToasts::DirectToasts(launcher::MainWindowState& win, std::shared_ptr<const app::SessionSource> sessions)
    : m_win(&win), m_scope(std::move(sessions)) {}

void DirectToasts::show(const ui::Toast& toast) {
    if (!m_win.isNull()) m_win->toasts().show(toast, false, m_scope.hold(*m_win));
}

void show_direct_toast(launcher::MainWindowState& win, const ui::Toast& toast) {
    win.toasts().show(toast, false);
}

}  // namespace halvenport::launcher

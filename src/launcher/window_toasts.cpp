#include "launcher/window_toasts.hpp"

#include "launcher/frame/main_window_state.hpp"

namespace halvenport::launcher {

bool is_transient_kind(std::string_view kind) {
    return kind != "chat" && kind != "invite" && kind != "friend";
}

WindowToasts::WindowToasts(launcher::MainWindowState& win, std::function<bool()> game_connected,
                           app::DesktopNotifier& notifier, std::shared_ptr<const app::SessionSource> sessions)
    : m_win(&win), m_game_connected(std::move(game_connected)), m_notifier(notifier), m_sessions(std::move(sessions)) {}

void WindowToasts::show(const ui::Toast& given) {
    if (m_win.isNull()) return;
    const ui::Toast toast = shown_toast_texts(given);
    m_win->toasts().show(toast, toast.accept_label.has_value(), scope_to_hold());
    if (m_game_connected && m_game_connected()) return;
    const bool transient = is_transient_kind(toast.kind);
    m_notifier.submit({toast.title, app::notification_body(toast.message, toast.detail), transient,
                       transient ? nullptr : kept_for_account()});
}

void WindowToasts::withdraw(const ui::Toast& given) {
    if (m_win.isNull()) return;
    const ui::Toast toast = shown_texts(given);
    if (m_shown->waiting == toast) m_shown->waiting.reset();
    const bool on_window = m_win->toast_visible() && m_win->toast_kind() == qtext(toast.kind) &&
                           m_win->toast_title() == qtext(toast.title) &&
                           m_win->toast_message() == qtext(toast.message) &&
                           m_win->toast_detail() == qtext(toast.detail);
    if (on_window) m_win->set_toast_visible(false);
}

std::shared_ptr<app::KeptNotifications> WindowToasts::kept_for_account() {
    const auto current = m_sessions ? m_sessions->current() : nullptr;
    if (!current) return nullptr;
    if (m_shown->kept && same_owner(m_shown->kept_scope, current->scope_handle())) return m_shown->kept;
    m_shown->kept_scope = current->scope_handle();
    m_shown->kept = std::make_shared<app::KeptNotifications>();
    // While these toasts live, so does the notifier they were given.
    current->scope().on_end([notifier = &m_notifier, kept = m_shown->kept, shown = std::weak_ptr<Shown>(m_shown)] {
        const auto held = shown.lock();
        if (!held) return;
        notifier->withdraw(kept);
        if (held->kept == kept) held->kept.reset();
    });
    return m_shown->kept;
}

std::weak_ptr<const void> WindowToasts::scope_to_hold() {
    const auto current = m_sessions ? m_sessions->current() : nullptr;
    if (!current) return {};
    const std::weak_ptr<app::AccountScope> scope = current->scope_handle();
    if (!same_owner(m_shown->hooked, scope)) {
        m_shown->hooked = scope;
        // Once per scope, however many toasts it shows.
        current->scope().on_end([win = m_win, scope] {
            if (!win.isNull()) win->toasts().drop(scope);
        });
    }
    return scope;
}

void show_direct_toast(launcher::MainWindowState& win, const ui::Toast& toast) {
    win.toasts().show(toast, false);
}

}  // namespace halvenport::launcher

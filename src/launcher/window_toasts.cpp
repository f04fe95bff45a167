#include "launcher/window_toasts.hpp"

#include "base/text.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "ui/qt_text.hpp"

namespace halvenport::launcher {

namespace {

using ui::qtext;

// Titles, messages and details often carry a server's or a peer's text: each is cut to what a toast
// and a desktop notification can show.
constexpr std::size_t kMaxToastTextChars = 300;

ui::Toast shown_texts(const ui::Toast& toast) {
    ui::Toast cut = toast;
    cut.title = base::elide_text(toast.title, kMaxToastTextChars);
    cut.message = base::elide_text(toast.message, kMaxToastTextChars);
    cut.detail = base::elide_text(toast.detail, kMaxToastTextChars);
    return cut;
}

// Shows the toast in the window's frame; its answer buttons only where `with_actions`.
void put_on_window(launcher::MainWindowState& win, const ui::Toast& toast, bool with_actions) {
    win.set_toast_kind(qtext(toast.kind));
    win.set_toast_title(qtext(toast.title));
    win.set_toast_message(qtext(toast.message));
    win.set_toast_detail(qtext(toast.detail));
    win.set_toast_icon(qtext(toast.icon));
    win.set_toast_actions_visible(with_actions);
    win.set_toast_accept_label(qtext(with_actions ? toast.accept_label.value_or("") : ""));
    win.set_toast_decline_label(qtext(with_actions ? toast.decline_label.value_or("") : ""));
    win.set_toast_opacity(1.0);
    win.set_toast_visible(true);
}

// An invitation on screen that can still be answered.
bool shows_invitation(const launcher::MainWindowState& win) {
    return win.toast_visible() && win.toast_kind() == QLatin1String("invite") && win.toast_actions_visible();
}

template <class T>
bool same_owner(const std::weak_ptr<T>& a, const std::weak_ptr<T>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

bool is_transient_kind(std::string_view kind) {
    return kind != "chat" && kind != "invite" && kind != "friend";
}

WindowToasts::WindowToasts(launcher::MainWindowState& win, std::function<bool()> game_connected,
                           app::DesktopNotifier& notifier, std::shared_ptr<const app::SessionSource> sessions)
    : m_win(&win), m_game_connected(std::move(game_connected)), m_notifier(notifier), m_sessions(std::move(sessions)) {
    // A toast waiting behind an invitation is the account's too.
    m_scope->before_hide = [weak = std::weak_ptr<Shown>(m_shown)] {
        if (const auto shown = weak.lock()) shown->waiting.reset();
    };
    // Queued: the answer's own handler reads the invitation's toast after hiding it.
    QObject::connect(
        &win, &launcher::MainWindowState::toast_visible_changed, &win,
        [weak = std::weak_ptr<Shown>(m_shown), window = &win] {
            const auto shown = weak.lock();
            if (!shown || !shown->waiting || window->toast_visible()) return;
            const ui::Toast toast = std::move(*shown->waiting);
            shown->waiting.reset();
            put_on_window(*window, toast, toast.accept_label.has_value());
        },
        Qt::QueuedConnection);
}

void WindowToasts::show(const ui::Toast& given) {
    if (m_win.isNull()) return;
    const ui::Toast toast = shown_texts(given);
    if (toast.kind != "invite" && shows_invitation(*m_win))
        m_shown->waiting = toast;
    else
        put_on_window(*m_win, toast, toast.accept_label.has_value());
    hold_toast_in_scope(*m_win, m_scope, m_sessions.get());
    if (m_game_connected && m_game_connected()) return;
    const bool transient = is_transient_kind(toast.kind);
    m_notifier.submit({toast.title, app::notification_body(toast.message, toast.detail), transient,
                       transient ? nullptr : kept_for_account()});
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

void hold_toast_in_scope(launcher::MainWindowState& win, const std::shared_ptr<ToastScope>& held,
                         const app::SessionSource* sessions) {
    const auto current = sessions ? sessions->current() : nullptr;
    held->scope = current ? current->scope_handle() : std::weak_ptr<app::AccountScope>();
    if (!current || same_owner(held->hooked, held->scope)) return;
    held->hooked = held->scope;
    current->scope().on_end([win = QPointer<launcher::MainWindowState>(&win), weak = std::weak_ptr<ToastScope>(held),
                             scope = current->scope_handle()] {
        const auto toast = weak.lock();
        if (!toast || win.isNull() || !same_owner(toast->scope, scope)) return;
        toast->scope.reset();
        if (toast->before_hide) toast->before_hide();
        win->set_toast_visible(false);
    });
}

DirectToasts::DirectToasts(launcher::MainWindowState& win, std::shared_ptr<const app::SessionSource> sessions)
    : m_win(&win), m_sessions(std::move(sessions)) {}

void DirectToasts::show(const ui::Toast& toast) {
    if (m_win.isNull()) return;
    show_direct_toast(*m_win, toast);
    if (m_sessions) hold_toast_in_scope(*m_win, m_scope, m_sessions.get());
}

void show_direct_toast(launcher::MainWindowState& win, const ui::Toast& given) {
    put_on_window(win, shown_texts(given), false);
}

}  // namespace halvenport::launcher

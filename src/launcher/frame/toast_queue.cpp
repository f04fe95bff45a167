/*
 * Decides which toast the main window shows and which ones wait. `show` either writes a toast into
 * the window state's properties or queues it; hiding the toast, by whatever route, changes
 * `toast_visible`, and that signal clears `m_shown` and later brings up the next one. `drop` and
 * `withdraw` therefore only clean the queue and hide the toast, and leave the rest to the signal.
 */
#include "launcher/frame/toast_queue.hpp"

#include "base/text.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "ui/qt_text.hpp"
#include "ui/window_raise.hpp"

#include <algorithm>

namespace halvenport::launcher {

namespace {

using ui::qtext;

// Titles, messages and details often carry a server's or a peer's text: each is cut to what a toast
// and a desktop notification can show.
constexpr std::size_t kMaxToastTextChars = 300;

}  // namespace

ui::Toast shown_toast_texts(const ui::Toast& toast) {
    ui::Toast cut = toast;
    cut.title = base::elide_text(toast.title, kMaxToastTextChars);
    cut.message = base::elide_text(toast.message, kMaxToastTextChars);
    cut.detail = base::elide_text(toast.detail, kMaxToastTextChars);
    return cut;
}

ToastQueue::ToastQueue(MainWindowState& win) : m_win(win) {
    QObject::connect(&win, &MainWindowState::toast_visible_changed, &win, [this] {
        if (!m_win.toast_visible()) m_shown.reset();
    });
    // Queued: an answer's own handler reads the toast it answered after hiding it.
    QObject::connect(
        &win, &MainWindowState::toast_visible_changed, &win, [this] { show_next(); }, Qt::QueuedConnection);
}

void ToastQueue::show(const ui::Toast& given, bool with_actions, std::weak_ptr<const void> owner) {
    Entry entry{shown_toast_texts(given), with_actions, std::move(owner)};
    // Waiting toasts count even when the window is free: between a toast hiding and the queued
    // `show_next`, a new one would otherwise jump ahead of them.
    const bool on_hold = (m_shown && m_win.toast_visible() && holds_place(*m_shown)) || !m_waiting.empty();
    if (!on_hold) {
        put_on_window(std::move(entry));
        return;
    }
    // The same failure told again while the first telling is on screen or waiting.
    const auto same = [&](const Entry& other) {
        // Toasts with answer buttons are never treated as repeats, since each may need its own
        // answer.
        return !entry.with_actions && !other.with_actions && holds_place(other) && other.toast == entry.toast;
    };
    if ((m_shown && same(*m_shown)) || std::ranges::any_of(m_waiting, same)) return;
    // Only the last waiting toast can be one that does not hold its place. With A holding and B
    // not, the queue A, B becomes A, C when C arrives.
    if (!m_waiting.empty() && !holds_place(m_waiting.back()))
        m_waiting.back() = std::move(entry);
    else
        m_waiting.push_back(std::move(entry));
}

void ToastQueue::drop(const std::weak_ptr<const void>& owner) {
    // Empty weak pointers compare as the same owner, so dropping an empty owner takes the toasts
    // that were shown without one.
    std::erase_if(m_waiting, [&](const Entry& entry) { return same_owner(entry.owner, owner); });
    if (m_shown && same_owner(m_shown->owner, owner)) m_win.set_toast_visible(false);
}

void ToastQueue::withdraw(const ui::Toast& given) {
    // Cut the same way as in `show`, because the stored toasts are compared by their cut texts: a
    // 400-character message would otherwise never match its own entry.
    const ui::Toast toast = shown_toast_texts(given);
    std::erase_if(m_waiting, [&](const Entry& entry) { return entry.toast == toast; });
    if (m_shown && m_win.toast_visible() && m_shown->toast == toast) m_win.set_toast_visible(false);
}

bool ToastQueue::countdown_held() const {
    // Without a window there is nothing to wait for: the toast could never be seen later either.
    const QQuickWindow* window = m_win.window();
    return window != nullptr && !ui::on_screen(*window) && m_shown && m_win.toast_visible() &&
           ui::must_see(m_shown->toast);
}

void ToastQueue::follow_window(QWindow& window) {
    m_window_on_screen = ui::on_screen(window);
    ui::on_screen_changes(window, &m_win, [this](const QWindow& changed) {
        const bool on_screen = ui::on_screen(changed);
        // Only the change from off screen to on screen counts; other changes while the window
        // stays visible leave the countdown alone.
        const bool shown_again = on_screen && !m_window_on_screen;
        m_window_on_screen = on_screen;
        if (shown_again && m_shown && m_win.toast_visible() && ui::must_see(m_shown->toast))
            m_win.set_toast_opacity(1.0);
    });
}

void ToastQueue::show_next() {
    // This call arrives late and also after a toast appears, so another toast may already be on
    // the window; the waiting ones then stay until that one goes.
    if (m_win.toast_visible() || m_waiting.empty()) return;
    Entry next = std::move(m_waiting.front());
    m_waiting.pop_front();
    put_on_window(std::move(next));
}

void ToastQueue::put_on_window(Entry entry) {
    const ui::Toast& toast = entry.toast;
    const bool with_actions = entry.with_actions;
    m_win.set_toast_kind(qtext(toast.kind));
    m_win.set_toast_title(qtext(toast.title));
    m_win.set_toast_message(qtext(toast.message));
    m_win.set_toast_detail(qtext(toast.detail));
    m_win.set_toast_icon(qtext(toast.icon));
    m_win.set_toast_actions_visible(with_actions);
    m_win.set_toast_accept_label(qtext(with_actions ? toast.accept_label.value_or("") : ""));
    m_win.set_toast_decline_label(qtext(with_actions ? toast.decline_label.value_or("") : ""));
    m_win.set_toast_opacity(1.0);
    // `toast` refers into `entry` and must not be used after this move. Visibility is set last, so
    // its listeners find the texts and `m_shown` already in place.
    m_shown = std::move(entry);
    m_win.set_toast_visible(true);
}

}  // namespace halvenport::launcher

#pragma once

// The main window's one toast and the toasts waiting for it.

#include "ui/toasts.hpp"

#include <QMetaObject>
#include <QWindow>

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>

namespace halvenport::launcher {

class MainWindowState;

// Whether two weak pointers share one owner (an expired one included).
template <class T, class U>
bool same_owner(const std::weak_ptr<T>& a, const std::weak_ptr<U>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// `toast` with its texts cut to what a toast and a desktop notification can show.
ui::Toast shown_toast_texts(const ui::Toast& toast);

// Every toast the main window shows goes through here. A new toast takes the place of the one on
// screen, unless that one holds its place (ui::holds_its_place: the user must see it, or answer it);
// then it waits, and the waiting toasts show in turn, each as the one before it goes (its countdown ran
// out, the user closed or answered it). A waiting toast that does not hold its place is replaced by the
// next one, as it would have been on screen; a toast that holds its place and is on screen or waiting
// already is not queued twice. Each toast may go with an owner (an account's scope): `drop` takes that
// owner's toasts from the window and from the wait. UI thread only.
class ToastQueue {
public:
    explicit ToastQueue(MainWindowState& win);
    ToastQueue(const ToastQueue&) = delete;
    ToastQueue& operator=(const ToastQueue&) = delete;

    // Shows `toast` (its answer buttons only where `with_actions`), or queues it.
    void show(const ui::Toast& toast, bool with_actions, std::weak_ptr<const void> owner = {});
    // The toasts of `owner` go, the waiting ones first, so hiding the window's puts none of them there.
    void drop(const std::weak_ptr<const void>& owner);
    // What `toast` said no longer holds: it goes from the window if it is the one shown there, and from
    // the wait. Nothing where it is not.
    void withdraw(const ui::Toast& toast);
    // How many toasts wait for the window.
    std::size_t waiting() const { return m_waiting.size(); }
    // Whether the countdown of the toast on the window waits: one the user must see (ui::must_see) counts
    // down only while the window shows it, neither hidden nor minimised.
    bool countdown_held() const;
    // Follows the main window: each time it shows again, a toast the user must see starts its countdown
    // again, whole.
    void follow_window(QWindow& window);

private:
    struct Entry {
        ui::Toast toast;
        bool with_actions = false;
        std::weak_ptr<const void> owner;
    };

    void put_on_window(Entry entry);
    // The window's toast went: the first waiting one takes its place.
    void show_next();
    bool holds_place(const Entry& entry) const { return ui::holds_its_place(entry.toast, entry.with_actions); }

    MainWindowState& m_win;
    // The toast on the window, while it is visible.
    std::optional<Entry> m_shown;
    std::deque<Entry> m_waiting;
    // Whether the followed window showed when it last changed.
    bool m_window_on_screen = false;
};

}  // namespace halvenport::launcher

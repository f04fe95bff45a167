#pragma once

// The main window's toast as the shell offers it to the features: a controller that has something to
// tell the user takes a `Toasts&` instead of the window.

#include <optional>
#include <string>

namespace halvenport::ui {

// What a toast shows.
struct Toast {
    std::string kind;  // success, info, warning, error, system, friend, chat, invite
    std::string icon;
    std::string title;
    std::string message;
    std::string detail;
    std::optional<std::string> accept_label;
    std::optional<std::string> decline_label;
    // What the user must know (a failure told in other words than an "error" toast's, a backup's
    // place, something left out): a later toast waits until this one was seen.
    bool must_be_seen = false;

    bool operator==(const Toast&) const = default;
};

// Whether the user must see `toast` before it may go by itself: one marked so, and a failure ("error").
inline bool must_see(const Toast& toast) {
    return toast.must_be_seen || toast.kind == "error";
}

// Whether a later toast waits until this one was seen instead of taking its place: one the user must see,
// and an invitation its buttons can still answer (`with_actions`).
inline bool holds_its_place(const Toast& toast, bool with_actions) {
    return must_see(toast) || (toast.kind == "invite" && with_actions);
}

class Toasts {
public:
    virtual ~Toasts() = default;

    // Shows `toast` in the main window, restarting its countdown, or after the toasts that hold their
    // place there (holds_its_place), each in turn; while no game is connected it is also sent to the
    // desktop at once.
    virtual void show(const Toast& toast) = 0;
    // What `toast` said no longer holds (a send it called unconfirmed was taken): it goes from the window
    // if it is still the one shown there, and from what waits to be shown. Nothing where it is not.
    virtual void withdraw(const Toast& toast) { (void)toast; }
};

}  // namespace halvenport::ui

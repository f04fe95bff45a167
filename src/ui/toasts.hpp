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

    friend bool operator==(const Toast&, const Toast&) = default;
};

class Toasts {
public:
    virtual ~Toasts() = default;

    // Shows `toast` in the main window, restarting its countdown; while no game is connected it is also
    // sent to the desktop.
    virtual void show(const Toast& toast) = 0;
    // What `toast` said no longer holds (a send it called unconfirmed was taken): it goes from the window
    // if it is still the one shown there, and from what waits to be shown. Nothing where it is not.
    virtual void withdraw(const Toast& toast) { (void)toast; }
};

}  // namespace halvenport::ui

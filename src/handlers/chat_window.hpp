#pragma once

// The launcher's chat window: one window for the process, reused for every friend. Opening fills it
// for a friend and loads the conversation; its callbacks send messages and typing notices, report a
// message, hide and minimise it. While it is shown the realtime handler reaches it through
// SocialServices::chat_window.

#include "app/context.hpp"
#include "handlers/realtime.hpp"
#include "handlers/social_windows.hpp"

#include <functional>
#include <memory>
#include <string>

namespace halvenport::ui {
class ChatWindowState;
}

namespace halvenport::handlers::chat_window {

// How the chat window is made, shown and hidden; tests stand in for the window system.
struct ChatWindowHost {
    // The window's state with its window; nullptr, with the error, when it cannot be made.
    std::function<ui::ChatWindowState*(std::string& error)> create;
    // Takes the window out of the minimised state and shows it.
    std::function<void(ui::ChatWindowState&)> show;
    std::function<void(ui::ChatWindowState&)> hide;
    std::function<void(ui::ChatWindowState&)> minimize;
};

// The QML window in the main window's engine.
ChatWindowHost desktop_chat_window_host(const HandlerContext& context);

// What the chat window calls in the other areas: the main window's toasts.
struct ChatWindowServices {
    std::shared_ptr<const ShellServices> shell;
};

// Keeps what the chat window needs: the handles of `context` (its main window answers reports and
// failed sends), the host, and the record that holds the window. `after` runs the delayed scrolls.
void register_chat_window(const HandlerContext& context, ChatWindowServices services, ChatWindowHost host,
                          std::shared_ptr<SocialWindows> windows, ui::UiTimer after = ui::qt_ui_timer());

// Creates the window on first use, fills it for the friend, shows it and loads the conversation.
// UI thread.
void open_chat_window(const std::string& friend_user_id);

// Publishes the shown window to the realtime handler, or nothing once it is hidden.
void set_chat_window_handle(ui::ChatWindowState* window);

// The chat window while it is shown, else null (UI thread).
ui::ChatWindowState* chat_window_handle();

// Fills the chat members of `social`: the opener, the shown window's view and the registration.
void install_chat_window_services(const std::shared_ptr<SocialServices>& social,
                                  const std::shared_ptr<const ShellServices>& shell);

}  // namespace halvenport::handlers::chat_window

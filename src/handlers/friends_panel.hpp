#pragma once

// The conversation inside the main window's friends panel: opening it (the friend's header, the
// history) and sending from its composer. Messages pushed while it is open are the realtime
// handler's.

#include "app/context.hpp"

#include <memory>

namespace halvenport::ui {
class MainWindowState;
}  // namespace halvenport::ui

namespace halvenport::handlers::friends_panel {

// Serves the panel's `open_chat` and `send_chat_message`; a failed send is told through `shell`.
void register_conversation_callbacks(ui::MainWindowState& win, const HandlerContext& context,
                                     std::shared_ptr<const ShellServices> shell);

}  // namespace halvenport::handlers::friends_panel

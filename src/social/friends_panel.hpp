#pragma once

// The conversation inside the main window's friends panel: opening it (the friend's header, the
// history) and sending from its composer. Messages pushed while it is open are the realtime
// handler's.

#include "app/context.hpp"
#include "ui/toasts.hpp"

#include <memory>

namespace halvenport::ui {
class FriendsState;
}  // namespace halvenport::ui

namespace halvenport::social {

// Serves the panel's `open_chat` and `send_chat_message`; a failed send is told through `toasts`.
void register_conversation_callbacks(ui::FriendsState& panel, const handlers::HandlerContext& context,
                                     std::shared_ptr<ui::Toasts> toasts);

}  // namespace halvenport::social

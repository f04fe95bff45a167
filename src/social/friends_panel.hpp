#pragma once

// The conversation inside the main window's friends panel: opening it (the friend's header, the
// history) binds the panel to that friend's conversation, and its composer sends there. The panel
// shows the conversation's own rows: a message is one more row, not a new list.

#include "social/conversation.hpp"
#include "social/interface/social_account.hpp"
#include "social/social_links.hpp"
#include "social/social_window_links.hpp"
#include "ui/toasts.hpp"

#include <memory>

namespace halvenport::social {

class FriendsState;

// Serves the panel's `open_chat` and `send_chat_message` with the conversations of `conversations`;
// a failed send is told through `toasts`. The panel shows its conversation while it is open on it and
// the main window of `window` is on screen; shown again, what came meanwhile is read then.
void register_conversation_callbacks(FriendsState& panel, const SocialLinks& links, std::shared_ptr<ui::Toasts> toasts,
                                     std::shared_ptr<Conversations> conversations,
                                     std::shared_ptr<SocialAccount> account,
                                     std::shared_ptr<const MainWindowLinks> window = nullptr);

}  // namespace halvenport::social

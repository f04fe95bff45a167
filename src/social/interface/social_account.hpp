#pragma once

// What the social area keeps of the signed-in account: the friend list the realtime messages are
// judged by, the game invitation the toast offers and the sender whose conversation "RESPONDER" opens.
// Shared by the social controllers, the realtime handling and the toasts that answer them; the friends
// controller clears it when the account signs out. Safe from any thread.

#include "app/services.hpp"
#include "core/realtime/social.hpp"
#include "core/state/shared.hpp"

#include <string>

namespace halvenport::social {

struct SocialAccount {
    core::Locked<core::SocialState> friends;
    core::Slot<PendingGameInvite> pending_invite;
    // The sender of the last direct message shown as a toast.
    core::Locked<std::string> last_chat_sender;
};

}  // namespace halvenport::social

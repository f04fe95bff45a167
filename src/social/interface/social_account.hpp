#pragma once

// What the social area keeps of the signed-in account: the friend list the realtime messages are
// judged by, the game invitation the toast offers and the sender whose conversation "RESPONDER" opens.
// Shared by the social controllers, the realtime handling and the toasts that answer them; the friends
// controller clears it when the account signs out. Safe from any thread.

#include "app/services.hpp"
#include "core/realtime/social.hpp"
#include "core/state/shared.hpp"

#include <atomic>
#include <cstdint>
#include <string>

namespace halvenport::social {

// The newest friend-list refresh asked, counted apart for what a refresh fills: the friend list with
// the main window's panel, and the friends window, which only some refreshes fill.
struct FriendRefreshes {
    std::atomic<std::uint64_t> list{0};
    std::atomic<std::uint64_t> window{0};
};

struct SocialAccount {
    core::state::Locked<core::realtime::SocialState> friends;
    core::state::Slot<app::PendingGameInvite> pending_invite;
    // The sender of the last direct message shown as a toast.
    core::state::Locked<std::string> last_chat_sender;
    // An older refresh whose answer comes after a newer one was asked changes nothing.
    FriendRefreshes refreshes;
};

}  // namespace halvenport::social

#pragma once

// What the social area keeps of the signed-in account: the friend list the realtime messages are
// judged by, the game invitations the toasts offer and the sender whose conversation "RESPONDER" opens.
// Shared by the social controllers, the realtime handling and the toasts that answer them; the friends
// controller clears it when the account signs out. Safe from any thread.

#include "app/services.hpp"
#include "core/realtime/social.hpp"
#include "core/state/shared.hpp"

#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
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
    // The invitations the toasts offer, oldest first. An invitation's toast holds its place until it is
    // answered or expires, so the later ones wait in the order they came: the one on screen is the first.
    core::state::Locked<std::deque<app::PendingGameInvite>> pending_invites;
    // The sender of the last direct message shown as a toast.
    core::state::Locked<std::string> last_chat_sender;
    // An older refresh whose answer comes after a newer one was asked changes nothing.
    FriendRefreshes refreshes;

    // A new invitation, whose toast is shown (or waits) now.
    void offer_invite(app::PendingGameInvite invite) {
        pending_invites.with([&](std::deque<app::PendingGameInvite>& all) { all.push_back(std::move(invite)); });
    }
    // The invitation of the toast on screen, taken by its answer or its expiry.
    std::optional<app::PendingGameInvite> take_invite() {
        return pending_invites.with(
            [](std::deque<app::PendingGameInvite>& all) -> std::optional<app::PendingGameInvite> {
                if (all.empty()) return std::nullopt;
                app::PendingGameInvite first = std::move(all.front());
                all.pop_front();
                return first;
            });
    }
};

}  // namespace halvenport::social

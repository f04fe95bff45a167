#pragma once

// Accepting a friend's game invitation: the game must be installed; then it joins the friend's world
// at a network address, or through a peer-to-peer session the network bridge maps to a local address.

#include "app/services.hpp"
#include "library/interface/library_join_services.hpp"
#include "social/social_links.hpp"
#include "ui/toasts.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvenport::social::invite_join {

// The friend whose world a "p2p:<user id>" or "p2p" invitation names (every leading "p2p:" is
// dropped); none when the invitation carries a network address.
std::optional<std::string> p2p_peer(std::string_view connect_string, std::string_view from_user_id);

// What joining a friend's game calls: the error toast, the network bridge, the game session, and the
// store page of a game the user does not own (nothing when unset).
struct JoinLinks {
    std::shared_ptr<ui::Toasts> toasts;
    std::shared_ptr<const app::BridgeServices> bridge;
    GameLinks game_session;
    std::function<void(const std::string& game_id)> open_store_page;
};

// Joins the game of an accepted invitation, already taken out of the pending slot, and selects it on
// `library`. A game that is not installed is not joined: an owned one is selected and told on its
// status line, so the card's install acts on it; one the user does not own opens its store page. On
// the UI thread.
void join_game_session(const std::shared_ptr<library::LibraryJoinServices>& library, const SocialLinks& links,
                       const JoinLinks& services, const app::PendingGameInvite& invite);

// The library page that joining tells a missing game on, the links and the game session's calls, which
// the composition root gives once the main window and the session source exist; until then a missing
// game is not joined and not told.
struct JoinTarget {
    std::weak_ptr<library::LibraryJoinServices> library;
    SocialLinks links;
    GameLinks game_session;
    std::function<void(const std::string& game_id)> open_store_page;
};

// Fills `game`'s join_game_session, which tells a missing game on the returned target's page.
std::shared_ptr<JoinTarget> install_invite_join_services(app::GameServices& game,
                                                         const std::shared_ptr<ui::Toasts>& toasts,
                                                         const std::shared_ptr<const app::BridgeServices>& bridge);

}  // namespace halvenport::social::invite_join

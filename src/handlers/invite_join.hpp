#pragma once

// Accepting a friend's game invitation: the game must be installed; then it joins the friend's world
// at a network address, or through a peer-to-peer session the network bridge maps to a local address.

#include "app/context.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers::invite_join {

// The friend whose world a "p2p:<user id>" or "p2p" invitation names (every leading "p2p:" is
// dropped); none when the invitation carries a network address.
std::optional<std::string> p2p_peer(std::string_view connect_string, std::string_view from_user_id);

// Joins the game of an accepted invitation, already taken out of the pending slot. On the UI thread.
void join_game_session(ui::MainWindowState& win, const HandlerContext& context, const PendingGameInvite& invite);

}  // namespace halvenport::handlers::invite_join

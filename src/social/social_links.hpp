#pragma once

// What the social controllers are given: the runtime their requests run on, the session source, the
// configuration as it stands (the signed-in user, the game folders), the catalogue and the game session's two
// calls.

#include "app/game_activity.hpp"
#include "app/session.hpp"
#include "base/runtime.hpp"
#include "core/state/catalogue.hpp"
#include "core/state/config_file.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace halvenport::social {

struct SocialLinks {
    base::Runtime* runtime = nullptr;
    // Who is signed in; none reads as nobody.
    std::shared_ptr<const app::SessionSource> sessions;
    // Read only: of the file the social area writes the presence section alone, through its presence
    // controller.
    std::shared_ptr<const core::state::ConfigFile> config;
    // The games the launcher knows, by which a friend's game is named; none names it by its id.
    std::shared_ptr<const core::state::Catalogue> catalogue;
};

// What the friends list and an accepted invitation ask of the game session.
struct GameLinks {
    // The game the launcher runs now, if any; callable from any thread.
    std::function<std::optional<app::game_session::RunningGame>()> running_game;
    // Starts the installed game so that it connects to a friend's world at `address`, selecting it
    // first through `select_game`; without an install it only logs. Callable from any thread.
    // Only for `session`, the one that accepted, while it is the current one.
    std::function<void(std::function<void(const std::string& game_id)> select_game, const std::string& game_id,
                       const std::string& address, const std::string& host_username,
                       std::shared_ptr<const app::Session> session)>
        join_friend_game;
};

}  // namespace halvenport::social

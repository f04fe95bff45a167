#pragma once

// What the other areas and the composition root call of the store area.

#include <functional>
#include <string>

namespace halvenport::store {

struct StoreServices {
    // Reloads the account's owned games and wallet after a purchase notice.
    std::function<void()> schedule_owned_games_refresh;
    // Shows the store's page of a game (the frame puts the store page on screen).
    std::function<void(const std::string& game_id)> open_game_page;
};

}  // namespace halvenport::store

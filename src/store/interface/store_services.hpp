#pragma once

// What the other areas and the composition root call of the store area.

#include <functional>

namespace halvenport::store {

struct StoreServices {
    // Reloads the account's owned games and wallet after a purchase notice.
    std::function<void()> schedule_owned_games_refresh;
};

}  // namespace halvenport::store

/*
 * Answers look-ups on the shared launcher record.
 */
#include "core/app_state.hpp"

#include "base/format.hpp"

#include <algorithm>

namespace halvenport::core {

// The pointer leads into `catalog`, so use it only while the state's lock is held and the catalog
// is unchanged.
const api::GameEntry* AppState::find_game(std::string_view id) const {
    const auto found = std::ranges::find(catalog, id, &api::GameEntry::id);
    return found == catalog.end() ? nullptr : &*found;
}

std::string format_playtime(const AppState& state, std::string_view game_id) {
    return base::format_playtime(state.config.playtime_seconds, game_id);
}

}  // namespace halvenport::core

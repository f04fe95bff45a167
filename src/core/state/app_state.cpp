/*
 * Passes the configuration's play times to the base formatter; the caller must already hold the
 * state's lock.
 */
#include "core/state/app_state.hpp"

#include "base/format.hpp"

namespace halvenport::core {

std::string format_playtime(const AppState& state, std::string_view game_id) {
    return base::format_playtime(state.config.playtime_seconds, game_id);
}

}  // namespace halvenport::core

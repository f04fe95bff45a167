#pragma once

#include "core/state/config.hpp"
#include "core/state/shared.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::core {

// The launcher's one shared record, behind one lock (SharedAppState). Whoever changes `config`
// saves it while still holding the lock; the lock is what keeps two saves from overlapping.
struct AppState {
    config::LauncherConfig config;
};

using SharedAppState = std::shared_ptr<Locked<AppState>>;

// The play-time text of a game in the state's configuration.
std::string format_playtime(const AppState& state, std::string_view game_id);

}  // namespace halvenport::core

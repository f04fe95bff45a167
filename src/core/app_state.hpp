#pragma once

#include "api/records/catalog.hpp"
#include "core/config.hpp"
#include "core/shared.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::core {

// The game session the launcher started; at most one at a time.
struct RunningGame {
    std::string game_id;
    // Handed to the game in its environment; a game's hosting notice must carry it back.
    std::string ipc_token;
    std::chrono::steady_clock::time_point started_at{};
    std::string game_name;
    // Set by the game through the SDK; shown to friends with the presence.
    std::optional<std::string> rich_presence;
    std::optional<std::uint32_t> app_id;
};

// Whether a game launch is under way; one value for the whole launcher. Downloads, verifications
// and moves keep their own records (ContentActivity), and the library's cards their own states.
enum class LibraryActivity { idle, launching };

// The launcher's one shared record, behind one lock (SharedAppState). Whoever changes `config`
// saves it while still holding the lock; the lock is what keeps two saves from overlapping.
struct AppState {
    config::LauncherConfig config;
    std::vector<api::GameEntry> catalog;
    std::string presence_status;
    std::optional<RunningGame> running_game;
    LibraryActivity library_activity = LibraryActivity::idle;
    // The game of the launch under way, from the request until its session ends.
    std::optional<std::string> launching_game;

    const api::GameEntry* find_game(std::string_view id) const;
    // The game is being launched (cloud saves, spawn) or runs: its files must stay where they are.
    bool launched_or_running(std::string_view game_id) const;
};

using SharedAppState = std::shared_ptr<Locked<AppState>>;

// The play-time text of a game in the state's configuration.
std::string format_playtime(const AppState& state, std::string_view game_id);

}  // namespace halvenport::core

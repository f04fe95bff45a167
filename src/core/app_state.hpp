#pragma once

#include "api/records/catalog.hpp"
#include "core/config.hpp"
#include "core/shared.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::api {
struct DownloadHandle;
}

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
// and moves keep their own records (ContentActivity).
enum class LibraryActivity { idle, launching };

// The launcher's one shared record, behind one lock (SharedAppState). Whoever changes `config`
// saves it while still holding the lock; the lock is what keeps two saves from overlapping.
struct AppState {
    config::LauncherConfig config;
    std::vector<api::GameEntry> catalog;
    std::string selected_game_id;
    // Game ids queued for download, in order.
    std::vector<std::string> download_queue;
    std::string presence_status;
    // The game whose install was prepared (its directory chosen) and not yet started.
    std::optional<std::string> prepared_install;
    std::optional<RunningGame> running_game;
    LibraryActivity library_activity = LibraryActivity::idle;
    // Reset whenever a download starts; shared with the download in progress.
    std::shared_ptr<std::atomic<bool>> stop_flag = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<api::DownloadHandle> active_download;
    bool install_flag = false;
    // The selected game's install state: 1 preparing and 3 downloading count as busy; 4 paused,
    // 2 cancelled, 0 idle.
    int install_state = 0;

    const api::GameEntry* find_game(std::string_view id) const;
};

using SharedAppState = std::shared_ptr<Locked<AppState>>;

// The play-time text of a game in the state's configuration.
std::string format_playtime(const AppState& state, std::string_view game_id);

}  // namespace halvenport::core

#pragma once

// What the other areas and the composition root call of the library area.

#include "core/content/activity.hpp"
#include "core/state/config.hpp"
#include "core/state/config_file.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvenport::library {

// The library, downloads and storage pages and what they show of each game.
struct LibraryServices {
    // What the content engine is doing (the download, a verification, a move): the library's record,
    // which the others only read or wait on.
    std::shared_ptr<core::content::ContentActivity> content_activity;
    // The library list and the selected game's card, from the configuration as it is now. UI thread.
    std::function<void()> build_library_model;
    // A sign-in's: keeps the selected game when it is one of `owned`, else selects the first of them;
    // the library saves the choice. A start never calls it: it writes no selection. UI thread.
    std::function<void(const std::vector<std::string>& owned)> keep_owned_game_selected;
    std::function<void()> refresh_catalog;
    // The server answered the stored session: the catalogue is fetched again, and what could not be
    // checked without the server (a card, a partial download) is looked at again. UI thread.
    std::function<void()> server_reached;
    // A launch request's action, once its delay is over: the game's primary action (install, resume or
    // play) when the list shows it, else as soon as a list holds it; nothing once a later request, a
    // click or a sign-in chose another game. UI thread.
    std::function<void(const std::string& game_id)> run_launch_request;
    std::function<void()> refresh_library_folder_models;
    // Applies `edit` to the library folders (the settings window's add, remove and default) at once and
    // has the library's part of the file written; `edit` returns false when it changed nothing, and then
    // nothing is written. `done` hears how the write went, on the writer's thread (at once when nothing
    // was written). Served once the library controller is made. UI thread.
    std::function<void(const std::function<bool(core::state::config::LauncherConfig&)>& edit,
                       core::state::SaveDone done)>
        change_library_folders;
};

// What a folder change answers when the library is gone (start-up not done, or shutting down): nothing
// was saved, which must not read as saved.
inline core::state::config::SaveError library_closed() {
    return {{}, "the library is closed"};
}

}  // namespace halvenport::library

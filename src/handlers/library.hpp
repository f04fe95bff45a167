#pragma once

// The library handler: the library list and the selected game's card, its install, update, pause,
// resume, cancel, verification, uninstall and folder, the catalogue refresh and the achievements of
// the selected game. The content engine (src/core) does the work; this module decides what the card
// shows and keeps the window and the shared state in step with it. Everything that touches the
// window runs on the UI thread; tasks post their results back.

#include "app/context.hpp"
#include "core/app_state.hpp"
#include "core/progress.hpp"

#include <QString>

#include <cstdint>
#include <memory>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers::library {

// One game's card state; the numbers are the shared state's install state.
enum class InstallState : int {
    Idle = 0,
    Checking = 1,
    ReadyToInstall = 2,
    Downloading = 3,
    Paused = 4,
    ReadyToPlay = 5,
    Failed = 6,
};

// Rebuilds the library list (the catalogue's games the signed-in user owns, in catalogue order) and
// the selected game's properties. Runs on the UI thread with the shared state locked by the caller.
void build_library_model(ui::MainWindowState& win, core::AppState& state);

// Fetches "catalog.json" under the object-storage base and, when it reads, makes it the shared
// catalogue; in every case the library views and the achievements are refreshed afterwards.
void refresh_catalog(ui::MainWindowState& win, const HandlerContext& context);

// Loads the selected game's achievements into the window (or empties them without a session or a
// selected game). Returns at once; callable from any thread.
void refresh_game_achievements(const HandlerContext& context);

// The other areas the library page reaches: its own list, the game session and the launcher update.
struct LibraryPageServices {
    std::shared_ptr<const LibraryServices> library;
    std::shared_ptr<const GameServices> game;
    std::shared_ptr<const UpdateServices> update;
    // Its toasts; none are shown without it.
    std::shared_ptr<const ShellServices> shell;
};

// Serves the library page's and the downloads' callbacks of `win`.
void register_library_callbacks(ui::MainWindowState& win, const HandlerContext& context, LibraryPageServices services);

// Whether the registered library is at work that a restart would cut short: a download that is not
// paused, or the selected game's card being checked.
bool content_busy();

// Fills the library's entries of `library`; its page calls `game` and `update`.
void install_library_services(const std::shared_ptr<LibraryServices>& library,
                              const std::shared_ptr<const GameServices>& game,
                              const std::shared_ptr<const UpdateServices>& update,
                              const std::shared_ptr<const ShellServices>& shell = nullptr);

// Makes `game_id` the selected game of the window and of the shared state, but not of the saved
// configuration, and looks at its card again when the selection changed.
void select_game_for_download(ui::MainWindowState& win, const std::string& game_id);
// Starts the selected game's download when its install is prepared; nothing otherwise.
void start_game_download(ui::MainWindowState& win);
// The game's files now live in another library folder: what was prepared for the old directory is
// dropped and the game's card is looked at again.
void game_files_moved(ui::MainWindowState& win, const std::string& game_id);
// The game's branch changed: when it is the selected game (and not the one downloading), what was
// prepared for the old branch is dropped and its card is looked at again.
void game_branch_changed(ui::MainWindowState& win, const std::string& game_id);

// The download properties of one progress event of the active download (rates, sizes, remaining time,
// phase). `peak_bps` is the highest network rate of the download so far. Returns the card's two status
// lines for the event.
struct StatusLines {
    QString status;
    QString detail;
};
StatusLines write_download_progress(ui::MainWindowState& win, const core::DownloadProgress& event,
                                    std::uint64_t peak_bps);

}  // namespace halvenport::handlers::library

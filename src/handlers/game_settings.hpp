#pragma once

// The game properties window: one window per game, filled from the shared state each time it opens;
// its general tab saves the launch options, its files tab opens folders and hands verification and
// moves to the main window, and its betas tab lists, unlocks and switches the game's branches. The
// window is touched only on the UI thread; the size walk, the branch requests and the secret store
// run elsewhere and post their results back.

#include "app/context.hpp"
#include "core/activity.hpp"
#include "core/app_state.hpp"
#include "core/secrets.hpp"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace halvenport::ui {
class GameSettingsWindowState;
class MainWindowState;
}  // namespace halvenport::ui

namespace halvenport::handlers::game_settings {

// Opens the properties window of `game_id`: the one made earlier on this thread if it still exists,
// else a new one in the main window's QML engine. A visible window keeps its tab and comes back from
// the minimised state; a hidden one opens on "Geral" with its betas as a new window has them. No
// window opens for an id that is not a plain game id. `vault` keeps the beta access codes.
void open_game_settings_window(ui::MainWindowState& win, const HandlerContext& context, const std::string& game_id,
                               core::secrets::Vault& vault);

// The window of `game_id` made on this thread, if it still exists.
ui::GameSettingsWindowState* find_game_settings_window(const std::string& game_id);

// Destroys every properties window and forgets them (before the QML engine that holds them goes).
void destroy_game_settings_windows();

// Why verifying or moving game files is refused now, whatever game it concerns: a game running or being
// launched, else a download, verification or move; empty when nothing stands in the way.
QString maintenance_notice(const core::AppState& state, const core::ContentActivity* activity);

// The bytes of the regular files below `dir`, walked without recursion. Symbolic links, devices, FIFOs
// and sockets are left out, and so is whatever cannot be read; a missing directory is 0.
std::uint64_t installed_size(const std::filesystem::path& dir);

// Creates the folder (failures ignored) and hands it to xdg-open, without waiting.
void open_in_file_manager(const std::filesystem::path& dir);

// Brings the main window to the front, back from the minimised state when it is visible.
void raise_main_window(ui::MainWindowState& win);

// Fills the properties entry of `library`; beta access codes go to `vault`.
void install_game_settings_services(const std::shared_ptr<LibraryServices>& library,
                                    core::secrets::Vault& vault = core::secrets::process_vault());

}  // namespace halvenport::handlers::game_settings

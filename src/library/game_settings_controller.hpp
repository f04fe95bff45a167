#pragma once

// The game properties windows: one window per game, filled from the shared state each time it opens;
// its general tab saves the launch options, its files tab opens folders and hands verification and
// moves to the library page, and its betas tab lists, unlocks and switches the game's branches. The
// windows are touched only on the UI thread; the size walk, the branch requests and the secret store
// run elsewhere and post their results back.

#include "api/http_client.hpp"
#include "app/game_activity.hpp"
#include "app/session.hpp"
#include "base/runtime.hpp"
#include "core/content/activity.hpp"
#include "core/state/catalogue.hpp"
#include "core/state/config_file.hpp"
#include "core/state/secrets.hpp"
#include "ui/toasts.hpp"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QQmlEngine;

namespace halvenport::library {

class GameSettingsWindowState;
class GameWindow;
class LibraryState;

// What the properties windows reach of the main window they belong to.
struct GameSettingsMainWindowLinks {
    // The engine the windows are made in; null while there is none.
    std::function<QQmlEngine*()> engine;
    // Shows the library page with its reloads.
    std::function<void()> show_library_page;
    // Brings the main window to the front, back from the minimised state when it is visible.
    std::function<void()> raise_main_window;
    // The library shows what a branch switch of that game changes.
    std::function<void(const std::string& game_id)> branch_changed;
    // The main window's toast, which tells a folder that could not be opened; none without.
    std::shared_ptr<ui::Toasts> toasts;
};

// What the properties windows reach outside their own windows.
struct GameSettingsLinks {
    base::Runtime* runtime = nullptr;
    // The game being launched or running.
    std::shared_ptr<const app::game_session::GameActivity> games;
    // The games' names.
    std::shared_ptr<const core::state::Catalogue> catalogue = std::make_shared<core::state::Catalogue>();
    // The per-game settings and the install folders are read here.
    std::shared_ptr<const core::state::ConfigFile> config;
    // Saves the per-game settings, with the vault of the access codes.
    core::state::LibrarySettingsWriter settings{nullptr};
    // Who is signed in; the betas are asked for in their name.
    std::shared_ptr<const app::SessionSource> sessions;
    // The content routes' client made at start-up.
    api::HttpClient content_client;
    std::shared_ptr<core::content::ContentActivity> content_activity;
};

class GameSettingsController {
public:
    // `vault` keeps the beta access codes.
    GameSettingsController(LibraryState& library, GameSettingsMainWindowLinks host, GameSettingsLinks links,
                           core::state::secrets::Vault& vault);
    // Destroys the windows it made (before the QML engine that holds them goes).
    ~GameSettingsController();
    GameSettingsController(const GameSettingsController&) = delete;
    GameSettingsController& operator=(const GameSettingsController&) = delete;

    // Opens the properties window of `game_id`: the one made earlier on this thread if it still exists,
    // else a new one in the host's QML engine. A visible window keeps its tab and comes back from the
    // minimised state; a hidden one opens on "Geral" with its betas as a new window has them. No window
    // opens for an id that is not a plain game id.
    void open(const std::string& game_id);

    // The window of `game_id` made on this thread, if it still exists.
    GameSettingsWindowState* find(const std::string& game_id) const;

    // Destroys every properties window and forgets them.
    void destroy_windows();

private:
    struct WindowSlot;
    std::shared_ptr<GameWindow> find_usable(const std::string& game_id) const;

    LibraryState& m_library;
    std::shared_ptr<const GameSettingsMainWindowLinks> m_host;
    GameSettingsLinks m_links;
    core::state::secrets::Vault& m_vault;
    // Game id -> window. Each window's state object owns its entry, so everything an entry holds goes
    // with the QML engine, before the runtime it uses.
    std::map<std::string, std::shared_ptr<WindowSlot>, std::less<>> m_windows;
};

// Why verifying or moving game files is refused now, whatever game it concerns: a game running or being
// launched, else a download, verification or move; empty when nothing stands in the way.
QString maintenance_notice(const app::game_session::GameActivity& games,
                           const core::content::ContentActivity* activity);

// The bytes of the regular files below `dir`, walked without recursion. Symbolic links, devices, FIFOs
// and sockets are left out, and so is whatever cannot be read; a missing directory is 0.
std::uint64_t installed_size(const std::filesystem::path& dir);

// Creates the folder (a failure shows when it is opened) and opens it as every folder opens
// (ui::open_on_desktop), a failure told on `toasts`.
void open_in_file_manager(base::Runtime* runtime, std::shared_ptr<ui::Toasts> toasts, const std::filesystem::path& dir);

}  // namespace halvenport::library

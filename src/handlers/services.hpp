#pragma once

// Calls from the shell into parts of the launcher that other modules build. Each member starts as a
// placeholder that logs at debug level and does nothing; the module that builds the real thing sets
// it when it registers, and tests put recording fakes in.

#include "api/records/account.hpp"
#include "api/records/store.hpp"
#include "core/app_state.hpp"
#include "core/launcher_update.hpp"
#include "core/realtime_handle.hpp"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <functional>
#include <optional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers {

struct HandlerContext;

// What a toast shows; `show_toast` also notifies the desktop when no game is connected.
struct Toast {
    std::string kind;  // success, info, warning, error, system
    std::string icon;
    std::string title;
    std::string message;
    std::string detail;
    std::optional<std::string> accept_label;
    std::optional<std::string> decline_label;
};

// What the game session needs to start a game the library has installed.
struct GameSessionRequest {
    std::string game_id;
    std::string game_name;
    std::string install_dir;
    // The executable, relative to install_dir (checked to stay inside it).
    std::string exec;
    std::vector<std::string> session_args;
    std::vector<std::pair<std::string, std::string>> session_env;
    std::string rich_presence;
    std::string status_title;
    std::string status_detail;
    std::optional<std::uint32_t> app_id;
};

using VersionCheckResult = std::expected<std::optional<core::LauncherUpdate>, std::string>;

struct Services {
    // --- accounts and the realtime connection
    std::function<void(ui::MainWindowState&, const Toast&)> show_toast;
    std::function<void(ui::MainWindowState&, const core::config::LauncherConfig&, bool online, int unread)>
        apply_user_to_main_window;
    std::function<void()> show_login_window;
    std::function<void()> hide_login_window;
    std::function<core::RealtimeConnectionPtr(const HandlerContext&, const std::string& api_url,
                                              const std::string& token, const std::string& persona_status)>
        start_presence_connection;
    std::function<void(ui::MainWindowState&, const std::vector<api::InventoryItem>&)> show_inventory_rows;
    // Shows a fetched profile on the profile page.
    std::function<void(ui::MainWindowState&, const api::FullProfileData&)> show_profile;
    std::function<void(ui::MainWindowState&, const HandlerContext&)> register_main_window_auth_callbacks;
    std::function<void(ui::MainWindowState&, const HandlerContext&)> spawn_friends_refresh;
    // Hides the friends and chat windows (the quit path).
    std::function<void()> hide_social_windows;

    // --- library, downloads and storage
    std::function<void(ui::MainWindowState&, core::AppState&)> build_library_model;
    std::function<void(ui::MainWindowState&, const HandlerContext&)> refresh_catalog;
    std::function<void(ui::MainWindowState&, const HandlerContext&)> register_library_callbacks;
    std::function<void(ui::MainWindowState&, core::AppState&)> refresh_library_folder_models;
    std::function<void(ui::MainWindowState&, const HandlerContext&)> register_downloads_callbacks;
    std::function<void(ui::MainWindowState&, const HandlerContext&)> register_storage_callbacks;
    // Starts an installed game (the game session).
    std::function<void(ui::MainWindowState&, const HandlerContext&, const GameSessionRequest&)> request_game_launch;
    // Writes the desktop entry of a freshly installed game.
    std::function<void(const std::string& game_id, const std::string& display_name, const std::string& directory)>
        write_game_desktop_entry;

    // --- window handler
    std::function<void(ui::MainWindowState&, const HandlerContext&)> register_main_window_callbacks;

    // --- store, inventory, inbox, avatar, friends
    std::function<void(ui::MainWindowState&, std::vector<api::StoreGame>, std::vector<std::string> owned_ids)>
        install_catalog;
    std::function<void(ui::MainWindowState&, const HandlerContext&)> register_store_callbacks;
    std::function<void(ui::MainWindowState&, const HandlerContext&)> register_inventory_callbacks;
    std::function<void(ui::MainWindowState&, const HandlerContext&)> register_inbox_callbacks;
    std::function<void(ui::MainWindowState&, const HandlerContext&)> register_avatar_callbacks;
    std::function<void(ui::MainWindowState&, const HandlerContext&)> register_friends_callbacks;
    std::function<void(const HandlerContext&)> load_inbox;
    std::function<void()> prune_image_cache;
    std::function<void(const std::string& api_url)> set_image_base_url;
    std::function<void(ui::MainWindowState&, const HandlerContext&, const std::string& game_id)>
        open_game_settings_window;

    // --- games talking to the launcher, and friends joining them
    std::function<void(const HandlerContext&)> spawn_sdk_server_thread;
    std::function<void(const HandlerContext&)> init_net_bridge;
    std::function<void(const std::string& game_id, const std::string& address)> register_hosted_game;
    // Marks the open friends window as hosting (the friends window's own handler sets it).
    std::function<void()> mark_friends_window_hosting;

    // --- self-update, desktop integration and the launcher's own windows
    std::function<boost::asio::awaitable<VersionCheckResult>()> check_launcher_version;
    // Installs and restarts; returns only on failure.
    std::function<boost::asio::awaitable<std::expected<void, std::string>>(core::LauncherUpdate, bool silent)>
        install_launcher_update;
    std::function<void(const core::LauncherUpdate&)> open_updater_window;
    std::function<bool()> updater_window_open;
    std::function<void(bool start_with_system, bool menu_shortcut)> install_desktop_integration;
    std::function<void(const core::config::LauncherConfig&, const std::vector<api::GameEntry>&)>
        refresh_game_desktop_entries;
    std::function<void(const HandlerContext&)> open_setup_wizard;
    // Installs the pending launcher update now (refused while a game runs or a download is under way).
    std::function<void(ui::MainWindowState&, const HandlerContext&)> update_launcher_now;
    // A check for a launcher update that the user asked for.
    std::function<void(ui::MainWindowState&, const HandlerContext&)> check_for_launcher_update;

    // Every member set to its placeholder.
    static Services placeholders();
};

}  // namespace halvenport::handlers

#pragma once

// Calls from the shell into parts of the launcher that other modules build. Each member starts as a
// placeholder that logs at debug level and does nothing; the module that builds the real thing sets
// it when it registers, and tests put recording fakes in.

#include "api/records/account.hpp"
#include "api/records/store.hpp"
#include "core/app_state.hpp"
#include "core/launcher_update.hpp"
#include "core/realtime_handle.hpp"
#include "core/realtime_messages.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/udp.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers {

struct HandlerContext;
struct PendingGameInvite;
class ChatWindowView;
class FriendsWindowView;

// What a toast shows; `show_toast` also notifies the desktop when no game is connected.
struct Toast {
    std::string kind;  // success, info, warning, error, system, friend, chat, invite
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

// Where a game finds the overlay host that renders its overlay.
struct OverlayHostAddress {
    std::string endpoint;
    std::string token;
};

struct Services {
    // --- accounts and the realtime connection
    std::function<void(ui::MainWindowState&, const Toast&)> show_toast;
    std::function<void(ui::MainWindowState&, const core::config::LauncherConfig&, bool online, bool in_game)>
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
    // Whether a game is connected to the local SDK server (toasts then skip the desktop notification).
    std::function<bool()> sdk_game_connected;
    // Hands an accepted realtime message to the connected games, then to the P2P sessions; both
    // ignore the types they do not serve. Called on the connection's task.
    std::function<void(const core::WsServerNotification&)> forward_realtime_event_to_games;
    std::function<void(const core::WsServerNotification&)> handle_p2p_signal;
    // Joins the game session an accepted invitation names ("Jogo não instalado" when it is missing).
    std::function<void(ui::MainWindowState&, const HandlerContext&, const PendingGameInvite&)> join_game_session;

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
    // The open chat and friends windows (social_windows.hpp), or null while they are closed.
    std::function<ChatWindowView*()> chat_window;
    std::function<FriendsWindowView*()> friends_window;
    std::function<void(const HandlerContext&)> load_inbox;
    // The inbox feed: emptied on sign-out; realtime items go to its front (duplicates by id dropped).
    std::function<void(ui::MainWindowState&)> clear_inbox_feed;
    std::function<void(ui::MainWindowState&, const api::NotificationItem&)> push_notification_item;
    std::function<void(ui::MainWindowState&, const api::AnnouncementItem&)> push_announcement_item;
    // Reloads the account's owned games and wallet after a purchase notice.
    std::function<void(ui::MainWindowState&, const HandlerContext&)> schedule_owned_games_refresh;
    // Loads an avatar picture in the background into avatar_image, or profile_avatar_image of the
    // profile with that user id; an empty address loads nothing.
    std::function<void(ui::MainWindowState&, const std::string& avatar_url)> load_user_avatar_image;
    std::function<void(ui::MainWindowState&, const std::string& avatar_url, const std::string& user_id)>
        load_profile_avatar_image;
    std::function<void()> prune_image_cache;
    std::function<void(const std::string& api_url)> set_image_base_url;
    std::function<void(ui::MainWindowState&, const HandlerContext&, const std::string& game_id)>
        open_game_settings_window;

    // --- games talking to the launcher, and friends joining them
    std::function<void(const HandlerContext&)> spawn_sdk_server_thread;
    std::function<void(const HandlerContext&)> init_net_bridge;
    std::function<void(const std::string& game_id, const std::string& address)> register_hosted_game;
    std::function<bool()> is_hosting_game;
    // The game exited: its hosted world and every friend session end. Blocks only briefly.
    std::function<void()> end_game_networking;
    // Marks the open friends window as hosting (the friends window's own handler sets it).
    std::function<void()> mark_friends_window_hosting;
    // What games ask of the realtime connection; each queues one message and returns at once, and does
    // nothing while there is no connection.
    std::function<void(const std::string& target_user_id, bool is_typing)> send_typing_notice;
    std::function<void(const std::string& status, const std::optional<std::string>& game_id,
                       std::optional<std::int32_t> app_id, const std::optional<std::string>& rich_presence)>
        send_presence_update;
    // True when the invitation was queued on a connection.
    std::function<bool(const std::string& target_username, const std::string& game_id, const std::string& game_name,
                       const std::string& connect_string)>
        send_game_invite;
    // Starts (or reuses) the overlay host of the running game; the error is the system's text.
    std::function<std::expected<OverlayHostAddress, std::string>(const std::string& ipc_token,
                                                                 const std::string& game_id)>
        start_overlay_ui_host;
    // Bridges the world a friend hosts to a local UDP socket: its address, or the failure's full text.
    std::function<boost::asio::awaitable<std::expected<boost::asio::ip::udp::endpoint, std::string>>(
        const std::string& friend_user_id, const std::string& game_id)>
        connect_friend_game;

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

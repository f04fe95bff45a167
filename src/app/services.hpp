#pragma once

// Calls between the areas of the launcher: the shell, the handlers that wire the windows, and the
// services below them.

#include "api/records/account.hpp"
#include "api/records/store.hpp"
#include "api/request_error.hpp"
#include "core/app_state.hpp"
#include "core/launcher_update.hpp"
#include "core/realtime_handle.hpp"
#include "core/realtime_messages.hpp"
#include "ui/toasts.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/udp.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvenport {
class Session;
struct SessionAccount;
}  // namespace halvenport

namespace halvenport::handlers {

struct HandlerContext;
struct PendingGameInvite;
class ChatWindowView;
class FriendsWindowView;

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

// No update, an update, or why the check failed (the message for toasts, the chain for logs).
using VersionCheckResult = std::expected<std::optional<core::LauncherUpdate>, api::RequestError>;

// Where a game finds the overlay host that renders its overlay.
struct OverlayHostAddress {
    std::string endpoint;
    std::string token;
};

// The calls between areas, one interface per area that owns the behaviour. The area's module fills
// its members when it is installed; Services::placeholders lists those no module of this build fills
// yet, and tests put recording fakes in. A registration receives the slices it calls as shared
// pointers and reads a member when it calls it, so the order in which modules are installed does not
// matter.

// The signed-in account, the login window and the session's realtime connection.
struct AccountServices {
    // The account area and the own profile from the configuration's user, or their signed-out defaults.
    std::function<void(const core::config::LauncherConfig&, bool online, bool in_game)> apply_user_to_main_window;
    std::function<void()> show_login_window;
    // Makes the session of a signed-in account with its realtime connection, whose messages reach the
    // realtime handling; it becomes the current one when the caller hands it to the session source.
    std::function<std::shared_ptr<Session>(const HandlerContext&, const SessionAccount& account,
                                           const std::string& persona_status)>
        open_session;
};

// The library, downloads and storage pages and what they show of each game.
struct LibraryServices {
    std::function<void(core::AppState&)> build_library_model;
    std::function<void()> refresh_catalog;
    std::function<void(core::AppState&)> refresh_library_folder_models;
};

// The friends and chat windows.
struct SocialServices {
    // Hides the friends and chat windows (the quit path).
    std::function<void()> hide_social_windows;
    // The open chat and friends windows (social_windows.hpp), or null while they are closed.
    std::function<ChatWindowView*()> chat_window;
    std::function<FriendsWindowView*()> friends_window;
    // Marks the open friends window as hosting; callable from any thread.
    std::function<void()> mark_friends_window_hosting;
    // The friend list, blocked users and unread counts of the session into the main window (the
    // session start-up's refresh: no friends window).
    std::function<void(const HandlerContext&)> spawn_friends_refresh;
    // The same after a realtime friend event, also into the friends window while it is shown.
    std::function<void(const HandlerContext&)> refresh_friends_after_event;
    // Opens (or raises) the chat window with a friend.
    std::function<void(const std::string& user_id)> open_chat_window;
};

// The store.
struct StoreServices {
    // Reloads the account's owned games and wallet after a purchase notice.
    std::function<void()> schedule_owned_games_refresh;
};

// The inbox feed: emptied on sign-out; realtime items go to its front (duplicates by id dropped).
struct InboxServices {
    std::function<void(const HandlerContext&)> load_inbox;
    std::function<void()> clear_inbox_feed;
    std::function<void(const api::NotificationItem&)> push_notification_item;
    std::function<void(const api::AnnouncementItem&)> push_announcement_item;
};

// Avatar pictures and the image cache.
struct AvatarServices {
    // Loads an avatar picture in the background into avatar_image, or profile_avatar_image of the
    // profile with that user id; an empty address loads nothing.
    std::function<void(const std::string& avatar_url)> load_user_avatar_image;
    std::function<void(const std::string& avatar_url, const std::string& user_id)> load_profile_avatar_image;
    std::function<void()> prune_image_cache;
};

// The game session and the games talking to the launcher over the SDK.
struct GameServices {
    // Starts an installed game (the game session).
    std::function<void(const HandlerContext&, const GameSessionRequest&)> request_game_launch;
    // Joins the game session an accepted invitation names ("Jogo não instalado" when it is missing).
    std::function<void(const HandlerContext&, const PendingGameInvite&)> join_game_session;
    std::function<void(const HandlerContext&)> spawn_sdk_server_thread;
    // Whether a game is connected to the local SDK server (toasts then skip the desktop notification).
    std::function<bool()> sdk_game_connected;
    // Hands an accepted realtime message to the connected games; they ignore the types they do not
    // serve. Called on the connection's task.
    std::function<void(const core::WsServerNotification&)> forward_realtime_event_to_games;
    // Tells the connected games, the overlay host among them, whether the user hosts a world.
    std::function<void(bool hosting)> broadcast_hosting_state;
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
    // The game exited: forgets its SDK connections, so their writers end and toasts notify the desktop
    // again.
    std::function<void()> drop_sdk_connections;
    // The game exited: takes the overlay host it used, kills it and waits for it; nothing when none runs.
    std::function<void()> end_overlay_ui_host;
};

// The world a local game reported as hosted.
struct HostedGameSnapshot {
    std::string game_id;
    std::string address;
};

// The network bridge: worlds the user hosts and friends' worlds the user joins.
struct BridgeServices {
    std::function<void(const HandlerContext&)> init_net_bridge;
    std::function<void(const std::string& game_id, const std::string& address)> register_hosted_game;
    std::function<bool()> is_hosting_game;
    std::function<std::optional<HostedGameSnapshot>()> hosted_game_snapshot;
    // The game exited: its SDK connections are forgotten, its hosted world and every friend session end,
    // then its overlay host. Blocks only briefly.
    std::function<void()> end_game_networking;
    // Hands an accepted realtime message to the P2P sessions; they ignore the types they do not serve.
    std::function<void(const core::WsServerNotification&)> handle_p2p_signal;
    // Bridges the world a friend hosts to a local UDP socket: its address, or the failure's full text.
    std::function<boost::asio::awaitable<std::expected<boost::asio::ip::udp::endpoint, std::string>>(
        const std::string& friend_user_id, const std::string& game_id)>
        connect_friend_game;
};

// Self-update, desktop integration and the launcher's own windows.
struct UpdateServices {
    std::function<boost::asio::awaitable<VersionCheckResult>()> check_launcher_version;
    // The background install: installs, restarts and asks this process to quit; the error says why not.
    std::function<boost::asio::awaitable<std::expected<void, api::RequestError>>(core::LauncherUpdate, bool silent)>
        install_launcher_update;
    // `from_main_window`: the main window was hidden for it and comes back when the user leaves the
    // updater; otherwise leaving shows the primary window (the login window when signed out).
    std::function<void(const core::LauncherUpdate&, bool from_main_window)> open_updater_window;
    std::function<bool()> updater_window_open;
    // Installs the pending launcher update now (refused while a game runs or a download is under way).
    std::function<void()> update_launcher_now;
    // A check for a launcher update that the user asked for.
    std::function<void()> check_for_launcher_update;
    std::function<void(bool start_with_system, bool menu_shortcut)> install_desktop_integration;
    std::function<void(const core::config::LauncherConfig&, const std::vector<api::GameEntry>&)>
        refresh_game_desktop_entries;
    // Writes the desktop entry of a freshly installed game.
    std::function<void(const std::string& game_id, const std::string& display_name, const std::string& directory)>
        write_game_desktop_entry;
    std::function<void(const HandlerContext&)> open_setup_wizard;
};

// How one slice's member holds another slice: weakly, so slices that call each other do not keep
// each other alive. The member locks it when it is called.
template <class Slice>
std::weak_ptr<const Slice> weakly(const std::shared_ptr<Slice>& slice) {
    return slice;
}

// Every slice, for the start-up code that builds them and hands each module the ones it uses.
struct Services {
    std::shared_ptr<AccountServices> account = std::make_shared<AccountServices>();
    std::shared_ptr<LibraryServices> library = std::make_shared<LibraryServices>();
    std::shared_ptr<SocialServices> social = std::make_shared<SocialServices>();
    std::shared_ptr<StoreServices> store = std::make_shared<StoreServices>();
    std::shared_ptr<InboxServices> inbox = std::make_shared<InboxServices>();
    std::shared_ptr<AvatarServices> avatar = std::make_shared<AvatarServices>();
    std::shared_ptr<GameServices> game = std::make_shared<GameServices>();
    std::shared_ptr<BridgeServices> bridge = std::make_shared<BridgeServices>();
    std::shared_ptr<UpdateServices> update = std::make_shared<UpdateServices>();

    // Fresh slices; the members that no module of this build fills are set to their placeholder.
    static Services placeholders();
};

}  // namespace halvenport::handlers

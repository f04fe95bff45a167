#pragma once

// The services below the windows that the areas and the composition root call: the game session, the
// network bridge and the self-update.

#include "api/records/catalog.hpp"
#include "api/records/store.hpp"
#include "api/request_error.hpp"
#include "core/desktop/launcher_update_record.hpp"
#include "core/realtime/realtime_handle.hpp"
#include "core/realtime/realtime_messages.hpp"
#include "core/state/config.hpp"
#include "core/state/shared.hpp"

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

namespace halvenport::launcher {
struct SetupWizardOpenLinks;
}  // namespace halvenport::launcher

namespace halvenport::app::game_session {
struct GameSessionLinks;
}  // namespace halvenport::app::game_session

namespace halvenport::app::sdk_server {
struct SdkServerLinks;
}  // namespace halvenport::app::sdk_server

namespace halvenport::app::net_bridge {
struct NetBridgeLinks;
}  // namespace halvenport::app::net_bridge

namespace halvenport::app {

class Session;

// A game invitation offered in a toast, until it is accepted, declined or expires.
struct PendingGameInvite {
    std::string from_user_id;
    std::string from_username;
    std::string game_id;
    std::string game_name;
    std::string connect_string;  // an address, "p2p:" and the host's user id, or exactly "p2p"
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
    // The session the launch is for (the one that clicked or accepted); none for the one current when it
    // starts. Once that session has ended the game is not started.
    std::shared_ptr<const Session> session;
    // The server was just found out of reach: the game opens with this computer's saves at once, as after a
    // failed download of its cloud saves, rather than wait for the cloud to answer.
    bool server_out_of_reach = false;
};

// No update, an update, or why the check failed (the message for toasts, the chain for logs).
using VersionCheckResult = std::expected<std::optional<core::desktop::LauncherUpdate>, api::RequestError>;

// Where a game finds the overlay host that renders its overlay.
struct OverlayHostAddress {
    std::string endpoint;
    std::string token;
};

// The app's own services, one slice each: the game session, the network bridge and the self-update.
// Their modules fill the members when they are installed, and tests put recording fakes in. A
// registration receives the slices it calls as shared pointers and reads a member when it calls it, so
// the order in which modules are installed does not matter. The areas declare what they serve in their
// own interface/ folders.

// The game session and the games talking to the launcher over the SDK.
struct GameServices {
    // Starts an installed game (the game session).
    std::function<void(const game_session::GameSessionLinks&, const GameSessionRequest&)> request_game_launch;
    // Takes on the games of the profile that an earlier launcher left running (the game session).
    std::function<void(const game_session::GameSessionLinks&)> adopt_running_games;
    // Joins the game session an accepted invitation names ("Jogo não instalado" when it is missing).
    std::function<void(const PendingGameInvite&)> join_game_session;
    std::function<void(const sdk_server::SdkServerLinks&)> spawn_sdk_server_thread;
    // Whether a game is connected to the local SDK server (toasts then skip the desktop notification).
    std::function<bool()> sdk_game_connected;
    // Hands an accepted realtime message to the connected games; they ignore the types they do not
    // serve. Called on the connection's task.
    std::function<void(const core::realtime::WsServerNotification&)> forward_realtime_event_to_games;
    // Tells the connected games, the overlay host among them, whether the user hosts a world.
    std::function<void(bool hosting)> broadcast_hosting_state;
    // What games ask of the realtime connection; each queues one message and returns at once, and does
    // nothing while there is no connection.
    std::function<void(const std::string& target_user_id, bool is_typing)> send_typing_notice;
    // A game (its overlay's chat) read the conversation with `user_id` from the server, which counts it
    // read now: the launcher's own views count it read too. On the UI thread, for the current session.
    std::function<void(const std::string& user_id)> chat_read_in_game;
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
    std::function<void(const net_bridge::NetBridgeLinks&)> init_net_bridge;
    std::function<void(const std::string& game_id, const std::string& address)> register_hosted_game;
    std::function<bool()> is_hosting_game;
    std::function<std::optional<HostedGameSnapshot>()> hosted_game_snapshot;
    // The game exited: its SDK connections are forgotten, its hosted world and every friend session end,
    // then its overlay host. Blocks only briefly.
    std::function<void()> end_game_networking;
    // Hands an accepted realtime message to the P2P sessions; they ignore the types they do not serve.
    std::function<void(const core::realtime::WsServerNotification&)> handle_p2p_signal;
    // Bridges the world a friend hosts to a local UDP socket: its address, or the failure's full text.
    std::function<boost::asio::awaitable<std::expected<boost::asio::ip::udp::endpoint, std::string>>(
        const std::string& friend_user_id, const std::string& game_id)>
        connect_friend_game;
};

// Self-update, desktop integration and the launcher's own windows.
struct UpdateServices {
    std::function<boost::asio::awaitable<VersionCheckResult>()> check_launcher_version;
    // The background install: installs, restarts and asks this process to quit; the error says why not.
    std::function<boost::asio::awaitable<std::expected<void, api::RequestError>>(core::desktop::LauncherUpdate,
                                                                                 bool silent)>
        install_launcher_update;
    // `from_main_window`: the main window was hidden for it and comes back when the user leaves the
    // updater; otherwise leaving shows the primary window (the login window when signed out).
    std::function<void(const core::desktop::LauncherUpdate&, bool from_main_window)> open_updater_window;
    std::function<bool()> updater_window_open;
    // Installs the pending launcher update now (refused while a game runs or a download is under way).
    std::function<void()> update_launcher_now;
    // A check for a launcher update that the user asked for.
    std::function<void()> check_for_launcher_update;
    std::function<void(bool start_with_system, bool menu_shortcut)> install_desktop_integration;
    std::function<void(const core::state::config::LauncherConfig&, const std::vector<api::GameEntry>&)>
        refresh_game_desktop_entries;
    // Writes the desktop entry of a freshly installed game.
    std::function<void(const std::string& game_id, const std::string& display_name, const std::string& directory)>
        write_game_desktop_entry;
    std::function<void(const launcher::SetupWizardOpenLinks&)> open_setup_wizard;
    // Brings the setup wizard to the front while it is shown; false when it is not.
    std::function<bool()> raise_setup_wizard;
};

// How one slice's member holds another slice: weakly, so slices that call each other do not keep
// each other alive. The member locks it when it is called.
template <class Slice>
std::weak_ptr<const Slice> weakly(const std::shared_ptr<Slice>& slice) {
    return slice;
}

// The app's slices, for the start-up code that builds them and hands each module the ones it uses.
struct AppServices {
    std::shared_ptr<GameServices> game = std::make_shared<GameServices>();
    std::shared_ptr<BridgeServices> bridge = std::make_shared<BridgeServices>();
    std::shared_ptr<UpdateServices> update = std::make_shared<UpdateServices>();
};

}  // namespace halvenport::app

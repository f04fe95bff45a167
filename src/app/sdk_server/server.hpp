#pragma once

// The launcher's SDK server: games it started connect to `sdk.sock`, say hello with the IPC token they
// were given, and then exchange requests, answers and events with the launcher, one JSON line each.

#include "api/api_client.hpp"
#include "api/records/account.hpp"
#include "app/game_activity.hpp"
#include "app/sdk_server/game_account.hpp"
#include "app/sdk_server/registry.hpp"
#include "app/services.hpp"
#include "app/session.hpp"
#include "base/runtime.hpp"
#include "core/state/config_file.hpp"
#include "ui/toasts.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvenport::app::sdk_server {

// What the SDK server serves games over, from the start-up.
struct SdkServerLinks {
    base::Runtime* runtime = nullptr;
    // The signed-in user and the API base.
    std::shared_ptr<const core::state::ConfigFile> config;
    // The signed-in session; a game connects only while there is one.
    std::shared_ptr<const SessionSource> sessions;
    std::shared_ptr<game_session::GameActivity> games;
    // The launcher's clients, made at start-up.
    api::Clients clients;
};

// What games' requests call in the rest of the launcher: toasts, the realtime messages and the overlay
// host, and the network bridge.
struct SdkLinks {
    // The main window's toast.
    std::shared_ptr<ui::Toasts> toasts;
    std::shared_ptr<const GameServices> game;
    std::shared_ptr<const BridgeServices> bridge;
    // A game asked to show a user's profile; called on the UI thread once the launcher is back from
    // the tray.
    std::function<void(const std::string& user_id)> profile_requested = [](const std::string&) {};
};

// What the listener hands every connection.
struct SdkServerContext {
    boost::asio::any_io_executor runtime;
    // The signed-in user and the API base.
    std::shared_ptr<const core::state::ConfigFile> config;
    // The signed-in session; a game connects only while there is one.
    std::shared_ptr<const SessionSource> sessions;
    // The game that runs: a connection is served only while it is the one that connected; the game
    // sets its own text for friends.
    std::shared_ptr<game_session::GameActivity> games;
    SdkLinks services;
    // The launcher's clients, made at start-up.
    api::Clients clients;
};

// A connection that passed the handshake: everything copied then, and its outgoing channel.
struct SdkConnection {
    SdkServerContext server;
    std::string game_id;
    std::string ipc_token;
    std::optional<std::uint32_t> app_id;
    // The account welcomed at the handshake; its requests go out with that account's current session
    // (main 35 s, short_limit 10 s, stats 20 s), and are refused while it has none.
    std::shared_ptr<const GameAccount> account;
    OutgoingSender sender;
};

// How long a new connection may take to send its first line, and how many connections may be waiting
// for theirs at once; a connection beyond that number is closed at once.
struct SdkSetupLimits {
    std::chrono::milliseconds hello_deadline{5000};
    int max_setting_up = 16;
};

// The listening socket of the server. A stale socket file left by a crashed run is replaced only after
// a connection attempt finds nobody listening; the file is made mode 0600.
class SdkListener {
public:
    static std::expected<std::unique_ptr<SdkListener>, std::string> bind(const std::string& path);
    ~SdkListener();

    // Accepts connections until stop(). Each waits for its first line on the runtime; one that sent it is
    // then served by an "sdk-conn" thread (a background thread: shut down at the end of the process).
    void serve(const SdkServerContext& context, SdkSetupLimits limits = {});
    // Makes serve() return; the launcher's listener runs until the end of the process.
    void stop();

    const std::string& path() const { return m_path; }

private:
    SdkListener(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd;
    std::string m_path;
    std::atomic<bool> m_stopping{false};
};

// The start-up's call: binds sdk.sock and serves it on the "sdk-server" background thread, which the end
// of the process stops and joins; a failure to bind is logged and leaves the launcher without it.
void spawn_sdk_server_thread(const SdkServerLinks& links, SdkLinks services);

// The reader side of one accepted connection, given the bytes already read from it; returns when the
// connection ends, with the socket shut down and its writer ended.
void handle_sdk_connection(const SdkServerContext& context, int fd, std::string_view already_read = {});

}  // namespace halvenport::app::sdk_server

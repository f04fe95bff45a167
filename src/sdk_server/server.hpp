#pragma once

// The launcher's SDK server: games it started connect to `sdk.sock`, say hello with the IPC token they
// were given, and then exchange requests, answers and events with the launcher, one JSON line each.

#include "api/api_client.hpp"
#include "api/records/account.hpp"
#include "core/app_state.hpp"
#include "core/shared.hpp"
#include "handlers/services.hpp"
#include "sdk_server/registry.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers {
struct HandlerContext;
}

namespace halvenport::sdk_server {

// What the listener hands every connection.
struct SdkServerContext {
    boost::asio::any_io_executor runtime;
    core::SharedAppState app_state;
    QPointer<ui::MainWindowState> main_window;
    std::shared_ptr<const handlers::Services> services;
    // The launcher's clients, made at start-up.
    api::Clients clients;
};

// A connection that passed the handshake: everything copied then, and its outgoing channel.
struct SdkConnection {
    SdkServerContext server;
    std::string game_id;
    std::string ipc_token;
    api::SessionToken session_token;
    api::AuthUserInfo user;
    std::optional<std::uint32_t> app_id;
    std::string api_url;
    api::ApiClient api_main;    // 35 s
    api::ApiClient api_social;  // 10 s
    OutgoingSender sender;
};

// The listening socket of the server. A stale socket file left by a crashed run is replaced only after
// a connection attempt finds nobody listening; the file is made mode 0600.
class SdkListener {
public:
    static std::expected<std::unique_ptr<SdkListener>, std::string> bind(const std::string& path);
    ~SdkListener();

    // Accepts connections, each served by a detached "sdk-conn" thread, until stop().
    void serve(const SdkServerContext& context);
    // Makes serve() return; for tests, the launcher's listener runs for the whole process.
    void stop();

    const std::string& path() const { return m_path; }

private:
    SdkListener(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd;
    std::string m_path;
    std::atomic<bool> m_stopping{false};
};

// Binds `path` and serves it for the rest of the process; a failure to bind is logged and ends the call.
void serve_sdk_listener(const SdkServerContext& context, const std::string& path);

// The start-up's call: the detached "sdk-server" thread serving sdk.sock.
void spawn_sdk_server_thread(const handlers::HandlerContext& context);

// The reader side of one accepted connection; returns when the connection ends.
void handle_sdk_connection(const SdkServerContext& context, int fd);

}  // namespace halvenport::sdk_server

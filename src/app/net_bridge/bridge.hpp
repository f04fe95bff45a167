#pragma once

// The network bridge: the process's context for friend sessions, the signals it sends and receives
// over the realtime connection, the world the local game hosts with its join requests, and joining a
// friend's world. The launcher owns one; tests build one per simulated launcher.

#include "api/http_client.hpp"
#include "app/net_bridge/session_table.hpp"
#include "app/session.hpp"
#include "core/p2p/friend_session.hpp"
#include "core/p2p/ice_session.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/udp.hpp>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace halvenport::app::net_bridge {

namespace asio = boost::asio;

// The client message p2p_signal: a payload for one friend in one session.
struct P2pSignalMessage {
    std::string target_user_id;
    std::string session_id;
    nlohmann::json payload;
};

// The client message set_presence; absent options are left out.
struct PresenceMessage {
    std::string status;
    std::optional<std::string> game_id;
    std::optional<std::uint32_t> app_id;
    std::optional<std::string> rich_presence;
};

using RealtimeMessage = std::variant<P2pSignalMessage, PresenceMessage>;

// The bridge's hold on the process's presence slot, that is on the realtime connection of the signed-in
// session. Both calls look at the slot each time; neither waits for the network.
struct RealtimeLink {
    // Queues one client message on the current connection; false when there is none (dropped).
    std::function<bool(RealtimeMessage)> send;
    // True while a connection exists and its socket is connected.
    std::function<bool()> connected;
};

// The server message p2p_signal, as the realtime connection read it from a friend.
struct IncomingP2pSignal {
    std::string from_user_id;
    std::optional<std::string> from_username;
    std::string session_id;
    nlohmann::json payload;
};

// Where one session's signals go.
struct SignalTarget {
    std::string user_id;
    std::string session_id;
    // The account whose session this is: its signals go out only while that account is signed in, never on
    // the connection of whoever signed in after it.
    std::optional<std::string> account;
};

// The world the local game hosts: always on 127.0.0.1.
struct HostedGame {
    std::string game_id;
    asio::ip::udp::endpoint address;
    // The account signed in when the game reported it ("" for none): only that account's friends join it,
    // and only while it is signed in.
    std::string account;
};

inline constexpr std::string_view kNotHostingThisGame = "não está hospedando este jogo";
inline constexpr std::string_view kWorldFull = "o mundo está cheio";
inline constexpr std::string_view kBridgeNotInitialised = "rede P2P não inicializada";
inline constexpr std::string_view kSignInFirst = "faça login no Halvenport";
inline constexpr std::string_view kNoPlatformConnection = "Halvenport sem conexão com a plataforma";
inline constexpr std::uint32_t kHostingAppId = 1001;
inline constexpr std::string_view kHostingText = "Hospedando um mundo";

// The port of a reported address: the text after its last ":" (or all of it), an optional "+" and
// decimal digits up to 65535.
std::optional<std::uint16_t> hosted_port(std::string_view address);

// An address as games are given it: "a.b.c.d:port", or "[v6]:port".
std::string endpoint_text(const asio::ip::udp::endpoint& endpoint);

class NetBridge : public std::enable_shared_from_this<NetBridge> {
public:
    struct Settings {
        p2p::IceAgentFactoryPtr agent_factory;  // none: libnice
        std::chrono::milliseconds negotiation_timeout{25'000};
        std::chrono::milliseconds idle_limit{60'000};
    };

    static std::shared_ptr<NetBridge> create(Settings settings);

    // Stores the context once: the executor on which sessions run, the signed-in session's source,
    // the realtime link and the client that asks for ICE servers (none: no servers are asked for). A
    // second call changes nothing.
    void init(asio::any_io_executor executor, std::shared_ptr<const SessionSource> sessions, RealtimeLink realtime,
              api::HttpClient ice_client = {});
    bool initialised() const;

    // Called on the UI's behalf when a game reports a hosted world; it runs wherever the report came in.
    void set_on_hosting_reported(std::function<void(const std::string& game_id)> hook);

    // --- signals
    // Fire and forget: dropped without a word when the bridge or the connection is missing.
    void send_p2p_signal(const SignalTarget& target, const p2p::Signal& signal);
    void refuse_join_request(const SignalTarget& target, std::string_view game_id, std::string_view reason);
    // Every p2p_signal the realtime connection accepted (from a friend), in arrival order.
    void handle_p2p_signal(const IncomingP2pSignal& message);

    // --- the hosted world
    void register_hosted_game(std::string_view game_id, std::string_view address);
    // The hosted world while its account is the signed-in one; none while another account (or none) is.
    std::optional<HostedGame> hosted_game();
    bool is_hosting_game();
    // The game exited: no hosted world any more, and every session is told to end (a bye to each friend).
    void end_game_networking();

    // --- joining a friend's world
    // The local address the joining game is to talk to, once the session with the friend is up.
    asio::awaitable<std::expected<asio::ip::udp::endpoint, p2p::P2pError>> connect_friend_game(
        std::string friend_user_id, std::string game_id);

    SessionTable& sessions() { return m_sessions; }

private:
    explicit NetBridge(Settings settings);

    struct Context {
        asio::any_io_executor executor;
        std::shared_ptr<const SessionSource> sessions;
        RealtimeLink realtime;
        api::HttpClient ice_client;
    };
    const Context* context() const;
    // The signed-in account's id, "" for none.
    std::string current_account() const;
    p2p::SignalSink sink_for(SignalTarget target);

    static asio::awaitable<void> run_host_session(std::shared_ptr<NetBridge> self, std::string peer,
                                                  std::string session_id, p2p::Signal offer,
                                                  asio::ip::udp::endpoint game_address,
                                                  p2p::SignalReceiver friend_signals, p2p::StopFlag stop_flag,
                                                  p2p::SignalSink sink);
    static asio::awaitable<void> run_joiner_session(std::shared_ptr<NetBridge> self, asio::ip::udp::socket socket,
                                                    p2p::IceSession session, p2p::StopFlag stop_flag,
                                                    std::string session_id);

    Settings m_settings;
    std::once_flag m_init_once;
    std::atomic<const Context*> m_context{nullptr};
    std::unique_ptr<Context> m_context_storage;
    std::mutex m_hook_mutex;
    std::function<void(const std::string& game_id)> m_on_hosting_reported;
    std::mutex m_hosted_mutex;
    std::optional<HostedGame> m_hosted;
    SessionTable m_sessions;
};

using NetBridgePtr = std::shared_ptr<NetBridge>;

}  // namespace halvenport::app::net_bridge

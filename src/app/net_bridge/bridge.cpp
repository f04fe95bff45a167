/*
 * Sets up peer-to-peer game sessions between friends and relays each one through a loopback UDP
 * socket. The hosting side starts when handle_p2p_signal receives an offer, the joining side with
 * connect_friend_game; both negotiate an ICE path and then hand it to p2p::run_friend_session.
 * Later signals are routed by the session table into the channel that the negotiation reads. init
 * has to come first: before it, outgoing signals and offers are dropped and joins fail. Signals,
 * the hosted world and sessions are tied to the account they began under, and end_game_networking
 * clears the world and stops the sessions in the table.
 */
#include "app/net_bridge/bridge.hpp"

#include "app/net_bridge/ice_servers.hpp"
#include "base/module_logger.hpp"
#include "base/runtime.hpp"
#include "core/p2p/nice_agent.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>

#include <sys/random.h>

#include <array>
#include <charconv>

namespace halvenport::app::net_bridge {

namespace {

using udp = asio::ip::udp;

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto bridge_log = base::module_logger<"halvenport::net_bridge">;

// Nobody awaits the spawned session, so an exception that escapes it surfaces only in this
// completion handler; without the log line it would vanish.
void spawn_detached(const asio::any_io_executor& executor, asio::awaitable<void> task) {
    asio::co_spawn(executor, std::move(task), [](std::exception_ptr error) {
        if (error) base::log_escaped_exception(error);
    });
}

// 16 bytes from the system's random source as 32 lower-case hex digits.
std::optional<std::string> new_session_id() {
    std::array<unsigned char, 16> bytes{};
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked, so the loop goes on from what is filled: after
    // 10 bytes the next call asks for 6 at offset 10. A call interrupted by a signal is repeated.
    while (filled < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Giving up here keeps the zeros still in the buffer from becoming part of an id.
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(n);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string id;
    for (const unsigned char b : bytes) {
        // High half first: the byte 0x3f becomes "3f", and a small one such as 0x07 keeps its
        // leading zero, so the id is 32 characters long whatever the bytes are.
        id.push_back(digits[b >> 4]);
        id.push_back(digits[b & 15]);
    }
    return id;
}

// Port 0 lets the system pick a free port, which the caller reads back with local_endpoint.
// Binding to loopback keeps the socket reachable from this machine only. A failed open skips the
// bind, so the error reported is the first one.
std::expected<udp::socket, p2p::P2pError> bind_loopback_socket(const asio::any_io_executor& executor) {
    udp::socket socket(executor);
    boost::system::error_code error;
    socket.open(udp::v4(), error);
    if (!error) socket.bind(udp::endpoint(asio::ip::address_v4::loopback(), 0), error);
    if (error) return std::unexpected(p2p::P2pError(error.message()));
    return socket;
}

}  // namespace

std::optional<std::uint16_t> hosted_port(std::string_view address) {
    const std::size_t colon = address.rfind(':');
    std::string_view text = colon == std::string_view::npos ? address : address.substr(colon + 1);
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so the value never exceeds 65535 * 10 + 9 = 655359 and cannot
        // overflow 32 bits, however long the text is.
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::shared_ptr<NetBridge> NetBridge::create(Settings settings) {
    // The sessions dereference the factory without a check, so an unset one is filled in before
    // the bridge exists.
    if (!settings.agent_factory) settings.agent_factory = p2p::make_nice_agent_factory();
    // The constructor is private, which rules out make_shared. Shared ownership is required:
    // sink_for and the session coroutines use weak_from_this and shared_from_this.
    return std::shared_ptr<NetBridge>(new NetBridge(std::move(settings)));
}

NetBridge::NetBridge(Settings settings) : m_settings(std::move(settings)) {}

void NetBridge::init(asio::any_io_executor executor, std::shared_ptr<const SessionSource> sessions,
                     RealtimeLink realtime, api::HttpClient ice_client) {
    std::call_once(m_init_once, [&] {
        m_context_storage = std::make_unique<Context>(
            Context{std::move(executor), std::move(sessions), std::move(realtime), std::move(ice_client)});
        // Published only once fully built: the release store pairs with the acquire load in
        // context(), so a thread that sees the pointer also sees the finished Context. It is not
        // replaced afterwards, which lets coroutines keep the raw pointer across a co_await as
        // long as the bridge lives.
        m_context.store(m_context_storage.get(), std::memory_order_release);
    });
}

const NetBridge::Context* NetBridge::context() const {
    return m_context.load(std::memory_order_acquire);
}

bool NetBridge::initialised() const {
    return context() != nullptr;
}

// The empty string covers three cases alike: before init, no session source, and nobody signed in.
std::string NetBridge::current_account() const {
    const Context* ctx = context();
    const auto session = ctx != nullptr && ctx->sessions ? ctx->sessions->current() : nullptr;
    return session ? session->user_id() : std::string();
}

void NetBridge::set_on_hosting_reported(std::function<void(const std::string& game_id)> hook) {
    std::lock_guard lock(m_hook_mutex);
    m_on_hosting_reported = std::move(hook);
}

void NetBridge::send_p2p_signal(const SignalTarget& target, const p2p::Signal& signal) {
    const Context* ctx = context();
    if (ctx == nullptr || !ctx->realtime.send) return;
    // Checked at each send and not once per session, because a sink can outlive a change of
    // account: a session begun by account A stays silent while B is signed in. A target without an
    // account skips the check.
    if (target.account && *target.account != current_account()) {
        bridge_log().debug({{"peer", target.user_id}}, "P2P: signal of another account's session dropped");
        return;
    }
    auto payload = p2p::encode_p2p_signal(signal);
    if (!payload) return;
    (void)ctx->realtime.send(P2pSignalMessage{target.user_id, target.session_id, std::move(*payload)});
}

void NetBridge::refuse_join_request(const SignalTarget& target, std::string_view game_id, std::string_view reason) {
    bridge_log().warn({{"peer", target.user_id}, {"game_id", std::string(game_id)}, {"reason", std::string(reason)}},
                      "P2P: refusing friend's join request");
    send_p2p_signal(target, p2p::Signal{p2p::SignalReject{std::string(reason)}});
}

// The sink holds the bridge weakly, so a negotiation that keeps the sink does not keep the bridge
// alive; once the bridge is gone its signals are dropped.
p2p::SignalSink NetBridge::sink_for(SignalTarget target) {
    return std::make_shared<const std::function<void(const p2p::Signal&)>>(
        [weak = weak_from_this(), target = std::move(target)](const p2p::Signal& signal) {
            if (auto self = weak.lock()) self->send_p2p_signal(target, signal);
        });
}

void NetBridge::register_hosted_game(std::string_view game_id, std::string_view address) {
    bridge_log().info({{"game_id", std::string(game_id)}, {"addr", std::string(address)}},
                      "Game notified launcher it is hosting a world");
    // An address without a readable port leaves an earlier hosted world in place; the hook and the
    // presence message below still go out.
    if (const auto port = hosted_port(address)) {
        {
            std::lock_guard lock(m_hosted_mutex);
            m_hosted = HostedGame{std::string(game_id), udp::endpoint(asio::ip::address_v4::loopback(), *port),
                                  current_account()};
        }
        bridge_log().info({{"game_id", std::string(game_id)}, {"port", std::to_string(*port)}},
                          "P2P: accepting friends into the hosted game");
    }
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(m_hook_mutex);
        // Copied under the lock and called after its release, so a hook may itself call
        // set_on_hosting_reported without a deadlock.
        hook = m_on_hosting_reported;
    }
    if (hook) hook(std::string(game_id));
    if (const Context* ctx = context(); ctx != nullptr && ctx->realtime.send) {
        (void)ctx->realtime.send(
            PresenceMessage{"in_game", std::string(game_id), kHostingAppId, std::string(kHostingText)});
    }
}

std::optional<HostedGame> NetBridge::hosted_game() {
    const std::string account = current_account();
    std::lock_guard lock(m_hosted_mutex);
    // A world of another account is hidden, not erased: it shows again when its account signs back
    // in. The caller gets a copy, usable after the lock is released.
    if (!m_hosted || m_hosted->account != account) return std::nullopt;
    return m_hosted;
}

std::string endpoint_text(const asio::ip::udp::endpoint& endpoint) {
    const std::string host = endpoint.address().to_string();
    const std::string port = std::to_string(endpoint.port());
    // The brackets keep the colons of a v6 address apart from the port, as in "[::1]:4242".
    return endpoint.address().is_v6() ? "[" + host + "]:" + port : host + ":" + port;
}

bool NetBridge::is_hosting_game() {
    return hosted_game().has_value();
}

void NetBridge::handle_p2p_signal(const IncomingP2pSignal& message) {
    auto decoded = p2p::decode_p2p_signal(message.payload);
    if (!decoded) {
        bridge_log().warn({{"from", message.from_user_id}}, "P2P: malformed signal ignored");
        return;
    }
    p2p::Signal& signal = *decoded;

    // Known sessions come first, so a repeated offer with the id of a running session goes to that
    // session's channel and does not open a second one.
    if (auto sender = m_sessions.route(message.session_id, message.from_user_id)) {
        if (const auto* reject = std::get_if<p2p::SignalReject>(&signal.value))
            bridge_log().warn({{"from", message.from_user_id}, {"reason", reject->reason}},
                              "P2P: friend refused the connection");
        (void)sender->send(std::move(signal));  // a closed channel drops it
        return;
    }
    // Such a signal can simply arrive after its session was removed, hence the debug level and no
    // reply.
    if (signal.is<p2p::SignalAnswer>() || signal.is<p2p::SignalReject>()) {
        bridge_log().debug({{"from", message.from_user_id}, {"signal", std::string(p2p::signal_kind(signal))}},
                           "P2P: signal for unknown session");
        return;
    }
    const auto* offer = std::get_if<p2p::SignalOffer>(&signal.value);
    if (offer == nullptr) return;  // a candidate or bye for no session

    const Context* ctx = context();
    // An id outside 8 to 64 characters is dropped without a refusal. The ids made by
    // new_session_id have 32.
    if (ctx == nullptr || message.session_id.size() < 8 || message.session_id.size() > 64) return;
    // The offer reached the signed-in account's connection: another account's hosted world is not its to open.
    const SignalTarget target{message.from_user_id, message.session_id, current_account()};
    const std::optional<HostedGame> hosted = hosted_game();
    // No world and a world of another game get the same refusal; only the second is logged with
    // both game ids.
    if (!hosted || hosted->game_id != offer->game_id) {
        if (hosted)
            bridge_log().warn({{"hosting", hosted->game_id}, {"requested", offer->game_id}},
                              "P2P: join request for a different game");
        refuse_join_request(target, offer->game_id, kNotHostingThisGame);
        return;
    }

    auto [sender, receiver] = make_signal_channel();
    auto stop_flag = std::make_shared<std::atomic<bool>>(false);
    // Admitted before the coroutine is spawned, so candidates that follow right behind the offer
    // already find the channel. The table keeps the sending end and shares the stop flag, through
    // which end_game_networking reaches the running session.
    if (!m_sessions.admit_host_session(message.session_id, message.from_user_id, std::move(sender), stop_flag,
                                       target.account)) {
        refuse_join_request(target, offer->game_id, kWorldFull);
        return;
    }
    bridge_log().info({{"peer", message.from_user_id}, {"server", endpoint_text(hosted->address)}},
                      "P2P: friend is joining the hosted game");
    // Negotiation runs on the bridge's executor, so the signal handler returns at once. The offer
    // pointer refers into signal, which is moved away here: it must not be used after this call.
    spawn_detached(ctx->executor,
                   run_host_session(shared_from_this(), message.from_user_id, message.session_id, std::move(signal),
                                    hosted->address, std::move(receiver), std::move(stop_flag), sink_for(target)));
}

// Static, with everything taken by value: self keeps the bridge alive for the whole session, and
// the message that started it may be gone by the first resume.
asio::awaitable<void> NetBridge::run_host_session(std::shared_ptr<NetBridge> self, std::string peer,
                                                  std::string session_id, p2p::Signal offer, udp::endpoint game_address,
                                                  p2p::SignalReceiver friend_signals, p2p::StopFlag stop_flag,
                                                  p2p::SignalSink sink) {
    const Context* ctx = self->context();
    // With nobody signed in the list stays empty and the negotiation is still tried.
    std::vector<api::IceServer> servers;
    if (ctx != nullptr) {
        if (const auto session = ctx->sessions->current())
            servers = co_await fetch_ice_servers(session->client(ctx->ice_client));
    }
    // Named, not a temporary in the co_await expression (GCC 12 mishandles those).
    p2p::NegotiationRole role = p2p::HostRole{std::move(offer)};
    auto established = co_await p2p::establish_ice_session(*self->m_settings.agent_factory, std::move(servers),
                                                           self->m_settings.negotiation_timeout, true, session_id,
                                                           std::move(sink), std::move(role), std::move(friend_signals));
    // A placeholder that is never logged: the socket's error is read only when the session was
    // established, and by then the bind has replaced it. Binding after the negotiation means a
    // failed one opens no socket here.
    std::expected<udp::socket, p2p::P2pError> socket = std::unexpected(p2p::P2pError(""));
    if (established) socket = bind_loopback_socket(co_await asio::this_coro::executor);
    if (!established || !socket) {
        const p2p::P2pError& error = established ? socket.error() : established.error();
        bridge_log().warn({{"peer", peer}}, "P2P: could not connect friend: {}", error.detailed());
        (void)self->m_sessions.remove_session(session_id);
        co_return;
    }
    bridge_log().info({{"peer", peer},
                       {"path", std::string(p2p::path_kind_name(established->path_kind))},
                       {"pair", established->path}},
                      "P2P: friend connected via {}", p2p::path_kind_name(established->path_kind));
    // Suspends until the friend session is over; only then does the table entry go. The host
    // passes the game's address, while the joiner passes none and gives its own socket's address
    // to the game instead.
    co_await p2p::run_friend_session(std::move(*socket), std::move(*established), self->m_settings.idle_limit,
                                     game_address, std::move(stop_flag));
    bridge_log().info({{"peer", peer}}, "P2P: friend session ended");
    (void)self->m_sessions.remove_session(session_id);
}

void NetBridge::end_game_networking() {
    {
        // Cleared before the sessions are taken, so an offer that looks for the world from here on
        // is refused and not admitted to the table just emptied.
        std::lock_guard lock(m_hosted_mutex);
        m_hosted.reset();
    }
    for (auto& [session_id, entry] : m_sessions.take_all()) {
        // Two ways to stop, for two stages: the flag is given to run_friend_session, while a
        // session still negotiating has only its signal channel and gets the bye there.
        entry.stop_flag->store(true);
        (void)entry.friend_signals.send(p2p::Signal{p2p::SignalBye{}});
        // Never on the connection of an account that signed in after the session began.
        send_p2p_signal({entry.peer, session_id, entry.account}, p2p::Signal{p2p::SignalBye{}});
    }
}

asio::awaitable<std::expected<udp::endpoint, p2p::P2pError>> NetBridge::connect_friend_game(std::string friend_user_id,
                                                                                            std::string game_id) {
    using Result = std::expected<udp::endpoint, p2p::P2pError>;
    const Context* ctx = context();
    if (ctx == nullptr) co_return Result(std::unexpected(p2p::P2pError(std::string(kBridgeNotInitialised))));
    // Held to the end of the coroutine, so the table entry and the sink carry the account that
    // began the join even if another signs in during the waits.
    const auto session = ctx->sessions->current();
    if (!session) co_return Result(std::unexpected(p2p::P2pError(std::string(kSignInFirst))));
    // A link without a connected function counts as not connected.
    if (!ctx->realtime.connected || !ctx->realtime.connected())
        co_return Result(std::unexpected(p2p::P2pError(std::string(kNoPlatformConnection))));

    auto servers = co_await fetch_ice_servers(session->client(ctx->ice_client));
    const auto session_id = new_session_id();
    if (!session_id)
        co_return Result(std::unexpected(
            p2p::P2pError(std::string(p2p::kIceStartFailed), p2p::P2pError("the system's random source failed"))));
    bridge_log().info({{"peer", friend_user_id},
                       {"game_id", game_id},
                       {"session", session_id->substr(0, 8)},
                       {"ice_servers", std::to_string(servers.size())}},
                      "P2P: asking friend to join their game");

    // Registered before the negotiation can send anything: the friend's answer is routed by this
    // id and would otherwise be dropped as one for an unknown session.
    auto [sender, receiver] = make_signal_channel();
    auto stop_flag = std::make_shared<std::atomic<bool>>(false);
    (void)m_sessions.register_joiner_session(*session_id, friend_user_id, std::move(sender), stop_flag,
                                             session->user_id());
    auto sink = sink_for({friend_user_id, *session_id, session->user_id()});

    p2p::NegotiationRole role = p2p::JoinerRole{game_id};
    auto established = co_await p2p::establish_ice_session(*m_settings.agent_factory, std::move(servers),
                                                           m_settings.negotiation_timeout, true, *session_id,
                                                           std::move(sink), std::move(role), std::move(receiver));
    std::expected<udp::socket, p2p::P2pError> socket = std::unexpected(p2p::P2pError(""));
    if (established) socket = bind_loopback_socket(ctx->executor);
    if (!established || !socket) {
        p2p::P2pError error = established ? socket.error() : established.error();
        bridge_log().warn({{"peer", friend_user_id}}, "P2P: could not join friend: {}", error.detailed());
        (void)m_sessions.remove_session(*session_id);
        co_return Result(std::unexpected(std::move(error)));
    }
    // Read before the socket is moved into the relay; this is where the port chosen by the system
    // becomes known.
    const udp::endpoint local = socket->local_endpoint();
    bridge_log().info({{"peer", friend_user_id},
                       {"addr", endpoint_text(local)},
                       {"path", std::string(p2p::path_kind_name(established->path_kind))},
                       {"pair", established->path}},
                      "P2P: connected to friend's game via {}", p2p::path_kind_name(established->path_kind));
    // The relay runs on its own from here, so the caller gets the address at once and the game can
    // connect while the session goes on. Until this call the coroutine holds no reference to the
    // bridge, so whoever awaits it must keep the bridge alive.
    spawn_detached(ctx->executor, run_joiner_session(shared_from_this(), std::move(*socket), std::move(*established),
                                                     std::move(stop_flag), *session_id));
    co_return local;
}

asio::awaitable<void> NetBridge::run_joiner_session(std::shared_ptr<NetBridge> self, udp::socket socket,
                                                    p2p::IceSession session, p2p::StopFlag stop_flag,
                                                    std::string session_id) {
    // The stop flag is the one stored in the table, so the game's exit ends this relay too. The
    // entry is removed once the relay returns.
    co_await p2p::run_friend_session(std::move(socket), std::move(session), self->m_settings.idle_limit, std::nullopt,
                                     std::move(stop_flag));
    (void)self->m_sessions.remove_session(session_id);
    bridge_log().info("P2P: session with friend ended");
}

}  // namespace halvenport::app::net_bridge

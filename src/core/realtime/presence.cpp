#include "core/realtime/presence.hpp"

#include "api/routes.hpp"
#include "base/background_threads.hpp"
#include "base/logging.hpp"
#include "base/runtime.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <expected>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace halvenport::core::realtime {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

const base::Logger& presence_log() {
    static const base::Logger logger("halvenport::core::presence");
    return logger;
}

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

bool is_header_value(std::string_view value) {
    for (const unsigned char c : value)
        if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
    return true;
}

struct WsTarget {
    bool tls = false;
    std::string host;  // without brackets
    std::string port;
    std::string host_header;
    std::string target;
};

std::expected<WsTarget, std::string> parse_ws_url(std::string_view url) {
    WsTarget out;
    if (url.starts_with("wss://")) {
        out.tls = true;
        url.remove_prefix(6);
    } else if (url.starts_with("ws://")) {
        url.remove_prefix(5);
    } else {
        return std::unexpected(std::string("URL scheme is not supported"));
    }
    const auto slash = url.find_first_of("/?#");
    std::string_view authority = url.substr(0, slash);
    out.target = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    if (out.target.front() != '/') out.target.insert(out.target.begin(), '/');
    if (const auto hash = out.target.find('#'); hash != std::string::npos) out.target.resize(hash);
    if (authority.find('@') != std::string_view::npos) return std::unexpected(std::string("URL carries credentials"));
    out.host_header = std::string(authority);
    std::string_view port;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::unexpected(std::string("invalid IPv6 address"));
        out.host = std::string(authority.substr(1, close - 1));
        const auto rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::unexpected(std::string("invalid port"));
            port = rest.substr(1);
        }
    } else {
        const auto colon = authority.rfind(':');
        out.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    }
    if (out.host.empty()) return std::unexpected(std::string("empty host"));
    if (port.empty()) {
        out.port = out.tls ? "443" : "80";
    } else {
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos ||
            std::stoi(std::string(port)) > 65535)
            return std::unexpected(std::string("invalid port number"));
        out.port = std::string(port);
    }
    return out;
}

// What the handle and the task share.
struct Shared {
    using WakeChannel = asio::experimental::concurrent_channel<void(boost::system::error_code)>;

    explicit Shared(const asio::any_io_executor& executor, ws::SetPresence start)
        : executor(executor), wake(std::make_shared<WakeChannel>(executor, 1)), last_presence(std::move(start)) {}

    std::mutex mutex;
    std::deque<WsClientMessage> queue;
    bool closed = false;  // every handle is gone
    bool ended = false;   // the task is over; later messages are dropped
    asio::any_io_executor executor;
    // What the task waits on for new messages. A channel receive that was cancelled can stay registered
    // and swallow the next wake-up (seen with Boost 1.81), so every wait takes a fresh channel from
    // `arm_wake`, made before the queue is looked at: a message queued after that look wakes it. None once
    // the task is over.
    std::shared_ptr<WakeChannel> wake;

    std::atomic<bool> connected{false};
    std::atomic<bool> user_disconnected{false};

    std::mutex presence_mutex;
    ws::SetPresence last_presence;

    ws::SetPresence presence() {
        std::lock_guard lock(presence_mutex);
        return last_presence;
    }

    bool push(WsClientMessage message) {
        {
            std::lock_guard lock(mutex);
            if (ended) return false;
            queue.push_back(std::move(message));
        }
        notify();
        return true;
    }

    std::shared_ptr<WakeChannel> arm_wake() {
        auto fresh = std::make_shared<WakeChannel>(executor, 1);
        std::lock_guard lock(mutex);
        wake = fresh;
        return fresh;
    }

    void notify() {
        std::shared_ptr<WakeChannel> channel;
        {
            std::lock_guard lock(mutex);
            channel = wake;
        }
        if (channel) channel->try_send(boost::system::error_code{});
    }

    enum class Next { message, empty, closed };
    Next pop(WsClientMessage& out) {
        std::lock_guard lock(mutex);
        if (!queue.empty()) {
            out = std::move(queue.front());
            queue.pop_front();
            return Next::message;
        }
        return closed ? Next::closed : Next::empty;
    }

    void end() {
        std::shared_ptr<WakeChannel> dropped;
        std::lock_guard lock(mutex);
        ended = true;
        queue.clear();
        dropped = std::move(wake);
    }

    bool handle_closed() {
        std::lock_guard lock(mutex);
        return closed;
    }
};

class PresenceHandle final : public RealtimeConnection {
public:
    explicit PresenceHandle(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    ~PresenceHandle() override {
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->closed = true;
        }
        m_shared->notify();
    }

    void set_presence(const ws::SetPresence& presence) override {
        {
            std::lock_guard lock(m_shared->presence_mutex);
            m_shared->last_presence = presence;
        }
        m_shared->push({presence});
    }
    void queue_invite(std::string target_username, std::string game_id, std::string game_name,
                      std::string connect_string) override {
        m_shared->push({ws::SendInvite{std::move(target_username), std::move(game_id), std::move(game_name),
                                       std::move(connect_string)}});
    }
    void queue_typing(std::string target_user_id, bool is_typing) override {
        m_shared->push({ws::Typing{std::move(target_user_id), is_typing}});
    }
    void queue_p2p_signal(std::string target_user_id, std::string session_id, const nlohmann::json& payload) override {
        m_shared->push({ws::OutgoingP2pSignal{std::move(target_user_id), std::move(session_id), payload}});
    }
    bool queue_disconnect() override { return m_shared->push({ws::Disconnect{}}); }
    void queue_reconnect() override { m_shared->push({ws::Reconnect{}}); }
    bool connected() const override { return m_shared->connected.load(); }

private:
    std::shared_ptr<Shared> m_shared;
};

struct Task {
    std::shared_ptr<Shared> shared;
    WsTarget target;
    api::SessionToken token;
    RealtimeEventHandler handler;
    PresenceOptions options;
    std::shared_ptr<asio::ssl::context> tls;
    // Whether a connection was up before: the next one is a reconnect.
    bool was_connected = false;
};

// How a connection ended.
enum class Outcome { retry, user_disconnected, ended };

// Waits for the next command: nullopt once every handle is gone.
asio::awaitable<std::optional<WsClientMessage>> next_command(Shared& shared) {
    while (true) {
        const auto wake = shared.arm_wake();
        WsClientMessage message;
        switch (shared.pop(message)) {
            case Shared::Next::message:
                co_return message;
            case Shared::Next::closed:
                co_return std::nullopt;
            case Shared::Next::empty:
                break;
        }
        (void)co_await wake->async_receive(use_tuple);
    }
}

template <class Ws>
asio::awaitable<bool> send_text(Ws& ws, const std::string& text) {
    ws.text(true);
    auto [ec, n] = co_await ws.async_write(asio::buffer(text), use_tuple);
    co_return !ec;
}

// Reads until the connection fails or closes; every text frame that decodes goes to the handler. Every
// frame, a control frame included, stamps `heard`.
template <class Ws>
asio::awaitable<Outcome> read_frames(Ws& ws, const RealtimeEventHandler& handler,
                                     std::chrono::steady_clock::time_point& heard) {
    beast::flat_buffer buffer;
    ws.control_callback(
        [&heard](websocket::frame_type, beast::string_view) { heard = std::chrono::steady_clock::now(); });
    while (true) {
        auto [ec, n] = co_await ws.async_read(buffer, use_tuple);
        if (ec) co_return Outcome::retry;
        heard = std::chrono::steady_clock::now();
        if (ws.got_text()) {
            const std::string text = beast::buffers_to_string(buffer.data());
            if (auto message = decode_server_message(text)) handler(*message);
        }
        buffer.consume(buffer.size());
    }
}

// Sends the queued commands and the pings of one connection.
template <class Ws>
asio::awaitable<Outcome> write_commands(Ws& ws, Task& task) {
    Shared& shared = *task.shared;
    asio::steady_timer ping(co_await asio::this_coro::executor);
    ping.expires_after(std::chrono::milliseconds(0));  // the first ping right after the presence
    while (true) {
        const auto wake = shared.arm_wake();
        WsClientMessage message;
        const auto next = shared.pop(message);
        if (next == Shared::Next::closed) co_return Outcome::ended;
        if (next == Shared::Next::message) {
            if (std::holds_alternative<ws::Reconnect>(message.value)) {
                shared.user_disconnected = false;
                continue;
            }
            if (std::holds_alternative<ws::Disconnect>(message.value)) {
                shared.user_disconnected = true;
                const std::string offline = encode_client_message({ws::SetPresence{"offline", {}, {}, {}}});
                (void)co_await send_text(ws, offline);
                // With a control callback set, Beast's read pauses once, holding its turn to read, before it
                // handles a close frame it already has. A close whose own frame went out during that pause
                // then waits for the read's turn while holding the write turn the read needs to finish the
                // close: neither ever completes, and the timeout cannot end them. Without the callback the
                // read handles the server's answer at once and leaves the close to finish.
                ws.control_callback();
                const websocket::close_reason no_reason;
                (void)co_await ws.async_close(no_reason, use_tuple);
                co_return Outcome::user_disconnected;
            }
            // Named, not temporaries: GCC 12 mishandles temporaries that live across a co_await.
            const std::string frame = encode_client_message(message);
            if (!co_await send_text(ws, frame)) co_return Outcome::retry;
            continue;
        }
        auto woke = co_await (wake->async_receive(use_tuple) || ping.async_wait(use_tuple));
        if (woke.index() == 1) {
            ping.expires_at(ping.expiry() + task.options.ping_interval);
            const std::string frame = encode_client_message({ws::Ping{}});
            if (!co_await send_text(ws, frame)) co_return Outcome::retry;
        }
    }
}

// A far end that has stopped answering (a hung server, a middlebox that lost the link) leaves TCP up, so
// no read ever fails. Pings go out every interval: two intervals without a frame means nobody is there,
// and the link is dropped as any lost one. The socket is cancelled first, so a send that the silent
// end's full window holds returns too.
template <class Ws>
asio::awaitable<Outcome> watch_silence(Ws& ws, const Task& task, const std::chrono::steady_clock::time_point& heard) {
    const auto limit = 2 * std::chrono::duration_cast<std::chrono::steady_clock::duration>(task.options.ping_interval);
    asio::steady_timer timer(co_await asio::this_coro::executor);
    while (std::chrono::steady_clock::now() - heard < limit) {
        timer.expires_at(heard + limit);
        auto [ec] = co_await timer.async_wait(use_tuple);
        if (ec) co_return Outcome::retry;  // cancelled: the connection ends anyway
    }
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().cancel(ignored);
    co_return Outcome::retry;
}

void report_link(const Task& task, LinkState state) {
    if (task.options.on_link) task.options.on_link(state);
}

template <class Ws>
asio::awaitable<Outcome> run_connected(Ws& ws, Task& task) {
    task.shared->connected = true;
    report_link(task, LinkState::up);
    presence_log().info("Conectado com sucesso ao WebSocket de Presença e Chat Orvek!");
    const std::string presence = encode_client_message({task.shared->presence()});
    (void)co_await send_text(ws, presence);
    // What the server sent while the link was down never comes on it: the listener catches up.
    if (std::exchange(task.was_connected, true) && task.options.on_reconnected) task.options.on_reconnected();
    auto heard = std::chrono::steady_clock::now();
    auto ended =
        co_await (read_frames(ws, task.handler, heard) || write_commands(ws, task) || watch_silence(ws, task, heard));
    task.shared->connected = false;
    ws.control_callback();  // it names `heard`, which ends here
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws).socket().close(ignored);
    // After the user's disconnect the read can see the link end before the close returns (a far end that
    // never answers the close, or one that goes meanwhile): the user still asked to be away.
    if (task.shared->user_disconnected) co_return Outcome::user_disconnected;
    co_return std::visit([](Outcome outcome) { return outcome; }, ended);
}

struct Attempt {
    enum Kind { connected, refused, failed } kind = failed;
    std::string error;
};

// What is left of the handshake's limit; never zero, which would mean "no limit" to the stream.
std::chrono::steady_clock::duration time_left(std::chrono::steady_clock::time_point deadline) {
    return std::max<std::chrono::steady_clock::duration>(deadline - std::chrono::steady_clock::now(),
                                                         std::chrono::milliseconds(1));
}

template <class Ws>
asio::awaitable<Attempt> upgrade(Ws& ws, Task& task, std::chrono::steady_clock::time_point deadline) {
    // A bigger frame fails the read, so the connection goes and comes back after the usual pause.
    ws.read_message_max(kMaxRealtimeMessageBytes);
    ws.set_option(websocket::stream_base::timeout{time_left(deadline), websocket::stream_base::none(), false});
    const std::string authorization = api::bearer_value(task.token);
    const std::string presence = normalise_presence_status(task.shared->presence().status);
    const bool with_authorization = is_header_value(authorization);
    ws.set_option(websocket::stream_base::decorator(
        [authorization, presence, with_authorization](websocket::request_type& request) {
            if (with_authorization) request.set(beast::http::field::authorization, authorization);
            request.set("X-Orvek-Presence", presence);
        }));
    websocket::response_type response;
    auto [ec] = co_await ws.async_handshake(response, task.target.host_header, task.target.target, use_tuple);
    if (!ec) {
        // The closing handshake gets the whole limit again.
        ws.set_option(websocket::stream_base::timeout{
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(task.options.handshake_timeout),
            websocket::stream_base::none(), false});
        co_return Attempt{Attempt::connected, {}};
    }
    if (response.result_int() == 401) co_return Attempt{Attempt::refused, {}};
    co_return Attempt{Attempt::failed, ec.message()};
}

// The name lookup, given up at `deadline`. A lookup cannot be interrupted (the system resolver runs to its
// own end), so one that outlives the deadline is left to finish in the background with what it holds. It
// runs on a thread of its own that ends with it: asio's asynchronous resolver would keep a thread for as
// long as the runtime lives, so a connection at rest would hold one.
asio::awaitable<std::expected<tcp::resolver::results_type, std::string>> resolve_until(
    const WsTarget& target, std::chrono::steady_clock::time_point deadline) {
    struct Lookup {
        explicit Lookup(const asio::any_io_executor& executor) : done(executor) {}
        asio::steady_timer done;
        std::optional<boost::system::error_code> error;
        tcp::resolver::results_type results;
    };
    auto executor = co_await asio::this_coro::executor;
    auto lookup = std::make_shared<Lookup>(executor);
    lookup->done.expires_at(deadline);
    const bool started =
        base::start_background_thread("name-lookup", [lookup, executor, host = target.host, port = target.port] {
            asio::io_context own;
            tcp::resolver resolver(own);
            boost::system::error_code ec;
            auto found = resolver.resolve(host, port, ec);
            // Applied on the task's strand, like the timer's handler.
            asio::post(executor, [lookup, ec, found = std::move(found)]() mutable {
                lookup->error = ec;
                lookup->results = std::move(found);
                lookup->done.cancel();
            });
        });
    if (!started) co_return std::unexpected(std::string("no thread for the name lookup"));
    (void)co_await lookup->done.async_wait(use_tuple);
    // Worded as a connect or handshake that runs out of time.
    if (!lookup->error) co_return std::unexpected(beast::error_code(beast::error::timeout).message());
    if (*lookup->error) co_return std::unexpected(lookup->error->message());
    co_return std::move(lookup->results);
}

// One connection from the first byte to its end. One limit covers the lookup, the connect, TLS and the
// upgrade together.
asio::awaitable<std::variant<Attempt, Outcome>> connect_and_run(Task& task) {
    auto executor = co_await asio::this_coro::executor;
    const auto deadline = std::chrono::steady_clock::now() + task.options.handshake_timeout;
    auto endpoints = co_await resolve_until(task.target, deadline);
    if (!endpoints) co_return Attempt{Attempt::failed, endpoints.error()};
    beast::tcp_stream tcp_stream(executor);
    tcp_stream.expires_at(deadline);
    auto [connect_ec, endpoint] = co_await tcp_stream.async_connect(*endpoints, use_tuple);
    if (connect_ec) co_return Attempt{Attempt::failed, connect_ec.message()};
    boost::system::error_code ignored;
    tcp_stream.socket().set_option(tcp::no_delay(true), ignored);

    if (!task.target.tls) {
        tcp_stream.expires_never();
        websocket::stream<beast::tcp_stream> ws(std::move(tcp_stream));
        const Attempt attempt = co_await upgrade(ws, task, deadline);
        if (attempt.kind != Attempt::connected) co_return attempt;
        co_return co_await run_connected(ws, task);
    }

    websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws(std::move(tcp_stream), *task.tls);
    auto& tls_stream = ws.next_layer();
    if (!SSL_set_tlsext_host_name(tls_stream.native_handle(), task.target.host.c_str()))
        co_return Attempt{Attempt::failed, "TLS server name could not be set"};
    tls_stream.set_verify_mode(asio::ssl::verify_peer);
    tls_stream.set_verify_callback(asio::ssl::host_name_verification(task.target.host));
    auto [tls_ec] = co_await tls_stream.async_handshake(asio::ssl::stream_base::client, use_tuple);
    if (tls_ec) co_return Attempt{Attempt::failed, tls_ec.message()};
    beast::get_lowest_layer(ws).expires_never();
    const Attempt attempt = co_await upgrade(ws, task, deadline);
    if (attempt.kind != Attempt::connected) co_return attempt;
    co_return co_await run_connected(ws, task);
}

asio::awaitable<void> sleep_for(std::chrono::milliseconds delay) {
    asio::steady_timer timer(co_await asio::this_coro::executor, delay);
    (void)co_await timer.async_wait(use_tuple);
}

asio::awaitable<void> run_presence_connection(Task task) {
    Shared& shared = *task.shared;
    // However the task goes, also unfinished when the runtime closes and drops it, the handles find it
    // ended and no wake channel left to touch.
    struct EndWhenGone {
        Shared& shared;
        ~EndWhenGone() { shared.end(); }
    } const ending{shared};
    shared.user_disconnected = task.options.start_disconnected;
    report_link(task, shared.user_disconnected ? LinkState::away : LinkState::connecting);
    while (true) {
        if (shared.user_disconnected) {
            while (true) {
                auto command = co_await next_command(shared);
                if (!command) co_return;
                if (std::holds_alternative<ws::Reconnect>(command->value)) break;
            }
            shared.user_disconnected = false;
            report_link(task, LinkState::connecting);
        }
        // Signed out while the server was away: no attempt with a token that is no longer ours.
        if (shared.handle_closed()) co_return;
        auto result = co_await connect_and_run(task);
        if (const auto* attempt = std::get_if<Attempt>(&result)) {
            shared.connected = false;
            if (attempt->kind == Attempt::refused) {
                presence_log().warn("WebSocket de presença recusou a sessão (401); presença desativada até novo login");
                report_link(task, LinkState::away);
                co_return;
            }
            presence_log().warn("Falha ao conectar ao WebSocket Orvek: {}. Tentando reconectar em 5s...",
                                attempt->error);
            report_link(task, LinkState::down);
        } else {
            switch (std::get<Outcome>(result)) {
                case Outcome::ended:
                    co_return;
                case Outcome::user_disconnected:
                    report_link(task, LinkState::away);
                    continue;
                case Outcome::retry:
                    report_link(task, LinkState::down);
                    break;
            }
        }
        co_await sleep_for(task.options.retry_delay);
    }
}

std::shared_ptr<asio::ssl::context> make_tls_context(const std::string& ca_file) {
    auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    boost::system::error_code ignored;
    context->set_default_verify_paths(ignored);
    if (!ca_file.empty()) context->load_verify_file(ca_file, ignored);
    context->set_verify_mode(asio::ssl::verify_peer);
    return context;
}

}  // namespace

std::string normalise_presence_status(std::string_view status) {
    if (status == "away" || status == "busy" || status == "in_game" || status == "invisible")
        return std::string(status);
    return "online";
}

ws::SetPresence presence_line(std::string_view chosen_status, bool offline, const std::optional<PresenceGame>& game) {
    if (offline || chosen_status == "offline") return {"offline", {}, {}, {}};
    if (chosen_status == "invisible") return {"invisible", {}, {}, {}};
    if (game) {
        std::string line;
        if (chosen_status == "away")
            line = "Jogando " + game->name + " (Ausente)";
        else if (game->rich_presence)
            line = *game->rich_presence;
        else
            line = "Jogando " + game->name;
        return {"in_game", game->id, game->app_id, std::move(line)};
    }
    return {chosen_status == "away" ? "away" : "online", {}, {}, {}};
}

RealtimeConnectionPtr start_presence_connection(asio::any_io_executor executor, std::string_view api_base,
                                                api::SessionToken token, std::string_view status,
                                                RealtimeEventHandler handler, PresenceOptions options) {
    auto strand = asio::make_strand(executor);
    auto shared = std::make_shared<Shared>(strand, ws::SetPresence{normalise_presence_status(status), {}, {}, {}});
    auto handle = std::make_shared<PresenceHandle>(shared);

    const std::string url = api::routes::realtime_url(api_base);
    auto target = parse_ws_url(url);
    if (!target) {
        presence_log().error("URL de WebSocket inválida: {}", target.error());
        shared->end();
        return handle;
    }
    Task task{shared, std::move(*target), std::move(token), std::move(handler), std::move(options), nullptr};
    if (task.target.tls) task.tls = make_tls_context(task.options.ca_file);
    asio::co_spawn(strand, run_presence_connection(std::move(task)), [](std::exception_ptr error) {
        if (error) base::log_escaped_exception(error);
    });
    return handle;
}

}  // namespace halvenport::core::realtime

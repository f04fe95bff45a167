#include "app/sdk_server/server.hpp"

#include "app/sdk_server/requests.hpp"
#include "base/background_threads.hpp"
#include "base/module_logger.hpp"
#include "base/runtime.hpp"
#include "base/unique_fd.hpp"
#include "core/content/running_record.hpp"
#include "core/desktop/instance.hpp"
#include "orvek/line_io.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace halvenport::app::sdk_server {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto server_log = base::module_logger<"halvenport::sdk_server">;

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// The accepted socket, shared by the reader and the writer; closed when both have let go.
struct Stream {
    explicit Stream(int descriptor) : fd(descriptor) {}
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() { ::close(fd); }
    int fd;
};

// One of the places for connections that have not sent their first line yet (process-wide: one listener
// serves the launcher); given back when the holder goes.
class SetupSlot {
public:
    static std::optional<SetupSlot> take(int limit) {
        if (in_use().fetch_add(1) >= limit) {
            --in_use();
            return std::nullopt;
        }
        return SetupSlot();
    }
    SetupSlot(SetupSlot&& other) noexcept : m_held(std::exchange(other.m_held, false)) {}
    SetupSlot(const SetupSlot&) = delete;
    SetupSlot& operator=(const SetupSlot&) = delete;
    SetupSlot& operator=(SetupSlot&&) = delete;
    ~SetupSlot() { release(); }

    void release() {
        if (std::exchange(m_held, false)) --in_use();
    }

private:
    SetupSlot() = default;
    static std::atomic<int>& in_use() {
        static auto* count = new std::atomic<int>(0);  // never destroyed: setups may end at exit
        return *count;
    }
    bool m_held = true;
};

void serve_connection_on_thread(const SdkServerContext& context, int fd, std::string already_read) {
    // At the end of the process the connection is shut down (through a descriptor of its own), which
    // ends its reader.
    base::UniqueFd watch(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!watch) {
        ::close(fd);
        return;
    }
    if (!base::start_background_thread(
            "sdk-conn", [context, fd, bytes = std::move(already_read)] { handle_sdk_connection(context, fd, bytes); },
            [watch = std::move(watch)] { ::shutdown(watch.get(), SHUT_RDWR); })) {
        ::close(fd);
    }
}

// Waits on the runtime, not on a thread, for the connection's first line: until a line feed, the end of
// the stream, a read error or more bytes than a line may hold, at most until the hello's deadline. A
// connection that stays silent that long is closed without a word, as any ending before the hello is.
asio::awaitable<void> await_first_line(SdkServerContext context, asio::posix::stream_descriptor stream, SetupSlot slot,
                                       std::chrono::milliseconds deadline) {
    asio::steady_timer timer(stream.get_executor(), deadline);
    std::string bytes;
    std::array<char, 8192> chunk{};
    for (bool complete = false; !complete;) {
        auto got = co_await (stream.async_read_some(asio::buffer(chunk), use_tuple) || timer.async_wait(use_tuple));
        if (got.index() == 1) co_return;
        const auto [ec, n] = std::get<0>(got);
        const std::size_t scanned = bytes.size();
        bytes.append(chunk.data(), n);
        complete =
            ec || n == 0 || bytes.find('\n', scanned) != std::string::npos || bytes.size() > orvek::kMaxLineBytes;
    }
    // The rest of the connection reads and writes blocking.
    const int fd = stream.release();
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    slot.release();
    serve_connection_on_thread(context, fd, std::move(bytes));
}

bool make_address(const std::string& path, sockaddr_un& address, socklen_t& length) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() > sizeof address.sun_path || path.find('\0') != std::string::npos) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    return true;
}

// True when a server answers on the socket file.
bool someone_listens(const sockaddr_un& address, socklen_t length) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int result = 0;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    } while (result < 0 && errno == EINTR);
    ::close(fd);
    return result == 0;
}

// Every byte is looked at and the differences are combined, so the time taken says nothing of where
// the texts differ.
bool same_token(std::string_view given, std::string_view expected) {
    if (given.size() != expected.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < given.size(); ++i) {
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    }
    return difference == 0;
}

void reject_sdk_connection(int fd, const std::string& reason) {
    server_log().warn({{"reason", reason}}, "Game SDK connection rejected");
    (void)orvek::write_all(fd, orvek::write_sdk_server_message({orvek::Rejected{reason}}));
}

// The writer thread: one whole line per queued message, in queue order, until every sender is gone or a
// write fails.
void write_sdk_line(OutgoingChannel::Receiver receiver, std::shared_ptr<Stream> stream) {
    while (auto message = receiver.receive()) {
        if (!orvek::write_all(stream->fd, orvek::write_sdk_server_message(*message))) return;
    }
}

// What the handshake copies out of the shared state: the running game's session and its user.
struct GameSessionSnapshot {
    std::optional<std::string> ipc_token;
    std::optional<std::string> game_id;
    std::optional<std::uint32_t> app_id;
    std::optional<api::AuthUserInfo> user;
    std::optional<std::int64_t> adopted_pid;
    // The account the running game was started for ("" for none), as its saved account knows it when it can.
    api::AuthUserInfo game_user;
};

// A game an earlier launcher started kept its token in the profile's record, which other programs of the
// user could read: the token counts only from that game's own process (or one it started), or from a
// program of this launcher's (the overlay host).
bool peer_runs_in(int fd, std::int64_t game_pid) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) return false;
    return core::content::running::descends_from(peer.pid, static_cast<pid_t>(game_pid)) ||
           core::content::running::descends_from(peer.pid, ::getpid());
}

GameSessionSnapshot snapshot(const SdkServerContext& context) {
    GameSessionSnapshot copy;
    if (const auto running = context.games->running_game()) {
        // An empty token can match nothing: it stands for a session that has none.
        if (!running->ipc_token.empty()) copy.ipc_token = running->ipc_token;
        copy.game_id = running->game_id;
        copy.app_id = running->app_id;
        copy.adopted_pid = running->adopted_pid;
        copy.game_user.id = running->user_id;
    }
    context.config->read([&](const core::state::config::LauncherConfig& config) {
        copy.user = config.auth_user;
        if (config.auth_user && config.auth_user->id == copy.game_user.id) {
            copy.game_user = *config.auth_user;
            return;
        }
        for (const auto& saved : config.saved_accounts)
            if (!copy.game_user.id.empty() && saved.user.id == copy.game_user.id) copy.game_user = saved.user;
    });
    return copy;
}

}  // namespace

std::expected<std::unique_ptr<SdkListener>, std::string> SdkListener::bind(const std::string& path) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!make_address(path, address, length)) return std::unexpected(std::string("socket path too long"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
    const auto fail = [fd](int error) {
        ::close(fd);
        return std::unexpected(std::string(std::strerror(error)));
    };
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        if (errno != EADDRINUSE) return fail(errno);
        // A socket file is in the way: replace it only when nobody answers on it (a crashed run's).
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || someone_listens(address, length)) {
            return fail(EADDRINUSE);
        }
        ::unlink(path.c_str());
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) return fail(errno);
    }
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) return fail(errno);
    return std::unique_ptr<SdkListener>(new SdkListener(fd, path));
}

SdkListener::~SdkListener() {
    ::close(m_fd);
}

void SdkListener::stop() {
    m_stopping = true;
    ::shutdown(m_fd, SHUT_RDWR);
}

void SdkListener::serve(const SdkServerContext& context, SdkSetupLimits limits) {
    while (!m_stopping) {
        sockaddr_storage peer{};
        socklen_t peer_length = sizeof peer;
        const int fd = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &peer_length, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors and the like: pause a little instead of spinning on the error.
            if (errno != EINTR && !m_stopping) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (peer.ss_family != AF_UNIX) {
            ::close(fd);
            continue;
        }
        auto slot = SetupSlot::take(limits.max_setting_up);
        if (!slot) {
            ::close(fd);
            continue;
        }
        auto strand = asio::make_strand(context.runtime);
        asio::posix::stream_descriptor stream(strand);
        boost::system::error_code watch_error;
        stream.assign(fd, watch_error);
        if (watch_error) {
            // Dropped like a connection whose thread cannot start.
            ::close(fd);
            continue;
        }
        asio::co_spawn(strand, await_first_line(context, std::move(stream), std::move(*slot), limits.hello_deadline),
                       [](std::exception_ptr error) {
                           if (error) base::log_escaped_exception(error);
                       });
    }
}

void spawn_sdk_server_thread(const SdkServerLinks& links, SdkLinks services) {
    SdkServerContext context{.runtime = links.runtime->executor(),
                             .config = links.config,
                             .sessions = links.sessions,
                             .games = links.games,
                             .services = std::move(services),
                             .clients = links.clients};
    const std::string path = core::desktop::instance::sdk_socket_path();
    auto bound = SdkListener::bind(path);
    if (!bound) {
        server_log().warn("Game SDK server disabled: cannot listen on {}: {}", path, bound.error());
        return;
    }
    server_log().info({{"endpoint", path}}, "Game SDK server listening");
    std::shared_ptr<SdkListener> listener = std::move(*bound);
    if (!base::start_background_thread(
            "sdk-server", [context = std::move(context), listener] { listener->serve(context); },
            [listener] { listener->stop(); })) {
        server_log().error("spawn sdk-server thread");
        std::abort();
    }
}

void handle_sdk_connection(const SdkServerContext& context, int fd, std::string_view already_read) {
    auto stream = std::make_shared<Stream>(fd);
    orvek::LineReader reader(fd, already_read);
    std::string line;

    // The handshake, its refusals in this order.
    if (!reader.read_line(line)) return;
    const auto first = orvek::decode_client_message(orvek::trim_whitespace(line));
    const auto* hello = first ? std::get_if<orvek::Hello>(&first->value) : nullptr;
    if (!hello) return reject_sdk_connection(fd, "expected hello");
    if (hello->protocol != orvek::kProtocolVersion) return reject_sdk_connection(fd, "unsupported protocol version");
    const GameSessionSnapshot session = snapshot(context);
    if (!session.ipc_token || !same_token(hello->token, *session.ipc_token) || session.game_id != hello->game_id) {
        return reject_sdk_connection(fd, "invalid session");
    }
    if (session.adopted_pid && !peer_runs_in(fd, *session.adopted_pid))
        return reject_sdk_connection(fd, "invalid session");
    if (!session.user) return reject_sdk_connection(fd, "not logged in");
    // A game is its own account's, whoever is signed in when it connects: one started for another account
    // (left running by a quit, or launched before a switch) hears that the session ended, and is welcomed
    // once its account signs in again.
    const bool own_account = session.game_user.id == session.user->id;
    auto [sender, receiver] = OutgoingChannel::make();
    // Followed before the welcome, so a sign-out from here on reaches the game after its welcome.
    std::shared_ptr<const GameAccount> account = GameAccount::follow(context.sessions, session.game_user, sender);
    // Read once: a change from here on is told to the game after this first answer, by its account's follower.
    const bool welcomed = account->signed_in();
    if (own_account && !welcomed) return reject_sdk_connection(fd, "not logged in");
    if (welcomed) record_sdk_session_user(session.game_user.id);

    // Registered before the welcome goes out, so an event broadcast right after the game saw its
    // welcome is queued for it (the writer starts after the welcome, keeping the order). Only while
    // its account is the signed-in one does it hear another session's events.
    register_sdk_connection(sender, [weak = std::weak_ptr<const GameAccount>(account)] {
        const auto held = weak.lock();
        return held && held->signed_in();
    });
    const orvek::ServerMessage welcome =
        welcomed ? orvek::ServerMessage{orvek::Welcome{orvek::kProtocolVersion, welcome_user(session.game_user)}}
                 : orvek::ServerMessage{orvek::SessionEnded{}};
    if (!welcomed)
        server_log().info({{"game_id", *session.game_id}}, "Game of an account that is not signed in: session ended");
    if (!orvek::write_all(fd, orvek::write_sdk_server_message(welcome))) return;
    // A world hosted before this connection: the overlay host's friends window shows it from the start.
    if (const auto& bridge = context.services.bridge; bridge && bridge->is_hosting_game && bridge->is_hosting_game())
        (void)sender.send({orvek::HostingState{true}});
    server_log().info({{"game_id", *session.game_id}, {"sdk_version", hello->sdk_version}},
                      "Game connected to the SDK server");
    // The writer ends when the connection's channel closes, after the reader has ended.
    if (!base::start_background_thread("sdk-write", [receiver = std::move(receiver), stream]() mutable {
            write_sdk_line(std::move(receiver), std::move(stream));
        })) {
        sender.close();
        return;  // the process is ending
    }

    SdkConnection connection{.server = context,
                             .game_id = *session.game_id,
                             .ipc_token = *session.ipc_token,
                             .app_id = session.app_id,
                             .account = std::move(account),
                             .sender = std::move(sender)};

    while (reader.read_line(line)) {
        // Every line is checked against the running session first: once the game session is over or
        // has a new token, the connection ends without reading what it sent.
        const auto running = context.games->running_game();
        const bool same_session = running && same_token(running->ipc_token, connection.ipc_token);
        if (!same_session) break;
        auto message = orvek::decode_client_message(orvek::trim_whitespace(line));
        if (!message) {
            (void)connection.sender.send({orvek::Error{std::nullopt, "invalid message"}});
            continue;
        }
        if (!dispatch_sdk_message(connection, std::move(*message))) break;
    }
    server_log().info({{"game_id", connection.game_id}}, "Game disconnected from the SDK server");
    // The game sees the end at once and may reconnect; the writer ends, and the registry's entry, which
    // stays until a broadcast or the game's exit clears it, no longer holds the writer or the socket.
    connection.sender.close();
    ::shutdown(fd, SHUT_RDWR);
}

}  // namespace halvenport::app::sdk_server

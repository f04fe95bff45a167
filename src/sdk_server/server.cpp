#include "sdk_server/server.hpp"

#include "base/logging.hpp"
#include "core/instance.hpp"
#include "handlers/context.hpp"
#include "orvek/line_io.hpp"
#include "sdk_server/requests.hpp"

#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace halvenport::sdk_server {

namespace {

const base::Logger& log() {
    static const base::Logger logger("halvenport::sdk_server");
    return logger;
}

// The accepted socket, shared by the reader and the writer; closed when both have let go.
struct Stream {
    explicit Stream(int descriptor) : fd(descriptor) {}
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() { ::close(fd); }
    int fd;
};

// A detached thread; false when it could not be started.
template <class F>
bool spawn_detached(F&& body) {
    try {
        std::thread(std::forward<F>(body)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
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
    log().warn({{"reason", reason}}, "Game SDK connection rejected");
    (void)orvek::write_all(fd, orvek::write_sdk_server_message({orvek::Rejected{reason}}));
}

// The writer thread: one whole line per queued message, in queue order, until every sender is gone or a
// write fails.
void write_sdk_line(OutgoingChannel::Receiver receiver, std::shared_ptr<Stream> stream) {
    while (auto message = receiver.receive()) {
        if (!orvek::write_all(stream->fd, orvek::write_sdk_server_message(*message))) return;
    }
}

// What the handshake copies out of the shared state.
struct SessionSnapshot {
    std::optional<std::string> ipc_token;
    std::optional<std::string> game_id;
    std::optional<std::uint32_t> app_id;
    std::string api_url;
    std::optional<std::string> session_token;
    std::optional<api::AuthUserInfo> user;
};

SessionSnapshot snapshot(core::AppState& state) {
    SessionSnapshot copy;
    if (state.running_game) {
        // An empty token can match nothing: it stands for a session that has none.
        if (!state.running_game->ipc_token.empty()) copy.ipc_token = state.running_game->ipc_token;
        copy.game_id = state.running_game->game_id;
        copy.app_id = state.running_game->app_id;
    }
    copy.api_url = state.config.api_url;
    copy.session_token = state.config.auth_token;
    copy.user = state.config.auth_user;
    return copy;
}

// The welcome's user: the display name when the user has one (an empty one included), else the name.
orvek::SdkUser welcome_user(const api::AuthUserInfo& user) {
    return {.id = user.id, .username = user.username, .display_name = user.display_name.value_or(user.username)};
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

void SdkListener::serve(const SdkServerContext& context) {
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
        if (!spawn_detached([context, fd] {
                ::pthread_setname_np(::pthread_self(), "sdk-conn");
                handle_sdk_connection(context, fd);
            })) {
            ::close(fd);
        }
    }
}

void serve_sdk_listener(const SdkServerContext& context, const std::string& path) {
    auto listener = SdkListener::bind(path);
    if (!listener) {
        log().warn("Game SDK server disabled: cannot listen on {}: {}", path, listener.error());
        return;
    }
    log().info({{"endpoint", path}}, "Game SDK server listening");
    (*listener)->serve(context);
}

void spawn_sdk_server_thread(const handlers::HandlerContext& handler_context) {
    SdkServerContext context{.runtime = handler_context.runtime->executor(),
                             .app_state = handler_context.app_state,
                             .main_window = handler_context.main_window,
                             .services = handler_context.services,
                             .clients = handler_context.clients};
    if (!spawn_detached([context = std::move(context)] {
            ::pthread_setname_np(::pthread_self(), "sdk-server");
            serve_sdk_listener(context, core::instance::sdk_socket_path());
        })) {
        log().error("spawn sdk-server thread");
        std::abort();
    }
}

void handle_sdk_connection(const SdkServerContext& context, int fd) {
    auto stream = std::make_shared<Stream>(fd);
    orvek::LineReader reader(fd);
    std::string line;

    // The handshake, its refusals in this order.
    if (!reader.read_line(line)) return;
    const auto first = orvek::decode_client_message(orvek::trim_whitespace(line));
    const auto* hello = first ? std::get_if<orvek::Hello>(&first->value) : nullptr;
    if (!hello) return reject_sdk_connection(fd, "expected hello");
    if (hello->protocol != orvek::kProtocolVersion) return reject_sdk_connection(fd, "unsupported protocol version");
    const SessionSnapshot session = context.app_state->with(snapshot);
    if (!session.ipc_token || !same_token(hello->token, *session.ipc_token) || session.game_id != hello->game_id) {
        return reject_sdk_connection(fd, "invalid session");
    }
    if (!session.session_token || !session.user) return reject_sdk_connection(fd, "not logged in");
    record_sdk_session_user(session.user->id);

    // Registered before the welcome goes out, so an event broadcast right after the game saw its
    // welcome is queued for it (the writer starts after the welcome, keeping the order).
    auto [sender, receiver] = OutgoingChannel::make();
    register_sdk_connection(sender);
    const orvek::ServerMessage welcome{orvek::Welcome{orvek::kProtocolVersion, welcome_user(*session.user)}};
    if (!orvek::write_all(fd, orvek::write_sdk_server_message(welcome))) return;
    log().info({{"game_id", *session.game_id}, {"sdk_version", hello->sdk_version}},
               "Game connected to the SDK server");
    if (!spawn_detached([receiver = std::move(receiver), stream]() mutable {
            write_sdk_line(std::move(receiver), std::move(stream));
        })) {
        log().error("failed to spawn thread");
        std::abort();
    }

    SdkConnection connection{.server = context,
                             .game_id = *session.game_id,
                             .ipc_token = *session.ipc_token,
                             .session_token = api::SessionToken(*session.session_token),
                             .user = *session.user,
                             .app_id = session.app_id,
                             .api_url = session.api_url,
                             .api_main = api::api_client_for(session.api_url, context.clients.main),
                             .api_social = api::api_client_for(session.api_url, context.clients.short_limit),
                             .sender = std::move(sender)};

    while (reader.read_line(line)) {
        // Every line is checked against the running session first: once the game session is over or
        // has a new token, the connection ends without reading what it sent.
        const bool same_session = context.app_state->with([&](core::AppState& state) {
            return state.running_game && same_token(state.running_game->ipc_token, connection.ipc_token);
        });
        if (!same_session) break;
        auto message = orvek::decode_client_message(orvek::trim_whitespace(line));
        if (!message) {
            (void)connection.sender.send({orvek::Error{std::nullopt, "invalid message"}});
            continue;
        }
        if (!dispatch_sdk_message(connection, std::move(*message))) break;
    }
    log().info({{"game_id", connection.game_id}}, "Game disconnected from the SDK server");
}

}  // namespace halvenport::sdk_server

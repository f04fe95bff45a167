/*
 * Binds the overlay's listening socket, accepts connections and turns what the game sends into
 * events on HostShared's queue. The accept loop gives each connection it takes a detached thread
 * and counts it in `waiting` until its hello is read or has failed. A connection that passes is
 * announced with HostConnected, then come its messages in order and a last HostDisconnected,
 * unless the queue is closed first. The listener must be set in HostShared before the accept loop
 * starts.
 */
#include "overlay/game_connection.hpp"

#include "base/module_logger.hpp"
#include "orvek/protocol.hpp"
#include "overlay/host.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace halvenport::overlay {

namespace {

// The host's own log target: these threads are part of it.
constexpr auto connection_log = base::module_logger<"halvenport::overlay_host">;

// Same length and the same bytes, every byte looked at whatever the first difference.
bool same_token(const std::string& given, const std::string& expected) {
    if (given.size() != expected.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < given.size(); ++i) difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return difference == 0;
}

// Reads exactly `count` bytes before `deadline`; false on the end of the stream, an error or the
// deadline. Never reads past them: the connection's reader takes over after the hello.
bool read_before(int fd, std::uint8_t* out, std::size_t count, std::chrono::steady_clock::time_point deadline) {
    std::size_t got = 0;
    while (got < count) {
        // Rounded up: 0.3 ms left gives 1, where truncation would give 0 and end the read before
        // its deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{fd, POLLIN, 0};
        // The cap keeps the value within poll's int; a longer wait goes round the loop again.
        const int polled = ::poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) return false;
        if (polled == 0) continue;
        const ssize_t n = ::read(fd, out + got, count - got);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// The first message, which must be a hello, read within the time and size a hello needs.
std::optional<orvek::OverlayHello> read_hello(int fd, std::chrono::milliseconds limit) {
    // One deadline covers length and body together, so a peer that sends byte by byte does not
    // stretch the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::array<std::uint8_t, 4> length_bytes{};
    if (!read_before(fd, length_bytes.data(), length_bytes.size(), deadline)) return std::nullopt;
    // Little-endian: the bytes 5, 1, 0, 0 give 5 + 256 = 261.
    const std::uint32_t length = std::uint32_t{length_bytes[0]} | (std::uint32_t{length_bytes[1]} << 8) |
                                 (std::uint32_t{length_bytes[2]} << 16) | (std::uint32_t{length_bytes[3]} << 24);
    // The body is one leading byte and at least one byte of message. The bound is tested before
    // the buffer is allocated with this length.
    if (length < 2 || length > kMaxHelloBytes) return std::nullopt;
    std::vector<std::uint8_t> body(length);
    if (!read_before(fd, body.data(), body.size(), deadline) || body[0] != 1) return std::nullopt;
    auto message =
        orvek::parse_game_message(std::string_view(reinterpret_cast<const char*>(body.data()) + 1, body.size() - 1));
    if (!message) return std::nullopt;
    const auto* hello = std::get_if<orvek::OverlayHello>(&message->value);
    if (hello == nullptr) return std::nullopt;
    return *hello;
}

void serve_overlay_game_connection(int fd, std::shared_ptr<HostShared> shared, std::string token,
                                   std::chrono::milliseconds hello_limit) {
    // The connection object owns the descriptor from here, so a return before the UI thread gets
    // its share closes the socket.
    auto connection = std::make_shared<GameConnection>(fd);
    const auto hello = read_hello(fd, hello_limit);
    // The slot is free before the answer, so a peer that has read it can count on the room.
    shared->waiting.fetch_sub(1);
    if (!hello || hello->protocol != orvek::kOverlayProtocolVersion || !same_token(hello->token, token)) {
        (void)orvek::write_overlay_message(fd, {orvek::OverlayRejected{"invalid session"}});
        return;
    }
    // Written before the UI thread learns of the connection, so the welcome precedes the host's
    // other messages and two threads never write at once.
    if (!orvek::write_overlay_message(fd, {orvek::OverlayWelcome{orvek::kOverlayProtocolVersion}})) return;
    if (!shared->push(HostConnected{connection, hello->scale})) return;
    orvek::OverlayReader reader(fd);
    for (;;) {
        auto next = reader.read_game_message();
        if (!next || std::holds_alternative<orvek::EndOfStream>(*next)) break;
        if (auto* message = std::get_if<orvek::GameMessage>(&*next)) {
            // A refused push means the host has closed the queue, so no disconnect is announced
            // either.
            if (!shared->push(HostGame{std::move(*message)})) return;
        }
        // A frame from the game means nothing here.
    }
    (void)shared->push(HostDisconnected{});
}

}  // namespace

void accept_overlay_connections(std::shared_ptr<HostShared> shared, std::string token,
                                std::chrono::milliseconds hello_limit) {
    for (;;) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(shared->listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        // Looked at after each accept, because the host ends a blocked accept by shutting the
        // listener down; a connection that arrives just then is closed here.
        if (shared->stopping.load()) {
            if (fd >= 0) ::close(fd);
            return;
        }
        if (fd < 0) continue;
        if (peer.ss_family != AF_UNIX || shared->waiting.load() >= kMaxWaitingHellos) {
            ::close(fd);
            continue;
        }
        // Counted before the thread exists, since the thread takes the count back itself and may
        // do so at once.
        shared->waiting.fetch_add(1);
        try {
            std::thread(serve_overlay_game_connection, fd, shared, token, hello_limit).detach();
        } catch (const std::system_error&) {
            shared->waiting.fetch_sub(1);
            ::close(fd);
            connection_log().error("overlay ui-host: failed to spawn thread");
            return;
        }
    }
}

std::expected<int, std::string> listen_on(const std::string& endpoint) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::size_t used = 0;
    const bool is_path = endpoint.find('/') != std::string::npos;
    if (is_path) {
        if (endpoint.find('\0') != std::string::npos)
            return std::unexpected(std::string("filesystem paths cannot contain interior nuls"));
        if (endpoint.size() >= sizeof address.sun_path)
            return std::unexpected(std::string("path must be shorter than SUN_LEN"));
        std::memcpy(address.sun_path, endpoint.data(), endpoint.size());
        // The extra byte is the terminator, already zero from the initialisation of `address`.
        used = endpoint.size() + 1;
    } else {
        if (endpoint.size() + 1 > sizeof address.sun_path) return std::unexpected(std::string("name too long"));
        // An abstract name follows a zero byte and has no terminator; the name "ui" uses 3 bytes.
        // Only the length passed to bind tells where it ends, so trailing zeros must not be
        // counted.
        std::memcpy(address.sun_path + 1, endpoint.data(), endpoint.size());
        used = endpoint.size() + 1;
    }
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + used);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 128) != 0) {
        // Kept before close, which may change errno.
        const std::string error = std::strerror(errno);
        ::close(fd);
        return std::unexpected(error);
    }
    return fd;
}

}  // namespace halvenport::overlay

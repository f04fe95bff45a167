/*
 * Connects a game to the overlay host over a Unix domain socket and exchanges messages on it.
 * OverlayClient::connect opens the socket, sends the hello and hands out a client only after a
 * welcome. The State owns the descriptor that send and read share, so dropping a client, even
 * halfway through connect, closes the connection.
 */
#include "orvek/overlay_client.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

#include "socket_address.hpp"

namespace orvek {

struct OverlayClient::State {
    explicit State(int descriptor) : fd(descriptor), reader(descriptor) {}
    ~State() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
    OverlayReader reader;
};

// Gives a connected descriptor that the caller must close, or -1 with nothing left open.
int connect_overlay_endpoint(const std::string& endpoint) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!make_socket_address(endpoint, address, length)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int result = 0;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    } while (result < 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::expected<OverlayClient, std::string> OverlayClient::connect(const std::string& endpoint, const std::string& token,
                                                                 float scale) {
    const int fd = connect_overlay_endpoint(endpoint);
    if (fd < 0) return std::unexpected(std::string("cannot connect to the overlay host"));
    OverlayClient client(std::make_unique<State>(fd));
    if (auto sent = client.send({OverlayHello{kOverlayProtocolVersion, token, scale}}); !sent)
        return std::unexpected(sent.error());
    // Waits for the host's answer. The first message has to be the welcome or a rejection;
    // anything else, end of stream included, falls to the error at the bottom.
    auto answer = client.read();
    if (!answer) return std::unexpected(answer.error());
    if (const auto* message = std::get_if<OverlayHostMessage>(&*answer)) {
        if (std::holds_alternative<OverlayWelcome>(message->value)) return client;
        if (const auto* rejected = std::get_if<OverlayRejected>(&message->value))
            return std::unexpected(rejected->reason);
    }
    return std::unexpected(std::string("the overlay host did not answer the hello"));
}

OverlayClient::OverlayClient(std::unique_ptr<State> state) : m_state(std::move(state)) {}
OverlayClient::OverlayClient(OverlayClient&&) noexcept = default;
OverlayClient& OverlayClient::operator=(OverlayClient&&) noexcept = default;
// Defaulted here, where State is complete: unique_ptr needs that to delete it.
OverlayClient::~OverlayClient() = default;

std::expected<void, std::string> OverlayClient::send(const GameMessage& message) {
    return write_game_message(m_state->fd, message);
}

std::expected<OverlayRead<OverlayHostMessage>, std::string> OverlayClient::read() {
    return m_state->reader.read_host_message();
}

int OverlayClient::fd() const {
    return m_state->fd;
}

void OverlayClient::close() {
    // Shuts the connection without closing the descriptor, so a read blocked on it returns while
    // the number stays taken until State goes.
    if (m_state->fd >= 0) ::shutdown(m_state->fd, SHUT_RDWR);
}

}  // namespace orvek

/*
 * Plays both peers of an overlay host inside a test process. Each fake runs one background thread
 * that blocks on its socket and appends what arrives to vectors, while the test sends from its own
 * thread and reads copies of those vectors taken under the fake's mutex. The SDK side listens on a
 * Unix socket, answers the first line with a welcome or a refusal and takes one client; the game
 * side wraps a client that is already connected. Both destructors first end the connection, which
 * wakes the reading thread, and then join it.
 */
#pragma once

// The two peers of an overlay host in tests: the launcher's SDK server as far as the host needs it,
// and a game on the overlay socket that records what the host sends.

#include "orvek/client.hpp"
#include "orvek/line_io.hpp"
#include "orvek/overlay_client.hpp"
#include "orvek/protocol.hpp"
#include "poll.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace halvenport::overlay_host {

// Has the form of the tokens the launcher makes, 64 lower-case hex digits, so a test can change
// one byte or the length and leave the rest right.
inline const std::string kToken(64, 'a');

// The launcher's SDK server as far as the host needs it: welcomes one client, records its lines and
// sends what the test asks.
class FakeSdkServer {
public:
    // The socket is bound and listening when the constructor returns, so a client may connect at
    // once even if the thread has not reached accept4 yet.
    explicit FakeSdkServer(std::string path, bool reject = false) : m_path(std::move(path)), m_reject(reject) {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed first, because the copy below brings no terminating null; the path must be
        // shorter than sun_path.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, m_path.data(), m_path.size());
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_listener, 4), 0);
        m_thread = std::thread([this] { serve(); });
    }
    // The thread may be waiting in accept4 or in read_line, so both sockets are shut down to wake
    // it. They are closed after the join, when the thread can no longer use their numbers.
    ~FakeSdkServer() {
        ::shutdown(m_listener, SHUT_RDWR);
        {
            const std::lock_guard lock(m_mutex);
            if (m_client >= 0) ::shutdown(m_client, SHUT_RDWR);
        }
        m_thread.join();
        ::close(m_listener);
        if (m_client >= 0) ::close(m_client);
    }
    // Waits for serve() to publish the client, which happens after the welcome. A server made with
    // `reject` never publishes one, so the wait runs out and the test fails.
    void send(const orvek::ServerMessage& message) {
        int fd = -1;
        ASSERT_TRUE(test::poll_until([&] {
            const std::lock_guard lock(m_mutex);
            fd = m_client;
            return fd >= 0;
        }));
        (void)orvek::write_all(fd, orvek::write_sdk_server_message(message));
    }
    // The messages the host sent after its hello.
    std::vector<orvek::ClientMessage> received() {
        const std::lock_guard lock(m_mutex);
        return m_received;
    }
    template <class M>
    std::vector<M> received_of() {
        std::vector<M> out;
        for (const auto& message : received())
            if (const auto* m = std::get_if<M>(&message.value)) out.push_back(*m);
        return out;
    }

private:
    // Serves a single connection. The first line counts as the hello whatever it holds, and is not
    // recorded.
    void serve() {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        orvek::LineReader reader(fd);
        std::string line;
        if (!reader.read_line(line)) return;
        if (m_reject) {
            (void)orvek::write_all(fd, orvek::write_sdk_server_message({orvek::Rejected{"invalid session"}}));
            ::close(fd);
            return;
        }
        (void)orvek::write_all(fd, orvek::write_sdk_server_message({orvek::Welcome{1, {"u1", "player", "Jogador"}}}));
        {
            // Published after the welcome is written, so nothing send() writes can overtake it.
            const std::lock_guard lock(m_mutex);
            m_client = fd;
        }
        while (reader.read_line(line)) {
            // A line that does not decode is dropped without a trace in received().
            auto message = orvek::decode_client_message(orvek::trim_whitespace(line));
            const std::lock_guard lock(m_mutex);
            if (message) m_received.push_back(*message);
        }
    }

    std::string m_path;
    bool m_reject = false;
    int m_listener = -1;
    std::mutex m_mutex;
    // Stays -1 until the client is welcomed; guarded by m_mutex.
    int m_client = -1;
    std::vector<orvek::ClientMessage> m_received;
    std::thread m_thread;
};

// The game: its connection, and a thread that collects what the host sends.
class FakeGame {
public:
    explicit FakeGame(orvek::OverlayClient client) : m_client(std::move(client)) {
        m_thread = std::thread([this] {
            for (;;) {
                auto next = m_client.read();
                if (!next || std::holds_alternative<orvek::EndOfStream>(*next)) break;
                const std::lock_guard lock(m_mutex);
                // The header alone is kept; the pixels go with the frame.
                if (auto* frame = std::get_if<orvek::OverlayFrame>(&*next)) {
                    m_frames.push_back(frame->header);
                } else {
                    m_messages.push_back(std::get<orvek::OverlayHostMessage>(*next));
                }
            }
        });
    }
    ~FakeGame() {
        // Closing makes the blocked read() return, without which the join would wait for the host
        // to end the stream.
        m_client.close();
        m_thread.join();
    }
    void send(const orvek::GameMessage& message) { ASSERT_TRUE(m_client.send(message)); }
    std::vector<orvek::OverlayHostMessage> messages() {
        const std::lock_guard lock(m_mutex);
        return m_messages;
    }
    std::vector<orvek::FrameHeader> frames() {
        const std::lock_guard lock(m_mutex);
        return m_frames;
    }
    template <class M>
    std::vector<M> messages_of() {
        std::vector<M> out;
        for (const auto& message : messages())
            if (const auto* m = std::get_if<M>(&message.value)) out.push_back(*m);
        return out;
    }
    // Moves the pointer there first, as a real mouse would, then presses and releases the left
    // button at the same point.
    void click(float x, float y, std::uint32_t window) {
        send({orvek::PointerMove{window, x, y}});
        send({orvek::PointerDown{window, x, y, "left"}});
        send({orvek::PointerUp{window, x, y, "left"}});
    }

private:
    orvek::OverlayClient m_client;
    std::mutex m_mutex;
    std::vector<orvek::OverlayHostMessage> m_messages;
    std::vector<orvek::FrameHeader> m_frames;
    std::thread m_thread;
};

}  // namespace halvenport::overlay_host

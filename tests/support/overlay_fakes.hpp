#pragma once

// The two peers of an overlay host in tests and tools: the launcher's SDK server as far as the host
// needs it, and a game on the overlay socket that records what the host sends and puts the frames
// together into each window's image, as a game would. A peer that cannot do its part throws, so a
// test reports it where it happened.

#include "orvek/client.hpp"
#include "orvek/line_io.hpp"
#include "orvek/overlay_client.hpp"
#include "orvek/protocol.hpp"
#include "overlay_scene.hpp"
#include "poll.hpp"
#include "qt_wait.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace halvenport::app::overlay_host {

inline const std::string kToken(64, 'a');

// The launcher's SDK server as far as the host needs it: welcomes one client, records its lines and
// sends what the test asks.
class FakeSdkServer {
public:
    explicit FakeSdkServer(std::string path, bool reject = false) : m_path(std::move(path)), m_reject(reject) {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (m_listener < 0 || m_path.size() >= sizeof address.sun_path)
            throw std::runtime_error("fake SDK server: no socket for " + m_path);
        std::memcpy(address.sun_path, m_path.data(), m_path.size());
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 4) != 0) {
            const std::string error = std::strerror(errno);
            ::close(m_listener);
            throw std::runtime_error("fake SDK server: cannot listen on " + m_path + ": " + error);
        }
        m_thread = std::thread([this] { serve(); });
    }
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
    // Sends once the client has been welcomed.
    void send(const orvek::ServerMessage& message) {
        int fd = -1;
        const bool connected = test::poll_until([&] {
            const std::lock_guard lock(m_mutex);
            fd = m_client;
            return fd >= 0;
        });
        if (!connected) throw std::runtime_error("fake SDK server: no client came");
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
            const std::lock_guard lock(m_mutex);
            m_client = fd;
        }
        while (reader.read_line(line)) {
            auto message = orvek::decode_client_message(orvek::trim_whitespace(line));
            const std::lock_guard lock(m_mutex);
            if (message) m_received.push_back(*message);
        }
    }

    std::string m_path;
    bool m_reject = false;
    int m_listener = -1;
    std::mutex m_mutex;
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
                if (auto* frame = std::get_if<orvek::OverlayFrame>(&*next)) {
                    m_frames.push_back(frame->header);
                    m_scene.apply(*frame);
                } else {
                    m_messages.push_back(std::get<orvek::OverlayHostMessage>(*next));
                    m_frames_before.push_back(m_frames.size());
                    const auto& value = m_messages.back().value;
                    if (const auto* opened = std::get_if<orvek::WindowOpened>(&value)) m_scene.open(*opened);
                    if (const auto* closed = std::get_if<orvek::WindowClosed>(&value)) m_scene.close(closed->window);
                }
            }
            const std::lock_guard lock(m_mutex);
            m_ended = true;
        });
    }
    ~FakeGame() {
        m_client.close();
        m_thread.join();
    }
    void send(const orvek::GameMessage& message) {
        if (auto sent = m_client.send(message); !sent) throw std::runtime_error("fake game: " + sent.error());
    }
    // Sends one JSON message as written, as a game without the SDK might (numbers the SDK would
    // refuse to write included).
    void send_json(const std::string& json) {
        std::string bytes;
        const auto length = static_cast<std::uint32_t>(json.size() + 1);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
        bytes.push_back('\x01');
        bytes += json;
        if (!orvek::write_all(m_client.fd(), bytes)) throw std::runtime_error("fake game: write failed");
    }
    // Sends nothing more; the host reads the end of the stream.
    void stop_sending() { ::shutdown(m_client.fd(), SHUT_WR); }
    // The host closed its side: everything it sent has been read.
    bool ended() {
        const std::lock_guard lock(m_mutex);
        return m_ended;
    }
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
    // For each message of type M, how many frames had come before it.
    template <class M>
    std::vector<std::size_t> frames_before() {
        const std::lock_guard lock(m_mutex);
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < m_messages.size(); ++i)
            if (std::holds_alternative<M>(m_messages[i].value)) out.push_back(m_frames_before[i]);
        return out;
    }
    // What the frames so far made of a window's image (premultiplied RGBA); null before its first
    // frame or after it closed.
    QImage image(std::uint32_t window) {
        const std::lock_guard lock(m_mutex);
        const testing::SceneWindow* shown = m_scene.find(window);
        return shown ? shown->image.copy() : QImage();
    }
    void click(float x, float y, std::uint32_t window) {
        send({orvek::PointerMove{window, x, y}});
        send({orvek::PointerDown{window, x, y, "left"}});
        send({orvek::PointerUp{window, x, y, "left"}});
    }

private:
    orvek::OverlayClient m_client;
    std::mutex m_mutex;
    std::vector<orvek::OverlayHostMessage> m_messages;
    std::vector<std::size_t> m_frames_before;
    std::vector<orvek::FrameHeader> m_frames;
    // Only the windows' images are used; where a window would sit is the viewer's business.
    testing::OverlayScene m_scene{{4096, 4096}, 1.0};
    bool m_ended = false;
    std::thread m_thread;
};

// How many frames an in-process host sent over `passes` of its frame passes, or none when the host
// stopped answering. `ask_minimize` makes one of its windows ask to be minimised: the host runs that
// command just before a frame pass, so its answer reaches the game after the frames of every earlier
// pass and before those of its own, and marks where one pass ends on the game's stream.
inline std::optional<std::size_t> frames_over_passes(FakeGame& game, int passes,
                                                     const std::function<void()>& ask_minimize) {
    const std::size_t first = game.messages_of<orvek::WindowMinimized>().size();
    for (int i = 0; i <= passes; ++i) {
        const std::size_t seen = game.messages_of<orvek::WindowMinimized>().size();
        ask_minimize();
        if (!test::wait_until([&] { return game.messages_of<orvek::WindowMinimized>().size() > seen; }))
            return std::nullopt;
    }
    const auto marks = game.frames_before<orvek::WindowMinimized>();
    return marks.back() - marks[first];
}

// Waits until the host's windows have nothing more to send: `passes` frame passes in a row without a
// frame. A running animation changes the picture at every step, so it cannot go unseen that long.
inline bool wait_for_idle_frames(FakeGame& game, const std::function<void()>& ask_minimize, int passes = 2) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto sent = frames_over_passes(game, passes, ask_minimize);
        if (!sent) return false;
        if (*sent == 0) return true;
    }
    return false;
}

}  // namespace halvenport::app::overlay_host

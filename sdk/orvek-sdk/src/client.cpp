/*
 * Runs a game's connection to the launcher on a background thread and lets the game's own threads
 * use it through free functions. Starting a client creates a shared State and a detached thread,
 * which connects, writes the hello, turns incoming lines into queued events and reconnects with
 * growing delays. Games drain the queue by polling, while sends write straight to the current
 * socket. Each part of the State has its own mutex. Shutdown must wake the thread and wait for its
 * finished flag, since a detached thread cannot be joined.
 */
#include "orvek/client.hpp"

#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "json/utf8.hpp"
#include "orvek/line_io.hpp"
#include "socket_address.hpp"

namespace orvek {

namespace {

// One connected socket; closed when the last holder lets go.
struct Socket {
    explicit Socket(int descriptor) : fd(descriptor) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { ::close(fd); }
    int fd;
};

using SocketPtr = std::shared_ptr<Socket>;

SocketPtr connect_to(const std::string& endpoint) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!make_socket_address(endpoint, address, length)) return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    auto socket = std::make_shared<Socket>(fd);
    int result = 0;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    } while (result < 0 && errno == EINTR);
    return result == 0 ? socket : nullptr;
}

// A value that is not UTF-8 counts as unset. An empty one passes here, and sdk_client_init_with
// refuses it where text is required.
std::optional<std::string> usable_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !halvenport::json::is_utf8(value)) return std::nullopt;
    return std::string(value);
}

}  // namespace

// Shared by the client handle and the thread, so it lives until both have let go.
struct SdkClient::State {
    explicit State(SdkClientOptions given) : options(std::move(given)) {}

    const SdkClientOptions options;

    std::mutex writer_mutex;
    SocketPtr writer;  // set once the hello is written, until the connection ends or a send fails

    std::mutex user_mutex;
    std::optional<SdkUser> user;

    std::mutex queue_mutex;
    std::vector<SdkEvent> queue;

    std::atomic<std::uint64_t> next_request_id{1};

    // Shutdown: the flag, the connection to wake, and whether the thread has ended.
    std::mutex control_mutex;
    std::condition_variable control_changed;
    bool stop = false;
    bool finished = false;
    SocketPtr active;

    void queue_event(SdkEvent event) {
        std::lock_guard lock(queue_mutex);
        queue.push_back(std::move(event));
    }
    void set_writer(SocketPtr socket) {
        std::lock_guard lock(writer_mutex);
        writer = std::move(socket);
    }
    void set_user(std::optional<SdkUser> value) {
        std::lock_guard lock(user_mutex);
        user = std::move(value);
    }
    bool stopping() {
        std::lock_guard lock(control_mutex);
        return stop;
    }
    // False when the connection must not be used because the client is stopping.
    bool set_active(SocketPtr socket) {
        std::lock_guard lock(control_mutex);
        // The stop flag and the active socket change under one mutex, so either shutdown finds
        // this socket and wakes it, or the stop is seen here and the socket is never read.
        // Clearing with null works even while stopping.
        if (stop && socket) return false;
        active = std::move(socket);
        return true;
    }
    // Waits out a retry delay; false when the client stops meanwhile.
    bool wait(std::chrono::milliseconds delay) {
        // Runs on the client thread with no lock held. A callback that called sdk_client_shutdown
        // would wait for its own thread for ever.
        if (options.on_wait) options.on_wait(delay);
        std::unique_lock lock(control_mutex);
        // The predicate is checked before sleeping, so a stop set before this call ends the wait
        // at once.
        return !control_changed.wait_for(lock, delay, [this] { return stop; });
    }
};

namespace {

// One connection: the hello, then every line until the connection ends. True when the launcher
// refused us.
bool serve_connection(SdkClient::State& s, const SocketPtr& socket, bool& welcomed) {
    const Hello hello{.protocol = kProtocolVersion,
                      .token = s.options.token,
                      .game_id = s.options.game_id,
                      .sdk_version = std::string(kSdkVersion)};
    if (!s.set_active(socket)) return false;
    bool greeted = false;
    {
        // A send that comes once the hello is out must find the writer set, and goes after the hello.
        std::lock_guard lock(s.writer_mutex);
        greeted = write_all(socket->fd, encode_client_message(ClientMessage{hello}));
        if (greeted) s.writer = socket;
    }
    if (!greeted) {
        s.set_active(nullptr);
        return false;
    }

    LineReader reader(socket->fd);
    std::string line;
    bool rejected = false;
    while (!rejected && reader.read_line(line)) {
        // A line that does not decode is dropped and reading goes on.
        auto message = decode_server_message(trim_whitespace(line));
        if (message) {
            if (auto* welcome = std::get_if<Welcome>(&message->value)) {
                // Set before the event is queued, so a game that polls Connected does not get
                // there ahead of the user.
                s.set_user(welcome->user);
                s.queue_event({SdkEvent::Connected{welcome->user}});
                welcomed = true;
            } else if (auto* refusal = std::get_if<Rejected>(&message->value)) {
                s.set_writer(nullptr);
                s.queue_event({SdkEvent::Rejected{refusal->reason}});
                rejected = true;
            } else {
                // The user is cleared, but the connection stays open and the game still receives
                // the message itself.
                if (std::holds_alternative<SessionEnded>(message->value)) s.set_user(std::nullopt);
                s.queue_event({SdkEvent::Message{std::move(*message)}});
            }
        }
        // Lines already received could otherwise keep the loop busy after a stop.
        if (s.stopping()) break;
    }
    s.set_writer(nullptr);
    s.set_active(nullptr);
    return rejected;
}

void run_client_thread(std::shared_ptr<SdkClient::State> state) {
    ::pthread_setname_np(::pthread_self(), "orvek-sdk");
    SdkClient::State& s = *state;
    const auto first_delay = s.options.first_retry_delay;
    auto delay = first_delay;
    while (!s.stopping()) {
        if (SocketPtr socket = connect_to(s.options.endpoint)) {
            bool welcomed = false;
            // A refusal ends the thread for good, while any other ending leads to a retry.
            if (serve_connection(s, socket, welcomed)) break;
            // Only a connection that was welcomed reports its loss and resets the delay. One that
            // ends before the welcome counts as another failed attempt.
            if (welcomed && !s.stopping()) {
                s.queue_event({SdkEvent::ConnectionLost{}});
                delay = first_delay;
            }
        }
        s.set_user(std::nullopt);
        if (!s.wait(delay)) break;
        // With a first delay of 1 s and a maximum of 5 s, the waits are 1, 2, 4, 5 and 5 s.
        delay = std::min(delay * 2, s.options.max_retry_delay);
    }
    s.set_writer(nullptr);
    std::lock_guard lock(s.control_mutex);
    s.finished = true;
    s.control_changed.notify_all();
}

bool usable(const std::string& text) {
    return !text.empty() && halvenport::json::is_utf8(text);
}

}  // namespace

// Returns without waiting for a connection. The game learns of success from a Connected event.
std::optional<SdkClient> sdk_client_init_with(SdkClientOptions options) {
    if (!usable(options.endpoint) || !usable(options.token)) return std::nullopt;
    auto state = std::make_shared<SdkClient::State>(std::move(options));
    try {
        std::thread(run_client_thread, state).detach();
    } catch (const std::system_error&) {
        // A client without its thread would never set finished, and shutdown would hang on it.
        std::fputs("spawn orvek-sdk thread\n", stderr);
        std::abort();
    }
    return SdkClient(std::move(state));
}

std::optional<SdkClient> sdk_client_init() {
    auto endpoint = usable_env("ORVEK_SDK_ENDPOINT");
    auto token = usable_env("ORVEK_LAUNCHER_IPC_TOKEN");
    if (!endpoint || !token) return std::nullopt;
    return sdk_client_init_with({.endpoint = std::move(*endpoint),
                                 .token = std::move(*token),
                                 .game_id = usable_env("ORVEK_GAME_ID").value_or("")});
}

// The mutex is held across the write so that lines from several threads do not mix. True means
// written, not answered. After a failed write, further sends return false until a later connection
// has sent its hello.
bool sdk_client_send(const SdkClient& client, const ClientMessage& message) {
    SdkClient::State& s = client.state();
    std::lock_guard lock(s.writer_mutex);
    if (!s.writer) return false;
    if (write_all(s.writer->fd, encode_client_message(message))) return true;
    s.writer.reset();
    return false;
}

// The counter starts at 1 and runs on across reconnections. Relaxed order is enough because only
// uniqueness matters.
std::uint64_t sdk_client_next_request_id(const SdkClient& client) {
    return client.state().next_request_id.fetch_add(1, std::memory_order_relaxed);
}

namespace {
template <class Request>
SentRequest send_request(const SdkClient& client, Request request) {
    request.request_id = sdk_client_next_request_id(client);
    // Braces evaluate from left to right, so the id is read before the request is moved away. It
    // is returned even when the send fails.
    return {request.request_id, sdk_client_send(client, ClientMessage{std::move(request)})};
}
}  // namespace

SentRequest sdk_client_get_friends(const SdkClient& client) {
    return send_request(client, GetFriends{});
}

SentRequest sdk_client_add_profile_comment(const SdkClient& client, std::string target_user_id, std::string content) {
    return send_request(client, AddProfileComment{.target = std::move(target_user_id), .content = std::move(content)});
}

SentRequest sdk_client_send_chat(const SdkClient& client, std::string user_id, std::string content) {
    return send_request(client, SendChat{.user_id = std::move(user_id), .content = std::move(content)});
}

// Takes the whole queue in one swap, oldest event first, and leaves it empty.
std::vector<SdkEvent> sdk_client_poll(const SdkClient& client) {
    SdkClient::State& s = client.state();
    std::vector<SdkEvent> events;
    std::lock_guard lock(s.queue_mutex);
    events.swap(s.queue);
    return events;
}

std::optional<SdkUser> sdk_client_current_user(const SdkClient& client) {
    SdkClient::State& s = client.state();
    std::lock_guard lock(s.user_mutex);
    return s.user;
}

void sdk_client_shutdown(const SdkClient& client) {
    SdkClient::State& s = client.state();
    s.set_writer(nullptr);
    std::unique_lock lock(s.control_mutex);
    s.stop = true;
    // Wakes a blocked read without closing the descriptor. The active pointer keeps the socket
    // open, so its number cannot be reused here.
    if (s.active) ::shutdown(s.active->fd, SHUT_RDWR);
    s.control_changed.notify_all();
    // Finished stays true, so a second shutdown returns at once.
    s.control_changed.wait(lock, [&] { return s.finished; });
}

// An endpoint with a slash is a file path. Any other is a Linux abstract name, marked by a leading
// zero byte.
bool make_socket_address(const std::string& endpoint, sockaddr_un& address, socklen_t& length) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::size_t capacity = sizeof address.sun_path;
    std::size_t used = 0;
    if (endpoint.find('/') != std::string::npos) {
        // A path may fill sun_path completely, as the length is passed along. A zero byte would
        // cut it short.
        if (endpoint.size() > capacity || endpoint.find('\0') != std::string::npos) return false;
        std::memcpy(address.sun_path, endpoint.data(), endpoint.size());
        used = endpoint.size();
    } else {
        if (endpoint.size() + 1 > capacity) return false;
        std::memcpy(address.sun_path + 1, endpoint.data(), endpoint.size());
        used = endpoint.size() + 1;
    }
    // Every counted byte belongs to an abstract name, so the length must be exact: "orvek" uses 1
    // + 5 bytes, giving 2 + 6 = 8.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + used);
    return true;
}

}  // namespace orvek

#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace halvenport::core::realtime::hosting {

// Older games announce a hosted world with one line "HOSTING <game id> <address> [<ipc token>]"
// sent to this loopback port; newer ones use the SDK channel.
inline constexpr std::uint16_t kHostingPort = 47829;

struct HostingNotice {
    std::string game_id;
    std::string address;
    std::optional<std::string> token;
    bool operator==(const HostingNotice&) const = default;
};

// The game session the launcher runs, as the listener needs it.
struct RunningSession {
    std::optional<std::string> game_id;
    std::optional<std::string> ipc_token;
};

// Reads one notice; anything malformed gives none.
std::optional<HostingNotice> parse_hosting_notice(std::string_view bytes);

enum class Verdict { accepted, accepted_legacy, game_not_running, invalid_token };

// Judges a notice against the running session (the token compared in constant time); logs the
// warnings that go with each refusal and with a legacy notice. A notice without a token is a legacy
// one only while the session has no token either.
Verdict judge_hosting_notice(const HostingNotice& notice, const RunningSession& session);

struct BindRetry {
    int attempts = 60;
    std::chrono::milliseconds pause{2000};
};

// How long a connected sender may stay silent before it is dropped.
inline constexpr std::chrono::milliseconds kHostingReadLimit{2000};

class HostingListener {
public:
    using SessionSource = std::function<RunningSession()>;
    using OnHosted = std::function<void(const std::string& game_id, const std::string& address)>;

    HostingListener(std::uint16_t port, SessionSource session, OnHosted on_hosted, BindRetry retry = {},
                    std::chrono::milliseconds read_limit = kHostingReadLimit);

    // Binds (with retries) and serves until stop(); returns at once when the port stays unavailable.
    void serve();
    // Wakes serve(), a read from a connected sender included, and makes it return; safe from any thread.
    void stop();
    // The bound port once serve() has bound (useful with port 0), else 0.
    std::uint16_t bound_port() const { return m_bound_port.load(); }

private:
    void handle(int fd);
    // Waits `pause`, or less when stop() comes; true when it came.
    bool wait_unless_stopped(std::chrono::milliseconds pause);
    // Makes `fd` the one stop() shuts down in `slot`; false, and nothing kept, once stop() has come.
    bool publish(int& slot, int fd);
    // Forgets `slot`'s descriptor before it is closed, so stop() never shuts down a number reused since.
    void withdraw(int& slot);

    std::uint16_t m_port;
    SessionSource m_session;
    OnHosted m_on_hosted;
    BindRetry m_retry;
    std::chrono::milliseconds m_read_limit;
    // Set under m_mutex so a wait that has just checked it cannot miss stop()'s wake-up.
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    // The listening socket and the connection being read, while open; under m_mutex.
    int m_listen_fd = -1;
    int m_connection_fd = -1;
    std::condition_variable m_wake;
    std::atomic<std::uint16_t> m_bound_port{0};
};

}  // namespace halvenport::core::realtime::hosting

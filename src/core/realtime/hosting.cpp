#include "core/realtime/hosting.hpp"

#include "base/logging.hpp"
#include "base/text.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace halvenport::core::realtime::hosting {

namespace {

const base::Logger& instance_log() {
    static const base::Logger logger("halvenport::core::instance");
    return logger;
}

const base::Logger& app_log() {
    static const base::Logger logger("halvenport");
    return logger;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::vector<std::string_view> split_whitespace(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        if (i > start) fields.push_back(text.substr(start, i - start));
    }
    return fields;
}

// Compares every byte of both, so the time taken does not tell where they differ.
bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace

std::optional<HostingNotice> parse_hosting_notice(std::string_view bytes) {
    const std::string decoded = base::decode_lossy_utf8(bytes);
    const std::string_view text = base::trim(decoded);
    if (text.size() <= 7 || !text.starts_with("HOSTING ")) return std::nullopt;
    const auto fields = split_whitespace(text.substr(8));
    if (fields.size() < 2 || fields[0].size() > 64) return std::nullopt;
    HostingNotice notice{std::string(fields[0]), std::string(fields[1]), std::nullopt};
    if (fields.size() >= 3) notice.token = std::string(fields[2]);
    return notice;
}

Verdict judge_hosting_notice(const HostingNotice& notice, const RunningSession& session) {
    const base::LogFields fields = {{"game_id", notice.game_id}};
    if (!session.game_id || *session.game_id != notice.game_id) {
        app_log().write(base::LogLevel::warn, "Ignoring HOSTING notification: that game is not running", fields);
        return Verdict::game_not_running;
    }
    // A session that holds a token hears only from its own game: a notice without one could come from
    // any local process.
    const bool session_has_token = session.ipc_token && !session.ipc_token->empty();
    if (notice.token || session_has_token) {
        if (!notice.token || !session.ipc_token || !same_secret(*notice.token, *session.ipc_token)) {
            app_log().write(base::LogLevel::warn, "Ignoring HOSTING notification: invalid launcher IPC token", fields);
            return Verdict::invalid_token;
        }
        return Verdict::accepted;
    }
    app_log().write(base::LogLevel::warn, "Accepting legacy HOSTING notification without IPC token", fields);
    return Verdict::accepted_legacy;
}

HostingListener::HostingListener(std::uint16_t port, SessionSource session, OnHosted on_hosted, BindRetry retry,
                                 std::chrono::milliseconds read_limit)
    : m_port(port),
      m_session(std::move(session)),
      m_on_hosted(std::move(on_hosted)),
      m_retry(retry),
      m_read_limit(read_limit) {}

void HostingListener::serve() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string address_text = "127.0.0.1:" + std::to_string(m_port);

    int fd = -1;
    for (int attempt = 1; !m_stopping; ++attempt) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // We close every connection first, so its end waits in TIME_WAIT on this port for a minute;
        // without address reuse a restart could not bind until those have gone.
        const int reuse = 1;
        if (fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0 &&
            bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(fd, 16) == 0)
            break;
        const std::string error = std::strerror(errno);
        if (fd >= 0) close(fd);
        fd = -1;
        if (attempt == 1) instance_log().info("Game notification port busy ({}); retrying in background", error);
        if (wait_unless_stopped(m_retry.pause)) return;
        if (attempt >= m_retry.attempts) {
            instance_log().info("Legacy game notification port {} unavailable; games use the SDK channel",
                                address_text);
            return;
        }
    }
    if (fd < 0) return;
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    m_bound_port = ntohs(bound.sin_port);
    if (!publish(m_listen_fd, fd)) {
        close(fd);
        return;
    }

    while (!m_stopping) {
        const int connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // A failed accept is skipped (stop() makes accept fail at once); out of descriptors and the
            // like, pause a little instead of spinning on the error.
            if (errno != EINTR) wait_unless_stopped(std::chrono::milliseconds(10));
            continue;
        }
        // A sender that stays silent would otherwise hold a quit for the whole read limit.
        if (publish(m_connection_fd, connection)) {
            handle(connection);
            withdraw(m_connection_fd);
        }
        close(connection);
    }
    withdraw(m_listen_fd);
    close(fd);
}

bool HostingListener::publish(int& slot, int fd) {
    std::lock_guard lock(m_mutex);
    if (m_stopping) return false;
    slot = fd;
    return true;
}

void HostingListener::withdraw(int& slot) {
    std::lock_guard lock(m_mutex);
    slot = -1;
}

void HostingListener::handle(int fd) {
    pollfd ready{fd, POLLIN, 0};
    const auto limit = std::min<std::chrono::milliseconds::rep>(m_read_limit.count(), INT_MAX);
    // stop() shuts the connection down, which ends this wait at once with nothing to read.
    if (poll(&ready, 1, static_cast<int>(limit)) != 1) return;
    char buffer[256];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    const auto notice = parse_hosting_notice(std::string_view(buffer, static_cast<std::size_t>(n)));
    if (!notice) return;
    const Verdict verdict = judge_hosting_notice(*notice, m_session());
    if (verdict == Verdict::accepted || verdict == Verdict::accepted_legacy)
        m_on_hosted(notice->game_id, notice->address);
}

bool HostingListener::wait_unless_stopped(std::chrono::milliseconds pause) {
    std::unique_lock lock(m_mutex);
    return m_wake.wait_for(lock, pause, [this] { return m_stopping.load(); });
}

void HostingListener::stop() {
    {
        // Under the lock serve() forgets each descriptor before it closes it, so these are still its own.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const int fd : {m_listen_fd, m_connection_fd})
            if (fd >= 0) shutdown(fd, SHUT_RDWR);
    }
    m_wake.notify_all();
}

}  // namespace halvenport::core::realtime::hosting

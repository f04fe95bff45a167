#include "base/queued_line_sink.hpp"

#include "base/log_sink.hpp"

#include <pthread.h>

#include <spdlog/pattern_formatter.h>

#include <poll.h>
#include <unistd.h>
#include <cerrno>

namespace halvenport::base {

bool write_all_to(int fd, std::string_view data) {
    for (std::size_t done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone else's terminal or pipe may be non-blocking; this thread is the one that may wait.
            pollfd ready{.fd = fd, .events = POLLOUT, .revents = 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
        }
        return false;
    }
    return true;
}

QueuedLineSink::QueuedLineSink(std::size_t queue_limit)
    : m_queue_limit(queue_limit), m_formatter(std::make_unique<spdlog::pattern_formatter>()) {}

QueuedLineSink::~QueuedLineSink() {
    stop();
}

void QueuedLineSink::start_writer(std::string_view thread_name) {
    std::lock_guard lock(m_mutex);
    if (m_started || m_stopping) return;
    m_started = true;
    m_writer = std::thread([this] { run_writer(); });
    // Named from here, so the name holds as soon as the sink takes lines.
    ::pthread_setname_np(m_writer.native_handle(), std::string(thread_name).c_str());
}

std::string QueuedLineSink::line_text(const spdlog::details::log_msg&, const spdlog::memory_buf_t& formatted) {
    return std::string(formatted.data(), formatted.size());
}

void QueuedLineSink::log(const spdlog::details::log_msg& msg) {
    std::string text;
    {
        spdlog::memory_buf_t buffer;
        // The record is shared by every sink; each formatter marks its own colour range, if any.
        msg.color_range_start = 0;
        msg.color_range_end = 0;
        std::lock_guard lock(m_format_mutex);
        m_formatter->format(msg, buffer);
        text = line_text(msg, buffer);
    }
    Line line{utc_day_of(msg.time), std::move(text)};
    std::lock_guard lock(m_mutex);
    if (m_stopping || m_queue.size() >= m_queue_limit) {
        ++m_dropped;
        return;
    }
    m_queue.push_back(std::move(line));
    m_wake.notify_one();
}

void QueuedLineSink::flush() {
    std::unique_lock lock(m_mutex);
    if (!m_started || std::this_thread::get_id() == m_writer.get_id()) return;
    m_drained.wait(lock, [&] { return (m_queue.empty() && m_in_flight == 0) || m_stopping; });
}

void QueuedLineSink::set_pattern(const std::string& pattern) {
    set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern));
}

void QueuedLineSink::set_formatter(std::unique_ptr<spdlog::formatter> formatter) {
    std::lock_guard lock(m_format_mutex);
    m_formatter = std::move(formatter);
}

void QueuedLineSink::stop() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        m_stopping = true;
        m_wake.notify_all();
    }
    if (m_writer.joinable()) m_writer.join();
    std::lock_guard lock(m_mutex);
    m_drained.notify_all();
}

std::size_t QueuedLineSink::dropped_lines() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

void QueuedLineSink::run_writer() {
    std::deque<Line> batch;
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [&] { return !m_queue.empty() || m_stopping; });
        if (m_queue.empty()) break;
        batch.swap(m_queue);
        m_in_flight = batch.size();
        lock.unlock();

        write_lines(batch);
        batch.clear();

        lock.lock();
        m_in_flight = 0;
        m_drained.notify_all();
    }
}

}  // namespace halvenport::base

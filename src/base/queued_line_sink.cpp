#include "base/queued_line_sink.hpp"

#include "base/log_sink.hpp"

#include <pthread.h>
#include <signal.h>

#include <spdlog/pattern_formatter.h>

#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <condition_variable>

namespace halvenport::base {

WriteOutcome write_all_to(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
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
        return {.written = done, .error = n < 0 ? errno : EIO};
    }
    return {.written = done, .error = 0};
}

struct QueuedLineSink::Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable drained;  // also when the writer ends
    std::deque<Line> lines;
    std::size_t in_flight = 0;
    std::size_t dropped = 0;
    bool started = false;
    bool stopping = false;
    bool given_up = false;  // the stop no longer waits; the lines in flight are counted as dropped
    bool writer_ended = false;
    std::uint64_t batches_written = 0;  // what a bounded stop watches for progress
    WriteLines write;
};

QueuedLineSink::QueuedLineSink(std::size_t queue_limit, std::optional<std::chrono::milliseconds> exit_bound)
    : m_queue_limit(queue_limit),
      m_exit_bound(exit_bound),
      m_formatter(std::make_unique<spdlog::pattern_formatter>()),
      m_queue(std::make_shared<Queue>()) {}

QueuedLineSink::~QueuedLineSink() {
    stop();
}

void QueuedLineSink::start_writer(std::string_view thread_name, WriteLines write) {
    std::lock_guard lock(m_queue->mutex);
    if (m_queue->started || m_queue->stopping) return;
    m_queue->started = true;
    m_queue->write = std::move(write);
    m_writer = std::thread([queue = m_queue] { run_writer(queue); });
    // Named from here, so the name holds as soon as the sink takes lines.
    ::pthread_setname_np(m_writer.native_handle(), std::string(thread_name).c_str());
}

std::string QueuedLineSink::line_text(const spdlog::details::log_msg&, const spdlog::memory_buf_t& formatted) {
    return std::string(formatted.data(), formatted.size());
}

std::size_t QueuedLineSink::lines_cut_short(std::deque<Line>::const_iterator first,
                                            std::deque<Line>::const_iterator last, std::size_t written) {
    std::size_t lost = 0;
    std::size_t end = 0;
    for (; first != last; ++first) {
        end += first->text.size();
        if (end > written) ++lost;
    }
    return lost;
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
    std::lock_guard lock(m_queue->mutex);
    if (m_queue->stopping || m_queue->lines.size() >= m_queue_limit) {
        ++m_queue->dropped;
        return;
    }
    m_queue->lines.push_back(std::move(line));
    m_queue->wake.notify_one();
}

void QueuedLineSink::flush() {
    std::unique_lock lock(m_queue->mutex);
    if (!m_queue->started || std::this_thread::get_id() == m_writer.get_id()) return;
    const auto drained = [&] { return (m_queue->lines.empty() && m_queue->in_flight == 0) || m_queue->stopping; };
    if (m_exit_bound) {
        m_queue->drained.wait_for(lock, *m_exit_bound, drained);
    } else {
        m_queue->drained.wait(lock, drained);
    }
}

void QueuedLineSink::set_pattern(const std::string& pattern) {
    set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern));
}

void QueuedLineSink::set_formatter(std::unique_ptr<spdlog::formatter> formatter) {
    std::lock_guard lock(m_format_mutex);
    m_formatter = std::move(formatter);
}

void QueuedLineSink::stop() {
    std::unique_lock lock(m_queue->mutex);
    if (m_queue->stopping) return;
    m_queue->stopping = true;
    m_queue->wake.notify_all();
    m_queue->drained.notify_all();
    if (!m_writer.joinable()) return;
    // The bound is on a stall, not on the whole drain: a console that takes its lines, however slowly a
    // loaded machine lets it, gets what was queued (at most two batches once no line is taken any more).
    const auto stalled = [&] {
        if (!m_exit_bound) return false;
        for (;;) {
            const std::uint64_t seen = m_queue->batches_written;
            if (!m_queue->drained.wait_for(lock, *m_exit_bound,
                                           [&] { return m_queue->writer_ended || m_queue->batches_written != seen; }))
                return true;
            if (m_queue->writer_ended) return false;
        }
    };
    if (stalled()) {
        m_queue->given_up = true;
        m_queue->dropped += m_queue->lines.size() + m_queue->in_flight;
        m_queue->lines.clear();
        lock.unlock();
        m_writer.detach();
        return;
    }
    lock.unlock();
    m_writer.join();
}

std::size_t QueuedLineSink::dropped_lines() const {
    std::lock_guard lock(m_queue->mutex);
    return m_queue->dropped;
}

void QueuedLineSink::run_writer(const std::shared_ptr<Queue>& queue) {
    // A pipe whose reader has gone fails the write with EPIPE, whatever the program does with SIGPIPE.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

    std::deque<Line> batch;
    std::unique_lock lock(queue->mutex);
    while (true) {
        queue->wake.wait(lock, [&] { return !queue->lines.empty() || queue->stopping; });
        if (queue->lines.empty() || queue->given_up) break;
        batch.swap(queue->lines);
        queue->in_flight = batch.size();
        lock.unlock();

        const std::size_t lost = queue->write(batch);
        batch.clear();

        lock.lock();
        if (!queue->given_up) queue->dropped += lost;
        queue->in_flight = 0;
        ++queue->batches_written;
        queue->drained.notify_all();
    }
    queue->writer_ended = true;
    queue->drained.notify_all();
}

}  // namespace halvenport::base

#include "base/log_sink.hpp"

#include <pthread.h>

#include <fmt/format.h>
#include <spdlog/pattern_formatter.h>

#include <fcntl.h>
#include <unistd.h>

namespace halvenport::base {

std::int64_t utc_day_of(std::chrono::system_clock::time_point when) {
    return std::chrono::floor<std::chrono::days>(when).time_since_epoch().count();
}

std::string log_file_name(std::string_view prefix, std::int64_t utc_day) {
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{utc_day}}};
    return fmt::format("{}.{:04}-{:02}-{:02}", prefix, static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

std::expected<std::shared_ptr<DailyUtcFileSink>, std::error_code> DailyUtcFileSink::open(std::filesystem::path dir,
                                                                                         std::string prefix,
                                                                                         std::size_t queue_limit) {
    std::shared_ptr<DailyUtcFileSink> sink(new DailyUtcFileSink(std::move(dir), std::move(prefix), queue_limit));
    if (auto ec = sink->open_day(utc_day_of(std::chrono::system_clock::now()))) return std::unexpected(ec);
    sink->m_writer = std::thread([raw = sink.get()] {
        ::pthread_setname_np(::pthread_self(), "log-writer");
        raw->run_writer();
    });
    return sink;
}

DailyUtcFileSink::DailyUtcFileSink(std::filesystem::path dir, std::string prefix, std::size_t queue_limit)
    : m_dir(std::move(dir)),
      m_prefix(std::move(prefix)),
      m_queue_limit(queue_limit),
      m_formatter(std::make_unique<spdlog::pattern_formatter>()) {}

DailyUtcFileSink::~DailyUtcFileSink() {
    stop();
    mirror_fd_to(nullptr);
    if (const int fd = m_fd.exchange(-1); fd >= 0) ::close(fd);
}

std::error_code DailyUtcFileSink::open_day(std::int64_t day) {
    const auto path = m_dir / log_file_name(m_prefix, day);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return {errno, std::generic_category()};
    // The new descriptor is published before the old one is closed, so the crash path never picks up
    // a closed one.
    int old = -1;
    {
        std::lock_guard lock(m_fd_mutex);
        if (m_fd_mirror != nullptr) m_fd_mirror->store(fd);
        old = m_fd.exchange(fd);
    }
    if (old >= 0) ::close(old);
    m_day = day;
    return {};
}

void DailyUtcFileSink::log(const spdlog::details::log_msg& msg) {
    spdlog::memory_buf_t buffer;
    {
        std::lock_guard lock(m_format_mutex);
        m_formatter->format(msg, buffer);
    }
    Line line{utc_day_of(msg.time), std::string(buffer.data(), buffer.size())};
    std::lock_guard lock(m_mutex);
    if (m_stopping || m_queue.size() >= m_queue_limit) {
        ++m_dropped;
        return;
    }
    m_queue.push_back(std::move(line));
    m_wake.notify_one();
}

void DailyUtcFileSink::flush() {
    std::unique_lock lock(m_mutex);
    m_drained.wait(lock, [&] { return (m_queue.empty() && m_in_flight == 0) || m_stopping; });
}

void DailyUtcFileSink::set_pattern(const std::string& pattern) {
    set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern));
}

void DailyUtcFileSink::set_formatter(std::unique_ptr<spdlog::formatter> formatter) {
    std::lock_guard lock(m_format_mutex);
    m_formatter = std::move(formatter);
}

void DailyUtcFileSink::stop() {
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

std::size_t DailyUtcFileSink::dropped_lines() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

int DailyUtcFileSink::current_fd() const {
    return m_fd.load();
}

void DailyUtcFileSink::mirror_fd_to(std::atomic<int>* mirror) {
    std::lock_guard lock(m_fd_mutex);
    // A mirror let go of stops naming this file, which is about to be closed or replaced.
    if (m_fd_mirror != nullptr && m_fd_mirror != mirror) m_fd_mirror->store(-1);
    m_fd_mirror = mirror;
    if (mirror != nullptr) mirror->store(m_fd.load());
}

void DailyUtcFileSink::run_writer() {
    std::deque<Line> batch;
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [&] { return !m_queue.empty() || m_stopping; });
        if (m_queue.empty()) break;
        batch.swap(m_queue);
        m_in_flight = batch.size();
        lock.unlock();

        std::string chunk;
        auto write_chunk = [&] {
            const int fd = m_fd.load();
            for (std::size_t done = 0; fd >= 0 && done < chunk.size();) {
                const ssize_t n = ::write(fd, chunk.data() + done, chunk.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;  // a full or failing disk loses lines; the launcher goes on
                done += static_cast<std::size_t>(n);
            }
            chunk.clear();
        };
        for (auto& line : batch) {
            if (line.day != m_day) {
                write_chunk();
                (void)open_day(line.day);
            }
            chunk += line.text;
        }
        write_chunk();
        batch.clear();

        lock.lock();
        m_in_flight = 0;
        m_drained.notify_all();
    }
}

}  // namespace halvenport::base

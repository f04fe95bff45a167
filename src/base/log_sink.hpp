#pragma once

#include <spdlog/sinks/sink.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace halvenport::base {

// The log file sink: lines are formatted on the emitting thread and handed to one writer thread
// through a bounded queue; when the queue is full the new line is dropped, so logging never waits
// on the disk. The file is "<prefix>.YYYY-MM-DD" by the record's UTC date, so a new file starts
// with the first record after UTC midnight.
class DailyUtcFileSink final : public spdlog::sinks::sink {
public:
    static constexpr std::size_t kQueueLimit = 128'000;

    // Opens today's file at once, so a directory that cannot take it fails here.
    static std::expected<std::shared_ptr<DailyUtcFileSink>, std::error_code> open(
        std::filesystem::path dir, std::string prefix, std::size_t queue_limit = kQueueLimit);

    DailyUtcFileSink(const DailyUtcFileSink&) = delete;
    DailyUtcFileSink& operator=(const DailyUtcFileSink&) = delete;
    ~DailyUtcFileSink() override;

    void log(const spdlog::details::log_msg& msg) override;
    // Waits until every queued line is written.
    void flush() override;
    void set_pattern(const std::string& pattern) override;
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

    // Writes what is queued, then stops the writer; later lines are dropped.
    void stop();

    std::size_t dropped_lines() const;
    // Descriptor of the file in use, for the fatal-signal path (-1 when none).
    int current_fd() const;
    // Keeps `mirror` equal to the descriptor in use, from now until the sink closes its file (then -1):
    // a roll publishes the new descriptor before it closes the old one, so a crash record never goes
    // to a closed descriptor, nor to whatever file reuses its number.
    void mirror_fd_to(std::atomic<int>* mirror);

private:
    struct Line {
        std::int64_t day;  // days since the epoch, UTC
        std::string text;
    };

    DailyUtcFileSink(std::filesystem::path dir, std::string prefix, std::size_t queue_limit);
    std::error_code open_day(std::int64_t day);
    void run_writer();

    const std::filesystem::path m_dir;
    const std::string m_prefix;
    const std::size_t m_queue_limit;

    std::mutex m_format_mutex;
    std::unique_ptr<spdlog::formatter> m_formatter;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<Line> m_queue;
    std::size_t m_in_flight = 0;
    std::size_t m_dropped = 0;
    bool m_stopping = false;

    std::int64_t m_day = -1;  // touched by the writer thread only, after open()
    std::mutex m_fd_mutex;    // orders a roll's publishing with mirror_fd_to
    std::atomic<int> m_fd{-1};
    std::atomic<int>* m_fd_mirror = nullptr;
    std::thread m_writer;
};

// The file sink the process-wide logging writes to (none when it has no file); for tests and tools.
std::shared_ptr<DailyUtcFileSink> log_file_sink();

std::int64_t utc_day_of(std::chrono::system_clock::time_point when);
std::string log_file_name(std::string_view prefix, std::int64_t utc_day);

}  // namespace halvenport::base

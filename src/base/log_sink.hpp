#pragma once

#include "base/queued_line_sink.hpp"

#include <atomic>
#include <chrono>
#include <deque>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

namespace halvenport::base {

// The log file sink, written by its own writer thread (see QueuedLineSink). The file is
// "<prefix>.YYYY-MM-DD" by the record's UTC date, so a new file starts with the first record after
// UTC midnight.
class DailyUtcFileSink final : public QueuedLineSink {
public:
    // Opens today's file at once, so a directory that cannot take it fails here.
    static std::expected<std::shared_ptr<DailyUtcFileSink>, std::error_code> open(
        std::filesystem::path dir, std::string prefix, std::size_t queue_limit = kQueueLimit);

    ~DailyUtcFileSink() override;

    // Descriptor of the file in use, for the fatal-signal path (-1 when none).
    int current_fd() const;
    // Keeps `mirror` equal to the descriptor in use, from now until the sink closes its file (then -1):
    // a roll publishes the new descriptor before it closes the old one, so a crash record never goes
    // to a closed descriptor, nor to whatever file reuses its number.
    void mirror_fd_to(std::atomic<int>* mirror);

private:
    DailyUtcFileSink(std::filesystem::path dir, std::string prefix, std::size_t queue_limit);
    std::error_code open_day(std::int64_t day);
    // On the writer thread; returns how many lines were lost.
    std::size_t write_lines(const std::deque<Line>& batch);

    const std::filesystem::path m_dir;
    const std::string m_prefix;

    std::int64_t m_day = -1;  // touched by the writer thread only, after open()
    std::mutex m_fd_mutex;    // orders a roll's publishing with mirror_fd_to
    std::atomic<int> m_fd{-1};
    std::atomic<int>* m_fd_mirror = nullptr;
};

// The file sink the process-wide logging writes to (none when it has no file); for tests and tools.
std::shared_ptr<DailyUtcFileSink> log_file_sink();

std::int64_t utc_day_of(std::chrono::system_clock::time_point when);
std::string log_file_name(std::string_view prefix, std::int64_t utc_day);

}  // namespace halvenport::base

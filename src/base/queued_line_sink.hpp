#pragma once

#include <spdlog/sinks/sink.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace halvenport::base {

// A log sink whose lines are formatted on the emitting thread and written by one writer thread of its
// own, in order, through a bounded queue: while the queue is full a new line is dropped and counted,
// so the thread that logs never waits for a disk, a terminal or a pipe. The file and the console
// outputs are both of this kind.
class QueuedLineSink : public spdlog::sinks::sink {
public:
    static constexpr std::size_t kQueueLimit = 128'000;

    QueuedLineSink(const QueuedLineSink&) = delete;
    QueuedLineSink& operator=(const QueuedLineSink&) = delete;
    // A derived sink calls stop() in its own destructor, before what its writes use is gone.
    ~QueuedLineSink() override;

    void log(const spdlog::details::log_msg& msg) final;
    // Waits until every queued line is written (at once when called by the writer itself).
    void flush() final;
    void set_pattern(const std::string& pattern) final;
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) final;

    // Writes what is queued, then stops the writer; later lines are dropped.
    void stop();

    std::size_t dropped_lines() const;

protected:
    struct Line {
        std::int64_t day;  // the record's UTC day, days since the epoch
        std::string text;
    };

    explicit QueuedLineSink(std::size_t queue_limit);
    // Starts the writer; the sink takes lines from then on.
    void start_writer(std::string_view thread_name);

    // On the emitting thread, with the sink's formatter: the text queued for one record.
    virtual std::string line_text(const spdlog::details::log_msg& msg, const spdlog::memory_buf_t& formatted);
    // On the writer thread: writes a batch of lines, oldest first.
    virtual void write_lines(std::deque<Line>& batch) = 0;

private:
    void run_writer();

    const std::size_t m_queue_limit;

    std::mutex m_format_mutex;
    std::unique_ptr<spdlog::formatter> m_formatter;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<Line> m_queue;
    std::size_t m_in_flight = 0;
    std::size_t m_dropped = 0;
    bool m_started = false;
    bool m_stopping = false;
    std::thread m_writer;
};

// Writes all of `data` to `fd`, waiting while a non-blocking descriptor is full; false when the
// descriptor fails (a full disk, a closed pipe): the caller loses those lines and goes on.
bool write_all_to(int fd, std::string_view data);

}  // namespace halvenport::base

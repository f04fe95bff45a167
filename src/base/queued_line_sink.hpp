#pragma once

#include <spdlog/sinks/sink.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
    ~QueuedLineSink() override;

    void log(const spdlog::details::log_msg& msg) final;
    // Waits until every queued line is written (at once when called by the writer itself); a sink with an
    // exit bound waits at most that long.
    void flush() final;
    void set_pattern(const std::string& pattern) final;
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) final;

    // Writes what is queued, then stops the writer; later lines are dropped. A sink with an exit bound
    // gives up once its writer has written nothing for that long: then what is still queued is dropped,
    // and a writer still held in a write is left to end by itself, so the process can end without it.
    void stop();

    // Lines this output never wrote: dropped at the queue's limit, after the stop or at the exit bound,
    // or lost to a failing output.
    std::size_t dropped_lines() const;

protected:
    struct Line {
        std::int64_t day;  // the record's UTC day, days since the epoch
        std::string text;
    };
    // On the writer thread: writes a batch of lines, oldest first, and returns how many of them were lost.
    using WriteLines = std::function<std::size_t(const std::deque<Line>& batch)>;

    QueuedLineSink(std::size_t queue_limit, std::optional<std::chrono::milliseconds> exit_bound);
    // Starts the writer; the sink takes lines from then on. With an exit bound the writer may outlive
    // the sink, and `write` with it: it must then hold only what it owns.
    void start_writer(std::string_view thread_name, WriteLines write);

    // On the emitting thread, with the sink's formatter: the text queued for one record.
    virtual std::string line_text(const spdlog::details::log_msg& msg, const spdlog::memory_buf_t& formatted);

    // Of the lines [first, last), written as one chunk of which `written` bytes went out, how many did
    // not go out whole.
    static std::size_t lines_cut_short(std::deque<Line>::const_iterator first, std::deque<Line>::const_iterator last,
                                       std::size_t written);

private:
    struct Queue;
    // The writer's loop; it holds the queue, never the sink.
    static void run_writer(const std::shared_ptr<Queue>& queue);

    const std::size_t m_queue_limit;
    const std::optional<std::chrono::milliseconds> m_exit_bound;

    std::mutex m_format_mutex;
    std::unique_ptr<spdlog::formatter> m_formatter;

    // Shared with the writer thread, which may outlive the sink.
    const std::shared_ptr<Queue> m_queue;
    std::thread m_writer;
};

// How a write_all_to went: every byte when `error` is 0, else the first `written` bytes before the
// descriptor failed with `error` (a full disk, a closed pipe).
struct WriteOutcome {
    std::size_t written = 0;
    int error = 0;
};

// Writes all of `data` to `fd`, waiting while a non-blocking descriptor is full; on a failure the
// caller loses the rest and goes on.
WriteOutcome write_all_to(int fd, std::string_view data);

}  // namespace halvenport::base

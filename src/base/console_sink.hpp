#pragma once

#include "base/queued_line_sink.hpp"

#include <unistd.h>
#include <memory>

namespace halvenport::base {

// The coloured console copy of the log, written by its own writer thread (see QueuedLineSink): when
// standard output is a file on a busy disk or a pipe nobody reads, the thread that logs goes on and the
// lines follow later, in order. Always coloured, whatever NO_COLOR or the terminal say.
class ConsoleSink final : public QueuedLineSink {
public:
    // Writes to `fd`, which it does not own (standard output in the launcher).
    static std::shared_ptr<ConsoleSink> open(int fd = STDOUT_FILENO, std::size_t queue_limit = kQueueLimit);

    ~ConsoleSink() override;

private:
    ConsoleSink(int fd, std::size_t queue_limit);
    std::string line_text(const spdlog::details::log_msg& msg, const spdlog::memory_buf_t& formatted) override;
    void write_lines(std::deque<Line>& batch) override;

    const int m_fd;
};

}  // namespace halvenport::base

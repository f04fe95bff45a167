#pragma once

#include "base/queued_line_sink.hpp"

#include <unistd.h>
#include <memory>

namespace halvenport::base {

// The coloured console copy of the log, written by its own writer thread (see QueuedLineSink): when
// standard output is a file on a busy disk or a pipe nobody reads, the thread that logs goes on and the
// lines follow later, in order. At the end it has what is queued unless it takes nothing for kExitBound;
// a console whose reader has gone costs its lines only. Always coloured, whatever NO_COLOR or the terminal say.
class ConsoleSink final : public QueuedLineSink {
public:
    static constexpr std::chrono::milliseconds kExitBound{1000};

    // Writes to `fd`, which it does not own (standard output in the launcher).
    static std::shared_ptr<ConsoleSink> open(int fd = STDOUT_FILENO, std::size_t queue_limit = kQueueLimit,
                                             std::chrono::milliseconds exit_bound = kExitBound);

    ~ConsoleSink() override;

private:
    ConsoleSink(std::size_t queue_limit, std::chrono::milliseconds exit_bound);
    std::string line_text(const spdlog::details::log_msg& msg, const spdlog::memory_buf_t& formatted) override;
};

}  // namespace halvenport::base

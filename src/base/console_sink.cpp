#include "base/console_sink.hpp"

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace halvenport::base {

namespace {

// The terminal's colours by level, as the console has always shown them.
std::string_view colour_of(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::trace:
            return "\033[37m";
        case spdlog::level::debug:
            return "\033[36m";
        case spdlog::level::info:
            return "\033[32m";
        case spdlog::level::warn:
            return "\033[33m\033[1m";
        case spdlog::level::err:
            return "\033[31m\033[1m";
        case spdlog::level::critical:
            return "\033[1m\033[41m";
        default:
            return "\033[m";
    }
}

constexpr std::string_view kReset = "\033[m";

}  // namespace

std::shared_ptr<ConsoleSink> ConsoleSink::open(int fd, std::size_t queue_limit, std::chrono::milliseconds exit_bound) {
    std::shared_ptr<ConsoleSink> sink(new ConsoleSink(queue_limit, exit_bound));
    // Holds only its own: a writer given up on at the end may still be in a write after the sink is gone.
    sink->start_writer("log-console", [fd, closed = false](const std::deque<Line>& batch) mutable -> std::size_t {
        // A console whose reader has gone (or whose terminal hung up) is not written again: every
        // later line is lost.
        if (closed) return batch.size();
        std::string chunk;
        for (const auto& line : batch) chunk += line.text;
        const auto outcome = write_all_to(fd, chunk);
        if (outcome.error == 0) return 0;
        closed = outcome.error == EPIPE || outcome.error == EIO;
        return lines_cut_short(batch.begin(), batch.end(), outcome.written);
    });
    return sink;
}

ConsoleSink::ConsoleSink(std::size_t queue_limit, std::chrono::milliseconds exit_bound)
    : QueuedLineSink(queue_limit, exit_bound) {}

ConsoleSink::~ConsoleSink() {
    stop();
}

std::string ConsoleSink::line_text(const spdlog::details::log_msg& msg, const spdlog::memory_buf_t& formatted) {
    const std::string_view text(formatted.data(), formatted.size());
    // The formatter marks the range to colour (the level, with "%^...%$").
    const auto start = std::min(msg.color_range_start, text.size());
    const auto end = std::min(msg.color_range_end, text.size());
    if (end <= start) return std::string(text);
    const auto colour = colour_of(msg.level);
    std::string line;
    line.reserve(text.size() + colour.size() + kReset.size());
    line.append(text.substr(0, start));
    line.append(colour);
    line.append(text.substr(start, end - start));
    line.append(kReset);
    line.append(text.substr(end));
    return line;
}

}  // namespace halvenport::base

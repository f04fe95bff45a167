#include "base/console_sink.hpp"

#include <algorithm>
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

std::shared_ptr<ConsoleSink> ConsoleSink::open(int fd, std::size_t queue_limit) {
    std::shared_ptr<ConsoleSink> sink(new ConsoleSink(fd, queue_limit));
    sink->start_writer("log-console");
    return sink;
}

ConsoleSink::ConsoleSink(int fd, std::size_t queue_limit) : QueuedLineSink(queue_limit), m_fd(fd) {}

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

void ConsoleSink::write_lines(std::deque<Line>& batch) {
    std::string chunk;
    for (const auto& line : batch) chunk += line.text;
    // A console that fails loses these lines; the launcher goes on.
    (void)write_all_to(m_fd, chunk);
}

}  // namespace halvenport::base

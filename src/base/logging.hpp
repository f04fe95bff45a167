#pragma once

#include "base/log_filter.hpp"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace spdlog {
class logger;
}

namespace halvenport::base {

// A named value written after a record's message as name=value.
struct LogField {
    std::string_view name;
    std::string value;
};
using LogFields = std::initializer_list<LogField>;

// A handle on one log target ("halvenport::core::config", "crash_handler", ...). Cheap to copy;
// usable before logging starts (records then go to standard error under the default filter).
class Logger {
public:
    explicit Logger(std::string_view target);

    const std::string& target() const;
    bool enabled(LogLevel level) const;
    void write(LogLevel level, std::string_view message, LogFields fields = {}) const;

    template <typename... A>
    void log(LogLevel level, LogFields fields, fmt::format_string<A...> format, A&&... args) const {
        if (enabled(level)) write(level, fmt::format(format, std::forward<A>(args)...), fields);
    }

#define HP_LOGGER_LEVEL(name)                                                         \
    template <typename... A>                                                          \
    void name(fmt::format_string<A...> format, A&&... args) const {                   \
        log(LogLevel::name, {}, format, std::forward<A>(args)...);                    \
    }                                                                                 \
    template <typename... A>                                                          \
    void name(LogFields fields, fmt::format_string<A...> format, A&&... args) const { \
        log(LogLevel::name, fields, format, std::forward<A>(args)...);                \
    }
    HP_LOGGER_LEVEL(trace)
    HP_LOGGER_LEVEL(debug)
    HP_LOGGER_LEVEL(info)
    HP_LOGGER_LEVEL(warn)
    HP_LOGGER_LEVEL(error)
#undef HP_LOGGER_LEVEL

private:
    std::shared_ptr<spdlog::logger> m_logger;
};

// Keeps the background log writers running; destroying it writes the queued lines and stops them (the
// console's within its bound; the file then says how many console lines were lost, if any).
class LogGuard {
public:
    LogGuard() = default;
    LogGuard(LogGuard&&) noexcept;
    LogGuard& operator=(LogGuard&&) noexcept;
    ~LogGuard();

private:
    friend LogGuard init_logging();
    friend LogGuard init_logging_at(const std::filesystem::path&, const LogFilter&, bool, int);
    explicit LogGuard(bool active) : m_active(active) {}
    bool m_active = false;
};

// The name of the variable whose directives replace the default filter.
inline constexpr const char* kLogFilterVariable = "HALVENPORT_LOG";

// Installs the process-wide logging: the filter (from HALVENPORT_LOG or the default), the daily
// UTC file "halvenport.log.YYYY-MM-DD" in the logs directory and the coloured copy on standard
// output, each written by a background thread of its own through a bounded queue, and the crash
// handlers.
LogGuard init_logging();

// Routes records into the given directory and filter without crash handlers, with the console copy
// written to `console_fd` when `console`; for tests and tools.
LogGuard init_logging_at(const std::filesystem::path& dir, const LogFilter& filter, bool console, int console_fd = 1);

// The "CRITICAL FATAL PANIC" record under "crash_handler".
void log_panic(std::string_view location, std::string_view payload);

// Blocks until every queued line has reached the file and the console, giving a console that does not
// take them at most its exit bound; for tests and the crash path.
void flush_logs();

// The current log file's name for a UTC time: "halvenport.log.YYYY-MM-DD".
std::string log_file_name_for(std::chrono::system_clock::time_point when);

}  // namespace halvenport::base

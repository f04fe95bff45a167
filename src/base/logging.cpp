/*
 * Runs the process-wide logging: a Logger passes records to a shared spdlog logger, whose one
 * CurrentSinks forwards them to the file and console outputs in force. LogSystem holds the filter,
 * outputs and loggers behind a mutex, and install swaps them while logging goes on. Fatal signals
 * bypass all this: their handler builds a line on the stack and writes it straight to the
 * descriptor in g_crash_fd. Uncaught exceptions take the normal path through log_panic and
 * flush_logs. The LogGuard returned by the init functions stops the writer threads when it goes,
 * so it must outlive the logging.
 */
#include "base/logging.hpp"

#include "base/console_sink.hpp"
#include "base/log_sink.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/version.hpp"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <map>
#include <mutex>

namespace halvenport::base {

namespace {

spdlog::level::level_enum to_spdlog(LogLevel level) {
    switch (level) {
        case LogLevel::trace:
            return spdlog::level::trace;
        case LogLevel::debug:
            return spdlog::level::debug;
        case LogLevel::info:
            return spdlog::level::info;
        case LogLevel::warn:
            return spdlog::level::warn;
        case LogLevel::error:
            return spdlog::level::err;
        case LogLevel::off:
            return spdlog::level::off;
    }
    // Reached only for a value outside the enumeration, which then counts as off.
    return spdlog::level::off;
}

// Level names as they appear in our lines: upper case, right-aligned to five columns.
class LevelFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        std::string_view name;
        switch (msg.level) {
            case spdlog::level::trace:
                name = "TRACE";
                break;
            case spdlog::level::debug:
                name = "DEBUG";
                break;
            case spdlog::level::info:
                name = " INFO";
                break;
            case spdlog::level::warn:
                name = " WARN";
                break;
            // spdlog's critical level has no name of its own here and is written as ERROR too.
            default:
                name = "ERROR";
                break;
        }
        dest.append(name.data(), name.data() + name.size());
    }
    // spdlog clones a formatter together with its custom flags, so each copy needs its own
    // LevelFlag.
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }
};

std::unique_ptr<spdlog::formatter> make_formatter(bool with_thread) {
    // The patterns end the time with a literal Z, which is true only while the formatter works in
    // UTC.
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
    // The flag has to be registered before set_pattern, which compiles the pattern with the flags
    // known at that moment.
    formatter->add_flag<LevelFlag>('*');
    // The file's pattern adds the thread id (%t); the console's marks the level as the coloured
    // range (%^ to %$).
    formatter->set_pattern(with_thread ? "%Y-%m-%dT%H:%M:%S.%fZ %* %t %n: %v" : "%Y-%m-%dT%H:%M:%S.%fZ %^%*%$ %n: %v");
    return formatter;
}

// The one sink every logger holds: it hands each record to the outputs in force, read as one snapshot,
// so logging goes on safely on any thread while the outputs change (a record in flight keeps the outputs
// it was handed to alive until it is written).
class CurrentSinks final : public spdlog::sinks::sink {
public:
    void replace(std::vector<spdlog::sink_ptr> sinks) {
        // The list is never edited in place: a new one is built and swapped in, so a reader holds
        // either the old list or the new one, whole.
        m_sinks.store(std::make_shared<const std::vector<spdlog::sink_ptr>>(std::move(sinks)));
    }
    void log(const spdlog::details::log_msg& message) override {
        const auto sinks = m_sinks.load();
        for (const auto& sink : *sinks)
            if (sink->should_log(message.level)) sink->log(message);
    }
    void flush() override {
        const auto sinks = m_sinks.load();
        for (const auto& sink : *sinks) sink->flush();
    }
    // Each output keeps its own format.
    void set_pattern(const std::string&) override {}
    void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

private:
    // Starting from an empty list rather than a null pointer lets log and flush dereference the
    // snapshot unchecked.
    std::atomic<std::shared_ptr<const std::vector<spdlog::sink_ptr>>> m_sinks{
        std::make_shared<const std::vector<spdlog::sink_ptr>>()};
};

// The state behind all loggers. `mutex` guards the filter, outputs and logger map, but records do
// not take it: they go through `current`.
struct LogSystem {
    std::mutex mutex;
    std::shared_ptr<CurrentSinks> current = std::make_shared<CurrentSinks>();
    LogFilter filter = LogFilter::default_filter();
    std::vector<spdlog::sink_ptr> sinks;
    std::shared_ptr<DailyUtcFileSink> file;
    std::shared_ptr<ConsoleSink> console;
    std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;

    // Before logging starts (and in programs that never start it) records go straight to standard
    // error: no writer thread runs yet, and a forked child could not have one.
    LogSystem() {
        auto console = std::make_shared<spdlog::sinks::ansicolor_stderr_sink_mt>(spdlog::color_mode::automatic);
        console->set_formatter(make_formatter(false));
        sinks.push_back(std::move(console));
        current->replace(sinks);
    }

    // Returns the one logger for a target, making it on first use with the level the present
    // filter gives. Entries are never removed, so reconfigure can reach every logger handed out.
    std::shared_ptr<spdlog::logger> get(std::string_view target) {
        std::lock_guard lock(mutex);
        if (auto found = loggers.find(target); found != loggers.end()) return found->second;
        auto logger = std::make_shared<spdlog::logger>(std::string(target), current);
        logger->set_level(to_spdlog(filter.threshold(target)));
        loggers.emplace(std::string(target), logger);
        return logger;
    }

    // Safe while other threads log: a test sets up logging again while an earlier test's threads still run.
    void reconfigure(LogFilter new_filter, std::shared_ptr<DailyUtcFileSink> new_file,
                     std::shared_ptr<ConsoleSink> new_console) {
        // The previous outputs stay in the snapshot of `current` until replace, so a record logged
        // meanwhile still has somewhere to go.
        std::lock_guard lock(mutex);
        filter = std::move(new_filter);
        sinks.clear();
        if (new_file) sinks.push_back(new_file);
        if (new_console) sinks.push_back(new_console);
        file = std::move(new_file);
        console = std::move(new_console);
        current->replace(sinks);
        // Levels are changed on the existing loggers, so a Logger made before the change follows
        // the new filter without being made again.
        for (auto& [target, logger] : loggers) logger->set_level(to_spdlog(filter.threshold(target)));
    }
};

LogSystem& log_system() {
    static auto* system = new LogSystem();  // never destroyed: detached threads may log at exit
    return *system;
}

// The outputs with writer threads of their own, the file's first.
std::vector<std::shared_ptr<QueuedLineSink>> queued_sinks() {
    // The pointers are copied under the lock and used after it is released, so waiting for a flush
    // does not hold up code that needs a logger.
    std::lock_guard lock(log_system().mutex);
    std::vector<std::shared_ptr<QueuedLineSink>> found;
    if (log_system().file) found.push_back(log_system().file);
    if (log_system().console) found.push_back(log_system().console);
    return found;
}

// --- crash handlers ---------------------------------------------------------------------------

std::atomic<int> g_crash_fd{-1};
// Worked out in advance by install, because a signal handler cannot take the lock that guards the
// filter.
std::atomic<bool> g_crash_record_enabled{true};
// Set once terminate_handler has done its part, so that the abort that follows adds no second
// record.
std::atomic<bool> g_terminating{false};
std::terminate_handler g_previous_terminate = nullptr;

// Copies as much of `text` as fits and returns the new length. Text past the limit is cut
// silently, the last byte of the buffer stays unused, and no terminating zero is written.
std::size_t append(char* out, std::size_t at, std::size_t cap, std::string_view text) {
    for (char c : text) {
        if (at + 1 >= cap) break;
        out[at++] = c;
    }
    return at;
}

// Digits are gathered lowest first, padded with zeros to `width`, then copied out in reverse: 7
// with width 2 is stored as '7', '0' and written "07". `value` must not be negative.
std::size_t append_number(char* out, std::size_t at, std::size_t cap, long value, int width) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 20);
    while (n < width) digits[n++] = '0';
    while (n > 0 && at + 1 < cap) out[at++] = digits[--n];
    return at;
}

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

// Runs inside a signal handler: no allocation, no locks, only write(2).
void fatal_signal_handler(int sig) {
    if (g_crash_record_enabled.load() && !g_terminating.load()) {
        char line[256];
        std::size_t at = 0;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        // Civil date from days since the epoch (Howard Hinnant's algorithm).
        long days = now.tv_sec / 86400;
        long secs = now.tv_sec % 86400;
        // The shift makes the count start at 1 March of year 0, which puts the leap day at the end
        // of a year. Day 19723 becomes 739191: era 5, doe 8706, yoe 23, doy 306, mp 10, which
        // gives day 1, month 1 and year 2024.
        days += 719468;
        const long era = days / 146097;
        const long doe = days - era * 146097;
        const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const long mp = (5 * doy + 2) / 153;
        const long day = doy - (153 * mp + 2) / 5 + 1;
        const long month = mp < 10 ? mp + 3 : mp - 9;
        // January and February close a year that began in March, so they belong to the next
        // calendar year.
        const long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
        at = append_number(line, at, sizeof line, year, 4);
        at = append(line, at, sizeof line, "-");
        at = append_number(line, at, sizeof line, month, 2);
        at = append(line, at, sizeof line, "-");
        at = append_number(line, at, sizeof line, day, 2);
        at = append(line, at, sizeof line, "T");
        at = append_number(line, at, sizeof line, secs / 3600, 2);
        at = append(line, at, sizeof line, ":");
        at = append_number(line, at, sizeof line, secs / 60 % 60, 2);
        at = append(line, at, sizeof line, ":");
        at = append_number(line, at, sizeof line, secs % 60, 2);
        at = append(line, at, sizeof line, ".");
        // Microseconds in six digits, to match the %f of the normal log lines.
        at = append_number(line, at, sizeof line, now.tv_nsec / 1000, 6);
        at = append(line, at, sizeof line,
                    "Z ERROR crash_handler: CRITICAL FATAL PANIC: Application encountered an unhandled panic at "
                    "<unknown>: fatal signal ");
        at = append(line, at, sizeof line, signal_name(sig));
        at = append(line, at, sizeof line, " location=<unknown> payload=fatal signal ");
        at = append(line, at, sizeof line, signal_name(sig));
        at = append(line, at, sizeof line, "\n");
        // The descriptor is -1 when there is no log file; standard error gets the line either way.
        // A failed write is ignored, since nothing more can be done here.
        if (const int fd = g_crash_fd.load(); fd >= 0) (void)!::write(fd, line, at);
        (void)!::write(STDERR_FILENO, line, at);
    }
    // With the default action back, raising the signal again ends the process by that same signal,
    // so its parent sees the true cause. The signal is blocked while the handler runs, so it takes
    // effect on return.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Logs the exception that ended the program, then lets the previous handler finish. `once` keeps a
// second call, from another thread or from the logging itself, from recording again.
void terminate_handler() {
    static std::atomic<bool> once{false};
    if (!once.exchange(true)) {
        // This text stays when there is no current exception or when it is not a std::exception.
        std::string payload = "Unknown panic payload";
        if (auto error = std::current_exception()) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                payload = e.what();
            } catch (...) {
            }
        }
        log_panic("<unknown>", payload);
        // The record may still be queued for a writer thread, and the abort below would lose it.
        flush_logs();
    }
    // The record is written; the previous handler prints its report to standard error and aborts,
    // without a second record from the signal handler.
    g_terminating = true;
    std::signal(SIGABRT, SIG_DFL);
    if (g_previous_terminate != nullptr) g_previous_terminate();
    std::abort();
}

void install_crash_handlers() {
    // An alternate stack lets the handler run after a stack overflow on the main thread.
    static std::vector<char> alt_stack(std::max<std::size_t>(SIGSTKSZ, 64 * 1024));
    // The system goes on using this memory after the function returns, which is why alt_stack is
    // static.
    stack_t stack{};
    stack.ss_sp = alt_stack.data();
    stack.ss_size = alt_stack.size();
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = fatal_signal_handler;
    // SA_ONSTACK selects the alternate stack; SA_RESETHAND restores the default action on entry,
    // so a signal does not enter the handler twice.
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &action, nullptr);
    // On a repeated call the previous handler is terminate_handler itself; saving it would make it
    // call itself.
    if (auto previous = std::set_terminate(terminate_handler); previous != terminate_handler)
        g_previous_terminate = previous;
}

// Puts a new set of outputs in force, with formatters set first, before any logger can reach the
// sinks.
void install(LogFilter filter, std::shared_ptr<DailyUtcFileSink> file, std::shared_ptr<ConsoleSink> console) {
    if (file) file->set_formatter(make_formatter(true));
    if (console) console->set_formatter(make_formatter(false));
    // The crash path reads the descriptor the sink keeps current across its daily rolls.
    {
        std::lock_guard lock(log_system().mutex);
        // The old file must let go of g_crash_fd before the new one takes it. Otherwise its
        // destructor, which may run much later, would store -1 over the new file's descriptor.
        if (log_system().file) log_system().file->mirror_fd_to(nullptr);
    }
    g_crash_fd = -1;
    if (file) file->mirror_fd_to(&g_crash_fd);
    // Read here because the next statement moves the filter away.
    g_crash_record_enabled = filter.enabled("crash_handler", LogLevel::error);
    log_system().reconfigure(std::move(filter), std::move(file), std::move(console));
}

bool is_control_character(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters;
    // as unsigned values they do not, so UTF-8 text is kept whole.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool has_control_character(std::string_view text) {
    return std::ranges::any_of(text, is_control_character);
}

// Messages and field values carry names, error bodies and other text from peers and servers: a line
// feed there would start a line of its own that reads like ours, so control characters are written
// as escapes.
void append_escaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (!is_control_character(c)) {
            out += c;
            continue;
        }
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Other control characters become two hex digits: byte 0x1B is written as \x1b.
                out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
        }
    }
}

}  // namespace

Logger::Logger(std::string_view target) : m_logger(log_system().get(target)) {}

const std::string& Logger::target() const {
    return m_logger->name();
}

bool Logger::enabled(LogLevel level) const {
    return m_logger->should_log(to_spdlog(level));
}

// Fields follow the message as " name=value". Message and values are escaped, names are written as
// given, so they must be plain text. A message "a", line feed, "b" with field k of value v gives
// "a\nb k=v" on one line, the \n being two visible characters.
void Logger::write(LogLevel level, std::string_view message, LogFields fields) const {
    if (fields.size() == 0 && !has_control_character(message)) {
        // Passed as a plain string view, not as a format string, so braces in the message are
        // printed as they stand.
        m_logger->log(to_spdlog(level), spdlog::string_view_t(message.data(), message.size()));
        return;
    }
    std::string text;
    text.reserve(message.size());
    append_escaped(text, message);
    for (const auto& field : fields) {
        text += ' ';
        text += field.name;
        text += '=';
        append_escaped(text, field.value);
    }
    m_logger->log(to_spdlog(level), spdlog::string_view_t(text.data(), text.size()));
}

// The source becomes inactive, so just one guard stops the outputs.
LogGuard::LogGuard(LogGuard&& other) noexcept : m_active(std::exchange(other.m_active, false)) {}

LogGuard& LogGuard::operator=(LogGuard&& other) noexcept {
    if (this != &other) {
        this->~LogGuard();
        m_active = std::exchange(other.m_active, false);
    }
    return *this;
}

LogGuard::~LogGuard() {
    if (!m_active) return;
    m_active = false;
    std::shared_ptr<DailyUtcFileSink> file;
    std::shared_ptr<ConsoleSink> console;
    {
        // The lock is held only for the copies: the warning below makes a Logger, which takes this
        // same mutex and would deadlock if it were still held.
        std::lock_guard lock(log_system().mutex);
        file = log_system().file;
        console = log_system().console;
    }
    // The console first, within its bound; then the file, which takes every line, says what the console
    // lost.
    if (console) {
        console->stop();
        if (const auto dropped = console->dropped_lines(); dropped > 0)
            Logger("halvenport::base::logging").warn("Console output was lost: {} lines dropped", dropped);
    }
    if (file) file->stop();
}

LogGuard init_logging() {
    const auto dir = logs_dir();
    std::error_code ignored;
    // A failure here needs no handling of its own, because opening the log file below then fails
    // and is reported.
    std::filesystem::create_directories(dir, ignored);

    auto filter = LogFilter::default_filter();
    if (auto text = env_text(kLogFilterVariable)) {
        // Text that does not parse leaves the default filter in place.
        if (auto parsed = LogFilter::parse(*text)) filter = std::move(*parsed);
    }

    auto file = DailyUtcFileSink::open(dir, "halvenport.log");
    if (!file) {
        // Without a log file the launcher still runs, logging to the console only.
        std::fprintf(stderr, "initializing rolling file appender failed: %s\n", file.error().message().c_str());
    }
    install(std::move(filter), file ? std::move(*file) : nullptr, ConsoleSink::open());
    // Comes after install, so the handlers find g_crash_fd and g_crash_record_enabled already set.
    install_crash_handlers();
    Logger("halvenport::base::logging")
        .info({{"version", std::string(kVersion)}, {"log_dir", dir.string()}},
              "Halvenport logging initialized successfully");
    return LogGuard(true);
}

// Unlike init_logging, this takes the filter as given, neither creates the directory nor installs
// crash handlers, and carries on without a file, unreported, when it cannot be opened.
LogGuard init_logging_at(const std::filesystem::path& dir, const LogFilter& filter, bool console, int console_fd) {
    auto file = DailyUtcFileSink::open(dir, "halvenport.log");
    install(filter, file ? std::move(*file) : nullptr, console ? ConsoleSink::open(console_fd) : nullptr);
    return LogGuard(true);
}

void log_panic(std::string_view location, std::string_view payload) {
    // The target must stay the one install tests for g_crash_record_enabled, so that one filter
    // directive governs both kinds of crash record.
    Logger("crash_handler")
        .error({{"location", std::string(location)}, {"payload", std::string(payload)}},
               "CRITICAL FATAL PANIC: Application encountered an unhandled panic at {}: {}", location, payload);
}

void flush_logs() {
    for (const auto& sink : queued_sinks()) sink->flush();
}

std::shared_ptr<DailyUtcFileSink> log_file_sink() {
    std::lock_guard lock(log_system().mutex);
    return log_system().file;
}

std::string log_file_name_for(std::chrono::system_clock::time_point when) {
    // The prefix must match the one the init functions open, or the name would point to a file
    // that is never written.
    return log_file_name("halvenport.log", utc_day_of(when));
}

}  // namespace halvenport::base

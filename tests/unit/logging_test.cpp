#include "base/logging.hpp"
#include "base/console_sink.hpp"
#include "base/log_sink.hpp"
#include "poll.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spdlog/details/log_msg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

namespace hb = halvenport::base;
namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

fs::path make_temp_dir() {
    std::string templ = (fs::temp_directory_path() / "hp-log-XXXXXX").string();
    return mkdtemp(templ.data());
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

spdlog::details::log_msg message_at(system_clock::time_point when, std::string_view text) {
    spdlog::details::log_msg msg(spdlog::source_loc{}, "halvenport", spdlog::level::info,
                                 spdlog::string_view_t(text.data(), text.size()));
    msg.time = when;
    return msg;
}

}  // namespace

TEST(LogFileName, UsesTheUtcDate) {
    const auto late = sys_days{2026y / December / 31} + 23h + 59min + 59s;
    EXPECT_EQ(hb::log_file_name_for(late), "halvenport.log.2026-12-31");
    EXPECT_EQ(hb::log_file_name_for(late + 2s), "halvenport.log.2027-01-01");
}

TEST(DailyUtcFileSink, RollsToANewFileAtUtcMidnight) {
    const auto dir = make_temp_dir();
    auto sink = hb::DailyUtcFileSink::open(dir, "halvenport.log");
    ASSERT_TRUE(sink) << sink.error().message();
    (*sink)->set_pattern("%v");
    const auto midnight = sys_days{2030y / March / 5};
    (*sink)->log(message_at(midnight - 1s, "before"));
    (*sink)->log(message_at(midnight + 1s, "after"));
    (*sink)->flush();
    EXPECT_EQ(read_all(dir / "halvenport.log.2030-03-04"), "before\n");
    EXPECT_EQ(read_all(dir / "halvenport.log.2030-03-05"), "after\n");
    fs::remove_all(dir);
}

TEST(DailyUtcFileSink, UnwritableDirectoryFailsAtOpen) {
    EXPECT_FALSE(hb::DailyUtcFileSink::open("/proc/no-such-dir", "halvenport.log"));
}

namespace {

// An output nobody reads yet, behind one of the queued sinks: a FIFO in place of today's file, or the
// pipe the console writes to. `close_after` is the write end the sink does not own (-1: none).
struct StalledOutput {
    std::shared_ptr<hb::QueuedLineSink> sink;
    int reader = -1;
    int close_after = -1;
};

struct StalledSinkCase {
    const char* name;
    StalledOutput (*open)(const fs::path& dir, std::size_t queue_limit);
};

StalledOutput stalled_file(const fs::path& dir, std::size_t queue_limit) {
    const auto path = dir / hb::log_file_name("halvenport.log", hb::utc_day_of(system_clock::now()));
    if (mkfifo(path.c_str(), 0600) != 0) return {};
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    auto sink = hb::DailyUtcFileSink::open(dir, "halvenport.log", queue_limit);
    if (!sink) return {};
    return {std::move(*sink), reader, -1};
}

StalledOutput stalled_console(const fs::path&, std::size_t queue_limit) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {};
    // Its stop writes what is queued however loaded the machine is.
    return {hb::ConsoleSink::open(ends[1], queue_limit, std::chrono::hours(1)), ends[0], ends[1]};
}

// Reads `fd` until every write end is closed.
std::string read_until_closed(int fd) {
    fcntl(fd, F_SETFL, 0);
    std::string received;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(n));
    return received;
}

}  // namespace

class QueuedSinks : public ::testing::TestWithParam<StalledSinkCase> {};

// A stalled writer must never block the emitting thread: a full queue drops the newest lines and counts
// them, and what is written keeps its order.
TEST_P(QueuedSinks, FullQueueDropsNewLines) {
    const auto dir = make_temp_dir();
    auto output = GetParam().open(dir, 4);
    ASSERT_TRUE(output.sink);
    ASSERT_GE(output.reader, 0);
    output.sink->set_pattern("%v");
    const std::string padding(1000, 'x');
    constexpr int kLines = 4000;  // far more than the pipe and the queue hold together
    for (int i = 0; i < kLines; ++i)
        output.sink->log(message_at(system_clock::now(), std::to_string(i) + " " + padding));
    EXPECT_GT(output.sink->dropped_lines(), 0u);

    std::string received;
    std::thread drain([&] { received = read_until_closed(output.reader); });
    output.sink->stop();
    const auto dropped = output.sink->dropped_lines();
    output.sink.reset();  // a file sink closes its write end here
    if (output.close_after >= 0) close(output.close_after);
    drain.join();
    close(output.reader);

    std::istringstream lines(received);
    std::string line;
    int count = 0;
    int last = -1;
    while (std::getline(lines, line)) {
        const int number = std::stoi(line.substr(0, line.find(' ')));
        ASSERT_GT(number, last) << "lines arrive in order";
        last = number;
        ++count;
    }
    EXPECT_EQ(static_cast<std::size_t>(count) + dropped, static_cast<std::size_t>(kLines));
    // The writer was stalled when the last lines came: those new lines are the ones lost.
    EXPECT_LT(last, kLines - 1);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(FileAndConsole, QueuedSinks,
                         ::testing::Values(StalledSinkCase{"File", stalled_file},
                                           StalledSinkCase{"Console", stalled_console}),
                         [](const auto& test) { return std::string(test.param.name); });

// A pipe shrunk to one page and filled: any write to it waits until the test reads.
struct FullPipe {
    FullPipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return;
        reader = ends[0];
        writer = ends[1];
        if (fcntl(writer, F_SETPIPE_SZ, 4096) <= 0 || fcntl(writer, F_SETFL, O_NONBLOCK) != 0) return;
        for (const std::size_t block : {std::size_t{512}, std::size_t{1}}) {
            const std::string bytes(block, 'p');
            while (write(writer, bytes.data(), block) > 0) filled += block;
        }
        full = errno == EAGAIN && fcntl(writer, F_SETFL, 0) == 0;
    }
    ~FullPipe() {
        close_writer();
        if (reader >= 0) close(reader);
    }
    void close_writer() {
        if (writer >= 0) close(std::exchange(writer, -1));
    }

    int reader = -1;
    int writer = -1;
    std::size_t filled = 0;
    bool full = false;
};

constexpr int kConsoleLines = 200;

void log_console_lines() {
    const hb::Logger logger("halvenport::library");
    for (int i = 0; i < kConsoleLines; ++i) logger.info("Achievements not loaded: not found {}", i);
}

// The console's text after `skip` bytes holds the lines of log_console_lines, coloured, in order.
void expect_console_lines(const std::string& received, std::size_t skip) {
    ASSERT_GE(received.size(), skip);
    std::istringstream lines(received.substr(skip));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        EXPECT_NE(line.find("\x1b[32m INFO\x1b[m halvenport::library: Achievements not loaded: not found " +
                            std::to_string(count)),
                  std::string::npos)
            << line;
        ++count;
    }
    EXPECT_EQ(count, kConsoleLines) << "every line, once the console takes them";
}

// Whether a thread of this process has the name.
bool has_thread_named(std::string_view name) {
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        auto comm = read_all(task.path() / "comm");
        if (!comm.empty() && comm.back() == '\n') comm.pop_back();
        if (comm == name) return true;
    }
    return false;
}

// Reads `fd` until `lines` line ends have come, or nothing has for a minute.
std::string read_lines(int fd, int lines) {
    fcntl(fd, F_SETFL, 0);
    std::string received;
    char buffer[65536];
    while (std::count(received.begin(), received.end(), '\n') < lines) {
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        if (poll(&ready, 1, 60'000) <= 0) break;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        received.append(buffer, static_cast<size_t>(n));
    }
    return received;
}

// Standard output sent to a file on a busy disk, or to a pipe nobody reads: the console's write waits,
// the thread that logs must not. What was logged is written all the same once the console takes it, and
// the end of logging leaves no writer behind.
TEST(ConsoleLog, LoggingGoesOnWhileTheConsoleWaitsAndEveryLineIsWrittenOnceItReads) {
    FullPipe console;
    ASSERT_TRUE(console.full);
    const auto dir = make_temp_dir();
    auto guard = hb::init_logging_at(dir, hb::LogFilter::default_filter(), true, console.writer);
    ASSERT_TRUE(has_thread_named("log-console"));
    // The thread that logs stands for the UI thread: every call must return while the console still waits.
    auto logged = std::async(std::launch::async, log_console_lines);
    // Bounded only so that a logger stuck on the pipe fails here instead of hanging the test.
    const bool returned = logged.wait_for(60s) == std::future_status::ready;

    // Let the console go.
    const std::string received = read_lines(console.reader, kConsoleLines);
    logged.wait();
    guard = {};
    EXPECT_FALSE(has_thread_named("log-console"));
    EXPECT_TRUE(returned) << "logging waited for the console";
    EXPECT_EQ(received.substr(0, console.filled), std::string(console.filled, 'p'));
    expect_console_lines(received, console.filled);
    fs::remove_all(dir);
}

namespace {

// A console that never takes a line: the pipe nobody reads, or the pipe whose reader has gone.
struct LostConsole {
    const char* name;
    bool reader_gone;
};

}  // namespace

// A console that does not take its lines holds neither a flush nor the end of logging for more than a
// short while, and never ends the process; the file has every line and says how many the console lost.
TEST(ConsoleLog, AConsoleThatTakesNoLinesHoldsNeitherAFlushNorTheEndAndTheFileSaysWhatItLost) {
    for (const auto& c : {LostConsole{"nobody reads", false}, LostConsole{"the reader has gone", true}}) {
        SCOPED_TRACE(c.name);
        FullPipe console;
        ASSERT_TRUE(console.full);
        if (c.reader_gone) close(std::exchange(console.reader, -1));
        const auto dir = make_temp_dir();
        const auto file = dir / hb::log_file_name_for(system_clock::now());
        auto guard = hb::init_logging_at(dir, hb::LogFilter::default_filter(), true, console.writer);
        log_console_lines();

        // Runs `step` on a thread of its own; false when it has not returned after a generous wait, and
        // then the console is let go, so that the test fails instead of hanging.
        const auto returns = [&](std::function<void()> step) {
            auto done = std::async(std::launch::async, std::move(step));
            if (done.wait_for(30s) == std::future_status::ready) return true;
            if (console.reader >= 0) (void)read_lines(console.reader, kConsoleLines);
            done.wait();
            return false;
        };
        const bool flushed = returns([] { hb::flush_logs(); });
        const auto after_flush = read_all(file);
        const bool ended = returns([&] { guard = {}; });
        ASSERT_TRUE(flushed) << "the flush waited for the console";
        ASSERT_TRUE(ended) << "the end of logging waited for the console";

        std::istringstream lines(read_all(file));
        std::string line;
        std::string last;
        int count = 0;
        while (std::getline(lines, line)) {
            if (line.find("Achievements not loaded: not found " + std::to_string(count)) != std::string::npos) ++count;
            last = line;
        }
        EXPECT_EQ(count, kConsoleLines) << "the file has every line";
        EXPECT_NE(after_flush.find("not found " + std::to_string(kConsoleLines - 1) + "\n"), std::string::npos)
            << "the flush waited for the file";
        EXPECT_NE(last.find(" WARN "), std::string::npos) << last;
        EXPECT_TRUE(last.ends_with(
            "halvenport::base::logging: Console output was lost: " + std::to_string(kConsoleLines) + " lines dropped"))
            << last;

        // A writer left in its write ends once the write fails, and touches nothing of the sink's.
        if (console.reader >= 0) close(std::exchange(console.reader, -1));
        EXPECT_TRUE(halvenport::test::poll_until([] { return !has_thread_named("log-console"); }, 60s));
        fs::remove_all(dir);
    }
}

TEST(Logger, FiltersWritesFieldsAndKeepsColourOutOfTheFile) {
    const auto dir = make_temp_dir();
    {
        auto guard = hb::init_logging_at(dir, hb::LogFilter::default_filter(), false);
        hb::Logger("halvenport::lifecycle").debug({{"reason", "tray"}}, "closing {}", 1);
        hb::Logger("boost::beast").debug("library chatter");
        hb::Logger("qt.qpa.clipboard").info("clipboard chatter");
        hb::flush_logs();
    }
    const auto text = read_all(dir / hb::log_file_name_for(system_clock::now()));
    EXPECT_NE(text.find(" DEBUG "), std::string::npos);
    EXPECT_NE(text.find("halvenport::lifecycle: closing 1 reason=tray\n"), std::string::npos);
    EXPECT_EQ(text.find("library chatter"), std::string::npos);
    EXPECT_EQ(text.find("clipboard chatter"), std::string::npos);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    fs::remove_all(dir);
}

// Threads of earlier work (a detached connection's, say) still log while logging is set up again, as each
// test of a suite does: every line goes to the outputs of its moment and none to a freed one.
TEST(Logger, LinesWrittenWhileLoggingIsSetUpAgainReachTheOutputsOfTheirMoment) {
    std::atomic<bool> done = false;
    std::atomic<int> written = 0;
    std::thread writer([&] {
        const hb::Logger log("halvenport::test");
        while (!done.load() || written.load() < 1000) {
            log.info({{"n", std::to_string(written.load())}}, "a line of earlier work");
            written.fetch_add(1);
        }
    });
    std::vector<fs::path> dirs;
    for (int round = 0; round < 20; ++round) {
        dirs.push_back(make_temp_dir());
        auto guard = hb::init_logging_at(dirs.back(), hb::LogFilter::default_filter(), false);
        const int seen = written.load();
        while (written.load() < seen + 50) std::this_thread::yield();
    }
    done = true;
    writer.join();
    {
        auto guard = hb::init_logging_at(dirs.back(), hb::LogFilter::default_filter(), false);
        hb::Logger("halvenport::test").info("after the writer");
        hb::flush_logs();
    }
    EXPECT_NE(read_all(dirs.back() / hb::log_file_name_for(system_clock::now())).find("after the writer"),
              std::string::npos);
    for (const auto& dir : dirs) fs::remove_all(dir);
}

TEST(Logger, ControlCharactersFromOutsideCannotStartALineOfTheirOwn) {
    const auto dir = make_temp_dir();
    {
        auto guard = hb::init_logging_at(dir, hb::LogFilter::default_filter(), false);
        const hb::Logger logger("halvenport::core::social");
        // A display name and an error body as a hostile server might send them.
        logger.warn({{"name", "eve\n2026-01-01T00:00:00.000000Z  INFO 1 halvenport::core::auth: forged"},
                     {"body", std::string("a\rb\tc\x1b[31md\x7f\0e", 14)}},
                    "request failed: {}", "line one\nline two");
        logger.info("plain message without fields\r\n");
        hb::flush_logs();
    }
    const auto text = read_all(dir / hb::log_file_name_for(system_clock::now()));
    EXPECT_NE(text.find("halvenport::core::social: request failed: line one\\nline two "
                        "name=eve\\n2026-01-01T00:00:00.000000Z  INFO 1 halvenport::core::auth: forged "
                        "body=a\\rb\\tc\\x1b[31md\\x7f\\x00e\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("halvenport::core::social: plain message without fields\\r\\n\n"), std::string::npos) << text;
    // Two records, two lines: nothing forged a third.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    fs::remove_all(dir);
}

class CrashRecord : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "fast");
        m_dir = make_temp_dir();
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string log_text() const { return read_all(m_dir / hb::log_file_name_for(system_clock::now())); }

    // Runs in the forked child: full logging with its crash handlers, into the test's directory.
    void start_logging() const {
        setenv("HALVENPORT_LOGS_DIR", m_dir.c_str(), 1);
        unsetenv(hb::kLogFilterVariable);
        static hb::LogGuard guard;
        guard = hb::init_logging();
    }

    fs::path m_dir;
};

TEST_F(CrashRecord, FatalSignalWritesTheRecordAndReRaises) {
    EXPECT_EXIT(
        {
            start_logging();
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "CRITICAL FATAL PANIC: .* fatal signal SIGSEGV");
    const auto text = log_text();
    EXPECT_NE(text.find("ERROR crash_handler: CRITICAL FATAL PANIC: Application encountered an unhandled panic at "
                        "<unknown>: fatal signal SIGSEGV"),
              std::string::npos)
        << text;
}

// After the daily roll closed the start-up file, its descriptor number is free for any file the launcher
// opens next; a crash record must go to the new day's file, never to that one.
TEST_F(CrashRecord, AfterTheDailyRollTheRecordGoesToTheNewDaysFile) {
    const auto next_day = floor<days>(system_clock::now()) + days{1} + 1s;
    const auto other = m_dir / "settings.json.tmp";
    EXPECT_EXIT(
        {
            start_logging();
            auto file = hb::log_file_sink();
            const int first = file->current_fd();
            file->log(message_at(next_day, "after midnight"));
            file->flush();
            // Another file takes the number the first day's file had.
            const int opened = open(other.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (opened != first) dup2(opened, first);
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "CRITICAL FATAL PANIC: .* fatal signal SIGSEGV");
    EXPECT_EQ(read_all(other), "");
    const auto next_text = read_all(m_dir / hb::log_file_name_for(next_day));
    EXPECT_NE(next_text.find("after midnight"), std::string::npos) << next_text;
    EXPECT_NE(next_text.find("ERROR crash_handler: CRITICAL FATAL PANIC: Application encountered an unhandled panic "
                             "at <unknown>: fatal signal SIGSEGV"),
              std::string::npos)
        << next_text;
}

TEST_F(CrashRecord, UncaughtExceptionIsLoggedOnceThenAborts) {
    EXPECT_EXIT(
        {
            start_logging();
            std::thread([] { throw std::runtime_error("boom"); }).join();
        },
        ::testing::KilledBySignal(SIGABRT), "what\\(\\): +boom");
    const auto text = log_text();
    const auto first = text.find("CRITICAL FATAL PANIC");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("location=<unknown> payload=boom"), std::string::npos);
    EXPECT_EQ(text.find("CRITICAL FATAL PANIC", first + 1), std::string::npos) << "one record only";
}

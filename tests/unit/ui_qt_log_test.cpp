#include "ui/qt_log.hpp"

#include "base/logging.hpp"
#include "test_env.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QtGlobal>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Where the child's console and log file are.
fs::path g_console;
fs::path g_log_file;

// Called from the abort's signal handler: only open, read and memory search.
bool holds_fatal_line(const fs::path& path) {
    static char text[1 << 16];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    static constexpr char kLine[] = "qt: the scene graph could not start";
    return n > 0 && ::memmem(text, static_cast<std::size_t>(n), kLine, sizeof kLine - 1) != nullptr;
}

// Runs when Qt aborts after its fatal message: what is written by then is what the user sees of it.
void on_abort(int) {
    std::_Exit(holds_fatal_line(g_console) && holds_fatal_line(g_log_file) ? 0 : 1);
}

}  // namespace

// Qt ends the process right after its fatal message: the console and the file carry that message, though
// both are written by threads of their own.
TEST(QtLog, AFatalMessageIsWrittenBeforeQtEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const halvenport::test::TempDir dir;
    g_console = dir.path() / "stdout.txt";
    g_log_file = dir.path() / halvenport::base::log_file_name_for(std::chrono::system_clock::now());
    EXPECT_EXIT(
        {
            const int console = open(g_console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            static auto guard = halvenport::base::init_logging_at(
                dir.path(), halvenport::base::LogFilter::default_filter(), true, console);
            halvenport::ui::route_qt_messages_to_log();
            std::signal(SIGABRT, on_abort);
            qFatal("the scene graph could not start");
        },
        ::testing::ExitedWithCode(0), "");
}

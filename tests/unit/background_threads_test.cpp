#include "base/background_threads.hpp"
#include "poll.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <future>

namespace hb = halvenport::base;

namespace {

// Threads that end by themselves are joined as new ones start, so they never pile up.
TEST(BackgroundThreads, ThreadsThatEndedAreNotCountedAsRunning) {
    const unsigned before = hb::running_background_threads();
    for (int i = 0; i < 20; ++i) {
        std::promise<void> ran;
        ASSERT_TRUE(hb::start_background_thread("test-short", [&ran] { ran.set_value(); }));
        ran.get_future().wait();
    }
    // Every body has returned; each thread marks itself ended just after, which a loaded machine delays.
    EXPECT_TRUE(halvenport::test::poll_until([&] { return hb::running_background_threads() <= before; }))
        << hb::running_background_threads() << " still counted, " << before << " before";
}

// Stopping calls each stop of a thread that still runs, joins them all and refuses later starts. Process-wide
// and for good, so it runs in a child of its own.
TEST(BackgroundThreads, StopEndsABlockedListenerAndJoinsEveryThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A thread blocked reading a socket, as a listener or a connection is; the stop shuts it down.
            int pair[2];
            if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) std::_Exit(2);
            std::atomic<bool> returned = false;
            std::promise<void> reading;
            const bool started = hb::start_background_thread(
                "test-reader",
                [&] {
                    reading.set_value();
                    char byte = 0;
                    (void)::read(pair[0], &byte, 1);
                    returned = true;
                },
                [fd = pair[0]] { ::shutdown(fd, SHUT_RDWR); });
            if (!started) std::_Exit(3);
            reading.get_future().wait();
            hb::stop_background_threads();
            if (!returned || hb::running_background_threads() != 0) std::_Exit(5);
            if (hb::start_background_thread("test-late", [] {})) std::_Exit(6);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

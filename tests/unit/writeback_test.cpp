#include "core/content/writeback.hpp"
#include "sync_calls.hpp"
#include "test_env.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace halvenport::core::content {
namespace {

constexpr std::uint64_t kMiB = 1u << 20;

// How far from its start a file's waits have reached, checking that they go forward without gaps.
std::uint64_t waited_through(const std::vector<test::SyncCall>& calls, const std::string& path, std::uint64_t from) {
    std::uint64_t waited = from;
    for (const auto& call : calls) {
        if (call.kind != test::SyncCall::Kind::Waited || call.path != path) continue;
        EXPECT_EQ(static_cast<std::uint64_t>(call.offset), waited);
        EXPECT_GT(call.length, 0);
        waited = static_cast<std::uint64_t>(call.offset + call.length);
    }
    return waited;
}

// However fast a file is written, at no moment are more than a few of its windows not yet on the disk:
// the writer waits for the older ones, so the final flush finds only the last few.
TEST(WritebackWindow, TheWriterWaitsForItsOlderWindowsSoOnlyTheLastFewAreLeftUnwritten) {
    constexpr std::uint64_t kLeftAtMost = (WritebackWindow::kWindowsInFlight + 1) * WritebackWindow::kWindowBytes;
    struct Case {
        const char* name;
        std::uint64_t resumed;  // already in the file when the window starts following it
        std::uint64_t size;
    };
    for (const auto& c : {Case{"a new file", 0, 48 * kMiB}, Case{"a resumed file", 13 * kMiB, 60 * kMiB},
                          Case{"a file of a few windows", 0, kLeftAtMost}}) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = (dir.path() / "file.bin").string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string piece(kMiB / 2 + 4093, 'x');  // pieces that straddle the windows' ends
        std::uint64_t written = 0;
        auto write_piece = [&](std::uint64_t bytes) {
            ASSERT_EQ(::write(fd, piece.data(), bytes), static_cast<ssize_t>(bytes));
            written += bytes;
        };
        while (written < c.resumed) write_piece(std::min<std::uint64_t>(piece.size(), c.resumed - written));

        test::start_recording_syncs();
        WritebackWindow window(fd, c.resumed);
        while (written < c.size) {
            const std::uint64_t bytes = std::min<std::uint64_t>(piece.size(), c.size - written);
            write_piece(bytes);
            window.wrote(bytes);
            EXPECT_LE(written - waited_through(test::recorded_syncs(), path, c.resumed), kLeftAtMost) << written;
        }
        window.finish();
        const auto calls = test::stop_recording_syncs();
        ::close(fd);

        EXPECT_GE(waited_through(calls, path, c.resumed), c.size - kLeftAtMost);
        // The rest is on its way to the disk when the file is complete.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().kind, test::SyncCall::Kind::Writeback);
        EXPECT_EQ(calls.back().path, path);
        EXPECT_EQ(calls.back().length, 0);
    }
}

// A quit must not wait for a slow disk: a stop requested while the writer waits for its older windows ends
// the wait within a slice of the window, and a later write waits for nothing more.
TEST(WritebackWindow, AStopDuringAWaitForTheDiskEndsTheWaitWithinASlice) {
    test::TempDir dir;
    const std::string path = (dir.path() / "file.bin").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    std::stop_source stop;
    test::start_recording_syncs({}, [&](const test::SyncCall& call) {
        if (call.path == path) stop.request_stop();
    });
    WritebackWindow window(fd, 0, stop.get_token());
    const std::string piece(WritebackWindow::kWindowBytes, 'x');
    for (std::uint64_t i = 0; i < WritebackWindow::kWindowsInFlight + 3; ++i) {
        ASSERT_EQ(::write(fd, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
        window.wrote(piece.size());
    }
    window.finish();
    const auto calls = test::stop_recording_syncs();
    ::close(fd);

    EXPECT_TRUE(stop.stop_requested());
    EXPECT_EQ(std::ranges::count_if(calls, [&](const auto& call) { return call.kind == test::SyncCall::Kind::Waited; }),
              1);
    EXPECT_EQ(waited_through(calls, path, 0), WritebackWindow::kWaitSliceBytes);
}

}  // namespace
}  // namespace halvenport::core::content

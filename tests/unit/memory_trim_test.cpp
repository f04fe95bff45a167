/*
 * Hides windows and reports pictures as drawn or dropped, then counts the memory trims that
 * follow. A trim is first pending and runs later from the event loop, so events close together
 * share one, and the tests wait before counting.
 */
#include "app/memory_trim.hpp"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

TEST(MemoryTrim, HidingWindowsGivesTheirMemoryBackOnceAfterTheLastOne) {
    halvenport::app::MemoryTrim trim;
    QWindow first;
    QWindow second;
    first.show();
    second.show();
    EXPECT_EQ(trim.trims(), 0);  // showing frees nothing
    first.hide();
    second.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return trim.trims() > 0; }));
    EXPECT_EQ(trim.trims(), 1);  // both windows hidden together: one trim
}

TEST(MemoryTrim, StartUpTrimsOnceAfterTheFirstPageHasDrawnItsPictures) {
    halvenport::app::MemoryTrim trim;
    for (int i = 0; i < 5; ++i) trim.picture_drawn();
    EXPECT_TRUE(QTest::qWaitFor([&] { return trim.trims() > 0; }));
    EXPECT_EQ(trim.trims(), 1);  // the pictures drawn together: one trim
    // Pictures drawn later, on other pages, are no start-up.
    trim.picture_drawn();
    EXPECT_FALSE(trim.trim_pending());
}

TEST(MemoryTrim, LeavingAPageOfManyPicturesTrims) {
    struct Case {
        int dropped;
        int trims;
    };
    // One picture below the threshold must not even schedule a trim; 30 must cause exactly one.
    for (const Case c : {Case{halvenport::app::MemoryTrim::kManyPictures - 1, 0}, Case{30, 1}}) {
        halvenport::app::MemoryTrim trim;
        for (int i = 0; i < c.dropped; ++i) trim.picture_dropped();
        // Checked before the event loop runs, while a scheduled trim is still waiting.
        EXPECT_EQ(trim.trim_pending(), c.trims > 0) << c.dropped << " pictures dropped";
        if (c.trims > 0) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return trim.trims() > 0; }));
        }
        EXPECT_EQ(trim.trims(), c.trims) << c.dropped << " pictures dropped";
    }
}

}  // namespace

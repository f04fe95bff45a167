#include "app/memory_trim.hpp"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

TEST(MemoryTrim, HidingWindowsGivesTheirMemoryBackOnceAfterTheLastOne) {
    halvenport::MemoryTrim trim;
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

}  // namespace

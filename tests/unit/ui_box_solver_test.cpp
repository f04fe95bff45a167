/*
 * Checks the arithmetic that lays out a row or column of cells in one dimension. A table of named
 * cases runs through solve_box, which turns cell limits, a box size, padding, spacing and an
 * alignment into one position and size per cell. Separate tests cover how the limits of several
 * cells combine into limits for their box, along and across its direction, and how a cell gets its
 * cross size. The calls take literal numbers and need no window.
 */
#include "ui/box_solver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace halvenport::ui;

constexpr double inf = kUnbounded;

// One row of the table below. Positions in `expected` count from the outer edge of the box, so the
// first cell of a box with a leading padding of 16 starts at 16.
struct BoxCase {
    // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    // A preferred size is first brought within its limits: 500 with a maximum of 100 counts as
    // 100. If the maximum lies below the minimum, the minimum wins, so {40, 0, 10, 1} comes out as
    // 40.
    std::vector<BoxCell> cells;
    // The whole length, padding included. In PaddingAndSpacing, 200 less 16 and 14 of padding, 12
    // of spacing and a fixed cell of 50 leaves 108 for the stretching cell.
    double size;
    BoxPadding padding;
    double spacing;
    // Decides where spare room goes. With two cells of 10 in 100, space_around gives 40 to each
    // cell, half on either side, so they start at 20 and 70. With stretch, a cell that reaches its
    // maximum passes the rest on: one capped at 10 leaves 90 to its neighbour.
    BoxAlignment alignment;
    std::vector<BoxSpan> expected;
};

// Found by GoogleTest through the argument's namespace, so it must stay beside BoxCase. Failures
// then show the case's name instead of its raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class BoxSolve : public testing::TestWithParam<BoxCase> {};

TEST_P(BoxSolve, PlacesCells) {
    const auto& c = GetParam();
    // When room is short, cells shrink in proportion to preferred minus minimum. Preferred sizes
    // of 100 and 100 with minimums 0 and 50 in a box of 125 lack 75, so they give up 50 and 25.
    // Below the sum of the minimums nothing shrinks further and the last cells run past the end of
    // the box.
    const auto spans = solve_box(c.cells, c.size, c.padding, c.spacing, c.alignment);
    // Stops here on a mismatch, because the loop indexes both lists with the same counter.
    ASSERT_EQ(spans.size(), c.expected.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // A tolerance is needed because shares such as 70 / 3 have no exact binary form.
        EXPECT_NEAR(spans[i].position, c.expected[i].position, 1e-6) << "cell " << i;
        EXPECT_NEAR(spans[i].size, c.expected[i].size, 1e-6) << "cell " << i;
    }
}

// {minimum, preferred, maximum, stretch}
INSTANTIATE_TEST_SUITE_P(
    Table, BoxSolve,
    testing::Values(
        BoxCase{"NoCells", {}, 100, {}, 4, BoxAlignment::stretch, {}},
        BoxCase{"StartKeepsPreferredSizes",
                {{0, 10, inf, 0}, {0, 20, inf, 0}},
                100,
                {},
                5,
                BoxAlignment::start,
                {{0, 10}, {15, 20}}},
        BoxCase{"EndPacksAtTheEnd",
                {{0, 10, inf, 0}, {0, 20, inf, 0}},
                100,
                {},
                5,
                BoxAlignment::end,
                {{65, 10}, {80, 20}}},
        BoxCase{"CenterSplitsTheRest",
                {{0, 10, inf, 0}, {0, 20, inf, 0}},
                100,
                {},
                10,
                BoxAlignment::center,
                {{30, 10}, {50, 20}}},
        BoxCase{"SpaceBetweenPinsBothEnds",
                {{0, 10, inf, 0}, {0, 10, inf, 0}, {0, 10, inf, 0}},
                100,
                {},
                0,
                BoxAlignment::space_between,
                {{0, 10}, {45, 10}, {90, 10}}},
        BoxCase{"SpaceBetweenWithOneCellStaysAtStart",
                {{0, 10, inf, 0}},
                100,
                {5, 5},
                0,
                BoxAlignment::space_between,
                {{5, 10}}},
        BoxCase{"SpaceAroundHalfSharesAtTheEnds",
                {{0, 10, inf, 0}, {0, 10, inf, 0}},
                100,
                {},
                0,
                BoxAlignment::space_around,
                {{20, 10}, {70, 10}}},
        BoxCase{"SpaceEvenlyEqualShares",
                {{0, 10, inf, 0}, {0, 10, inf, 0}},
                90,
                {},
                0,
                BoxAlignment::space_evenly,
                {{70.0 / 3, 10}, {2 * 70.0 / 3 + 10, 10}}},
        BoxCase{"StretchSharesByStretch",
                {{0, 0, inf, 1}, {0, 0, inf, 3}},
                100,
                {},
                0,
                BoxAlignment::stretch,
                {{0, 25}, {25, 75}}},
        BoxCase{"StretchNeverPastMaximumAndRedistributes",
                {{0, 0, 10, 1}, {0, 0, inf, 1}},
                100,
                {},
                0,
                BoxAlignment::stretch,
                {{0, 10}, {10, 90}}},
        BoxCase{"StretchWithoutStretchableCellsLeavesRestAtEnd",
                {{0, 10, inf, 0}, {0, 10, inf, 0}},
                100,
                {},
                0,
                BoxAlignment::stretch,
                {{0, 10}, {10, 10}}},
        BoxCase{"PaddingAndSpacing",
                {{0, 0, inf, 1}, {50, 50, 50, 0}},
                200,
                {16, 14},
                12,
                BoxAlignment::stretch,
                {{16, 108}, {136, 50}}},
        BoxCase{"ShrinksTowardsMinimumsByRoom",
                {{0, 100, inf, 0}, {50, 100, inf, 0}},
                125,
                {},
                0,
                BoxAlignment::start,
                {{0, 100 - 75.0 * 100 / 150}, {100 - 75.0 * 100 / 150, 100 - 75.0 * 50 / 150}}},
        BoxCase{"BelowMinimumsOverflowAtTheEnd",
                {{48, 48, 48, 0}, {48, 48, 48, 0}, {0, 0, inf, 1}},
                80,
                {16, 16},
                12,
                BoxAlignment::stretch,
                {{16, 48}, {76, 48}, {136, 0}}},
        BoxCase{"PreferredKeptWithinLimits",
                {{32, 0, 32, 1}, {0, 500, 100, 0}},
                300,
                {},
                0,
                BoxAlignment::start,
                {{0, 32}, {32, 100}}},
        BoxCase{"MaximumBelowMinimumCountsAsMinimum", {{40, 0, 10, 1}}, 100, {}, 0, BoxAlignment::stretch, {{0, 40}}},
        // A 208 px library row: padding 8/12, spacing 10, a 32 px icon cell (stretch 1, max 32) and
        // the text column (stretch 1): the texts get 146 px at x 50.
        BoxCase{"LibraryRow",
                {{32, 0, 32, 1}, {0, 0, inf, 1}},
                208,
                {8, 12},
                10,
                BoxAlignment::stretch,
                {{8, 32}, {50, 146}}},
        // The store drop-down's column: entry, entry, separator, entry from the top.
        BoxCase{"StoreDropdownColumn",
                {{28, 28, 28, 0}, {28, 28, 28, 0}, {1, 1, 1, 0}, {28, 28, 28, 0}},
                110,
                {6, 6},
                2,
                BoxAlignment::start,
                {{6, 28}, {36, 28}, {66, 1}, {69, 28}}},
        // The main window at its minimum height: 72 px top bar, the page area, 50 px bottom bar.
        BoxCase{"MainColumnAtMinimumHeight",
                {{72, 72, 72, 0}, {0, 0, inf, 1}, {50, 36, 50, 0}},
                580,
                {},
                0,
                BoxAlignment::stretch,
                {{0, 72}, {72, 458}, {530, 50}}}),
    [](const testing::TestParamInfo<BoxCase>& param_info) { return param_info.param.name; });

// The minimum is 10 + 5 for the cells, 6 for the single gap and 3 + 4 of padding, 28 in all; the
// preferred size is 20 + 5 + 6 + 7 = 38. One unbounded cell makes the whole box unbounded.
TEST(BoxConstraintsAlong, SumsCellsSpacingAndPadding) {
    const std::vector<BoxCell> cells{{10, 20, 30, 0}, {5, 5, inf, 1}};
    const auto c = constraints_along(cells, {3, 4}, 6);
    EXPECT_DOUBLE_EQ(c.minimum, 28);
    EXPECT_DOUBLE_EQ(c.preferred, 38);
    EXPECT_EQ(c.maximum, inf);
}

// Cells lie side by side here, so they share one extent and spacing plays no part. The largest
// minimum is 30, plus 2 of padding gives 32. The largest preferred size, 25, is below that minimum
// and is raised to it, and the smallest maximum gives 60 + 2 = 62.
TEST(BoxConstraintsAcross, LargestMinimumAndPreferredSmallestMaximum) {
    const std::vector<BoxCell> cells{{10, 20, 100, 0}, {30, 25, 60, 0}};
    const auto c = constraints_across(cells, {1, 1});
    EXPECT_DOUBLE_EQ(c.minimum, 32);
    EXPECT_DOUBLE_EQ(c.preferred, 32);
    EXPECT_DOUBLE_EQ(c.maximum, 62);
}

// The smallest maximum, 20, conflicts with the largest minimum, 50, and the minimum wins.
TEST(BoxConstraintsAcross, MaximumNeverBelowMinimum) {
    const std::vector<BoxCell> cells{{50, 50, 50, 0}, {0, 0, 20, 0}};
    const auto c = constraints_across(cells, {});
    EXPECT_DOUBLE_EQ(c.maximum, 50);
}

// The flag asks the cell to fill the 48 available. Filling still stops at the maximum, hence 32 in
// the first line; without it the preferred size is used, raised to the minimum where that is
// larger, so 10 becomes 20 in the last.
TEST(BoxCrossSize, FillsWithinLimitsOrTakesPreferred) {
    EXPECT_DOUBLE_EQ(cross_size({0, 32, 32, 0}, 48, true), 32);
    EXPECT_DOUBLE_EQ(cross_size({0, 10, inf, 0}, 48, true), 48);
    EXPECT_DOUBLE_EQ(cross_size({0, 10, inf, 0}, 48, false), 10);
    EXPECT_DOUBLE_EQ(cross_size({20, 10, inf, 0}, 48, false), 20);
}

}  // namespace

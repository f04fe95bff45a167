#pragma once

// The arithmetic of the box layout, free of Qt Quick so that it can be tested with tables.

#include <limits>
#include <span>
#include <vector>

namespace halvenport::ui {

inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// What one cell asks for along one axis.
struct BoxCell {
    double minimum = 0;
    double preferred = 0;
    double maximum = kUnbounded;
    double stretch = 0;
};

enum class BoxAlignment { start, end, center, stretch, space_between, space_around, space_evenly };

struct BoxSpan {
    double position = 0;
    double size = 0;
    bool operator==(const BoxSpan&) const = default;
};

struct BoxConstraints {
    double minimum = 0;
    double preferred = 0;
    double maximum = kUnbounded;
};

struct BoxPadding {
    double start = 0;
    double end = 0;
};

// Places the cells one after another in `size`:
// - every cell starts at its preferred size, kept within its minimum and maximum (a maximum
//   below the minimum counts as the minimum);
// - when they do not fit, cells shrink towards their minimums in proportion to the room each
//   has; below the sum of the minimums they keep their minimums and overflow at the end;
// - with `stretch` alignment the space left over goes to the cells with a stretch above 0, in
//   proportion to their stretch and never beyond a cell's maximum; what no cell can take stays
//   empty at the end;
// - the space still left is placed by the alignment: before the cells (end), around them
//   (center), between them (space_between; a single cell stays at the start), half a share at
//   both ends and a share between (space_around), or equal shares at both ends and between
//   (space_evenly).
std::vector<BoxSpan> solve_box(std::span<const BoxCell> cells, double size, BoxPadding padding, double spacing,
                               BoxAlignment alignment);

// A container's constraints along its axis: sums of its cells' plus spacing and padding.
BoxConstraints constraints_along(std::span<const BoxCell> cells, BoxPadding padding, double spacing);

// A container's constraints across its axis: the largest minimum, the largest preferred size
// and the smallest maximum (never below the minimum), plus padding.
BoxConstraints constraints_across(std::span<const BoxCell> cells, BoxPadding padding);

// The size a cell takes across the axis: the inner size kept within its limits when it fills,
// else its preferred size kept within them.
double cross_size(const BoxCell& cell, double inner, bool fill);

}  // namespace halvenport::ui

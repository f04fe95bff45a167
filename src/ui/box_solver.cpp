/*
 * Computes sizes and positions for a line of cells, and the limits a container inherits from them.
 * solve_box() first settles the sizes, by shrinking or stretching from the clamped preferred
 * sizes, and then turns the remaining space into an offset and extra gaps. The functions share the
 * same clamping helpers, so a container's reported limits agree with the way its cells are sized.
 * Nothing is kept between calls.
 */
#include "ui/box_solver.hpp"

#include <algorithm>
#include <cmath>

namespace halvenport::ui {

namespace {

// Tolerance for rounding in sums of sizes, so that a tiny remainder triggers neither shrinking nor
// another stretch round.
constexpr double kEpsilon = 1e-9;

// std::clamp requires an upper bound no lower than the lower one; passing the maximum through here
// guarantees that.
double effective_maximum(const BoxCell& cell) {
    return std::max(cell.maximum, cell.minimum);
}

double clamp_preferred(const BoxCell& cell) {
    return std::clamp(cell.preferred, cell.minimum, effective_maximum(cell));
}

}  // namespace

std::vector<BoxSpan> solve_box(std::span<const BoxCell> cells, double size, BoxPadding padding, double spacing,
                               BoxAlignment alignment) {
    const auto n = cells.size();
    std::vector<BoxSpan> spans(n);
    // Returning early also keeps the unsigned n - 1 below from wrapping around.
    if (n == 0) return spans;

    const double inner = std::max(0.0, size - padding.start - padding.end);
    const double gaps = spacing * static_cast<double>(n - 1);
    double used = gaps;
    for (std::size_t i = 0; i < n; ++i) {
        spans[i].size = clamp_preferred(cells[i]);
        used += spans[i].size;
    }

    if (used > inner + kEpsilon) {
        double room = 0;
        for (std::size_t i = 0; i < n; ++i) room += spans[i].size - cells[i].minimum;
        const double deficit = used - inner;
        // Capped at 1 so no cell drops below its minimum, and 0 when there is no room to divide
        // by. Preferred sizes 80 and 60 with minimums of 40 in an inner size of 100: deficit 40,
        // room 60, share 2/3, giving about 53.3 and 46.7.
        const double share = room <= kEpsilon ? 0.0 : std::min(1.0, deficit / room);
        used = gaps;
        for (std::size_t i = 0; i < n; ++i) {
            spans[i].size -= (spans[i].size - cells[i].minimum) * share;
            used += spans[i].size;
        }
    } else if (alignment == BoxAlignment::stretch) {
        double extra = inner - used;
        std::vector<bool> growing(n);
        for (std::size_t i = 0; i < n; ++i)
            growing[i] = cells[i].stretch > 0 && spans[i].size < effective_maximum(cells[i]);
        // Water-filling: cells that reach their maximum drop out and the rest share again.
        while (extra > kEpsilon) {
            // Two cells of size 50 with equal stretch in 300, the first limited to 80: each is
            // offered 100, the first takes 30 and drops out, and the second gets the remaining 70
            // next round, ending at 220. A round either hands out everything or removes a cell, so
            // the loop ends.
            double total_stretch = 0;
            for (std::size_t i = 0; i < n; ++i)
                if (growing[i]) total_stretch += cells[i].stretch;
            if (total_stretch <= 0) break;
            double given = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (!growing[i]) continue;
                double grow = extra * cells[i].stretch / total_stretch;
                // Infinite for an unbounded cell, which therefore never drops out.
                const double limit = effective_maximum(cells[i]) - spans[i].size;
                if (grow >= limit) {
                    grow = limit;
                    growing[i] = false;
                }
                spans[i].size += grow;
                given += grow;
            }
            extra -= given;
            if (given <= kEpsilon) break;
        }
        used = inner - std::max(0.0, extra);
    }

    // Zero when the cells overflow, so every alignment then begins at the start padding. For three
    // cells and a rest of 60, space_between adds 30 per gap, space_around 20 with 10 at the ends,
    // and space_evenly 15 throughout.
    const double rest = std::max(0.0, inner - used);
    const auto count = static_cast<double>(n);
    double offset = 0;
    double between = 0;
    switch (alignment) {
        case BoxAlignment::start:
        case BoxAlignment::stretch:
            break;
        case BoxAlignment::end:
            offset = rest;
            break;
        case BoxAlignment::center:
            offset = rest / 2;
            break;
        case BoxAlignment::space_between:
            if (n > 1) between = rest / (count - 1);
            break;
        case BoxAlignment::space_around:
            between = rest / count;
            offset = between / 2;
            break;
        case BoxAlignment::space_evenly:
            between = rest / (count + 1);
            offset = between;
            break;
    }

    double position = padding.start + offset;
    for (auto& span : spans) {
        span.position = position;
        // The extra gap comes on top of the regular spacing, which is already counted in used.
        position += span.size + spacing + between;
    }
    return spans;
}

BoxConstraints constraints_along(std::span<const BoxCell> cells, BoxPadding padding, double spacing) {
    const double fixed =
        padding.start + padding.end + (cells.empty() ? 0.0 : spacing * static_cast<double>(cells.size() - 1));
    // Padding and spacing are owed whatever the cells ask for, so all three sums start there. One
    // unbounded cell makes the maximum infinite.
    BoxConstraints out{fixed, fixed, fixed};
    for (const auto& cell : cells) {
        out.minimum += cell.minimum;
        out.preferred += clamp_preferred(cell);
        out.maximum += effective_maximum(cell);
    }
    return out;
}

BoxConstraints constraints_across(std::span<const BoxCell> cells, BoxPadding padding) {
    const double fixed = padding.start + padding.end;
    if (cells.empty()) return {fixed, fixed, kUnbounded};
    BoxConstraints out{0, 0, kUnbounded};
    for (const auto& cell : cells) {
        out.minimum = std::max(out.minimum, cell.minimum);
        out.preferred = std::max(out.preferred, clamp_preferred(cell));
        out.maximum = std::min(out.maximum, effective_maximum(cell));
    }
    // Must precede the clamp below, which needs ordered bounds. A cell with minimum 50 beside one
    // with maximum 30 yields a maximum of 50.
    out.maximum = std::max(out.maximum, out.minimum);
    out.preferred = std::clamp(out.preferred, out.minimum, out.maximum);
    return {out.minimum + fixed, out.preferred + fixed, out.maximum + fixed};
}

// The cell's limits win over the inner size: filling 30 with a minimum of 48 returns 48, so the
// result can exceed the container.
double cross_size(const BoxCell& cell, double inner, bool fill) {
    return std::clamp(fill ? inner : cell.preferred, cell.minimum, effective_maximum(cell));
}

}  // namespace halvenport::ui

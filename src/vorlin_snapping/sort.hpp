// The order every line list of an axis index keeps: by coordinate, ties by guide id.
#pragma once

#include <span>

#include "vorlin_foundation/error.hpp"
#include "vorlin_snapping/axis.hpp"

namespace vorlin_snapping::sort {

// Sorts `lines` by coordinate, ties by guide id (lines equal in both keep their order). A line
// whose coordinate is not finite has no place in that order: NonFinite, and the list is left as
// it was.
vorlin_foundation::Result<void> sort_axis_lines_by_guide(std::span<axis::AxisLine> lines);

// Whether `a` comes before `b` in that order.
inline bool line_before(const axis::AxisLine& a, const axis::AxisLine& b) {
    if (a.coordinate != b.coordinate) return a.coordinate < b.coordinate;
    return a.guide_id < b.guide_id;
}

}  // namespace vorlin_snapping::sort

// Alignment snapping records that the editor keeps between gestures: the settings of the edit
// policy, the page's retained target lines and the guides shown during a gesture.
//
// RetainedAlignment values are immutable once shared and held by reference count from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "vorlin_foundation/geometry.hpp"
#include "vorlin_snapping/axis.hpp"
#include "vorlin_snapping/index.hpp"

namespace vorlin_editing::alignment {

using vorlin_foundation::geometry::Point;

struct AlignmentSettings {
    double threshold = 5.0;       // screen units; finite and above 0
    bool whole_units = false;     // target coordinates rounded to whole units
    bool edge_midpoints = false;  // the moving frame offers its edge midpoints instead of its centre
    bool strict_sides = false;    // start anchors and start-kind lines must agree

    friend bool operator==(const AlignmentSettings&, const AlignmentSettings&) = default;
};

// The page's target lines kept for the next gesture, valid for the scene state of `change_stamp`.
// Lines of nodes moved since `base` was measured live in `moved_lines` and the overlay index, and
// `replaced` marks their stale base lines.
struct RetainedAlignment {
    std::shared_ptr<const vorlin_snapping::index::AxisIndex> base;     // by node index
    std::shared_ptr<const vorlin_snapping::index::AxisIndex> overlay;  // lines of `moved_lines`
    std::shared_ptr<const std::vector<bool>> replaced;                 // by node index
    std::uint64_t change_stamp = 0;
    std::map<std::size_t, std::vector<vorlin_snapping::axis::AxisLine>> moved_lines;
    bool whole_units = false;
};

// One guide to draw: its marker points and the line from `from` to `to`, in world units.
struct GuidePlan {
    std::vector<Point> markers;
    Point from;
    Point to;

    friend bool operator==(const GuidePlan&, const GuidePlan&) = default;
};

}  // namespace vorlin_editing::alignment

// The target lines of one measured layer: its edges and centre lines.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "vorlin_foundation/geometry.hpp"
#include "vorlin_snapping/axis.hpp"

namespace vorlin_snapping::targets {

// Up to six lines kept inline: a page snapshot makes them for every layer, so no heap block each.
struct RectangleTargets {
    std::array<axis::AxisLine, 6> lines{};
    std::size_t count = 0;

    std::span<const axis::AxisLine> view() const { return {lines.data(), count}; }
    const axis::AxisLine* begin() const { return lines.data(); }
    const axis::AxisLine* end() const { return lines.data() + count; }
};

// Points of a quad within this distance of its extreme coordinate lie on that edge.
inline constexpr double edge_margin = 1e-6;

// The lines of a quad's bounding box, with guide ids base + 0 .. base + 5 in this order: left
// (min x), right (max x), top (min y), bottom (max y), then, unless `edges_only`, centre x and
// centre y. An edge line's extent spans the quad points lying on that edge; a centre line spans
// the whole box. With `whole_units`, coordinates and extents are rounded half away from zero.
// Every line has kind 0. A corner that is not finite makes every number NaN: callers check the
// quad first.
RectangleTargets rectangle_targets(const std::array<vorlin_foundation::geometry::Point, 4>& quad, GuideId base,
                                   bool edges_only, bool whole_units);

}  // namespace vorlin_snapping::targets

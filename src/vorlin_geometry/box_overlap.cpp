// Rectangle-against-box overlap: bounds first, then separating axes for rotated rectangles.
#include "vorlin_geometry/box_overlap.hpp"

#include <algorithm>
#include <array>

#include "vorlin_geometry/detail/plane.hpp"

namespace vorlin_geometry::box_overlap {

using namespace detail;

namespace {

// Positive length shared by [a0, a1] and [b0, b1].
bool intervals_overlap(double a0, double a1, double b0, double b1) { return std::min(a1, b1) - std::max(a0, b0) > 0.0; }

// The projections of both shapes on `axis` share a positive length.
bool overlap_along(Point axis, const std::array<Point, 4>& quad, const std::array<Point, 4>& box) {
    double q0 = dot(axis, quad[0]), q1 = q0, b0 = dot(axis, box[0]), b1 = b0;
    for (int i = 1; i < 4; ++i) {
        q0 = std::min(q0, dot(axis, quad[i]));
        q1 = std::max(q1, dot(axis, quad[i]));
        b0 = std::min(b0, dot(axis, box[i]));
        b1 = std::max(b1, dot(axis, box[i]));
    }
    return intervals_overlap(q0, q1, b0, b1);
}

}  // namespace

Result<bool> rectangle_box_overlap(const Rect& local, const Affine& world, const Rect& box) {
    if (auto ok = check_rect(local); !ok) return fail(ok.error());
    if (auto ok = check_rect(box); !ok) return fail(ok.error());
    auto corners = world_corners(local, world);
    if (!corners) return fail(corners.error());
    const auto& c = *corners;

    double min_x = c[0].x, max_x = c[0].x, min_y = c[0].y, max_y = c[0].y;
    for (const auto& p : c) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    if (!intervals_overlap(min_x, max_x, box.min_x, box.max_x) ||
        !intervals_overlap(min_y, max_y, box.min_y, box.max_y)) {
        return false;
    }
    // Axis-aligned placements (including quarter turns) fill their bounds: the bounds test was exact.
    const bool axis_aligned = (world.xy == 0.0 && world.yx == 0.0) || (world.xx == 0.0 && world.yy == 0.0);
    if (axis_aligned) return true;
    if (spanned_area(c) == 0.0) return false;

    const std::array<Point, 4> b{Point{box.min_x, box.min_y}, Point{box.max_x, box.min_y},
                                 Point{box.max_x, box.max_y}, Point{box.min_x, box.max_y}};
    const Point u = minus(c[1], c[0]);
    const Point v = minus(c[3], c[0]);
    return overlap_along({-u.y, u.x}, c, b) && overlap_along({-v.y, v.x}, c, b);
}

}  // namespace vorlin_geometry::box_overlap

// Edge and centre lines of a measured layer.
#include "vorlin_snapping/targets.hpp"

#include <cmath>
#include <limits>

namespace vorlin_snapping::targets {

using axis::AxisLine;
using vorlin_foundation::geometry::Point;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The smallest and largest of the values taken.
struct Span {
    double low = infinity;
    double high = -infinity;
    void take(double v) {
        if (v < low) low = v;
        if (v > high) high = v;
    }
};

double rounded(double v, bool whole_units) { return whole_units ? std::round(v) : v; }

AxisLine vertical(GuideId id, double x, Span along_y, bool whole_units) {
    return {id, rounded(x, whole_units), rounded(along_y.low, whole_units), rounded(along_y.high, whole_units), 0,
            false};
}

AxisLine horizontal(GuideId id, double y, Span along_x, bool whole_units) {
    return {id, rounded(y, whole_units), rounded(-along_x.high, whole_units), rounded(-along_x.low, whole_units), 0,
            true};
}

}  // namespace

RectangleTargets rectangle_targets(const std::array<Point, 4>& quad, GuideId base, bool edges_only,
                                   bool whole_units) {
    Span xs;
    Span ys;
    bool finite = true;
    for (const auto& p : quad) {
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
        xs.take(p.x);
        ys.take(p.y);
    }
    // The extent of each edge: the other coordinate of the corners lying on it.
    Span left;
    Span right;
    Span top;
    Span bottom;
    for (const auto& p : quad) {
        if (std::fabs(p.x - xs.low) <= edge_margin) left.take(p.y);
        if (std::fabs(p.x - xs.high) <= edge_margin) right.take(p.y);
        if (std::fabs(p.y - ys.low) <= edge_margin) top.take(p.x);
        if (std::fabs(p.y - ys.high) <= edge_margin) bottom.take(p.x);
    }
    // A quad with a corner that is not finite gives lines that are NaN throughout, so that the
    // builders' finiteness check refuses them rather than snapping to the finite corners alone.
    if (!finite) {
        for (Span* s : {&xs, &ys, &left, &right, &top, &bottom}) *s = Span{nan, nan};
    }

    RectangleTargets out;
    out.lines[0] = vertical(base + 0, xs.low, left, whole_units);
    out.lines[1] = vertical(base + 1, xs.high, right, whole_units);
    out.lines[2] = horizontal(base + 2, ys.low, top, whole_units);
    out.lines[3] = horizontal(base + 3, ys.high, bottom, whole_units);
    out.count = 4;
    if (!edges_only) {
        const double cx = xs.low + (xs.high - xs.low) * 0.5;
        const double cy = ys.low + (ys.high - ys.low) * 0.5;
        out.lines[4] = vertical(base + 4, cx, ys, whole_units);
        out.lines[5] = horizontal(base + 5, cy, xs, whole_units);
        out.count = 6;
    }
    return out;
}

}  // namespace vorlin_snapping::targets

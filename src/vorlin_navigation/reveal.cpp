// The reveal distance along each axis.
#include "vorlin_navigation/reveal.hpp"

namespace vorlin_navigation::reveal {

namespace {

// One axis: inner edges lo..hi, target edges a..b.
double axis_delta(double lo, double hi, double a, double b, bool whole) {
    const bool overlap = lo <= hi && hi > a && lo < b;
    const bool wider = hi - lo < b - a;
    if (overlap && !whole) return 0.0;
    if (lo <= a && b <= hi) return 0.0;
    if (overlap && whole && wider) return 0.0;
    const bool right = (lo + hi) / 2.0 < (a + b) / 2.0;
    return wider == right ? a - lo : b - hi;
}

}  // namespace

Result<std::optional<Point>> reveal_delta(const Rect& visible, const Rect& target, bool whole) {
    const double w = visible.width();
    const double h = visible.height();
    auto inner = Rect::from_origin_size(visible.min_x + w * 0.0625, visible.min_y + h * 0.0625, w * 0.875, h * 0.875);
    if (!inner) return std::unexpected(inner.error());
    if (inner->contains(target)) return std::optional<Point>{};
    return std::optional<Point>(Point{axis_delta(inner->min_x, inner->max_x, target.min_x, target.max_x, whole),
                                      axis_delta(inner->min_y, inner->max_y, target.min_y, target.max_y, whole)});
}

}  // namespace vorlin_navigation::reveal

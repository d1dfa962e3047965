// Point-to-rectangle distances in world space.
#include "vorlin_geometry/distance.hpp"

#include <algorithm>

#include "vorlin_geometry/detail/plane.hpp"

namespace vorlin_geometry {

using namespace detail;

Result<double> bounds_distance(const Rect& local, const Affine& world, Point point) {
    if (!finite(point)) return fail(ErrorKind::NonFinite);
    if (auto ok = check_rect(local); !ok) return fail(ok.error());
    auto inverse = world.inverse();
    if (!inverse) return fail(inverse.error());
    const Point q = inverse->apply(point);
    if (!finite(q)) return fail(ErrorKind::NonFinite);
    const Point clamped{std::min(std::max(q.x, local.min_x), local.max_x),
                        std::min(std::max(q.y, local.min_y), local.max_y)};
    // Inside: 0 exactly, not the rounding noise of a round trip through both transforms.
    if (clamped == q) return 0.0;
    const Point back = world.apply(clamped);
    const double d = distance(point, back);
    if (!std::isfinite(d)) return fail(ErrorKind::NonFinite);
    return d;
}

Result<double> filled_rectangle_distance(const Rect& local, const Affine& world, Point point) {
    if (!finite(point)) return fail(ErrorKind::NonFinite);
    if (auto ok = check_rect(local); !ok) return fail(ok.error());
    auto corners = world_corners(local, world);
    if (!corners) return fail(corners.error());
    const auto& c = *corners;
    if (spanned_area(c) != 0.0 && parallelogram_contains(c, point)) return 0.0;
    double d = segment_distance(point, c[0], c[1]);
    for (int i = 1; i < 4; ++i) d = std::min(d, segment_distance(point, c[i], c[(i + 1) % 4]));
    if (!std::isfinite(d)) return fail(ErrorKind::NonFinite);
    return d;
}

}  // namespace vorlin_geometry

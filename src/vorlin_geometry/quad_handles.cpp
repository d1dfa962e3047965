// Handle classification of a selection frame.
#include "vorlin_geometry/quad_handles.hpp"

#include "vorlin_geometry/detail/plane.hpp"

namespace vorlin_geometry::quad_handles {

using namespace detail;

Result<QuadHit> quad_handle_hit(const Affine& transform, const Rect& rect, double handle_tolerance,
                                double rotation_tolerance, Point point) {
    if (!std::isfinite(handle_tolerance) || !std::isfinite(rotation_tolerance) || !finite(point)) {
        return fail(ErrorKind::NonFinite);
    }
    if (handle_tolerance < 0.0 || rotation_tolerance < 0.0) return fail(ErrorKind::InvalidPolicy);
    if (auto ok = check_rect(rect); !ok) return fail(ok.error());
    auto corners = world_corners(rect, transform);
    if (!corners) return fail(corners.error());
    const auto& c = *corners;

    const double side_u = distance(c[0], c[1]);
    const double side_v = distance(c[0], c[3]);
    if (spanned_area(c) == 0.0 || side_u < 2.0 * handle_tolerance || side_v < 2.0 * handle_tolerance) {
        return QuadHit{QuadHitKind::Degenerate, 0};
    }

    std::uint8_t nearest_corner = 0;
    double corner_distance = distance(point, c[0]);
    for (std::uint8_t i = 1; i < 4; ++i) {
        const double d = distance(point, c[i]);
        if (d < corner_distance) {
            corner_distance = d;
            nearest_corner = i;
        }
    }
    if (corner_distance <= handle_tolerance) return QuadHit{QuadHitKind::Corner, nearest_corner};

    std::uint8_t nearest_edge = 0;
    double edge_distance = segment_distance(point, c[0], c[1]);
    for (std::uint8_t i = 1; i < 4; ++i) {
        const double d = segment_distance(point, c[i], c[(i + 1) % 4]);
        if (d < edge_distance) {
            edge_distance = d;
            nearest_edge = i;
        }
    }
    if (edge_distance <= handle_tolerance) return QuadHit{QuadHitKind::Edge, nearest_edge};

    if (parallelogram_contains(c, point)) return QuadHit{QuadHitKind::Inside, 0};
    if (corner_distance <= rotation_tolerance) return QuadHit{QuadHitKind::Rotation, nearest_corner};
    return QuadHit{QuadHitKind::Outside, 0};
}

}  // namespace vorlin_geometry::quad_handles

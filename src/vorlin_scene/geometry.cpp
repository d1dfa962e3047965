// Stored node geometry: precision rounding, checks and resized geometry.
#include "vorlin_scene/geometry.hpp"

#include <cmath>

namespace vorlin_scene::geometry {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::geometry::coordinate_limit;

double round_to_single(double value) {
    // Through a volatile float: g++ 12 at -O2 vectorises neighbouring double-float-double round trips
    // and then drops the narrowing of some lanes, handing those values back unrounded.
    const volatile float single = static_cast<float>(value);
    return single;
}

Rect round_to_single(const Rect& r) {
    return {round_to_single(r.min_x), round_to_single(r.min_y), round_to_single(r.max_x), round_to_single(r.max_y)};
}

Affine round_to_single(const Affine& m) {
    return {round_to_single(m.xx), round_to_single(m.xy), round_to_single(m.tx),
            round_to_single(m.yx), round_to_single(m.yy), round_to_single(m.ty)};
}

namespace {

Result<Rect> checked_bounds(const Rect& r) {
    if (!std::isfinite(r.min_x) || !std::isfinite(r.min_y) || !std::isfinite(r.max_x) || !std::isfinite(r.max_y))
        return fail(ErrorKind::NonFinite);
    if (r.max_x < r.min_x || r.max_y < r.min_y) return fail(ErrorKind::InvalidRect);
    if (std::fabs(r.min_x) > coordinate_limit || std::fabs(r.min_y) > coordinate_limit ||
        std::fabs(r.max_x) > coordinate_limit || std::fabs(r.max_y) > coordinate_limit)
        return fail(ErrorKind::CoordinateRange);
    return r;
}

}  // namespace

Result<LocalGeometry> checked_geometry(const LocalGeometry& g) {
    if (auto b = checked_bounds(g.bounds); !b) return std::unexpected(b.error());
    if (!g.transform.is_finite()) return fail(ErrorKind::NonFinite);
    const double det = g.transform.determinant();
    if (!std::isfinite(det) || det == 0.0) return fail(ErrorKind::SingularTransform);
    return g;
}

Result<LocalGeometry> resized_geometry(const Rect& old_bounds, const Affine& old_transform,
                                       const Affine& new_transform) {
    if (!old_transform.is_finite() || !new_transform.is_finite()) return fail(ErrorKind::NonFinite);
    const double old_x = std::hypot(old_transform.xx, old_transform.yx);
    const double old_y = std::hypot(old_transform.xy, old_transform.yy);
    if (old_x == 0.0 || old_y == 0.0) return fail(ErrorKind::SingularTransform);
    const double new_x = std::hypot(new_transform.xx, new_transform.yx);
    const double new_y = std::hypot(new_transform.xy, new_transform.yy);
    const double sx = new_x / old_x;
    const double sy = new_y / old_y;
    if (!std::isfinite(sx) || !std::isfinite(sy)) return fail(ErrorKind::NonFinite);

    const double x0 = old_bounds.min_x;
    const double y0 = old_bounds.min_y;
    const double width = (old_bounds.max_x - x0) * sx;
    const double height = (old_bounds.max_y - y0) * sy;
    auto bounds = vorlin_foundation::geometry::checked_rect(x0, y0, width, height);
    if (!bounds) return std::unexpected(bounds.error());

    const double dx = sx == 0.0 ? 1.0 : sx;
    const double dy = sy == 0.0 ? 1.0 : sy;
    Affine t{new_transform.xx / dx, new_transform.xy / dy, 0.0, new_transform.yx / dx, new_transform.yy / dy, 0.0};
    // The minimum corner lands where the new transform put it.
    const auto target = new_transform.apply({x0, y0});
    const auto linear = t.apply({x0, y0});
    t.tx = target.x - linear.x;
    t.ty = target.y - linear.y;
    if (!t.is_finite()) return fail(ErrorKind::NonFinite);
    return LocalGeometry{*bounds, t};
}

Result<PublishedGeometry> GeometryStorage::geometry(bool single_precision, const LocalGeometry& placement,
                                                    const Affine& parent_world) {
    LocalGeometry local = placement;
    if (single_precision) local = {round_to_single(local.bounds), round_to_single(local.transform)};
    auto checked = checked_geometry(local);
    if (!checked) return std::unexpected(checked.error());
    auto world = vorlin_foundation::affine::compose(parent_world, local.transform);
    if (!world) return std::unexpected(world.error());
    Affine w = single_precision ? round_to_single(*world) : *world;
    if (!w.is_finite()) return fail(ErrorKind::NonFinite);
    return PublishedGeometry{local, w};
}

}  // namespace vorlin_scene::geometry

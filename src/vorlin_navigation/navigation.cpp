// The policy step and the three navigation moves.
#include "vorlin_navigation/navigation.hpp"

#include <algorithm>
#include <cmath>

namespace vorlin_navigation::navigation {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

namespace {

// Callers build policies through CameraPolicy::create; a range that is empty or NaN here means a
// policy was assembled by hand without it.
void check_range(const CameraPolicy& policy) {
    if (!(policy.min_zoom <= policy.max_zoom)) vorlin_foundation::fatal("camera policy zoom range");
}

// NaN passes through, so the camera check refuses it as InvalidZoom.
double clamp_to_policy(const CameraPolicy& policy, double zoom) {
    return std::clamp(zoom, policy.min_zoom, policy.max_zoom);
}

// Rounds half away from zero, as std::round does.
double snapped(const CameraSnap& snap, double v) {
    switch (snap.kind) {
    case CameraSnap::Kind::None:
        return v;
    case CameraSnap::Kind::Logical:
        return std::round(v);
    case CameraSnap::Kind::Device:
        return std::round(v * snap.scale) / snap.scale;
    }
    return v;
}

}  // namespace

Result<Navigation> apply(const CameraPolicy& policy, Point offset, double zoom, double width, double height) {
    check_range(policy);
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return fail(ErrorKind::NonFinite);
    Point o = offset;
    if (policy.pan_extent) {
        // The visible area stays inside [-e, e]; a viewport wider than the square puts its far
        // edge exactly on +e.
        const double m = zoom * *policy.pan_extent;
        o.x = std::max(std::min(o.x, m), width - m);
        o.y = std::max(std::min(o.y, m), height - m);
    }
    o.x = snapped(policy.snap, o.x);
    o.y = snapped(policy.snap, o.y);
    const Point center{(width * 0.5 - o.x) / zoom, (height * 0.5 - o.y) / zoom};
    if (!std::isfinite(center.x) || !std::isfinite(center.y)) return fail(ErrorKind::NonFinite);
    if (std::fabs(center.x) > vorlin_foundation::geometry::coordinate_limit ||
        std::fabs(center.y) > vorlin_foundation::geometry::coordinate_limit)
        return fail(ErrorKind::CoordinateRange);
    const Camera camera{center, {width, height}, zoom};
    if (auto ok = camera.validate(); !ok) return fail(ok.error());
    return Navigation{policy, o, camera};
}

Result<Navigation> Navigation::create(const Camera& camera, const CameraPolicy& policy) {
    check_range(policy);
    const double z = clamp_to_policy(policy, camera.zoom);
    const Point offset{camera.viewport.width * 0.5 - camera.center.x * z,
                       camera.viewport.height * 0.5 - camera.center.y * z};
    if (policy.is_active()) return apply(policy, offset, z, camera.viewport.width, camera.viewport.height);
    const Camera clamped{camera.center, camera.viewport, z};
    if (auto ok = clamped.validate(); !ok) return fail(ok.error());
    return Navigation{policy, offset, clamped};
}

Result<Navigation> Navigation::zoom_to(Point view_point, double zoom) const {
    check_range(policy);
    if (!std::isfinite(zoom) || !(zoom > 0.0)) return fail(ErrorKind::InvalidZoom);
    if (!std::isfinite(view_point.x) || !std::isfinite(view_point.y)) return fail(ErrorKind::NonFinite);
    const double z = clamp_to_policy(policy, zoom);
    const double old = camera.zoom;
    if (z == old) return *this;
    if (policy.is_active()) {
        const double keep = 1.0 - z / old;
        const Point moved{offset.x + (view_point.x - offset.x) * keep, offset.y + (view_point.y - offset.y) * keep};
        return apply(policy, moved, z, camera.viewport.width, camera.viewport.height);
    }
    auto zoomed = camera.zoom_at(view_point, z / old);
    if (!zoomed) return fail(zoomed.error());
    return create(*zoomed, policy);
}

Result<Navigation> Navigation::center_on(double x, double y) const {
    const Point d{(camera.center.x - x) * camera.zoom, (camera.center.y - y) * camera.zoom};
    if (policy.is_active()) {
        return apply(policy, {offset.x + d.x, offset.y + d.y}, camera.zoom, camera.viewport.width,
                     camera.viewport.height);
    }
    auto panned = camera.pan(d);
    if (!panned) return fail(panned.error());
    return create(*panned, policy);
}

}  // namespace vorlin_navigation::navigation

// Camera validation and moves; every result passes the same validation before it is returned.
#include "vorlin_foundation/camera.hpp"

#include <algorithm>
#include <cmath>

namespace vorlin_foundation::camera {

namespace {

bool beyond_limit(double v) { return std::fabs(v) > geometry::coordinate_limit; }

// NonFinite or CoordinateRange for a centre or world point.
Result<void> check_point(Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return fail(ErrorKind::NonFinite);
    if (beyond_limit(p.x) || beyond_limit(p.y)) return fail(ErrorKind::CoordinateRange);
    return {};
}

double clamp_zoom(double z) { return std::clamp(z, lowest_zoom, highest_zoom); }

Result<Rect> visible_rect(Point center, Viewport viewport, double zoom) {
    if (!std::isfinite(zoom) || zoom < lowest_zoom || zoom > highest_zoom) return fail(ErrorKind::InvalidZoom);
    const double w = viewport.width / zoom;
    const double h = viewport.height / zoom;
    if (!std::isfinite(w) || !std::isfinite(h)) return fail(ErrorKind::NonFinite);
    if (w < 0.0 || h < 0.0) return fail(ErrorKind::InvalidRect);
    const Rect r{center.x - w * 0.5, center.y - h * 0.5, center.x + w * 0.5, center.y + h * 0.5};
    for (double v : {r.min_x, r.min_y, r.max_x, r.max_y}) {
        if (!std::isfinite(v)) return fail(ErrorKind::NonFinite);
    }
    for (double v : {r.min_x, r.min_y, r.max_x, r.max_y}) {
        if (beyond_limit(v)) return fail(ErrorKind::CoordinateRange);
    }
    return r;
}

Result<Camera> checked(Point center, Viewport viewport, double zoom) {
    auto r = visible_rect(center, viewport, zoom);
    if (!r) return fail(r.error());
    return Camera{center, viewport, zoom};
}

}  // namespace

Result<Camera> Camera::create(double center_x, double center_y, double zoom, double width, double height) {
    return checked({center_x, center_y}, {width, height}, zoom);
}

Result<void> Camera::validate() const {
    auto r = visible_rect(center, viewport, zoom);
    if (!r) return fail(r.error());
    return {};
}

Result<Rect> Camera::bounds() const { return visible_rect(center, viewport, zoom); }

Result<Camera> Camera::pan(Point delta) const {
    const Point c{center.x - delta.x / zoom, center.y - delta.y / zoom};
    if (auto ok = check_point(c); !ok) return fail(ok.error());
    return checked(c, viewport, zoom);
}

Result<Camera> Camera::zoom_at(Point view_point, double factor) const {
    if (!std::isfinite(factor) || !(factor > 0.0)) return fail(ErrorKind::InvalidZoom);
    const double ox = view_point.x - viewport.width * 0.5;
    const double oy = view_point.y - viewport.height * 0.5;
    const Point anchor{center.x + ox / zoom, center.y + oy / zoom};
    if (auto ok = check_point(anchor); !ok) return fail(ok.error());
    const double z = clamp_zoom(factor * zoom);
    const Point c{anchor.x - ox / z, anchor.y - oy / z};
    if (auto ok = check_point(c); !ok) return fail(ok.error());
    return checked(c, viewport, z);
}

Result<Camera> Camera::resize(double width, double height) const { return checked(center, {width, height}, zoom); }

Result<Camera> Camera::recenter(Point page_point) const { return checked(page_point, viewport, zoom); }

Result<Camera> Camera::fit_within(const Rect& rect, double top, double right, double bottom, double left) const {
    for (double inset : {top, right, bottom, left}) {
        if (!std::isfinite(inset)) return fail(ErrorKind::InvalidViewport);
    }
    const double available_w = viewport.width - left - right;
    const double available_h = viewport.height - top - bottom;
    // Written to refuse NaN as well.
    if (!(available_w > 0.0) || !(available_h > 0.0)) return fail(ErrorKind::InvalidViewport);
    const double zx = available_w / std::max(rect.width(), 1.0);
    const double zy = available_h / std::max(rect.height(), 1.0);
    const double z = clamp_zoom(std::min(zx, zy));
    // The inset area's centre sits (left - right) / 2 view pixels right of the viewport's centre.
    const Point target = rect.center();
    const Point c{target.x - (left - right) * 0.5 / z, target.y - (top - bottom) * 0.5 / z};
    if (auto ok = check_point(c); !ok) return fail(ok.error());
    return checked(c, viewport, z);
}

Point Camera::page_to_view(Point page) const {
    return {(page.x - center.x) * zoom + viewport.width * 0.5, (page.y - center.y) * zoom + viewport.height * 0.5};
}

Point Camera::view_to_page(Point view) const {
    return {center.x + (view.x - viewport.width * 0.5) / zoom, center.y + (view.y - viewport.height * 0.5) / zoom};
}

Result<void> validate_viewport(double width, double height) {
    for (double side : {width, height}) {
        if (!std::isfinite(side) || !(side > 0.0) || side > max_viewport_side) return fail(ErrorKind::InvalidViewport);
    }
    return {};
}

Result<CameraPolicy> CameraPolicy::create(double min_zoom, double max_zoom, std::optional<double> pan_extent,
                                          CameraSnap snap) {
    CameraPolicy p{min_zoom, max_zoom, pan_extent, snap};
    if (auto ok = p.validate(); !ok) return fail(ok.error());
    return p;
}

Result<void> CameraPolicy::validate() const {
    const bool zooms_ok = std::isfinite(min_zoom) && std::isfinite(max_zoom) && min_zoom >= lowest_zoom &&
                          max_zoom <= highest_zoom && min_zoom <= max_zoom;
    if (!zooms_ok) return fail(ErrorKind::InvalidPolicy);
    if (pan_extent) {
        const double e = *pan_extent;
        if (!std::isfinite(e) || !(e > 0.0) || e > geometry::coordinate_limit) return fail(ErrorKind::InvalidPolicy);
    }
    if (snap.kind == CameraSnap::Kind::Device) {
        const double s = snap.scale;
        if (!std::isfinite(s) || !(s > 0.0) || s > max_device_scale) return fail(ErrorKind::InvalidPolicy);
    } else if (snap.kind != CameraSnap::Kind::None && snap.kind != CameraSnap::Kind::Logical) {
        return fail(ErrorKind::InvalidPolicy);
    }
    return {};
}

}  // namespace vorlin_foundation::camera

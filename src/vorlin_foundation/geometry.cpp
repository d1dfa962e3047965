// Rectangle and point validation in the shared order of checks.
#include "vorlin_foundation/geometry.hpp"

namespace vorlin_foundation::geometry {

namespace {
bool beyond_limit(double v) { return std::fabs(v) > coordinate_limit; }
}  // namespace

Result<Rect> Rect::from_origin_size(double x, double y, double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height)) return fail(ErrorKind::NonFinite);
    if (width < 0.0 || height < 0.0) return fail(ErrorKind::InvalidRect);
    const double x1 = x + width;
    const double y1 = y + height;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(x1) || !std::isfinite(y1)) {
        return fail(ErrorKind::NonFinite);
    }
    if (beyond_limit(x) || beyond_limit(y) || beyond_limit(x1) || beyond_limit(y1)) {
        return fail(ErrorKind::CoordinateRange);
    }
    return Rect{x, y, x1, y1};
}

Result<Rect> checked_rect(double x, double y, double width, double height) {
    const double x1 = x + width;
    const double y1 = y + height;
    for (double v : {x, y, width, height, x1, y1}) {
        if (!std::isfinite(v)) return fail(ErrorKind::NonFinite);
    }
    if (width < 0.0 || height < 0.0) return fail(ErrorKind::InvalidRect);
    for (double v : {x, y, x1, y1}) {
        if (beyond_limit(v)) return fail(ErrorKind::CoordinateRange);
    }
    return Rect{x, y, x1, y1};
}

Result<Point> checked_point(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return fail(ErrorKind::NonFinite);
    if (beyond_limit(x) || beyond_limit(y)) return fail(ErrorKind::CoordinateRange);
    return Point{x, y};
}

}  // namespace vorlin_foundation::geometry

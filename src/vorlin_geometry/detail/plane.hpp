// Plane arithmetic shared by this package's helpers: corners of a transformed rectangle, lengths
// and segment distances. Internal to vorlin_geometry.
#pragma once

#include <array>
#include <cmath>

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"

namespace vorlin_geometry::detail {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::Result;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Point;
using vorlin_foundation::geometry::Rect;

inline bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
inline bool finite(const Rect& r) {
    return std::isfinite(r.min_x) && std::isfinite(r.min_y) && std::isfinite(r.max_x) && std::isfinite(r.max_y);
}
inline bool beyond_limit(double v) { return std::fabs(v) > vorlin_foundation::geometry::coordinate_limit; }

// NonFinite for a non-finite corner, InvalidRect for a negative width or height.
inline Result<void> check_rect(const Rect& r) {
    if (!finite(r)) return fail(ErrorKind::NonFinite);
    if (r.max_x < r.min_x || r.max_y < r.min_y) return fail(ErrorKind::InvalidRect);
    return {};
}

inline Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
inline double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }

// Euclidean length without overflow or underflow for finite input: scaling by a power of two is
// exact, and only a correctly rounded square root is used, so the result is the same everywhere.
inline double length(double dx, double dy) {
    double a = std::fabs(dx);
    double b = std::fabs(dy);
    const double big = a > b ? a : b;
    if (big == 0.0) return 0.0;
    if (big > 0x1p500) {
        a *= 0x1p-600;
        b *= 0x1p-600;
        return std::sqrt(a * a + b * b) * 0x1p600;
    }
    if (big < 0x1p-500) {
        a *= 0x1p600;
        b *= 0x1p600;
        return std::sqrt(a * a + b * b) * 0x1p-600;
    }
    return std::sqrt(a * a + b * b);
}
inline double distance(Point a, Point b) { return length(a.x - b.x, a.y - b.y); }

// Distance from p to the segment a-b (a point when a == b).
inline double segment_distance(Point p, Point a, Point b) {
    const Point ab = minus(b, a);
    const double len2 = dot(ab, ab);
    if (!(len2 > 0.0)) return distance(p, a);
    double t = dot(minus(p, a), ab) / len2;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    return distance(p, {a.x + ab.x * t, a.y + ab.y * t});
}

// The point at fraction f of [lo, hi]; exactly lo at 0 and exactly hi at 1.
inline double at_fraction(double lo, double hi, double f) {
    if (f == 0.0) return lo;
    if (f == 1.0) return hi;
    return lo + (hi - lo) * f;
}

inline bool is_fraction(double f) { return f >= 0.0 && f <= 1.0; }

// The four corners of `local` under `m`, in the order min/min, max/min, max/max, min/max (clockwise
// on a y-down page). NonFinite when an input or a corner is not finite.
inline Result<std::array<Point, 4>> world_corners(const Rect& local, const Affine& m) {
    if (!finite(local) || !m.is_finite()) return fail(ErrorKind::NonFinite);
    const std::array<Point, 4> c{m.apply({local.min_x, local.min_y}), m.apply({local.max_x, local.min_y}),
                                 m.apply({local.max_x, local.max_y}), m.apply({local.min_x, local.max_y})};
    for (const auto& p : c) {
        if (!finite(p)) return fail(ErrorKind::NonFinite);
    }
    return c;
}

// Twice the signed area of the parallelogram spanned at corner 0; 0 for a degenerate one.
inline double spanned_area(const std::array<Point, 4>& c) { return cross(minus(c[1], c[0]), minus(c[3], c[0])); }

// Whether p lies inside or on the parallelogram of corners c (which must not be degenerate).
inline bool parallelogram_contains(const std::array<Point, 4>& c, Point p) {
    bool any_positive = false;
    bool any_negative = false;
    for (int i = 0; i < 4; ++i) {
        const double s = cross(minus(c[(i + 1) % 4], c[i]), minus(p, c[i]));
        any_positive = any_positive || s > 0.0;
        any_negative = any_negative || s < 0.0;
    }
    return !(any_positive && any_negative);
}

}  // namespace vorlin_geometry::detail

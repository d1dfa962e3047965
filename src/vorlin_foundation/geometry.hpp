// Points and rectangles in world or local units, with the shared validation order.
#pragma once

#include <cmath>

#include "vorlin_foundation/error.hpp"

namespace vorlin_foundation::geometry {

// Coordinates beyond this magnitude are refused (CoordinateRange).
inline constexpr double coordinate_limit = 1e12;

struct Point {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point&, const Point&) = default;
};

// NaN-ignoring minimum and maximum: a NaN operand yields the other operand.
inline double min_ignoring_nan(double a, double b) { return std::fmin(a, b); }
inline double max_ignoring_nan(double a, double b) { return std::fmax(a, b); }

// An axis-aligned rectangle by its minimum and maximum corners.
struct Rect {
    double min_x = 0.0;
    double min_y = 0.0;
    double max_x = 0.0;
    double max_y = 0.0;

    // Refuses, in this order: size not finite (NonFinite), size negative (InvalidRect),
    // a corner not finite (NonFinite), a corner beyond 1e12 (CoordinateRange).
    static Result<Rect> from_origin_size(double x, double y, double width, double height);

    double width() const { return max_x - min_x; }
    double height() const { return max_y - min_y; }
    Point min() const { return {min_x, min_y}; }
    Point max() const { return {max_x, max_y}; }
    Point center() const { return {min_x + (max_x - min_x) * 0.5, min_y + (max_y - min_y) * 0.5}; }

    // Touching edges count as meeting.
    bool intersects(const Rect& o) const {
        return min_x <= o.max_x && max_x >= o.min_x && min_y <= o.max_y && max_y >= o.min_y;
    }
    bool contains(Point p) const { return p.x >= min_x && p.x <= max_x && p.y >= min_y && p.y <= max_y; }
    bool contains(const Rect& o) const {
        return o.min_x >= min_x && o.max_x <= max_x && o.min_y >= min_y && o.max_y <= max_y;
    }
    // NaN-ignoring union.
    Rect united(const Rect& o) const {
        return {min_ignoring_nan(min_x, o.min_x), min_ignoring_nan(min_y, o.min_y),
                max_ignoring_nan(max_x, o.max_x), max_ignoring_nan(max_y, o.max_y)};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// The same check over (x, y, w, h): a value or a sum not finite (NonFinite), w or h negative
// (InvalidRect), x, y, x + w or y + h beyond 1e12 (CoordinateRange).
Result<Rect> checked_rect(double x, double y, double width, double height);

// NonFinite for a non-finite value, CoordinateRange beyond 1e12.
Result<Point> checked_point(double x, double y);

}  // namespace vorlin_foundation::geometry

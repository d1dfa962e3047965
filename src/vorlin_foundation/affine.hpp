// 2D affine transforms: x' = xx*x + xy*y + tx, y' = yx*x + yy*y + ty.
#pragma once

#include <array>
#include <cmath>

#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"

namespace vorlin_foundation::affine {

using geometry::Point;

// Stored and written by the codecs in this order: xx, xy, tx, yx, yy, ty.
struct Affine {
    double xx = 1.0;
    double xy = 0.0;
    double tx = 0.0;
    double yx = 0.0;
    double yy = 1.0;
    double ty = 0.0;

    static constexpr Affine identity() { return {}; }
    static constexpr Affine translate(double x, double y) { return {1.0, 0.0, x, 0.0, 1.0, y}; }
    static constexpr Affine scale(double sx, double sy) { return {sx, 0.0, 0.0, 0.0, sy, 0.0}; }
    static Affine rotate(double radians);

    constexpr std::array<double, 6> values() const { return {xx, xy, tx, yx, yy, ty}; }
    static constexpr Affine from_values(const std::array<double, 6>& v) { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }

    Point apply(Point p) const { return {xx * p.x + xy * p.y + tx, yx * p.x + yy * p.y + ty}; }
    // The linear part only (for vectors).
    Point apply_vector(Point v) const { return {xx * v.x + xy * v.y, yx * v.x + yy * v.y}; }

    double determinant() const { return xx * yy - xy * yx; }
    bool is_finite() const {
        return std::isfinite(xx) && std::isfinite(xy) && std::isfinite(tx) && std::isfinite(yx) &&
               std::isfinite(yy) && std::isfinite(ty);
    }
    bool is_identity() const { return *this == Affine{}; }

    // A * B applies B first. Unchecked; see compose() for the checked form.
    friend Affine operator*(const Affine& a, const Affine& b) {
        return {a.xx * b.xx + a.xy * b.yx,
                a.xx * b.xy + a.xy * b.yy,
                a.xx * b.tx + a.xy * b.ty + a.tx,
                a.yx * b.xx + a.yy * b.yx,
                a.yx * b.xy + a.yy * b.yy,
                a.yx * b.tx + a.yy * b.ty + a.ty};
    }

    // SingularTransform when the determinant is 0; NonFinite for a non-finite input or result.
    Result<Affine> inverse() const;

    // The linear transform `linear` applied about the point: T(p) * linear * T(-p).
    static Result<Affine> about(const Affine& linear, Point p);
    // M * R(theta): the rotation acts first. theta = 0 leaves M.
    Result<Affine> post_rotate(double radians) const;
    // M * T(v).
    Result<Affine> post_translate(Point v) const;

    friend bool operator==(const Affine&, const Affine&) = default;
};

// A * B with NonFinite when a component of the product is not finite.
Result<Affine> compose(const Affine& a, const Affine& b);

// A mapped point, NonFinite when the input or result is not finite, CoordinateRange beyond 1e12.
Result<Point> map_point(const Affine& m, Point p);

}  // namespace vorlin_foundation::affine

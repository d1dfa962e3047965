// Checked affine arithmetic.
#include "vorlin_foundation/affine.hpp"

namespace vorlin_foundation::affine {

Affine Affine::rotate(double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {c, -s, 0.0, s, c, 0.0};
}

Result<Affine> Affine::inverse() const {
    if (!is_finite()) return fail(ErrorKind::NonFinite);
    const double det = determinant();
    if (!std::isfinite(det)) return fail(ErrorKind::NonFinite);
    if (det == 0.0) return fail(ErrorKind::SingularTransform);
    const double inv = 1.0 / det;
    Affine r{yy * inv, -xy * inv, (xy * ty - yy * tx) * inv, -yx * inv, xx * inv, (yx * tx - xx * ty) * inv};
    if (!r.is_finite()) return fail(ErrorKind::NonFinite);
    return r;
}

Result<Affine> compose(const Affine& a, const Affine& b) {
    Affine r = a * b;
    if (!r.is_finite()) return fail(ErrorKind::NonFinite);
    return r;
}

Result<Affine> Affine::about(const Affine& linear, Point p) {
    auto m = compose(Affine::translate(p.x, p.y), linear);
    if (!m) return m;
    return compose(*m, Affine::translate(-p.x, -p.y));
}

Result<Affine> Affine::post_rotate(double radians) const {
    if (radians == 0.0) {
        if (!is_finite()) return fail(ErrorKind::NonFinite);
        return *this;
    }
    if (!std::isfinite(radians)) return fail(ErrorKind::NonFinite);
    return compose(*this, Affine::rotate(radians));
}

Result<Affine> Affine::post_translate(Point v) const { return compose(*this, Affine::translate(v.x, v.y)); }

Result<Point> map_point(const Affine& m, Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return fail(ErrorKind::NonFinite);
    Point q = m.apply(p);
    return geometry::checked_point(q.x, q.y);
}

}  // namespace vorlin_foundation::affine

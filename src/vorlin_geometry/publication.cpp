// Resize transform, quantum snapping and anchor restoration of a published resize.
#include "vorlin_geometry/publication.hpp"

#include <cmath>

#include "vorlin_geometry/detail/plane.hpp"

namespace vorlin_geometry::publication {

using namespace detail;

namespace {

// One local axis of an axis-aligned placement: world = scale * local + offset on some world axis.
struct AxisPlacement {
    double lo;
    double hi;
    double scale;
    double offset;
};

struct SnappedAxis {
    double hi;      // new local maximum (the local minimum is kept)
    double offset;  // new world offset
    bool changed;
};

Result<SnappedAxis> snap_axis(const AxisPlacement& a, double quantum) {
    const double e0 = a.scale * a.lo + a.offset;
    const double e1 = a.scale * a.hi + a.offset;
    const double wmin = e0 < e1 ? e0 : e1;
    const double wmax = e0 < e1 ? e1 : e0;
    if (!std::isfinite(wmin) || !std::isfinite(wmax)) return fail(ErrorKind::NonFinite);
    if (beyond_limit(wmin) || beyond_limit(wmax)) return fail(ErrorKind::CoordinateRange);
    const double qmin = std::round(wmin / quantum) * quantum;
    double qmax = std::round(wmax / quantum) * quantum;
    if (wmax > wmin && !(qmax > qmin)) qmax = qmin + quantum;
    if (!std::isfinite(qmin) || !std::isfinite(qmax)) return fail(ErrorKind::NonFinite);
    if (beyond_limit(qmin) || beyond_limit(qmax)) return fail(ErrorKind::CoordinateRange);
    if (qmin == wmin && qmax == wmax) return SnappedAxis{a.hi, a.offset, false};
    // A negative scale puts the local minimum on the world maximum.
    const double offset = (a.scale > 0.0 ? qmin : qmax) - a.scale * a.lo;
    const double hi = a.lo + (qmax - qmin) / std::fabs(a.scale);
    if (!std::isfinite(offset) || !std::isfinite(hi)) return fail(ErrorKind::NonFinite);
    if (beyond_limit(hi)) return fail(ErrorKind::CoordinateRange);
    return SnappedAxis{hi, offset, true};
}

}  // namespace

Result<std::optional<QuantizedRectangle>> quantize_rectangle(const Affine& world, const Rect& bounds,
                                                             double quantum) {
    if (!std::isfinite(quantum) || !(quantum > 0.0)) return fail(ErrorKind::InvalidPolicy);
    if (!world.is_finite()) return fail(ErrorKind::NonFinite);
    if (auto ok = check_rect(bounds); !ok) return fail(ok.error());
    for (double v : {bounds.min_x, bounds.min_y, bounds.max_x, bounds.max_y}) {
        if (beyond_limit(v)) return fail(ErrorKind::CoordinateRange);
    }

    // Local x goes to world x (straight) or to world y (quarter turn); anything else is not snapped.
    const bool straight = world.xy == 0.0 && world.yx == 0.0;
    const bool quarter_turn = world.xx == 0.0 && world.yy == 0.0;
    if (!straight && !quarter_turn) return std::optional<QuantizedRectangle>{};
    const double sx = straight ? world.xx : world.yx;
    const double sy = straight ? world.yy : world.xy;
    if (sx == 0.0 || sy == 0.0) return std::optional<QuantizedRectangle>{};
    const double off_x = straight ? world.tx : world.ty;  // world offset of the axis local x lands on
    const double off_y = straight ? world.ty : world.tx;

    auto ax = snap_axis({bounds.min_x, bounds.max_x, sx, off_x}, quantum);
    if (!ax) return fail(ax.error());
    auto ay = snap_axis({bounds.min_y, bounds.max_y, sy, off_y}, quantum);
    if (!ay) return fail(ay.error());
    if (!ax->changed && !ay->changed) return std::optional<QuantizedRectangle>{};

    Affine snapped = world;
    if (straight) {
        snapped.tx = ax->offset;
        snapped.ty = ay->offset;
    } else {
        snapped.ty = ax->offset;
        snapped.tx = ay->offset;
    }
    return std::optional<QuantizedRectangle>{QuantizedRectangle{snapped, Rect{bounds.min_x, bounds.min_y, ax->hi, ay->hi}}};
}

Result<Affine> resize_transform(const Rect& frame, const Affine& frame_transform, Point anchor, Point scale) {
    if (!is_fraction(anchor.x) || !is_fraction(anchor.y)) return fail(ErrorKind::InvalidPolicy);
    if (!finite(frame) || !frame_transform.is_finite() || !finite(scale)) return fail(ErrorKind::NonFinite);
    const Affine& m = frame_transform;
    const double det = m.determinant();
    if (!std::isfinite(det) || det == 0.0) return fail(ErrorKind::SingularTransform);

    const Point fixed_local{at_fraction(frame.min_x, frame.max_x, anchor.x),
                            at_fraction(frame.min_y, frame.max_y, anchor.y)};
    const Point fixed = m.apply(fixed_local);
    if (!finite(fixed)) return fail(ErrorKind::NonFinite);

    // World linear part L = M * diag(kx, ky) * M^-1, written out exactly where it is diagonal.
    Affine linear;
    if (scale.x == scale.y) {
        linear = Affine::scale(scale.x, scale.y);
    } else if (m.xy == 0.0 && m.yx == 0.0) {
        linear = Affine::scale(scale.x, scale.y);
    } else if (m.xx == 0.0 && m.yy == 0.0) {
        linear = Affine::scale(scale.y, scale.x);  // a quarter turn swaps the frame's axes
    } else {
        const Affine lin{m.xx, m.xy, 0.0, m.yx, m.yy, 0.0};
        auto inverse = lin.inverse();
        if (!inverse) return fail(inverse.error());
        linear = lin * Affine::scale(scale.x, scale.y) * *inverse;
    }
    // T(fixed) * L * T(-fixed).
    const Affine r{linear.xx, linear.xy, fixed.x - (linear.xx * fixed.x + linear.xy * fixed.y),
                   linear.yx, linear.yy, fixed.y - (linear.yx * fixed.x + linear.yy * fixed.y)};
    if (!r.is_finite()) return fail(ErrorKind::NonFinite);
    return r;
}

Result<Point> restore_anchor(const AnchorMode& mode, Point anchor, const Rect& measured, Point old_origin,
                             const Affine& frame_transform) {
    if (!is_fraction(anchor.x) || !is_fraction(anchor.y)) return fail(ErrorKind::InvalidPolicy);
    if (mode.kind == AnchorMode::Kind::None) return Point{0.0, 0.0};
    if (!finite(measured) || !finite(old_origin) || !frame_transform.is_finite()) return fail(ErrorKind::NonFinite);
    for (double v : {measured.min_x, measured.min_y, measured.max_x, measured.max_y, old_origin.x, old_origin.y}) {
        if (beyond_limit(v)) return fail(ErrorKind::CoordinateRange);
    }

    const Point now{at_fraction(measured.min_x, measured.max_x, anchor.x),
                    at_fraction(measured.min_y, measured.max_y, anchor.y)};
    Point local = minus(old_origin, now);
    if (mode.kind == AnchorMode::Kind::KeepUnchanged) {
        for (double v : {mode.old_width, mode.old_height, mode.new_width, mode.new_height}) {
            if (!std::isfinite(v)) return fail(ErrorKind::NonFinite);
        }
        auto unchanged = [](double before, double after) {
            return after == before || std::fabs(after - before) < unchanged_size_ratio * std::fabs(before);
        };
        if (unchanged(mode.old_width, mode.new_width)) local.x = 0.0;
        if (unchanged(mode.old_height, mode.new_height)) local.y = 0.0;
    }
    const Point world = frame_transform.apply_vector(local);
    if (!finite(world)) return fail(ErrorKind::NonFinite);
    if (beyond_limit(world.x) || beyond_limit(world.y)) return fail(ErrorKind::CoordinateRange);
    if (length(world.x, world.y) <= negligible_correction) return Point{0.0, 0.0};
    return world;
}

}  // namespace vorlin_geometry::publication

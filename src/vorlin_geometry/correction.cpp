// Box-to-box correction of a re-fitted group.
#include "vorlin_geometry/correction.hpp"

#include <cmath>

namespace vorlin_geometry {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::Result;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;

namespace {

double factor(double old_size, double new_size) {
    if (static_cast<float>(old_size) < tiny_box_side) return 1.0;
    return new_size / old_size;
}

}  // namespace

Result<std::optional<Affine>> bounds_correction(const Rect& old_box, const SizedBox& new_box) {
    for (double v : {new_box.min_x, new_box.width, new_box.min_y, new_box.height}) {
        if (!std::isfinite(v)) return fail(ErrorKind::NonFinite);
    }
    const double fx = factor(old_box.max_x - old_box.min_x, new_box.width);
    const double fy = factor(old_box.max_y - old_box.min_y, new_box.height);
    const double product = fx * fy;
    if (product == 0.0 || std::isnan(product)) return std::optional<Affine>{};
    if (!std::isfinite(fx) || !std::isfinite(fy)) return fail(ErrorKind::NonFinite);
    const Affine c = Affine::translate(new_box.min_x, new_box.min_y) * Affine::scale(fx, fy) *
                     Affine::translate(-old_box.min_x, -old_box.min_y);
    if (!c.is_finite()) return fail(ErrorKind::NonFinite);
    return std::optional<Affine>{c};
}

}  // namespace vorlin_geometry

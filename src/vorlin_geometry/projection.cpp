// Frame projection of world changes.
#include "vorlin_geometry/projection.hpp"

#include <cmath>

namespace vorlin_geometry::projection {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::Result;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::affine::compose;

namespace {

Result<void> check_invertible(const Affine& frame) {
    const double det = frame.determinant();
    if (!std::isfinite(det) || det == 0.0) return fail(ErrorKind::SingularTransform);
    return {};
}

}  // namespace

Result<Affine> transform_in_frame(const Affine& frame, const Affine& delta, const Affine& transform) {
    if (auto ok = check_invertible(frame); !ok) return fail(ok.error());
    auto inverse = frame.inverse();
    if (!inverse) return inverse;
    auto left = compose(*inverse, delta);
    if (!left) return left;
    return compose(*left, transform);
}

Result<Affine> transform_in_frame(const Affine& parent, const Affine& delta, const NodeTransforms& node) {
    if (auto ok = check_invertible(parent); !ok) return fail(ok.error());
    if (delta.is_identity()) {
        if (!node.local.is_finite()) return fail(ErrorKind::NonFinite);
        return node.local;
    }
    return transform_in_frame(parent, delta, node.world);
}

}  // namespace vorlin_geometry::projection

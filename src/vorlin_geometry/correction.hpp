// The transform that maps a group's old box onto its new box when the group is re-fitted.
#pragma once

#include <optional>

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"

namespace vorlin_geometry {

// A box given by its minimum corner and size, in the order the re-fit produces them.
struct SizedBox {
    double min_x = 0.0;
    double width = 0.0;
    double min_y = 0.0;
    double height = 0.0;
};

// Below this old size (compared in single precision) an axis is not scaled.
inline constexpr float tiny_box_side = 0x1p-12f;

// translate(new min) * scale(fx, fy) * translate(-old min), where per axis f = new size / old size,
// or 1 when the old size is below 2^-12. None (no correction applies) when fx * fy is 0 or NaN.
// NonFinite for a non-finite value of the new box, or for a factor that is not finite.
vorlin_foundation::Result<std::optional<vorlin_foundation::affine::Affine>> bounds_correction(
    const vorlin_foundation::geometry::Rect& old_box, const SizedBox& new_box);

}  // namespace vorlin_geometry

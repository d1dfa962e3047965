// A clip by a rectangle with rounded corners, as a drawn item sees it through the camera.
#pragma once

#include <array>
#include <string>

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/geometry.hpp"

namespace vorlin_scene::rounded_clip {

using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;

// The rectangle and its corner radii (top-left, top-right, bottom-right, bottom-left) in the
// clip's own space, with the transform from viewport points into that space. Plain value, any
// thread; equality is field by field, floats by IEEE ==.
struct RoundedClip {
    Rect rect;
    std::array<double, 4> radii{};
    Affine placement;

    // Every field in order; floats in their shortest round-trip form.
    std::string debug_string() const;

    friend bool operator==(const RoundedClip&, const RoundedClip&) = default;
};

}  // namespace vorlin_scene::rounded_clip

// Debug text of rounded clips.
#include "vorlin_scene/rounded_clip.hpp"

#include <fmt/core.h>

#include "vorlin_foundation/debug.hpp"

namespace vorlin_scene::rounded_clip {

using vorlin_foundation::debug::f64_text;

std::string RoundedClip::debug_string() const {
    return fmt::format(
        "RoundedClip {{ rect: ({}, {}, {}, {}), radii: ({}, {}, {}, {}), placement: ({}, {}, {}, {}, {}, {}) }}",
        f64_text(rect.min_x), f64_text(rect.min_y), f64_text(rect.max_x), f64_text(rect.max_y), f64_text(radii[0]),
        f64_text(radii[1]), f64_text(radii[2]), f64_text(radii[3]), f64_text(placement.xx), f64_text(placement.xy),
        f64_text(placement.tx), f64_text(placement.yx), f64_text(placement.yy), f64_text(placement.ty));
}

}  // namespace vorlin_scene::rounded_clip

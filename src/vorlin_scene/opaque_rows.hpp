// Where an image is opaque, row by row: what text wraps around when it flows beside a picture.
#pragma once

#include <cstdint>
#include <vector>

#include "vorlin_foundation/pixels.hpp"

namespace vorlin_scene::image {

// A pixel counts as opaque when its alpha is at least this: more covered than not, so soft
// anti-aliased edges count by their middle and faint glows do not widen the shape.
inline constexpr std::uint8_t opaque_alpha = 128;

// Consecutive pixel rows [top, bottom) whose opaque pixels all lie within the same columns
// [left, right), in image pixels.
struct RowSpan {
    std::uint32_t top = 0;
    std::uint32_t bottom = 0;
    std::uint32_t left = 0;
    std::uint32_t right = 0;

    friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

// Per pixel row, the span from its first to its last opaque pixel; rows without one are left out
// and neighbouring rows with the same span merge into one entry, top to bottom. At most one entry
// per row, so the answer stays small whatever the image holds. Reads the pixels (loading them
// when not held). Any thread.
std::vector<RowSpan> opaque_rows(const vorlin_foundation::pixels::ImagePixels& pixels);

}  // namespace vorlin_scene::image

// Colour values shared by paints.
#pragma once

#include <cstdint>

namespace vorlin_paint::color {

// Four bytes r, g, b, a with straight (not premultiplied) alpha.
struct Rgba8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

}  // namespace vorlin_paint::color

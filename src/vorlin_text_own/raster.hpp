// Drawing a laid-out text into a small image on the CPU: backgrounds, glyph outlines per colour,
// colour glyph pictures and decorations, cut to the ink and a clip, as straight-alpha B, G, R, A.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "vorlin_text/layout/text_layout.hpp"
#include "vorlin_text/shaping.hpp"

namespace vorlin_text_own {

// What to draw: the layout, the map from layout units to device pixels ((x, y) goes to
// (xx x + xy y + tx, yx x + yy y + ty), stored xx, xy, tx, yx, yy, ty), the device rectangle outside
// which nothing is returned (left, top, right, bottom) and the colour of runs without a fill.
struct RasterRequest {
    const vorlin_text::layout::TextLayout& layout;
    std::array<double, 6> transform = {1, 0, 0, 0, 1, 0};
    std::array<double, 4> clip = {0, 0, 0, 0};
    vorlin_text::runs::Color color;
};

// An image of `width` x `height` pixels at device (`x`, `y`): rows top to bottom, each pixel B, G, R,
// A with straight alpha.
struct TextRaster {
    std::vector<std::uint8_t> pixels;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Images larger than this many pixels are not made: callers pass clips of device size.
inline constexpr std::uint64_t max_raster_pixels = std::uint64_t{1} << 26;

// The text's visible pixels, or nothing when nothing is visible (empty text, all transparent, outside
// the clip, a box whose corner is not a finite 32-bit position, wider than 2^29 - 1 pixels or over
// `max_raster_pixels`, or memory for it not to be had). The first error of the glyph source is the
// result. Glyphs and decorations of one colour are filled as one path, so where they overlap they
// are painted once; backgrounds come first and pictures last. Safe on any thread; keeps nothing.
vorlin_text::error::TextResult<std::optional<TextRaster>> rasterize(const vorlin_text::shaping::GlyphSource& source,
                                                                      const RasterRequest& request);

}  // namespace vorlin_text_own

// Colour glyph pictures: finding a glyph's PNG in the sbix or bitmap tables, decoding it, placing it,
// and the advance colour emoji get.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <harfbuzz/hb.h>

namespace vorlin_text_own::picture {

// Pictures are looked up as if drawn at this many pixels per em.
inline constexpr double reference_ppem = 160.0;
// The largest decoded picture, in bytes.
inline constexpr std::size_t png_limit_bytes = 64u * 1024u * 1024u;

// The index of the strike or bitmap size to use: the smallest pixels-per-em of at least 160, else the
// largest; the earlier of equal ones. Nothing for an empty list.
std::optional<std::size_t> choose_strike(std::span<const std::uint32_t> ppems);

// The size colour emoji are drawn at for a font size `s`.
double emoji_size(double s);
// The advance of an emoji at font size `s` by the rule of named families (`named`) or of the system
// font; 0 when it would be negative or not a number.
double emoji_advance(double s, bool named);

// Where a decoded picture of W x H pixels goes, relative to the glyph origin (y down).
struct Placement {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
};
// `ppem` 0 counts as 1; `ox`, `oy` are the image's offsets (y up); `has_sbix` picks the emoji rule.
Placement place(double size, double ppem, std::int16_t ox, std::int16_t oy, std::uint32_t width,
                std::uint32_t height, bool has_sbix, bool named);

// A glyph's raster image as the font stores it.
struct RasterImage {
    std::vector<std::uint8_t> png;
    std::int16_t x = 0;
    std::int16_t y = 0;
    double ppem = 0.0;
    std::uint32_t width = 0;   // as the table gives it
    std::uint32_t height = 0;
};
// The glyph's PNG image for 160 pixels per em: from the sbix table when it has strikes, else from
// bdat, EBDT or CBDT (in that order, the first present deciding). Every offset is checked.
std::optional<RasterImage> find_image(hb_face_t* face, std::uint16_t glyph);

struct Decoded {
    std::vector<std::uint8_t> rgba;  // straight alpha, rows from the top
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
// The first frame as 8-bit RGBA (palette, grey, transparency and 16-bit samples converted; no gamma
// step); nothing for damaged data or a picture over the size limit.
std::optional<Decoded> decode_png(std::span<const std::uint8_t> png);

}  // namespace vorlin_text_own::picture

// CSS colour text to the store's 8-bit colours: the functional notations (hsl, hwb, lab, lch, oklab,
// oklch, color()), color-mix, and colours from a space and three numbers, mapped into sRGB.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace vorlin_variables::css_color {

// RGBA8 with red in the low byte, as the store keeps colours.
using Packed = std::uint32_t;

struct ParsedColor {
    Packed rgba = 0;
    // The colour lay outside sRGB and was brought inside.
    bool mapped = false;
    friend bool operator==(const ParsedColor&, const ParsedColor&) = default;
};

// Reads one colour argument of color-mix (lower-cased) into a colour, or nothing.
using ColorResolver = std::function<std::optional<Packed>(std::string_view)>;

// One component as written: a number (angles already in degrees), a percentage, or `none`.
struct Component {
    enum class Kind : std::uint8_t { Number, Percentage, None };
    Kind kind = Kind::Number;
    double value = 0.0;
};

// Gamma-encoded sRGB channels, nominally 0 to 1.
struct Srgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

struct GamutMapped {
    Srgb rgb;
    bool mapped = false;
};

// One functional notation ("hsl(120 100% 50%)", "color(display-p3 1 0 0 / 50%)"); nothing when the
// text is not one or is not valid. Pure; any thread.
std::optional<ParsedColor> parse(std::string_view text);

// One color-mix(in SPACE [METHOD hue], COLOR [P%], COLOR [P%]); the resolver reads each colour, first
// colour first.
std::optional<ParsedColor> mix(std::string_view text, const ColorResolver& resolver);

// A colour from a space name of the table ("display-p3", "oklch", ...), three numbers and an alpha.
std::optional<ParsedColor> from_components(std::string_view space, std::span<const double> values, double alpha);

// The conversion behind all three: scales the components as the space reads them, converts through
// OKLab and maps into sRGB.
std::optional<ParsedColor> build_color(std::string_view space, std::span<const Component> components, double alpha);

// The OKLab colour in sRGB, chroma reduced at constant lightness and hue when it lies outside.
GamutMapped gamut_map(double lightness, double a, double b);

}  // namespace vorlin_variables::css_color

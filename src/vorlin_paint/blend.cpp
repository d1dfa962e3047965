// Blend mode names and the parser of user and protocol text.
#include "vorlin_paint/blend.hpp"

#include <string>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_paint/detail/names.hpp"

namespace vorlin_paint::blend {

namespace {

constexpr std::string_view names[BlendMode::count] = {
    "normal",      "darken",    "multiply",     "linear-burn", "color-burn", "lighten",
    "screen",      "linear-dodge", "color-dodge", "overlay",   "soft-light", "hard-light",
    "difference",  "exclusion", "hue",          "saturation",  "color",      "luminosity",
};

constexpr std::string_view variant_names[BlendMode::count] = {
    "Normal",     "Darken",    "Multiply",   "LinearBurn", "ColorBurn", "Lighten",
    "Screen",     "LinearDodge", "ColorDodge", "Overlay",  "SoftLight", "HardLight",
    "Difference", "Exclusion", "Hue",        "Saturation", "Color",     "Luminosity",
};

}  // namespace

std::optional<BlendMode> BlendMode::parse(std::string_view text) {
    std::string key = detail::lower_ascii(vorlin_foundation::utf8::trim(text));
    for (char& c : key) {
        if (c == '_' || c == ' ') c = '-';
    }
    for (std::uint8_t code = 0; code < count; ++code) {
        if (key == names[code]) return from_code(code);
    }
    return std::nullopt;
}

std::string_view BlendMode::name() const { return value_ < count ? names[value_] : std::string_view("?"); }

std::string_view BlendMode::debug_string() const {
    return value_ < count ? variant_names[value_] : std::string_view("?");
}

}  // namespace vorlin_paint::blend

// Fuzz entry for CSS colour text: the notations, color-mix through the token resolver (nesting
// included), and colours from a space and three numbers. Nothing may crash or hang; a colour read
// once reads the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "vorlin_variables/css_color.hpp"
#include "vorlin_variables/import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace css = vorlin_variables::css_color;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = css::parse(text);
    if (parsed != css::parse(text)) std::abort();
    (void)vorlin_variables::import::resolve_token_color(text);
    if (size >= 24) {
        double values[3];
        std::memcpy(values, data, sizeof values);
        static constexpr std::string_view spaces[] = {"srgb", "srgb-linear", "display-p3", "hsl", "hwb",
                                                      "lab", "lch", "oklab", "oklch"};
        const auto space = spaces[data[size - 1] % std::size(spaces)];
        (void)css::from_components(space, values, static_cast<double>(data[size - 2]) / 255.0);
    }
    return 0;
}

// Blend modes: the eighteen modes in menu order, their names and the parser of user text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorlin_paint::blend {

// One byte, codes 0 to 17. The codes are stored in documents and handed to the GPU kernels, so the
// order never changes. Use it like an enum: `BlendMode::Multiply`, `switch (mode)`.
class BlendMode {
public:
    enum Value : std::uint8_t {
        Normal = 0,
        Darken = 1,
        Multiply = 2,
        LinearBurn = 3,
        ColorBurn = 4,
        Lighten = 5,
        Screen = 6,
        LinearDodge = 7,
        ColorDodge = 8,
        Overlay = 9,
        SoftLight = 10,
        HardLight = 11,
        Difference = 12,
        Exclusion = 13,
        Hue = 14,
        Saturation = 15,
        Color = 16,
        Luminosity = 17,
    };
    static constexpr int count = 18;

    constexpr BlendMode() = default;
    constexpr BlendMode(Value value) : value_(value) {}  // NOLINT: implicit, so `BlendMode m = BlendMode::Screen;`
    constexpr operator Value() const { return value_; }  // NOLINT: implicit, for switch and ==

    constexpr std::uint8_t code() const { return value_; }
    // The mode with this code, or nothing for 18 and above.
    static constexpr std::optional<BlendMode> from_code(std::uint8_t code) {
        if (code >= count) return std::nullopt;
        return BlendMode(static_cast<Value>(code));
    }

    // Trims Unicode white space, lower-cases ASCII letters, turns "_" and " " into "-", then matches
    // one of the eighteen names exactly; anything else is nothing.
    static std::optional<BlendMode> parse(std::string_view text);

    // The parser's name: "normal", "linear-burn", ...
    std::string_view name() const;
    // The variant's name: "Normal", "LinearBurn", ...
    std::string_view debug_string() const;

    // Hue, Saturation, Color and Luminosity work on whole colours, the others channel by channel.
    constexpr bool is_separable() const { return value_ < Hue; }

private:
    Value value_ = Normal;
};

static_assert(sizeof(BlendMode) == 1);

}  // namespace vorlin_paint::blend

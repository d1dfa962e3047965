// Blend mode codes, names and the parser of user text.
#include "vorlin_paint/blend.hpp"

#include <gtest/gtest.h>

namespace vorlin_paint::blend {
namespace {

TEST(BlendMode, CodesAndNamesInMenuOrder) {
    constexpr std::string_view names[] = {
        "normal",     "darken",    "multiply", "linear-burn", "color-burn", "lighten",
        "screen",     "linear-dodge", "color-dodge", "overlay", "soft-light", "hard-light",
        "difference", "exclusion", "hue",      "saturation",  "color",      "luminosity",
    };
    static_assert(std::size(names) == BlendMode::count);
    for (std::uint8_t code = 0; code < BlendMode::count; ++code) {
        auto mode = BlendMode::from_code(code);
        ASSERT_TRUE(mode);
        EXPECT_EQ(mode->code(), code);
        EXPECT_EQ(mode->name(), names[code]);
        EXPECT_EQ(BlendMode::parse(names[code]), mode);
        EXPECT_EQ(mode->is_separable(), code < 14);
    }
    EXPECT_EQ(BlendMode::from_code(18), std::nullopt);
    EXPECT_EQ(BlendMode(BlendMode::LinearDodge).code(), 7);
    EXPECT_EQ(BlendMode(BlendMode::Luminosity).code(), 17);
    EXPECT_EQ(BlendMode(BlendMode::ColorBurn).debug_string(), "ColorBurn");
    EXPECT_EQ(BlendMode{}, BlendMode::Normal);
}

TEST(BlendModeParse, Spellings) {
    struct Case {
        std::string_view text;
        std::optional<BlendMode> mode;
    };
    const Case cases[] = {
        {"Linear_Dodge", BlendMode::LinearDodge},
        {"  color burn  ", BlendMode::ColorBurn},
        {"HARD-LIGHT", BlendMode::HardLight},
        {"\u00A0soft light\u3000", BlendMode::SoftLight},
        {"\tMultiply\n", BlendMode::Multiply},
        {"colour", std::nullopt},
        {"soft light mode", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"soft\tlight", std::nullopt},
        {"soft--light", std::nullopt},
        {"pass-through", std::nullopt},
        {"NORMAL\xFF", std::nullopt},
        {"\u0130normal", std::nullopt},  // only ASCII letters are lower-cased
        {"\xC0\xA0normal", std::nullopt},  // an overlong space is malformed, not white space
        {"normal\xE0\x80\xA0", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BlendMode::parse(c.text), c.mode);
    }
}

}  // namespace
}  // namespace vorlin_paint::blend

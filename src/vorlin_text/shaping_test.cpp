// The invariants that every shaped text must keep, and the shaping records' helpers.
#include "vorlin_text/shaping.hpp"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace vorlin_text::shaping {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Three clusters over "abcd" (the middle one two bytes), four glyphs, the last cluster owns two.
ShapedText good_shape() {
    ShapedText shaped;
    shaped.clusters = {{0, 1, 0, 1, 5.0}, {1, 3, 1, 2, 6.0}, {3, 4, 2, 4, 7.0}};
    shaped.glyphs = {{0, 0, 0, 10}, {0, 0, 0, 11}, {0, 0, 0, 12}, {3, -1, 1, 13}};
    shaped.family = "Fixture";
    shaped.metrics = {10, 3, 1, 1.2, 0.6, 3.6, 0.6, 7};
    return shaped;
}

TEST(ShapedTextValidate, AcceptsWellFormedResults) {
    EXPECT_EQ(good_shape().validate(4), std::nullopt);

    ShapedText empty;
    EXPECT_EQ(empty.validate(0), std::nullopt);

    auto loose = good_shape();
    loose.clusters[1].advance = -4.0;  // kerning may pull a cluster back
    loose.metrics.underline_offset = -2.0;
    loose.metrics.strikeout_offset = -1.0;
    loose.metrics.descent = -0.0;
    loose.metrics.cap_height = nan;  // not checked
    loose.clusters[1].glyph_end = 1;  // a cluster may own no glyph
    loose.clusters[2].glyph_start = 1;
    EXPECT_EQ(loose.validate(4), std::nullopt);
}

TEST(ShapedTextValidate, RejectsEveryBrokenInvariant) {
    struct Case {
        const char* name;
        std::function<void(ShapedText&)> spoil;
        std::size_t text_len = 4;
    };
    const Case cases[] = {
        {"last cluster one byte short", [](ShapedText&) {}, 5},
        {"text longer than clusters", [](ShapedText& s) { s.clusters[2].text_end = 5; }},
        {"first cluster not at 0", [](ShapedText& s) { s.clusters[0].text_start = 1; }},
        {"gap between clusters", [](ShapedText& s) { s.clusters[1].text_start = 2; }},
        {"empty cluster", [](ShapedText& s) { s.clusters[1].text_end = 1, s.clusters[2].text_start = 1; }},
        {"glyph gap", [](ShapedText& s) { s.clusters[1].glyph_start = 2; }},
        {"glyph range reversed", [](ShapedText& s) { s.clusters[2].glyph_end = 1; }},
        {"glyph range past the list", [](ShapedText& s) { s.clusters[2].glyph_end = 5; }},
        {"unowned glyph", [](ShapedText& s) { s.glyphs.push_back({}); }},
        {"infinite advance", [](ShapedText& s) { s.clusters[0].advance = inf; }},
        {"NaN advance", [](ShapedText& s) { s.clusters[2].advance = nan; }},
        {"negative ascent", [](ShapedText& s) { s.metrics.ascent = -1; }},
        {"negative descent", [](ShapedText& s) { s.metrics.descent = -0.5; }},
        {"negative leading", [](ShapedText& s) { s.metrics.leading = -0.5; }},
        {"NaN underline offset", [](ShapedText& s) { s.metrics.underline_offset = nan; }},
        {"negative underline thickness", [](ShapedText& s) { s.metrics.underline_thickness = -1; }},
        {"infinite strikeout offset", [](ShapedText& s) { s.metrics.strikeout_offset = -inf; }},
        {"negative strikeout thickness", [](ShapedText& s) { s.metrics.strikeout_thickness = -1; }},
        {"NaN glyph x", [](ShapedText& s) { s.glyphs[3].x = nan; }},
        {"infinite glyph y", [](ShapedText& s) { s.glyphs[0].y = inf; }},
        {"glyphs without clusters", [](ShapedText& s) { s.clusters.clear(); }, 0},
        {"clusters on the empty text", [](ShapedText&) {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shaped = good_shape();
        c.spoil(shaped);
        auto failure = shaped.validate(c.text_len);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(*failure, error::TextErrorKind::InvalidShaping);
        EXPECT_EQ(failure->to_string(), "Text shaping returned inconsistent clusters");
    }
}

TEST(OutlineCommand, ComparesOnlyThePointsItsKindUses) {
    auto close = OutlineCommand::close();
    auto other_close = OutlineCommand::close();
    other_close.points[0] = {1, 2};
    EXPECT_EQ(close, other_close);
    EXPECT_NE(OutlineCommand::move_to(1, 2), OutlineCommand::line_to(1, 2));
    auto quad = OutlineCommand::quad_to(1, 2, 3, 4);
    auto quad_with_noise = quad;
    quad_with_noise.points[2] = {9, 9};
    EXPECT_EQ(quad, quad_with_noise);
    EXPECT_EQ(OutlineCommand::curve_to(1, 2, 3, 4, 5, -6).debug_string(), "CurveTo(1, 2, 3, 4, 5, -6)");
    EXPECT_EQ(close.debug_string(), "Close");
}

TEST(SharedBytes, CopyOwnsItsBytes) {
    const std::uint8_t raw[] = {1, 2, 3};
    auto bytes = SharedBytes::copy_of(raw);
    auto alias = bytes;
    bytes = {};
    ASSERT_EQ(alias.size, 3u);
    EXPECT_EQ(alias.span()[2], 3);
    EXPECT_EQ(VariationSetting::make("wght", 700).tag_text(), "wght");
}

}  // namespace
}  // namespace vorlin_text::shaping

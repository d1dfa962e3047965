// Outlines of a layout's glyphs, translated to their positions.
#include "vorlin_text/layout_outlines.hpp"

#include <gtest/gtest.h>

#include <map>

namespace vorlin_text::shaping {
namespace {

using layout::PlacedGlyph;
using layout::TextLayout;

// Outlines by (face, glyph); an unknown face fails as an engine does.
class Source final : public GlyphSource {
public:
    std::map<std::pair<FaceId, std::uint16_t>, std::vector<OutlineCommand>> outlines;
    mutable std::size_t calls = 0;

    TextResult<ShapedText> shape(const ShapeRequest&) const override { return ShapedText{}; }
    TextResult<std::vector<OutlineCommand>> glyph_outline(FaceId face, std::uint16_t glyph) const override {
        ++calls;
        if (face == 99) return error::fail(TextError::shaping("unknown face"));
        const auto found = outlines.find({face, glyph});
        return found == outlines.end() ? std::vector<OutlineCommand>{} : found->second;
    }
    TextResult<std::optional<GlyphPicture>> glyph_picture(FaceId, std::uint16_t) const override {
        return std::optional<GlyphPicture>();
    }
};

TextLayout with_glyphs(std::vector<PlacedGlyph> glyphs) {
    TextLayout layout;
    layout.glyphs = std::move(glyphs);
    return layout;
}

TEST(LayoutOutlines, TranslatesEachGlyph) {
    Source source;
    source.outlines[{1, 5}] = {OutlineCommand::move_to(1, -5), OutlineCommand::line_to(2, -5), OutlineCommand::close()};
    source.outlines[{1, 6}] = {OutlineCommand::move_to(0, 0), OutlineCommand::quad_to(1, 2, 3, 4),
                               OutlineCommand::curve_to(1, 1, 2, 2, 3, 3), OutlineCommand::close()};

    auto one = layout_outlines(source, with_glyphs({PlacedGlyph{1, 5, {3, 20}, 0, 0}}));
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, (std::vector<OutlineCommand>{OutlineCommand::move_to(4, 15), OutlineCommand::line_to(5, 15),
                                                  OutlineCommand::close()}));

    // Every point of every kind moves; the same glyph twice gives its commands twice.
    auto curves = layout_outlines(source, with_glyphs({PlacedGlyph{1, 6, {0, 0}, 0, 0}, PlacedGlyph{1, 6, {10, 0}, 0, 0},
                                                       PlacedGlyph{1, 7, {50, 50}, 0, 0}}));
    ASSERT_TRUE(curves);
    ASSERT_EQ(curves->size(), 8u);
    EXPECT_EQ((*curves)[5], OutlineCommand::quad_to(11, 2, 13, 4));
    EXPECT_EQ((*curves)[6], OutlineCommand::curve_to(11, 1, 12, 2, 13, 3));
    EXPECT_EQ(source.calls, 1u + 3u);

    auto empty = layout_outlines(source, TextLayout{});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(LayoutOutlines, AnUnknownFaceFailsTheWhole) {
    Source source;
    source.outlines[{1, 5}] = {OutlineCommand::move_to(1, 1), OutlineCommand::close()};
    auto failed = layout_outlines(source, with_glyphs({PlacedGlyph{1, 5, {0, 0}, 0, 0}, PlacedGlyph{99, 1, {0, 0}, 0, 0}}));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().to_string(), "Text shaping failed: unknown face");
}

}  // namespace
}  // namespace vorlin_text::shaping

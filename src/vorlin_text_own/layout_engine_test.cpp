// The line layout over the real engine and DejaVu Sans: measures of real glyphs, right-to-left and
// joining scripts, wrapping, and layouts, their outlines and rasters on eight threads while another
// thread registers fonts.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "vorlin_text/layout/line_layout.hpp"
#include "vorlin_text/layout_outlines.hpp"
#include "vorlin_text_own/detail/test_fonts.hpp"
#include "vorlin_text_own/own_shaper.hpp"
#include "vorlin_text_own/raster.hpp"

namespace vorlin_text_own {
namespace {

using vorlin_text::layout::layout_text;
using vorlin_text::layout::LayoutRequest;
using vorlin_text::layout::LineLimit;
using vorlin_text::layout::TextLayout;
using vorlin_text::value::TextValue;

vorlin_text::style::TextStyle dejavu(double size = 12.0) {
    vorlin_text::style::TextStyle s;
    s.family = "DejaVu Sans";
    s.size = size;
    return s;
}

TextValue make(std::string content, vorlin_text::style::TextStyle style = dejavu()) {
    auto value = TextValue::create(std::move(content), std::move(style), {});
    EXPECT_TRUE(value);
    return value ? *value : TextValue{};
}

TextLayout lay_out(const OwnShaper& shaper, const TextValue& text, std::optional<double> width) {
    auto layout = layout_text(shaper, LayoutRequest{width, LineLimit::unlimited(), text});
    EXPECT_TRUE(layout) << (layout ? "" : layout.error().to_string());
    return layout ? *layout : TextLayout{};
}

class LayoutWithEngine : public ::testing::Test {
protected:
    test_fonts::FixtureEngine engine{test_fonts::dejavu_sans};
    const OwnShaper& shaper() const { return *engine.shaper; }
};

TEST_F(LayoutWithEngine, ClustersTakeTheShapedAdvances) {
    const TextLayout layout = lay_out(shaper(), make("abc def"), std::nullopt);
    auto shaped = shaper().shape({"abc def", {}, "DejaVu Sans", 12.0, 400, false});
    ASSERT_TRUE(shaped);
    ASSERT_EQ(layout.clusters.size(), shaped->clusters.size());
    double x = 0.0;
    for (std::size_t i = 0; i < layout.clusters.size(); ++i) {
        EXPECT_EQ(layout.clusters[i].x, x);
        EXPECT_EQ(layout.clusters[i].advance, shaped->clusters[i].advance);
        x += shaped->clusters[i].advance;
    }
    EXPECT_EQ(layout.family, "DejaVu Sans");
    EXPECT_EQ(layout.metrics, shaped->metrics);
    const double auto_height = std::round(shaped->metrics.ascent + shaped->metrics.descent + shaped->metrics.leading);
    EXPECT_EQ(layout.line_height, auto_height);
    EXPECT_EQ(layout.box_width, std::ceil(x - 0.001));
    EXPECT_EQ(layout.glyphs.size(), 7u);
}

TEST_F(LayoutWithEngine, EmptyTextHasAMeasuredLine) {
    const TextLayout layout = lay_out(shaper(), make(""), 100.0);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_GT(layout.line_height, 0.0);
    EXPECT_EQ(layout.family, "DejaVu Sans");
    EXPECT_GT(layout.metrics.ascent, 0.0);
}

TEST_F(LayoutWithEngine, HebrewReadsFromTheRight) {
    const TextLayout layout = lay_out(shaper(), make("\u05D0\u05D1\u05D2"), 200.0);
    ASSERT_EQ(layout.clusters.size(), 3u);
    EXPECT_GT(layout.clusters[0].x, layout.clusters[1].x);
    EXPECT_GT(layout.clusters[1].x, layout.clusters[2].x);
    EXPECT_EQ(layout.clusters[2].x, 0.0);
    for (const auto& c : layout.clusters) EXPECT_TRUE(c.rtl);
}

TEST_F(LayoutWithEngine, LetterSpacingLeavesArabicAlone) {
    vorlin_text::style::TextStyle spaced = dejavu();
    spaced.letter_spacing = vorlin_text::runs::LetterSpacing::pixels(2.0);
    const std::string arabic = "\u0633\u0644\u0627\u0645";
    const TextLayout plain = lay_out(shaper(), make(arabic), std::nullopt);
    const TextLayout with_spacing = lay_out(shaper(), make(arabic, spaced), std::nullopt);
    ASSERT_EQ(plain.clusters.size(), with_spacing.clusters.size());
    for (std::size_t i = 0; i < plain.clusters.size(); ++i) {
        EXPECT_EQ(plain.clusters[i].advance, with_spacing.clusters[i].advance);
    }
    const TextLayout latin = lay_out(shaper(), make("ab", spaced), std::nullopt);
    const TextLayout latin_plain = lay_out(shaper(), make("ab"), std::nullopt);
    EXPECT_EQ(latin.clusters[0].advance, latin_plain.clusters[0].advance + 2.0);
}

TEST_F(LayoutWithEngine, WrappedAndJustifiedLinesStayInTheBox) {
    const std::string text =
        "The quick brown fox jumps over the lazy dog while the patient owl watches from an old oak tree "
        "and counts the stars that rise above the silent hills.";
    for (const auto align : {vorlin_text::style::TextAlign::Left, vorlin_text::style::TextAlign::Justified}) {
        SCOPED_TRACE(static_cast<int>(align));
        vorlin_text::style::TextStyle style = dejavu();
        style.align = align;
        const TextLayout layout = lay_out(shaper(), make(text, style), 150.0);
        ASSERT_GT(layout.lines.size(), 3u);
        for (std::size_t i = 0; i < layout.lines.size(); ++i) {
            const auto& line = layout.lines[i];
            EXPECT_LE(line.width, 150.0 + 1e-6) << i;
            if (align == vorlin_text::style::TextAlign::Justified && i + 1 < layout.lines.size()) {
                EXPECT_EQ(line.width, 150.0) << i;
            }
        }
    }
}

TEST(LayoutConcurrency, LayoutsOutlinesRastersAndShapingOnEightThreadsWhileFontsRegister) {
    test_fonts::FixtureEngine engine{test_fonts::dejavu_sans};
    const auto shaper = engine.shaper;
    // Justified in a narrow column the long words need hyphens; the list, the drop cap and the
    // underline bring their own shaping and geometry.
    vorlin_text::style::TextStyle justified = dejavu();
    justified.align = vorlin_text::style::TextAlign::Justified;
    vorlin_text::style::TextStyle listed = dejavu();
    listed.flow.list = vorlin_text::style::ListStyle{};
    listed.flow.list->marker = vorlin_text::style::ListMarker::number();
    vorlin_text::style::TextStyle capped = justified;
    capped.flow.drop_cap = vorlin_text::style::DropCap{};
    vorlin_text::runs::RunStyle underlined = dejavu().run_style();
    underlined.decoration = vorlin_text::runs::TextDecoration::Underline;
    underlined.fill = vorlin_text::runs::Color{200, 10, 10, 180};
    const TextValue texts[] = {
        make("Hello world, a fine office party.\nSecond paragraph with more words in it."),
        make("\u05E9\u05DC\u05D5\u05DD abc \u0633\u0644\u0627\u0645 123"),
        make("Ligatures: fi fl ffi, marks e\u0301 and tabs\there."),
        make("Extraordinary constitutionally incomprehensible hyphenation characteristics everywhere.", justified),
        make("First item\n\tnested item\nThird", listed),
        make("Once upon a time an extraordinarily patient typographer hyphenated everything.", capped),
        *TextValue::create("underlined words here", dejavu(), {{{0, 10}, underlined}}),
    };
    std::vector<TextLayout> expected;
    for (const TextValue& text : texts) expected.push_back(lay_out(*shaper, text, 120.0));
    bool hyphenated = false;
    for (const auto& line : expected[3].lines) hyphenated = hyphenated || line.hyphenated;
    EXPECT_TRUE(hyphenated);
    EXPECT_TRUE(expected[5].drop_cap);

    test_fonts::TempFolder extra;
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread registrar([&] {
        for (int i = 0; i < 6; ++i) {
            const std::string copy = extra.add(test_fonts::dejavu_serif, "serif-" + std::to_string(i) + ".ttf");
            if (!shaper->register_font_file(copy)) ++failures;
        }
        stop.store(true);
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&, t] {
            for (int round = 0; round < 6 || !stop.load(); ++round) {
                const std::size_t which = static_cast<std::size_t>(t + round) % std::size(texts);
                auto layout = layout_text(*shaper, LayoutRequest{120.0, LineLimit::unlimited(), texts[which]});
                if (!layout || !(*layout == expected[which])) {
                    ++failures;
                    continue;
                }
                auto outlines = vorlin_text::shaping::layout_outlines(*shaper, *layout);
                if (!outlines || (outlines->empty() && !layout->glyphs.empty())) ++failures;
                auto raster = rasterize(*shaper, RasterRequest{*layout, {2, 0, 0, 0, 2, 0}, {-10, -10, 400, 600},
                                                               vorlin_text::runs::Color{0, 0, 0, 255}});
                if (!raster || !*raster) ++failures;
                if (!shaper->shape({"serif text", {}, "DejaVu Serif", 11.0, 400, false})) ++failures;
                if (round > 200) break;  // bounded even if registration stalls
            }
        });
    }
    registrar.join();
    for (auto& w : workers) w.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace vorlin_text_own

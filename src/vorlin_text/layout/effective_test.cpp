// Continued frames, effective sizing, cut-offs and vertical alignment of text boxes.
#include "vorlin_text/layout/effective.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "vorlin_text/layout/test_shaper.hpp"

namespace vorlin_text::layout {
namespace {

using style::TextSizing;
using style::VerticalAlign;
using testing::TestShaper;
using value::TextValue;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

style::TextStyle base_style(TextSizing sizing = TextSizing::AutoHeight) {
    style::TextStyle s;
    s.family = "Test";
    s.size = 10.0;
    s.sizing = sizing;
    return s;
}

TextValue make(const std::string& content, style::TextStyle style = base_style()) {
    auto text = TextValue::create(content, std::move(style), {});
    EXPECT_TRUE(text);
    return *text;
}

// `layout_text` over a shaper, remembering every request's width and limit.
struct Recorder {
    const shaping::TextShaper& shaper;
    std::vector<std::pair<std::optional<double>, LineLimit>> calls;
    LayoutFunction function() {
        return [this](const LayoutRequest& request) -> error::TextResult<SharedLayout> {
            calls.emplace_back(request.width, request.limit);
            auto layout = layout_text(shaper, request);
            if (!layout) return std::unexpected(layout.error());
            return std::make_shared<const TextLayout>(std::move(*layout));
        };
    }
};

TEST(LengthsMatch, WithinAHundredthOrRoundedUp) {
    struct Case {
        double stored;
        double length;
        bool match;
    };
    const Case cases[] = {
        {101, 100.3, true}, {100.3, 100.3, true}, {100.305, 100.3, true}, {100.295, 100.3, true},
        {100.2, 100.3, false}, {100, 100.0004, true}, {0, -5, true}, {nan, 1, false}, {1, nan, false},
        {inf, inf, false},
    };
    for (const Case& c : cases) EXPECT_EQ(lengths_match(c.stored, c.length), c.match) << c.stored << " " << c.length;
}

TEST(ContinuedLayout, WhereTheNextFrameBegins) {
    TestShaper shaper;
    struct Case {
        const char* name;
        std::string text;
        BoxSize box;
        std::size_t next;
        std::size_t lines;
    };
    const Case cases[] = {
        {"everything fits", "ab cd", {100, 100}, 5, 1},
        {"the frame ends at a line feed", "ab\ncd", {100, 10}, 3, 1},
        {"the frame ends inside a paragraph", "ab cd", {15, 10}, 3, 1},
        {"height 0 still shows the first line", "ab\ncd", {100, 0}, 3, 1},
        {"a NaN height counts as 0", "ab cd", {15, nan}, 3, 1},
        {"only a line feed is stepped over", "ab\u2028cd", {100, 10}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto continued = continued_layout(shaper, make(c.text), c.box, {});
        ASSERT_TRUE(continued);
        EXPECT_EQ(continued->next, c.next);
        EXPECT_EQ(continued->layout.lines.size(), c.lines);
        // Cut without an ellipsis.
        for (const auto& g : continued->layout.glyphs) EXPECT_NE(g.glyph, 0x2026);
    }
    // An infinite width reaches the layout, which refuses it.
    auto refused = continued_layout(shaper, make("ab"), {inf, 10}, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_string(), "Text shaping returned inconsistent clusters");
}

TEST(FitLayout, SizingByStoredSize) {
    TestShaper shaper;
    // Ten characters of 10.03: an unwrapped width of 100.3, 10 high.
    shaper.units[U'x'] = 1.003;
    const std::string content(10, 'x');
    struct Case {
        const char* name;
        TextSizing style;
        BoxSize box;
        TextSizing effective;
        std::optional<double> wrapped_at;  // the width the result was laid out at; none unwrapped
    };
    const Case cases[] = {
        {"stored width rounded up", TextSizing::AutoWidth, {101, 10}, TextSizing::AutoWidth, std::nullopt},
        {"stored width exact", TextSizing::AutoWidth, {100.305, 10}, TextSizing::AutoWidth, std::nullopt},
        {"right width, other height", TextSizing::AutoWidth, {101, 30}, TextSizing::Fixed, std::nullopt},
        {"narrower box wraps and needs two lines", TextSizing::AutoWidth, {100.2, 20}, TextSizing::AutoHeight, 100.2},
        {"narrower box of another height", TextSizing::AutoWidth, {100.2, 25}, TextSizing::Fixed, 100.2},
        {"auto height matching", TextSizing::AutoHeight, {50, 30}, TextSizing::AutoHeight, 50},
        {"auto height not matching", TextSizing::AutoHeight, {50, 31}, TextSizing::Fixed, 50},
        {"fixed stays fixed", TextSizing::Fixed, {101, 10}, TextSizing::Fixed, 101},
        {"a NaN width wraps at 0", TextSizing::Fixed, {nan, 10}, TextSizing::Fixed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder{shaper, {}};
        auto fitted = fit_layout(make(content, base_style(c.style)), c.box, {}, recorder.function());
        ASSERT_TRUE(fitted);
        EXPECT_EQ(fitted->sizing, c.effective);
        EXPECT_EQ(recorder.calls.back().first, c.wrapped_at);
    }
    // Failures of the layout function are the result.
    Recorder failing{shaper, {}};
    auto failed = fit_layout(make(content, base_style(TextSizing::AutoHeight)), {inf, 10}, {}, failing.function());
    ASSERT_FALSE(failed);
}

TEST(EffectiveLayout, CutOffs) {
    TestShaper shaper;
    style::TextStyle style = base_style(TextSizing::AutoHeight);
    style.truncate = true;
    style.max_lines = 2;
    // Five lines of "ab" in a box 20 wide; two lines needed under the cut-off.
    const TextValue text = make("ab ab ab ab ab", style);
    Recorder recorder{shaper, {}};
    auto two = effective_layout_with(text, {20, 20}, {}, recorder.function());
    ASSERT_TRUE(two);
    EXPECT_EQ(two->sizing, TextSizing::AutoHeight);
    EXPECT_EQ(two->layout->lines.size(), 2u);
    EXPECT_TRUE(two->layout->truncated);
    EXPECT_EQ(two->layout->glyphs.back().glyph, 0x2026);
    // Wrapped, the needed height with the cut-off, then the cut-off layout.
    ASSERT_EQ(recorder.calls.size(), 3u);
    EXPECT_EQ(recorder.calls[1].second, LineLimit::max_lines(2));

    style.sizing = TextSizing::Fixed;
    style.max_lines.reset();
    auto fixed = effective_layout_with(make("ab ab ab ab ab", style), {20, 35}, {}, recorder.function());
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->sizing, TextSizing::Fixed);
    EXPECT_EQ(fixed->layout->lines.size(), 3u);
    EXPECT_EQ(fixed->layout->glyphs.back().glyph, 0x2026);
}

// Reports "Fallback" for the family "Missing", as an engine does for a family it lacks.
class FallingBackShaper final : public shaping::TextShaper {
public:
    TestShaper inner;
    shaping::TextResult<shaping::ShapedText> shape(const shaping::ShapeRequest& request) const override {
        auto shaped = inner.shape(request);
        if (shaped && request.family == "Missing") shaped->family = "Fallback";
        return shaped;
    }
};

TEST(EffectiveLayout, AutoWidthSurvivesAFamilyFallback) {
    FallingBackShaper shaper;
    style::TextStyle style = base_style(TextSizing::AutoWidth);
    style.family = "Missing";
    // The box was stored for the real family (wider); laid out in the substitute it does not match,
    // but the unwrapped text falls back alike, so the box keeps its automatic width.
    Recorder recorder{shaper, {}};
    auto result = effective_layout_with(make("abcd", style), {80, 10}, {}, recorder.function());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->sizing, TextSizing::AutoWidth);
    EXPECT_FALSE(recorder.calls.back().first);
    EXPECT_EQ(result->layout->family, "Fallback");
}

TEST(AlignVertically, ShiftsFixedBoxesOnly) {
    auto layout = std::make_shared<TextLayout>();
    layout->content_height = 41;
    layout->lines.push_back(LineBox{{0, 1}, {0, 1}, 0, 10, 8, 0, 5, true, 0, false});
    layout->glyphs.push_back(PlacedGlyph{1, 2, {3, 8}, 0, 0});
    layout->decorations.push_back(DecorationRect{{0, 9, 5, 1}, 0, std::nullopt, false});
    layout->backgrounds.push_back(BackgroundRect{{0, 0, 5, 10}, {}, {}});
    layout->drop_cap = PlacedCap{{0, 1}, {0, 8}, 30, "Test", 400, 0};
    const SharedLayout shared = layout;

    const SharedLayout centred = align_vertically(VerticalAlign::Center, TextSizing::Fixed, shared, 100);
    ASSERT_NE(centred, shared);
    EXPECT_EQ(centred->lines[0].top, 30.0);  // 29.5 rounds away from zero
    EXPECT_EQ(centred->lines[0].baseline, 38.0);
    EXPECT_EQ(centred->glyphs[0].position, (Point{3, 38}));
    EXPECT_EQ(centred->decorations[0].rect.y, 39.0);
    EXPECT_EQ(centred->backgrounds[0].rect.y, 30.0);
    EXPECT_EQ(centred->drop_cap->origin.y, 38.0);
    EXPECT_EQ(centred->content_height, 41.0);
    EXPECT_EQ(shared->lines[0].top, 0.0);  // the shared original is untouched

    layout->content_height = 120;
    EXPECT_EQ(align_vertically(VerticalAlign::Bottom, TextSizing::Fixed, shared, 100)->lines[0].top, -20.0);
    for (const auto& same : {align_vertically(VerticalAlign::Top, TextSizing::Fixed, shared, 100),
                             align_vertically(VerticalAlign::Center, TextSizing::AutoHeight, shared, 10),
                             align_vertically(VerticalAlign::Bottom, TextSizing::Fixed, shared, inf),
                             align_vertically(VerticalAlign::Bottom, TextSizing::Fixed, shared, 120.4)}) {
        EXPECT_EQ(same, shared);
    }
}

}  // namespace
}  // namespace vorlin_text::layout

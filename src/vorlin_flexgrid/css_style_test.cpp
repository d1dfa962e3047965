// Reading CSS declarations into styles: values, shorthands, track lists, placements and refusals.
#include "vorlin_flexgrid/css_style.hpp"

#include <gtest/gtest.h>

namespace vorlin_flexgrid::css_style {
namespace {

using vorlin_foundation::ErrorKind;

Style read(std::initializer_list<std::pair<const char*, const char*>> decls) {
    Style s;
    for (auto [p, v] : decls) {
        auto r = apply_declaration(s, p, v);
        EXPECT_TRUE(r) << p << ": " << v;
    }
    return s;
}

TEST(CssStyle, ReadsLengthsAndKeywords) {
    Style s = read({{"width", "12.5px"},
                    {"height", "50%"},
                    {"min-width", "0"},
                    {"max-height", "none"},
                    {"left", "-25px"},
                    {"margin", "1px auto 3px"},
                    {"padding", "10px 20px"},
                    {"border", "3px solid black"},
                    {"border-left", "5px solid"},
                    {"gap", "25px 50%"},
                    {"flex-basis", "auto"},
                    {"flex-grow", "0.7"},
                    {"flex-direction", "column-reverse"},
                    {"flex-wrap", "wrap-reverse"},
                    {"align-self", "baseline"},
                    {"justify-content", "space-evenly"},
                    {"position", "absolute"},
                    {"display", "grid"}});
    EXPECT_EQ(s.size.width, Dimension::points(12.5f));
    EXPECT_EQ(s.size.height, Dimension::percent(0.5f));
    EXPECT_EQ(s.min_size.width, Dimension::points(0));
    EXPECT_TRUE(s.max_size.height.is_auto());
    EXPECT_EQ(s.inset.left, Dimension::points(-25));
    EXPECT_TRUE(s.inset.right.is_auto());
    EXPECT_EQ(s.margin.top, Dimension::points(1));
    EXPECT_TRUE(s.margin.right.is_auto());
    EXPECT_TRUE(s.margin.left.is_auto());  // three values: left repeats right
    EXPECT_EQ(s.margin.bottom, Dimension::points(3));
    EXPECT_EQ(s.padding.top, Dimension::points(10));
    EXPECT_EQ(s.padding.left, Dimension::points(20));
    EXPECT_EQ(s.border.top, Dimension::points(3));
    EXPECT_EQ(s.border.left, Dimension::points(5));
    EXPECT_EQ(s.gap.height, Dimension::points(25));  // row gap first
    EXPECT_EQ(s.gap.width, Dimension::percent(0.5f));
    EXPECT_FLOAT_EQ(s.flex_grow, 0.7f);
    EXPECT_EQ(s.flex_direction, FlexDirection::ColumnReverse);
    EXPECT_EQ(s.flex_wrap, FlexWrap::WrapReverse);
    EXPECT_EQ(s.align_self, Align::Baseline);
    EXPECT_EQ(s.justify_content, Distribute::SpaceEvenly);
    EXPECT_EQ(s.position, Position::Absolute);
    EXPECT_EQ(s.display, Display::Grid);
}

TEST(CssStyle, ReadsTrackListsAndPlacements) {
    Style s = read({{"grid-template-columns", "40px minmax(0, 1fr) repeat(2, 10% auto) repeat(auto-fill, 20px)"},
                    {"grid-template-rows", "0.5fr"},
                    {"grid-auto-columns", "minmax(10px, max-content)"},
                    {"grid-column", "span 2 / -1"},
                    {"grid-row", "3"}});
    const auto& cols = s.grid_template_columns;
    ASSERT_EQ(cols.size(), 4u);
    EXPECT_EQ(cols[0], TrackEntry::single(TrackSize::single(TrackBreadth::points(40))));
    EXPECT_EQ(cols[1].tracks[0], TrackSize::minmax(TrackBreadth::points(0), TrackBreadth::fr(1)));
    EXPECT_EQ(cols[2].repeat, TrackEntry::Repeat::Count);
    EXPECT_EQ(cols[2].count, 2u);
    ASSERT_EQ(cols[2].tracks.size(), 2u);
    EXPECT_EQ(cols[2].tracks[0].max, TrackBreadth::percent(0.1f));
    EXPECT_EQ(cols[3].repeat, TrackEntry::Repeat::AutoFill);
    // A lone fr is minmax(auto, fr).
    EXPECT_EQ(s.grid_template_rows[0].tracks[0], TrackSize::minmax(TrackBreadth::auto_(), TrackBreadth::fr(0.5f)));
    EXPECT_EQ(s.grid_auto_columns[0], TrackSize::minmax(TrackBreadth::points(10), TrackBreadth::max_content()));
    EXPECT_EQ(s.grid_column.start, GridLine::span(2));
    EXPECT_EQ(s.grid_column.end, GridLine::line(-1));
    EXPECT_EQ(s.grid_row.start, GridLine::line(3));
    EXPECT_EQ(s.grid_row.end, GridLine::auto_());
}

TEST(CssStyle, RefusesWhatItCannotReadAndKeepsTheStyle) {
    struct Case {
        const char* property;
        const char* value;
    };
    const Case cases[] = {
        {"display", "block"},
        {"width", "10em"},
        {"width", "-5px"},
        {"height", "12"},
        {"max-width", "auto"},
        {"padding", "-1px"},
        {"margin", "1px 2px 3px 4px 5px"},
        {"flex-grow", "-1"},
        {"flex-wrap", "balance"},
        {"align-items", "auto"},
        {"grid-template-columns", "minmax(1fr, 10px)"},
        {"grid-template-columns", "repeat(auto-fill, 10px) repeat(auto-fit, 10px)"},
        {"grid-template-columns", "repeat(0, 10px)"},
        {"grid-column", "0"},
        {"grid-row", "span 0"},
        {"box-sizing", "content-box"},
        {"overflow", "hidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + ": " + c.value);
        Style s;
        s.size.width = Dimension::points(7);
        Style before = s;
        auto r = apply_declaration(s, c.property, c.value);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), ErrorKind::UnsupportedBehavior);
        EXPECT_EQ(s, before);
    }
}

}  // namespace
}  // namespace vorlin_flexgrid::css_style

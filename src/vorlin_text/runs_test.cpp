// Run style validation, family and link checks, span normalisation and style edits.
#include "vorlin_text/runs.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <fmt/core.h>

namespace vorlin_text::runs {
namespace {

using error::TextErrorKind;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

RunStyle plain() {
    RunStyle s;
    s.family = "Inter";
    s.weight = 400;
    s.size = 12.0;
    return s;
}

RunStyle bold() {
    RunStyle s = plain();
    s.weight = 700;
    return s;
}

// Distinct ascending four-letter tags: "aa00", "aa01", ...
std::string fmt_tag(int i) { return fmt::format("aa{:02}", i); }

std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(ValidFamily, NamesAndTheirLimits) {
    struct Case {
        const char* name;
        std::string family;
        bool valid;
    };
    const Case cases[] = {
        {"plain", "Inter", true},
        {"inner space", "Noto Sans", true},
        {"128 characters", repeat("é", 128), true},
        {"129 characters", repeat("é", 129), false},
        {"empty", "", false},
        {"leading space", " Inter", false},
        {"trailing space", "Inter ", false},
        {"trailing no-break space", "Inter\u00A0", false},
        {"leading ideographic space", "\u3000Inter", false},
        {"inner tab is a control character", "In\tter", false},
        {"C1 control", "In\u0085ter", false},
        {"DEL", "In\x7Fter", false},
        {"malformed UTF-8", "In\xFFter", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(valid_family(c.family), c.valid);
    }
}

TEST(ValidLink, SchemesLengthAndControls) {
    struct Case {
        std::string link;
        bool valid;
    };
    const Case cases[] = {
        {"https://a", true},
        {"http://a", true},
        {"mailto:a", true},
        {"https://", true},
        {"https://a b", true},
        {"HTTPS://a", false},
        {"Mailto:a", false},
        {"ftp://a", false},
        {"http:/a", false},
        {"https://a\tb", false},
        {"", false},
        {"https://" + std::string(2040, 'x'), true},
        {"https://" + std::string(2041, 'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link.substr(0, 20));
        EXPECT_EQ(valid_link(c.link), c.valid);
    }
}

TEST(RunStyleValidate, EachLimitAndItsError) {
    struct Case {
        const char* name;
        void (*change)(RunStyle&);
        std::optional<TextErrorKind> error;
    };
    const Case cases[] = {
        {"valid", [](RunStyle&) {}, std::nullopt},
        {"empty family", [](RunStyle& s) { s.family = ""; }, TextErrorKind::InvalidFamily},
        {"kern then liga", [](RunStyle& s) { s.features = {FontFeature::make("kern", 1), FontFeature::make("liga", 1)}; },
         std::nullopt},
        {"liga then kern", [](RunStyle& s) { s.features = {FontFeature::make("liga", 1), FontFeature::make("kern", 1)}; },
         TextErrorKind::InvalidFeatures},
        {"kern twice", [](RunStyle& s) { s.features = {FontFeature::make("kern", 1), FontFeature::make("kern", 0)}; },
         TextErrorKind::InvalidFeatures},
        {"tag with a space", [](RunStyle& s) { s.features = {FontFeature::make("ss1", 1)}; },
         TextErrorKind::InvalidFeatures},
        {"tag byte above 0x7E", [](RunStyle& s) { s.features = {FontFeature::make("ab\x7F" "c", 1)}; },
         TextErrorKind::InvalidFeatures},
        {"33 features",
         [](RunStyle& s) {
             for (int i = 0; i < 33; ++i) s.features.push_back(FontFeature::make(fmt_tag(i), 1));
         },
         TextErrorKind::InvalidFeatures},
        {"32 features",
         [](RunStyle& s) {
             for (int i = 0; i < 32; ++i) s.features.push_back(FontFeature::make(fmt_tag(i), 1));
         },
         std::nullopt},
        {"baseline shift 1000", [](RunStyle& s) { s.baseline_shift = -1000.0; }, std::nullopt},
        {"baseline shift 1000.5", [](RunStyle& s) { s.baseline_shift = 1000.5; }, TextErrorKind::InvalidSize},
        {"baseline shift NaN", [](RunStyle& s) { s.baseline_shift = nan; }, TextErrorKind::InvalidSize},
        {"bad link", [](RunStyle& s) { s.link = "ftp://a"; }, TextErrorKind::InvalidLink},
        {"thickness 0", [](RunStyle& s) { s.decoration_line.thickness = 0.0; }, std::nullopt},
        {"thickness 100.5", [](RunStyle& s) { s.decoration_line.thickness = 100.5; }, TextErrorKind::InvalidSize},
        {"offset -100", [](RunStyle& s) { s.decoration_line.offset = -100.0; }, std::nullopt},
        {"offset infinite", [](RunStyle& s) { s.decoration_line.offset = inf; }, TextErrorKind::InvalidSize},
        {"background radius -1", [](RunStyle& s) { s.background = RunBackground{{}, -1.0, {0.0, 0.0}}; },
         TextErrorKind::InvalidSize},
        {"background padding -0", [](RunStyle& s) { s.background = RunBackground{{}, 0.0, {-0.0, 100.0}}; },
         std::nullopt},
        {"background padding 101", [](RunStyle& s) { s.background = RunBackground{{}, 0.0, {0.0, 101.0}}; },
         TextErrorKind::InvalidSize},
        {"weight 0", [](RunStyle& s) { s.weight = 0; }, TextErrorKind::InvalidWeight},
        {"weight 1001", [](RunStyle& s) { s.weight = 1001; }, TextErrorKind::InvalidWeight},
        {"weight 1000", [](RunStyle& s) { s.weight = 1000; }, std::nullopt},
        {"size 0.5", [](RunStyle& s) { s.size = 0.5; }, TextErrorKind::InvalidSize},
        {"size NaN", [](RunStyle& s) { s.size = nan; }, TextErrorKind::InvalidSize},
        {"size 1000", [](RunStyle& s) { s.size = 1000.0; }, std::nullopt},
        {"line height Pixels 0", [](RunStyle& s) { s.line_height = LineHeight::pixels(0.0); },
         TextErrorKind::InvalidLineHeight},
        {"line height Percent 10000", [](RunStyle& s) { s.line_height = LineHeight::percent(10000.0); }, std::nullopt},
        {"line height Pixels NaN", [](RunStyle& s) { s.line_height = LineHeight::pixels(nan); },
         TextErrorKind::InvalidLineHeight},
        {"line height Auto ignores its value", [](RunStyle& s) { s.line_height = {LineHeight::Kind::Auto, nan}; },
         std::nullopt},
        {"letter spacing Percent -1000", [](RunStyle& s) { s.letter_spacing = LetterSpacing::percent(-1000.0); },
         std::nullopt},
        {"letter spacing Pixels 1000.1", [](RunStyle& s) { s.letter_spacing = LetterSpacing::pixels(1000.1); },
         TextErrorKind::InvalidLetterSpacing},
        {"bad family beats bad size",
         [](RunStyle& s) {
             s.family = " x";
             s.size = 0.0;
         },
         TextErrorKind::InvalidFamily},
        {"bad link beats bad weight",
         [](RunStyle& s) {
             s.link = "x";
             s.weight = 0;
         },
         TextErrorKind::InvalidLink},
        {"bad weight beats bad size",
         [](RunStyle& s) {
             s.weight = 0;
             s.size = 0.0;
         },
         TextErrorKind::InvalidWeight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunStyle s = plain();
        c.change(s);
        auto failure = s.validate();
        if (c.error) {
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(*failure, *c.error);
        } else {
            EXPECT_FALSE(failure.has_value()) << failure->to_string();
        }
    }
}

TEST(RunStyleEquality, FloatsCompareNumericallyAndAutoIgnoresItsValue) {
    RunStyle a = plain();
    RunStyle b = plain();
    a.baseline_shift = 0.0;
    b.baseline_shift = -0.0;
    EXPECT_EQ(a, b);
    a.line_height = {LineHeight::Kind::Auto, 3.0};
    b.line_height = {LineHeight::Kind::Auto, 4.0};
    EXPECT_EQ(a, b);
    a.line_height = LineHeight::pixels(3.0);
    b.line_height = LineHeight::percent(3.0);
    EXPECT_NE(a, b);
    b = plain();
    b.fill = Color{0, 0, 0, 255};
    EXPECT_NE(plain(), b);
}

std::vector<StyleSpan> spans(std::initializer_list<std::tuple<std::size_t, std::size_t, RunStyle>> list) {
    std::vector<StyleSpan> out;
    for (const auto& [start, end, style] : list) out.push_back(StyleSpan{{start, end}, style});
    return out;
}

TEST(Normalize, MergesTouchingEqualSpansAndDropsBaseStyledOnes) {
    const std::string content = "abcdef";
    auto merged = normalize(content, plain(), spans({{0, 3, bold()}, {3, 5, bold()}}));
    ASSERT_TRUE(merged);
    EXPECT_EQ(*merged, spans({{0, 5, bold()}}));

    auto gap = normalize(content, plain(), spans({{0, 3, bold()}, {4, 5, bold()}}));
    ASSERT_TRUE(gap);
    EXPECT_EQ(*gap, spans({{0, 3, bold()}, {4, 5, bold()}}));

    // Dropping a base-styled span in between makes its neighbours touch only through a gap.
    auto dropped = normalize(content, plain(), spans({{0, 2, bold()}, {2, 4, plain()}, {4, 6, bold()}}));
    ASSERT_TRUE(dropped);
    EXPECT_EQ(*dropped, spans({{0, 2, bold()}, {4, 6, bold()}}));

    auto empty = normalize(content, plain(), {});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(Normalize, RefusesBadRangesBeforeBadStyles) {
    const std::string content = "aéb";  // 'é' occupies bytes 1 and 2
    RunStyle bad = bold();
    bad.size = 0.0;
    struct Case {
        const char* name;
        std::vector<StyleSpan> spans;
        TextErrorKind error;
    };
    const Case cases[] = {
        {"overlap", spans({{0, 2, bold()}, {1, 3, bold()}}), TextErrorKind::InvalidRuns},
        {"empty span", spans({{2, 2, bold()}}), TextErrorKind::InvalidRuns},
        {"beyond the content", spans({{0, 5, bold()}}), TextErrorKind::InvalidRuns},
        {"ends inside a character", spans({{0, 2, bold()}}), TextErrorKind::InvalidRuns},
        {"starts inside a character", spans({{2, 4, bold()}}), TextErrorKind::InvalidRuns},
        {"out of order", spans({{3, 4, bold()}, {0, 1, bold()}}), TextErrorKind::InvalidRuns},
        {"bad style", spans({{0, 1, bad}}), TextErrorKind::InvalidSize},
        {"bad range on a bad style", spans({{0, 2, bad}}), TextErrorKind::InvalidRuns},
        {"first offender decides", spans({{0, 1, bad}, {1, 9, bold()}}), TextErrorKind::InvalidSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = normalize(content, plain(), c.spans);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
    }
}

TEST(RunStyleEditApply, KeepsOrDropsTheNamedStyle) {
    RunStyle followed = plain();
    followed.style_id = 5;

    RunStyleEdit fill_only;
    fill_only.fill = OptionalEdit<Color>::set(Color{255, 0, 0, 255});
    EXPECT_EQ(fill_only.apply(followed).style_id, 5u);
    EXPECT_EQ(fill_only.apply(followed).fill, (Color{255, 0, 0, 255}));

    RunStyleEdit same_size;
    same_size.size = 12.0;
    EXPECT_EQ(same_size.apply(followed).style_id, 5u);

    RunStyleEdit other_size;
    other_size.size = 13.0;
    EXPECT_EQ(other_size.apply(followed).style_id, std::nullopt);
    EXPECT_EQ(other_size.apply(followed).size, 13.0);

    RunStyleEdit sets_id = other_size;
    sets_id.style_id = OptionalEdit<std::uint64_t>::set(9);
    EXPECT_EQ(sets_id.apply(followed).style_id, 9u);

    RunStyleEdit clears_id;
    clears_id.style_id = OptionalEdit<std::uint64_t>::clear();
    EXPECT_EQ(clears_id.apply(followed).style_id, std::nullopt);
}

TEST(RunStyleEditApply, FeatureListsAreSortedWithTheLastRepeatWinning) {
    RunStyle s = plain();
    s.features = {FontFeature::make("tnum", 1)};

    RunStyleEdit edit;
    edit.features = std::vector{FontFeature::make("ss01", 1), FontFeature::make("kern", 0), FontFeature::make("ss01", 2)};
    EXPECT_EQ(edit.apply(s).features, (std::vector{FontFeature::make("kern", 0), FontFeature::make("ss01", 2)}));

    RunStyleEdit clear;
    clear.features = std::vector<FontFeature>{};
    EXPECT_TRUE(clear.apply(s).features.empty());

    RunStyleEdit untouched;
    untouched.size = 20.0;
    EXPECT_EQ(untouched.apply(s).features, s.features);
}

TEST(RunStyleEditApply, OptionalFieldsSetClearOrKeep) {
    RunStyle s = plain();
    s.link = "https://a";
    s.background = RunBackground{{1, 2, 3, 4}, 2.0, {1.0, 1.0}};
    RunStyleEdit edit;
    edit.link = OptionalEdit<std::string>::clear();
    edit.decoration_line = DecorationLine{LineStyle::Wavy, 2.0, 1.0};
    const RunStyle out = edit.apply(s);
    EXPECT_EQ(out.link, std::nullopt);
    EXPECT_EQ(out.background, s.background);
    EXPECT_EQ(out.decoration_line, (DecorationLine{LineStyle::Wavy, 2.0, 1.0}));
}

TEST(RunStyleEditIsEmpty, OnlyWhenNothingChanges) {
    EXPECT_TRUE(RunStyleEdit{}.is_empty());
    RunStyleEdit clears_link;
    clears_link.link = OptionalEdit<std::string>::clear();
    EXPECT_FALSE(clears_link.is_empty());
    RunStyleEdit empty_features;
    empty_features.features = std::vector<FontFeature>{};
    EXPECT_FALSE(empty_features.is_empty());
}

}  // namespace
}  // namespace vorlin_text::runs

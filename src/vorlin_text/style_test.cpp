// Paragraph style checks, run style conversion, language tags and case transformation.
#include "vorlin_text/style.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "vorlin_text/case.hpp"

namespace vorlin_text::style {
namespace {

using error::TextErrorKind;
using runs::TextCase;

constexpr double inf = std::numeric_limits<double>::infinity();

TextStyle plain() {
    TextStyle s;
    s.family = "Inter";
    return s;
}

TEST(TextStyleValidate, OrderAndLimits) {
    struct Case {
        const char* name;
        void (*change)(TextStyle&);
        std::optional<TextErrorKind> error;
    };
    const Case cases[] = {
        {"valid", [](TextStyle&) {}, std::nullopt},
        {"bad family before negative spacing",
         [](TextStyle& s) {
             s.family = "";
             s.paragraph_spacing = -1.0;
         },
         TextErrorKind::InvalidFamily},
        {"run part order: weight before size",
         [](TextStyle& s) {
             s.weight = 0;
             s.size = 0.0;
         },
         TextErrorKind::InvalidWeight},
        {"letter spacing", [](TextStyle& s) { s.letter_spacing = runs::LetterSpacing::pixels(inf); },
         TextErrorKind::InvalidLetterSpacing},
        {"zero columns before spacing 20000",
         [](TextStyle& s) {
             s.flow.columns = 0;
             s.paragraph_spacing = 20000.0;
         },
         TextErrorKind::InvalidFlow},
        {"spacing 10000", [](TextStyle& s) { s.paragraph_spacing = 10000.0; }, std::nullopt},
        {"spacing -0", [](TextStyle& s) { s.paragraph_spacing = -0.0; }, std::nullopt},
        {"spacing 10000.5", [](TextStyle& s) { s.paragraph_spacing = 10000.5; }, TextErrorKind::InvalidParagraphSpacing},
        {"spacing -1", [](TextStyle& s) { s.paragraph_spacing = -1.0; }, TextErrorKind::InvalidParagraphSpacing},
        {"spacing infinite", [](TextStyle& s) { s.paragraph_spacing = inf; }, TextErrorKind::InvalidParagraphSpacing},
        {"max lines 1", [](TextStyle& s) { s.max_lines = 1; }, std::nullopt},
        {"max lines 100000", [](TextStyle& s) { s.max_lines = 100000; }, std::nullopt},
        {"max lines 0", [](TextStyle& s) { s.max_lines = 0; }, TextErrorKind::InvalidMaxLines},
        {"max lines 100001", [](TextStyle& s) { s.max_lines = 100001; }, TextErrorKind::InvalidMaxLines},
        {"spacing before max lines",
         [](TextStyle& s) {
             s.max_lines = 0;
             s.paragraph_spacing = -1.0;
         },
         TextErrorKind::InvalidParagraphSpacing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle s = plain();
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

TEST(TextFlowValidate, EveryConditionReportsInvalidFlow) {
    struct Case {
        const char* name;
        void (*change)(TextFlow&);
        bool valid;
    };
    const Case cases[] = {
        {"standard", [](TextFlow&) {}, true},
        {"1 column", [](TextFlow& f) { f.columns = 1; }, true},
        {"12 columns", [](TextFlow& f) { f.columns = 12; }, true},
        {"0 columns", [](TextFlow& f) { f.columns = 0; }, false},
        {"13 columns", [](TextFlow& f) { f.columns = 13; }, false},
        {"gap 10000", [](TextFlow& f) { f.gap = 10000.0; }, true},
        {"gap infinite", [](TextFlow& f) { f.gap = inf; }, false},
        {"gap -0", [](TextFlow& f) { f.gap = -0.0; }, true},
        {"drop cap 2 lines, no family", [](TextFlow& f) { f.drop_cap = DropCap{2, {}, {}, {}, {}}; }, true},
        {"drop cap 10 lines", [](TextFlow& f) { f.drop_cap = DropCap{10, {}, {}, {}, {}}; }, true},
        {"drop cap 1 line", [](TextFlow& f) { f.drop_cap = DropCap{1, {}, {}, {}, {}}; }, false},
        {"drop cap 11 lines", [](TextFlow& f) { f.drop_cap = DropCap{11, {}, {}, {}, {}}; }, false},
        {"drop cap family with trailing space", [](TextFlow& f) { f.drop_cap = DropCap{3, "Inter ", {}, {}, {}}; },
         false},
        {"drop cap gap negative", [](TextFlow& f) { f.drop_cap = DropCap{3, {}, {}, {}, -1.0}; }, false},
        {"drop cap weight is not checked", [](TextFlow& f) { f.drop_cap = DropCap{3, {}, 0, {}, {}}; }, true},
        {"indent 0", [](TextFlow& f) { f.indent = ParagraphIndent{0.0, true}; }, true},
        {"indent -0.5", [](TextFlow& f) { f.indent = ParagraphIndent{-0.5, false}; }, false},
        {"language en-US", [](TextFlow& f) { f.language = "en-US"; }, true},
        {"language en_US", [](TextFlow& f) { f.language = "en_US"; }, false},
        {"list bullet", [](TextFlow& f) { f.list = ListStyle{ListMarker::bullet(), {}, 0, {}}; }, true},
        {"list custom of 9", [](TextFlow& f) { f.list = ListStyle{ListMarker::custom("123456789"), {}, 1, {}}; },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextFlow flow = TextFlow::standard();
        c.change(flow);
        auto failure = flow.validate();
        EXPECT_EQ(!failure.has_value(), c.valid);
        if (failure) {
            EXPECT_EQ(*failure, TextErrorKind::InvalidFlow);
        }
    }
}

TEST(TextFlow, StandardFlowIsOneHyphenatedColumn) {
    const TextFlow flow = TextFlow::standard();
    EXPECT_EQ(flow.columns, 1);
    EXPECT_TRUE(flow.hyphenate);
    EXPECT_EQ(flow.vertical_align, VerticalAlign::Top);
    EXPECT_FALSE(flow.gap || flow.drop_cap || flow.indent || flow.language || flow.list);
}

TEST(ListStyleValidate, MarkersAndRanges) {
    struct Case {
        const char* name;
        ListStyle list;
        bool valid;
    };
    const Case cases[] = {
        {"custom of 8", {ListMarker::custom("12345678"), {}, 1, {}}, true},
        {"custom of 8 code points, 16 bytes", {ListMarker::custom("éééééééé"), {}, 1, {}}, true},
        {"custom of 9", {ListMarker::custom("123456789"), {}, 1, {}}, false},
        {"custom empty", {ListMarker::custom(""), {}, 1, {}}, false},
        {"custom single space", {ListMarker::custom(" "), {}, 1, {}}, true},
        {"custom with a tab", {ListMarker::custom("-\t"), {}, 1, {}}, false},
        {"start 0", {ListMarker::number(), {}, 0, {}}, true},
        {"start 1000000", {ListMarker::number(), {}, 1000000, {}}, true},
        {"start 1000001", {ListMarker::number(), {}, 1000001, {}}, false},
        {"indent 1000", {ListMarker::check(), 1000.0, 1, {}}, true},
        {"indent 1000.1", {ListMarker::check(), 1000.1, 1, {}}, false},
        {"spacing negative", {ListMarker::bullet(), {}, 1, -1.0}, false},
        {"spacing NaN", {ListMarker::bullet(), {}, 1, std::numeric_limits<double>::quiet_NaN()}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.list.validate(), c.valid);
        TextStyle s = plain();
        s.flow.list = c.list;
        EXPECT_EQ(!s.validate().has_value(), c.valid);
    }
}

TEST(ValidLanguage, Tags) {
    struct Case {
        std::string tag;
        bool valid;
    };
    const Case cases[] = {
        {"en", true},
        {"de-1996", true},
        {"zh-Hant-TW", true},
        {"EN-us", true},
        {"eng", true},
        {"en-a", true},
        {"e", false},
        {"engl", false},
        {"en-", false},
        {"-en", false},
        {"en--US", false},
        {"en_US", false},
        {"en-abcdefghi", false},
        {"", false},
        {"1a", false},
        {"en-abcdefgh-abcdefgh-abcdefgh-abcde", true},  // 35 bytes
        {"en-abcdefgh-abcdefgh-abcdefgh-abcdef", false},  // 36 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(valid_language(c.tag), c.valid);
    }
}

TEST(TextStyle, RunStyleRoundTripKeepsParagraphFieldsAndDropsRunOnlyOnes) {
    TextStyle s = plain();
    s.flow.columns = 2;
    s.style_id = 4;
    s.italic = true;
    runs::RunStyle run = s.run_style();
    EXPECT_EQ(run.family, "Inter");
    EXPECT_TRUE(run.italic);
    EXPECT_EQ(run.style_id, 4u);
    EXPECT_TRUE(run.features.empty());
    EXPECT_EQ(run.fill, std::nullopt);

    run.fill = runs::Color{255, 0, 0, 255};
    run.features = {runs::FontFeature::make("kern", 1)};
    run.size = 30.0;
    const TextStyle back = s.with_run_style(run);
    EXPECT_EQ(back.flow.columns, 2);
    EXPECT_EQ(back.size, 30.0);
    EXPECT_EQ(back.run_style().fill, std::nullopt);
    EXPECT_TRUE(back.run_style().features.empty());
}

std::u32string transform(std::u32string_view text, TextCase text_case) {
    std::u32string out;
    std::optional<char32_t> previous;
    for (char32_t c : text) {
        out += case_::transform_char(c, previous, text_case);
        previous = c;
    }
    return out;
}

TEST(TransformChar, TitleRaisesWordStartsOnly) {
    EXPECT_EQ(transform(U"hello-world", TextCase::Title), U"Hello-World");
    EXPECT_EQ(transform(U"o'neil", TextCase::Title), U"O'neil");
    EXPECT_EQ(transform(U"o\u2019neil", TextCase::Title), U"O\u2019neil");
    EXPECT_EQ(transform(U"3d", TextCase::Title), U"3d");
    EXPECT_EQ(transform(U"mcDONALD", TextCase::Title), U"McDONALD");
    EXPECT_EQ(transform(U"\u00BDx", TextCase::Title), U"\u00BDx");  // after a number (No)
    EXPECT_EQ(transform(U"\u00DFa", TextCase::Title), U"\u00DFa");  // upper-cases to two characters
    EXPECT_EQ(transform(U"élan vital", TextCase::Title), U"Élan Vital");
}

TEST(TransformChar, UpperAndLowerUseSingleCharacterFullMappings) {
    EXPECT_EQ(case_::transform_char(U'\u00DF', std::nullopt, TextCase::Upper), U'\u00DF');
    EXPECT_EQ(case_::transform_char(U'\u0130', std::nullopt, TextCase::Lower), U'\u0130');
    EXPECT_EQ(case_::transform_char(U'A', std::nullopt, TextCase::Lower), U'a');
    EXPECT_EQ(case_::transform_char(U'\u00E9', std::nullopt, TextCase::Upper), U'\u00C9');
    // U+01C6 has a separate title-case form; Title uses the upper-case one.
    EXPECT_EQ(case_::transform_char(U'\u01C6', std::nullopt, TextCase::Title), U'\u01C4');
    EXPECT_EQ(case_::transform_char(U'x', U'a', TextCase::Original), U'x');
    EXPECT_EQ(case_::transform_char(U'7', std::nullopt, TextCase::Upper), U'7');
}

}  // namespace
}  // namespace vorlin_text::style

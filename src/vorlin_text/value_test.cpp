// Rich text values: construction, input normalisation, runs, caret styles, edits, scaling, summaries,
// and the equality, hash and debug text the scene interns values by.
#include "vorlin_text/value.hpp"

#include <limits>
#include <random>
#include <unordered_set>

#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_text::value {
namespace {

using error::TextErrorKind;
using runs::OptionalEdit;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TextStyle paragraph() {
    TextStyle s;
    s.family = "Inter";
    s.size = 12.0;
    return s;
}

RunStyle base() { return paragraph().run_style(); }

RunStyle bold() {
    RunStyle s = base();
    s.weight = 700;
    return s;
}

RunStyle red() {
    RunStyle s = base();
    s.fill = Color{255, 0, 0, 255};
    return s;
}

TextValue make(std::string content, std::vector<StyleSpan> spans = {}, TextStyle style = paragraph()) {
    auto value = TextValue::create(std::move(content), std::move(style), std::move(spans));
    EXPECT_TRUE(value) << value.error().to_string();
    return value ? *value : TextValue{};
}

StyleSpan span(std::size_t start, std::size_t end, RunStyle style) { return StyleSpan{{start, end}, std::move(style)}; }

TEST(TextValueCreate, ContentLimitsAndCharacters) {
    EXPECT_TRUE(TextValue::create(std::string(65536, 'a'), paragraph(), {}));
    struct Case {
        const char* name;
        std::string content;
        TextErrorKind error;
    };
    const Case cases[] = {
        {"65537 bytes", std::string(65537, 'a'), TextErrorKind::ContentTooLong},
        {"carriage return", "a\rb", TextErrorKind::ControlCharacter},
        {"NUL", std::string("a\0b", 3), TextErrorKind::ControlCharacter},
        {"DEL", "a\x7F", TextErrorKind::ControlCharacter},
        {"next line", "a\u0085", TextErrorKind::ControlCharacter},
        {"malformed UTF-8", "a\xC3", TextErrorKind::ControlCharacter},
        {"encoded surrogate", "\xED\xA0\x80", TextErrorKind::ControlCharacter},
        {"overlong slash", "\xC0\xAF", TextErrorKind::ControlCharacter},
        {"too long wins over control", std::string(65537, '\r'), TextErrorKind::ContentTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = TextValue::create(c.content, paragraph(), {});
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error(), c.error);
    }
    EXPECT_TRUE(TextValue::create("tab\tline\nnbsp\u00A0\u2028emoji \U0001F600", paragraph(), {}));
}

TEST(TextValueCreate, CheckOrderStyleThenSpanCountThenSpans) {
    TextStyle bad = paragraph();
    bad.weight = 0;
    auto style_first = TextValue::create("ab", bad, {span(0, 9, bold())});
    ASSERT_FALSE(style_first);
    EXPECT_EQ(style_first.error(), TextErrorKind::InvalidWeight);

    std::vector<StyleSpan> too_many(16385, span(0, 1, bold()));
    auto count = TextValue::create("ab", paragraph(), too_many);
    ASSERT_FALSE(count);
    EXPECT_EQ(count.error(), TextErrorKind::InvalidRuns);

    auto on_empty = TextValue::create("", paragraph(), {span(0, 1, bold())});
    ASSERT_FALSE(on_empty);
    EXPECT_EQ(on_empty.error(), TextErrorKind::InvalidRuns);

    // Canonical form: touching bold spans merge, base-styled spans vanish.
    const TextValue v = make("abcdef", {span(0, 2, bold()), span(2, 4, bold()), span(4, 6, base())});
    EXPECT_EQ(v.spans, (std::vector{span(0, 4, bold())}));
}

TEST(NormalizeInput, LineBreaksAndControls) {
    struct Case {
        const char* name;
        std::string_view input;
        std::string_view output;
    };
    const Case cases[] = {
        {"CR LF and lone CR", "a\r\nb\rc", "a\nb\nc"},
        {"CR CR LF", "a\r\r\nb", "a\n\nb"},
        {"line separator stays", "a\u2028b", "a\u2028b"},
        {"paragraph separator", "a\u2029b", "a\nb"},
        {"next line", "a\u0085b", "a\nb"},
        {"bell removed", "a\u0007b", "ab"},
        {"C1 removed", "a\u009Bb", "ab"},
        {"DEL removed", "a\x7F" "b", "ab"},
        {"tab stays", "a\tb", "a\tb"},
        {"malformed byte replaced", "a\xFF" "b", "a\uFFFD" "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = normalize_input(c.input);
        EXPECT_EQ(out, c.output);
        EXPECT_TRUE(TextValue::create(out, paragraph(), {}));
    }
}

TEST(TextValueRuns, FillGapsAndCoverTheContent) {
    EXPECT_TRUE(make("").runs().empty());
    const TextValue v = make("abcdefgh", {span(2, 4, bold()), span(6, 7, red())});
    EXPECT_EQ(v.runs(), (std::vector{span(0, 2, base()), span(2, 4, bold()), span(4, 6, base()), span(6, 7, red()),
                                     span(7, 8, base())}));
    EXPECT_EQ(make("ab").runs(), (std::vector{span(0, 2, base())}));
}

TEST(TextValueCaretStyles, CharacterBeforeTheCaretWins) {
    const TextValue v = make("ab", {span(0, 1, bold())});
    EXPECT_EQ(v.style_at(0), bold());
    EXPECT_EQ(v.style_at(1), bold());
    EXPECT_EQ(v.style_at(2), base());
    EXPECT_EQ(v.style_at(99), base());
    EXPECT_EQ(v.style_of_char(0), bold());
    EXPECT_EQ(v.style_of_char(1), base());
    EXPECT_EQ(v.style_of_char(5), base());  // beyond the end: the last character

    const TextValue tail_bold = make("aé", {span(1, 3, bold())});
    EXPECT_EQ(tail_bold.style_of_char(5), bold());
    EXPECT_EQ(tail_bold.style_at(3), bold());

    const TextValue empty = make("");
    EXPECT_EQ(empty.style_at(0), base());
    EXPECT_EQ(empty.style_of_char(3), base());
}

TEST(TextValueSplice, InsertedTextTakesTheNeighbouringStyle) {
    const TextValue first_bold = make("ab", {span(0, 1, bold())});
    auto at_start = first_bold.splice(0, 0, "xy");
    ASSERT_TRUE(at_start);
    EXPECT_EQ(at_start->content, "xyab");
    EXPECT_EQ(at_start->spans, (std::vector{span(0, 3, bold())}));

    auto after_bold = first_bold.splice(1, 1, "x");
    ASSERT_TRUE(after_bold);
    EXPECT_EQ(after_bold->spans, (std::vector{span(0, 2, bold())}));

    const TextValue last_red = make("ab", {span(1, 2, red())});
    auto at_end = last_red.splice(2, 2, "c");
    ASSERT_TRUE(at_end);
    EXPECT_EQ(at_end->spans, (std::vector{span(1, 3, red())}));

    auto given = last_red.splice(0, 1, "é", bold());
    ASSERT_TRUE(given);
    EXPECT_EQ(given->content, "éb");
    EXPECT_EQ(given->spans, (std::vector{span(0, 2, bold()), span(2, 3, red())}));
}

TEST(TextValueSplice, ReplacingMovesTheRunsOnTheRight) {
    const TextValue v = make("abcdef", {span(1, 2, bold()), span(4, 6, red())});
    auto replaced = v.splice(2, 4, "XYZW");  // 2 removed, 4 inserted, style of 'b'
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->content, "abXYZWef");
    EXPECT_EQ(replaced->spans, (std::vector{span(1, 6, bold()), span(6, 8, red())}));

    auto deleted = v.splice(1, 5, "");
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->content, "af");
    EXPECT_EQ(deleted->spans, (std::vector{span(1, 2, red())}));
}

TEST(TextValueSplice, DeletingEverythingKeepsTheFirstCharactersParagraphLook) {
    RunStyle bold_red = bold();
    bold_red.fill = Color{255, 0, 0, 255};
    const TextValue v = make("ab", {span(0, 1, bold_red)});
    auto emptied = v.splice(0, 2, "");
    ASSERT_TRUE(emptied);
    EXPECT_EQ(emptied->content, "");
    EXPECT_EQ(emptied->style.weight, 700);
    EXPECT_TRUE(emptied->spans.empty());
    // A fill is no paragraph field: it does not survive.
    EXPECT_EQ(emptied->base_style(), bold());

    auto typed = emptied->splice(0, 0, "c");
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->style_of_char(0), bold());
    EXPECT_TRUE(typed->spans.empty());
}

TEST(TextValueSplice, OffsetAndContentErrors) {
    const TextValue v = make("aéb");  // é is bytes 1..3
    struct Case {
        const char* name;
        std::size_t start, end;
        std::string text;
        TextErrorKind error;
    };
    const Case cases[] = {
        {"start after end", 2, 1, "", TextErrorKind::InvalidOffset},
        {"end beyond content", 0, 5, "", TextErrorKind::InvalidOffset},
        {"start inside a character", 2, 3, "", TextErrorKind::InvalidOffset},
        {"end inside a character", 0, 2, "", TextErrorKind::InvalidOffset},
        {"unnormalised text", 1, 1, "\r", TextErrorKind::ControlCharacter},
        {"too long", 0, 0, std::string(65533, 'x'), TextErrorKind::ContentTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = v.splice(c.start, c.end, c.text);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
    }
    EXPECT_TRUE(v.splice(0, 0, std::string(65532, 'x')));
    RunStyle bad = base();
    bad.size = 0.0;
    auto bad_style = v.splice(0, 0, "x", bad);
    ASSERT_FALSE(bad_style);
    EXPECT_EQ(bad_style.error(), TextErrorKind::InvalidSize);
}

TEST(TextValueSlice, KeepsTheRangeAndItsStyles) {
    const TextValue v = make("abcdef", {span(1, 3, bold()), span(4, 5, red())});
    auto middle = v.slice(2, 5);
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->content, "cde");
    EXPECT_EQ(middle->spans, (std::vector{span(0, 1, bold()), span(2, 3, red())}));

    auto bad = v.slice(2, 1);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), TextErrorKind::InvalidOffset);

    // An empty slice keeps the look of the first character of what remained.
    auto empty = make("ab", {span(0, 1, bold())}).slice(1, 1);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->content, "");
    EXPECT_EQ(empty->style.weight, 700);
}

TEST(TextValueEditRange, WholeTextEditsTheParagraphPartialEditsMakeOneSpan) {
    RunStyleEdit make_bold;
    make_bold.weight = 700;
    const TextValue v = make("abcd");

    auto whole = v.edit_range(0, 4, make_bold);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->style.weight, 700);
    EXPECT_TRUE(whole->spans.empty());

    auto part = v.edit_range(1, 3, make_bold);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->spans, (std::vector{span(1, 3, bold())}));

    auto empty_text = make("").edit_range(0, 0, make_bold);
    ASSERT_TRUE(empty_text);
    EXPECT_EQ(empty_text->style.weight, 700);

    auto caret = v.edit_range(2, 2, make_bold);
    ASSERT_TRUE(caret);
    EXPECT_EQ(*caret, v);

    // A whole-text edit over mixed runs keeps each run's own differences.
    const TextValue mixed = make("abcd", {span(0, 2, red())});
    auto all = mixed.edit_all(make_bold);
    ASSERT_TRUE(all);
    RunStyle bold_red = bold();
    bold_red.fill = red().fill;
    EXPECT_EQ(all->style.weight, 700);
    EXPECT_EQ(all->spans, (std::vector{span(0, 2, bold_red)}));

    RunStyleEdit too_big;
    too_big.size = 2000.0;
    auto failed = v.edit_range(0, 1, too_big);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), TextErrorKind::InvalidSize);
    auto bad_offset = v.edit_range(3, 5, make_bold);
    ASSERT_FALSE(bad_offset);
    EXPECT_EQ(bad_offset.error(), TextErrorKind::InvalidOffset);
}

TEST(TextValueWithStyle, SpansEqualToTheNewBaseDisappear) {
    const TextValue v = make("abcd", {span(0, 2, bold())});
    TextStyle bold_paragraph = paragraph();
    bold_paragraph.weight = 700;
    auto restyled = v.with_style(bold_paragraph);
    ASSERT_TRUE(restyled);
    EXPECT_TRUE(restyled->spans.empty());
    EXPECT_EQ(restyled->style_of_char(3), bold());
}

TEST(TextValueScaled, SizesSpacingsAndLimits) {
    TextStyle p = paragraph();
    p.letter_spacing = runs::LetterSpacing::pixels(1.5);
    p.line_height = runs::LineHeight::pixels(14.0);
    p.paragraph_spacing = 6000.0;
    RunStyle percent = base();
    percent.letter_spacing = runs::LetterSpacing::percent(5.0);
    percent.line_height = runs::LineHeight::percent(120.0);
    percent.baseline_shift = 3.0;
    const TextValue v = make("abcd", {span(0, 2, percent)}, p);

    auto doubled = v.scaled(2.0);
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->style.size, 24.0);
    EXPECT_EQ(doubled->style.letter_spacing, runs::LetterSpacing::pixels(3.0));
    EXPECT_EQ(doubled->style.line_height, runs::LineHeight::pixels(28.0));
    EXPECT_EQ(doubled->style.paragraph_spacing, 10000.0);
    ASSERT_EQ(doubled->spans.size(), 1u);
    EXPECT_EQ(doubled->spans[0].style.letter_spacing, runs::LetterSpacing::percent(5.0));
    EXPECT_EQ(doubled->spans[0].style.line_height, runs::LineHeight::percent(120.0));
    EXPECT_EQ(doubled->spans[0].style.baseline_shift, 3.0);
    EXPECT_EQ(doubled->spans[0].style.size, 24.0);

    TextStyle big = paragraph();
    big.size = 200.0;
    auto clamped_up = make("a", {}, big).scaled(10.0);
    ASSERT_TRUE(clamped_up);
    EXPECT_EQ(clamped_up->style.size, 1000.0);
    auto clamped_down = make("a").scaled(0.001);
    ASSERT_TRUE(clamped_down);
    EXPECT_EQ(clamped_down->style.size, 1.0);

    for (double factor : {0.0, -1.0, nan, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(factor);
        auto refused = v.scaled(factor);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), TextErrorKind::InvalidSize);
    }

    // Line heights are not clamped, so a large factor fails validation.
    auto too_tall = v.scaled(1000.0);
    ASSERT_FALSE(too_tall);
    EXPECT_EQ(too_tall.error(), TextErrorKind::InvalidLineHeight);

    // A span whose size clamps to the base size merges away.
    RunStyle larger = base();
    larger.size = 500.0;
    TextStyle p600 = paragraph();
    p600.size = 600.0;
    auto merged = make("ab", {span(0, 1, larger)}, p600).scaled(4.0);
    ASSERT_TRUE(merged);
    EXPECT_TRUE(merged->spans.empty());
}

TEST(TextValueSummary, UniformMixedAndCaret) {
    const TextValue v = make("abcdef", {span(0, 2, bold())});
    const RunSummary range = v.summary(0, 4);
    EXPECT_EQ(range.weight, std::nullopt);
    EXPECT_EQ(range.family, std::optional<std::string>("Inter"));
    // Uniformly absent: an entry that holds "no fill".
    ASSERT_TRUE(range.fill.has_value());
    EXPECT_EQ(*range.fill, std::nullopt);

    const RunSummary caret = v.summary(2, 2);
    EXPECT_EQ(caret.weight, std::optional<FontWeight>(700));
    const RunSummary reversed = v.summary(3, 1);  // a caret at 3
    EXPECT_EQ(reversed.weight, std::optional<FontWeight>(400));

    const TextValue fills = make("abcd", {span(0, 2, red())});
    EXPECT_EQ(fills.summary(0, 4).fill, std::nullopt);  // absent and present differ
    EXPECT_EQ(fills.summary(0, 2).fill, std::optional<std::optional<Color>>(Color{255, 0, 0, 255}));

    const RunSummary nothing = v.summary(10, 20);
    EXPECT_EQ(nothing, RunSummary{});
    EXPECT_FALSE(nothing.family.has_value());
}

TEST(TextValueIdentity, EqualValuesHashAndPrintAlike) {
    RunStyle shifted = base();
    shifted.baseline_shift = 0.5;
    const TextValue a = make("abc", {span(0, 1, shifted)});
    const TextValue b = make("abc", {span(0, 1, shifted)});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a.debug_string(), b.debug_string());

    TextStyle zero = paragraph();
    zero.paragraph_spacing = 0.0;
    TextStyle negative_zero = paragraph();
    negative_zero.paragraph_spacing = -0.0;
    const TextValue z1 = make("x", {}, zero);
    const TextValue z2 = make("x", {}, negative_zero);
    EXPECT_EQ(z1, z2);
    EXPECT_EQ(z1.hash(), z2.hash());
    EXPECT_EQ(z1.debug_string(), z2.debug_string());

    TextStyle auto_a = paragraph();
    auto_a.line_height = {runs::LineHeight::Kind::Auto, 1.0};
    TextStyle auto_b = paragraph();
    auto_b.line_height = {runs::LineHeight::Kind::Auto, 2.0};
    EXPECT_EQ(make("x", {}, auto_a).hash(), make("x", {}, auto_b).hash());
}

TEST(TextValueIdentity, NearbyValuesDifferInHashAndDebugText) {
    TextStyle p1 = paragraph();
    p1.size = 12.0;
    TextStyle p2 = paragraph();
    p2.size = std::nextafter(12.0, 13.0);
    const TextValue a = make("x", {}, p1);
    const TextValue b = make("x", {}, p2);
    EXPECT_NE(a, b);
    EXPECT_NE(a.hash(), b.hash());
    EXPECT_NE(a.debug_string(), b.debug_string());

    // Every field change of a small set of variants gives distinct hashes and texts.
    std::vector<TextValue> variants;
    variants.push_back(make("ab"));
    variants.push_back(make("ba"));
    variants.push_back(make("ab", {span(0, 1, bold())}));
    variants.push_back(make("ab", {span(1, 2, bold())}));
    variants.push_back(make("ab", {span(0, 1, red())}));
    TextStyle listed = paragraph();
    listed.flow.list = style::ListStyle{style::ListMarker::custom("-"), {}, 1, {}};
    variants.push_back(make("ab", {}, listed));
    listed.flow.list->marker = style::ListMarker::custom("+");
    variants.push_back(make("ab", {}, listed));
    TextStyle hyphen_off = paragraph();
    hyphen_off.flow.hyphenate = false;
    variants.push_back(make("ab", {}, hyphen_off));
    RunStyle linked = base();
    linked.link = "https://a";
    variants.push_back(make("ab", {span(0, 2, linked)}));
    std::unordered_set<std::uint64_t> hashes;
    std::unordered_set<std::string> texts;
    for (const auto& v : variants) {
        hashes.insert(v.hash());
        texts.insert(v.debug_string());
    }
    EXPECT_EQ(hashes.size(), variants.size());
    EXPECT_EQ(texts.size(), variants.size());
}

TEST(TextValueIdentity, DebugTextShowsShortestFloatsAndEscapedContent) {
    TextStyle p = paragraph();
    p.size = 1.1 + 2.2;
    const std::string text = make("a\"b\n", {}, p).debug_string();
    EXPECT_NE(text.find("content: \"a\\\"b\\n\""), std::string::npos) << text;
    EXPECT_NE(text.find("size: 3.3000000000000003"), std::string::npos) << text;
}

// The look of one byte in the model below: its weight and whether it is red.
struct Look {
    FontWeight weight = 400;
    bool red = false;
    friend bool operator==(const Look&, const Look&) = default;
};

Look look_of(const RunStyle& s) { return {s.weight, s.fill.has_value()}; }

RunStyle style_of(Look look) {
    RunStyle s = base();
    s.weight = look.weight;
    if (look.red) s.fill = Color{255, 0, 0, 255};
    return s;
}

// Random splices, slices and style edits checked against a byte-by-byte model of every character's
// look, and against the canonical-span invariants: sorted, non-empty, on boundaries, none equal to
// the base, no touching equal spans.
TEST(TextValueInvariants, RandomEditsMatchAByteModel) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({20240611})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937 rng(seed.value);
        const std::vector<std::string> pieces = {"", "a", "é", "\n", "xyz", "\U0001F600"};
        const std::vector<Look> looks = {{400, false}, {700, false}, {400, true}, {700, true}};
        TextValue v = make("hello wörld");
        std::vector<Look> model(v.content.size());
        Look model_base;
        auto random_boundary = [&](const TextValue& value) {
            std::uniform_int_distribution<std::size_t> pick(0, value.content.size());
            std::size_t at = pick(rng);
            while (!value.is_boundary(at)) --at;
            return at;
        };
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            std::size_t a = random_boundary(v);
            std::size_t b = random_boundary(v);
            if (a > b) std::swap(a, b);
            const Look chosen = looks[rng() % looks.size()];
            TextResult<TextValue> next = TextValue{};
            switch (rng() % 3) {
            case 0: {
                const std::string& text = pieces[rng() % pieces.size()];
                const bool given = rng() % 2;
                Look inserted = given ? chosen : model.empty() ? model_base : model[a == 0 ? 0 : a - 1];
                next = v.splice(a, b, text, given ? std::optional<RunStyle>(style_of(chosen)) : std::nullopt);
                if (model.size() - (b - a) + text.size() == 0) {
                    model_base = {given ? chosen.weight : (model.empty() ? model_base.weight : model[0].weight), false};
                }
                model.erase(model.begin() + a, model.begin() + b);
                model.insert(model.begin() + a, text.size(), inserted);
                break;
            }
            case 1: {
                RunStyleEdit edit;
                const bool set_weight = rng() % 2;
                const bool set_fill = rng() % 2;
                if (set_weight) edit.weight = chosen.weight;
                if (set_fill) edit.fill = chosen.red ? OptionalEdit<Color>::set(Color{255, 0, 0, 255}) : OptionalEdit<Color>::clear();
                next = v.edit_range(a, b, edit);
                auto apply = [&](Look& l) {
                    if (set_weight) l.weight = chosen.weight;
                    if (set_fill) l.red = chosen.red;
                };
                for (std::size_t i = a; i < b; ++i) apply(model[i]);
                if (a == 0 && b == model.size()) {
                    apply(model_base);
                    model_base.red = false;  // a paragraph style carries no fill
                }
                break;
            }
            default:
                next = v.slice(a, b);
                if (b > a) {
                    model = std::vector<Look>(model.begin() + a, model.begin() + b);
                } else {
                    // An empty slice keeps the paragraph look of the old first character.
                    if (!model.empty()) model_base = {model[0].weight, false};
                    model.clear();
                }
                break;
            }
            ASSERT_TRUE(next) << next.error().to_string();
            v = *next;
            ASSERT_EQ(v.content.size(), model.size());
            EXPECT_EQ(look_of(v.base_style()), model_base);
            for (std::size_t i = 0; i < model.size(); ++i) {
                if (v.is_boundary(i)) {
                    ASSERT_EQ(look_of(v.style_of_char(i)), model[i]) << "byte " << i;
                }
            }

            const RunStyle b_style = v.base_style();
            std::size_t previous_end = 0;
            for (std::size_t i = 0; i < v.spans.size(); ++i) {
                const auto& s = v.spans[i];
                ASSERT_LT(s.range.start, s.range.end);
                ASSERT_LE(previous_end, s.range.start);
                ASSERT_LE(s.range.end, v.content.size());
                ASSERT_TRUE(v.is_boundary(s.range.start) && v.is_boundary(s.range.end));
                ASSERT_NE(s.style, b_style);
                if (i > 0 && v.spans[i - 1].range.end == s.range.start) {
                    ASSERT_NE(v.spans[i - 1].style, s.style);
                }
                previous_end = s.range.end;
            }
            if (v.content.size() < 4) {
                auto grown = v.splice(v.content.size(), v.content.size(), "abcd", style_of(looks[step % 4]));
                ASSERT_TRUE(grown);
                model.insert(model.end(), 4, looks[step % 4]);
                v = *grown;
            }
        }
    }
}

}  // namespace
}  // namespace vorlin_text::value

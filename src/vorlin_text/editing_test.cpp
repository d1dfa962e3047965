// Editing commands: word ranges, deletions, insertions, caret moves with and without a layout,
// indentation, failures, and random command sequences that must keep offsets on characters.
#include "vorlin_text/editing.hpp"

#include <gtest/gtest.h>

#include <random>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_foundation/utf8.hpp"
#include "vorlin_text/layout/line_layout.hpp"
#include "vorlin_text/layout/test_shaper.hpp"
#include "vorlin_text/value.hpp"

namespace vorlin_text::editing {
namespace {

using Kind = TextEdit::Kind;
using layout::testing::TestShaper;

EditOutcome apply(std::string_view content, std::size_t anchor, std::size_t focus, const TextEdit& edit,
                  const layout::TextLayout* layout = nullptr, std::optional<double> preferred_x = std::nullopt) {
    auto outcome = apply_edit(content, anchor, focus, preferred_x, edit, layout);
    EXPECT_TRUE(outcome) << (outcome ? "" : outcome.error().to_string());
    return outcome ? *outcome : EditOutcome{};
}

layout::TextLayout lay_out(const std::string& content, double width) {
    static const TestShaper shaper;
    style::TextStyle style;
    style.family = "Test";
    style.size = 10.0;
    auto text = value::TextValue::create(content, style, {});
    EXPECT_TRUE(text);
    auto result = layout::layout_text(shaper, layout::LayoutRequest{width, layout::LineLimit::unlimited(), *text});
    EXPECT_TRUE(result);
    return *result;
}

TEST(WordRangeAt, RunsOfOneClass) {
    struct Case {
        std::string_view text;
        std::size_t offset;
        std::pair<std::size_t, std::size_t> range;
    };
    const Case cases[] = {
        {"hello world", 8, {6, 11}}, {"hello world", 5, {5, 6}},  {"hello world", 4, {0, 5}},
        {"hello world", 11, {6, 11}}, {"hello world", 0, {0, 5}}, {"a\nb", 1, {0, 1}},
        {"", 0, {0, 0}},              {"\n\n", 1, {1, 1}},        {"x...", 2, {1, 4}},
        {"don't", 2, {0, 5}},         {"don\u2019t", 3, {0, 7}},  {"a_b1", 4, {0, 4}},
        {"\u00BD\u2166x", 0, {0, 6}}, {"caf\u00E9!", 1, {0, 5}},  {"\u05E9\u05DC\u05D5\u05DD x", 2, {0, 8}},
        {"a  \n  b", 2, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.offset));
        EXPECT_EQ(word_range_at(c.text, c.offset), c.range);
    }
}

TEST(ApplyEdit, DeletionsAndInsertions) {
    struct Case {
        const char* name;
        std::string_view content;
        std::size_t anchor;
        std::size_t focus;
        TextEdit edit;
        EditOutcome outcome;
    };
    const Case cases[] = {
        {"delete backward at 0", "abc", 0, 0, TextEdit::of(Kind::DeleteBackward), {std::nullopt, std::nullopt, 0, 0}},
        {"delete backward one character", "a\u00E9b", 3, 3, TextEdit::of(Kind::DeleteBackward), {std::nullopt, "ab", 1, 1}},
        {"delete the selection, focus first", "abcdef", 4, 1, TextEdit::of(Kind::DeleteBackward), {std::nullopt, "aef", 1, 1}},
        {"delete forward", "abc", 1, 1, TextEdit::of(Kind::DeleteForward), {std::nullopt, "ac", 1, 1}},
        {"delete forward at the end", "abc", 3, 3, TextEdit::of(Kind::DeleteForward), {std::nullopt, std::nullopt, 3, 3}},
        {"delete word backward over spaces", "one two  ", 9, 9, TextEdit::of(Kind::DeleteWordBackward),
         {std::nullopt, "one ", 4, 4}},
        {"delete word backward over punctuation", "a b...", 6, 6, TextEdit::of(Kind::DeleteWordBackward),
         {std::nullopt, "a b", 3, 3}},
        {"delete word forward", "one  two three", 3, 3, TextEdit::of(Kind::DeleteWordForward),
         {std::nullopt, "one three", 3, 3}},
        {"delete to line start", "ab\ncde", 5, 5, TextEdit::of(Kind::DeleteToLineStart), {std::nullopt, "ab\ne", 3, 3}},
        {"insert replaces the selection", "abc", 2, 1, TextEdit::insert("XY"), {std::nullopt, "aXYc", 3, 3}},
        {"insert normalises line breaks", "ab", 1, 1, TextEdit::insert("\r\n"), {std::nullopt, "a\nb", 2, 2}},
        {"insert drops control characters", "ab", 1, 1, TextEdit::insert_text("x\x01y"), {std::nullopt, "axyb", 3, 3}},
        {"an edit giving the same content", "abc", 1, 2, TextEdit::insert("b"), {std::nullopt, std::nullopt, 2, 2}},
        {"select all of an empty text", "", 0, 0, TextEdit::of(Kind::SelectAll), {std::nullopt, std::nullopt, 0, 0}},
        {"select all", "abc", 1, 1, TextEdit::of(Kind::SelectAll), {std::nullopt, std::nullopt, 0, 3}},
        {"select word", "hello world", 0, 0, TextEdit::select_word(8), {std::nullopt, std::nullopt, 6, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(apply(c.content, c.anchor, c.focus, c.edit), c.outcome);
    }
}

TEST(ApplyEdit, Failures) {
    struct Case {
        const char* name;
        std::string content;
        std::size_t anchor;
        std::size_t focus;
        TextEdit edit;
        std::string_view message;
    };
    const Case cases[] = {
        {"anchor beyond the content", "abc", 4, 0, TextEdit::of(Kind::SelectAll), "Text offset is outside the content"},
        {"focus inside a character", "\u00E9", 0, 1, TextEdit::of(Kind::DeleteBackward), "Text offset is outside the content"},
        {"select word beyond the end", "abc", 0, 0, TextEdit::select_word(4), "Text offset is outside the content"},
        {"select word inside a character", "\u00E9", 0, 0, TextEdit::select_word(1), "Text offset is outside the content"},
        {"too long", std::string(65536, 'a'), 0, 0, TextEdit::insert("b"), "Text is limited to 65536 bytes"},
        {"a control character already there", "a\x01", 0, 0, TextEdit::insert("b"),
         "Text may contain newlines and tabs but no other control characters"},
        {"a C1 control already there", "a\u0085", 0, 0, TextEdit::of(Kind::Indent),
         "Text may contain newlines and tabs but no other control characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = apply_edit(c.content, c.anchor, c.focus, std::nullopt, c.edit);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().to_string(), c.message);
    }
    // Exactly 65536 bytes is fine.
    EXPECT_TRUE(apply_edit(std::string(65535, 'a'), 0, 0, std::nullopt, TextEdit::insert("b")));
}

TEST(ApplyEdit, MovesWithoutALayout) {
    struct Case {
        const char* name;
        std::string_view content;
        std::size_t anchor;
        std::size_t focus;
        TextEdit edit;
        std::size_t new_anchor;
        std::size_t new_focus;
    };
    const Case cases[] = {
        {"left collapses a selection to its start", "abcdef", 2, 5, TextEdit::move(CaretMotion::Left), 2, 2},
        {"left extending moves the focus one stop", "abcdef", 2, 5, TextEdit::move(CaretMotion::Left, true), 2, 4},
        {"right collapses to the end", "abcdef", 5, 2, TextEdit::move(CaretMotion::Right), 5, 5},
        {"right over a two-byte character", "\u00E9a", 0, 0, TextEdit::move(CaretMotion::Right), 2, 2},
        {"left at the start", "ab", 0, 0, TextEdit::move(CaretMotion::Left), 0, 0},
        {"word left", "one two", 7, 7, TextEdit::move(CaretMotion::WordLeft), 4, 4},
        {"word right from inside", "one two", 1, 1, TextEdit::move(CaretMotion::WordRight), 3, 3},
        {"line start", "ab\ncd", 4, 4, TextEdit::move(CaretMotion::LineStart), 3, 3},
        {"line end", "ab\ncd", 0, 0, TextEdit::move(CaretMotion::LineEnd, true), 0, 2},
        {"up to the start of the line before", "ab\ncdef\ng", 6, 6, TextEdit::move(CaretMotion::Up), 0, 0},
        {"up on the first line", "ab\ncd", 1, 1, TextEdit::move(CaretMotion::Up), 0, 0},
        {"down to the end of the line after", "ab\ncdef\ng", 1, 1, TextEdit::move(CaretMotion::Down), 7, 7},
        {"down on the last line", "ab\ncd", 4, 4, TextEdit::move(CaretMotion::Down), 5, 5},
        {"document start", "abc", 2, 2, TextEdit::move(CaretMotion::DocumentStart, true), 2, 0},
        {"document end", "abc", 1, 1, TextEdit::move(CaretMotion::DocumentEnd), 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditOutcome outcome = apply(c.content, c.anchor, c.focus, c.edit);
        EXPECT_EQ(outcome.anchor, c.new_anchor);
        EXPECT_EQ(outcome.focus, c.new_focus);
        EXPECT_FALSE(outcome.text);
        EXPECT_FALSE(outcome.preferred_x);
    }
}

TEST(ApplyEdit, MovesWithALayout) {
    const std::string content = "abcd ef ghij";
    const layout::TextLayout l = lay_out(content, 25.0);
    ASSERT_EQ(l.lines.size(), 3u);  // "abcd ", "ef ", "ghij"
    // Down from after "abc" (x 15) lands in "ef " at its end, then in "ghij" at x 15 again.
    const EditOutcome down = apply(content, 3, 3, TextEdit::move(CaretMotion::Down), &l);
    EXPECT_EQ(down.preferred_x, 15.0);
    EXPECT_EQ(down.focus, 7u);
    const EditOutcome again = apply(content, down.anchor, down.focus, TextEdit::move(CaretMotion::Down), &l, down.preferred_x);
    EXPECT_EQ(again.focus, 11u);
    // Up twice back through the short line keeps the column.
    const EditOutcome up = apply(content, 11, 11, TextEdit::move(CaretMotion::Up), &l, 15.0);
    const EditOutcome up_again = apply(content, up.anchor, up.focus, TextEdit::move(CaretMotion::Up), &l, up.preferred_x);
    EXPECT_EQ(up_again.focus, 3u);
    EXPECT_EQ(apply(content, 2, 2, TextEdit::move(CaretMotion::Up), &l).focus, 0u);
    EXPECT_EQ(apply(content, 9, 9, TextEdit::move(CaretMotion::Down), &l).focus, content.size());
    // Line start and end by the layout's lines; the end of a wrapped line stays on it.
    EXPECT_EQ(apply(content, 6, 6, TextEdit::move(CaretMotion::LineStart), &l).focus, 5u);
    EXPECT_EQ(apply(content, 5, 5, TextEdit::move(CaretMotion::LineEnd), &l).focus, 7u);
    // Caret stops are the layout's: a letter and its combining mark are one stop.
    const std::string marked = "ae\u0301b";
    const layout::TextLayout m = lay_out(marked, 100.0);
    EXPECT_EQ(apply(marked, 1, 1, TextEdit::move(CaretMotion::Right), &m).focus, 4u);
    EXPECT_EQ(apply(marked, 1, 1, TextEdit::move(CaretMotion::Right)).focus, 2u);
    EXPECT_EQ(apply(marked, 4, 4, TextEdit::of(Kind::DeleteBackward), &m).text, "ab");
    // A layout of another content length is ignored.
    EXPECT_EQ(apply("ae\u0301bc", 1, 1, TextEdit::move(CaretMotion::Right), &m).focus, 2u);
    EXPECT_FALSE(apply("ab\ncde", 1, 1, TextEdit::move(CaretMotion::Down), &m).preferred_x);
}

TEST(ApplyEdit, IndentAndOutdent) {
    // Three lines selected from inside the first to inside the third.
    const EditOutcome in = apply("ab\ncd\nef", 1, 7, TextEdit::of(Kind::Indent));
    EXPECT_EQ(in.text, "\tab\n\tcd\n\tef");
    EXPECT_EQ(in.anchor, 2u);
    EXPECT_EQ(in.focus, 10u);
    // A selection ending at a line's start does not take that line.
    EXPECT_EQ(apply("ab\ncd", 0, 3, TextEdit::of(Kind::Indent)).text, "\tab\ncd");
    // The caret's line only; the caret at the line's start moves with it.
    const EditOutcome caret = apply("ab\ncd", 3, 3, TextEdit::of(Kind::Indent));
    EXPECT_EQ(caret.text, "ab\n\tcd");
    EXPECT_EQ(caret.focus, 4u);
    // Outdent removes only tabs that start lines.
    const EditOutcome out = apply("ab\n\tcd\n ef", 0, 10, TextEdit::of(Kind::Outdent));
    EXPECT_EQ(out.text, "ab\ncd\n ef");
    EXPECT_EQ(out.anchor, 0u);
    EXPECT_EQ(out.focus, 9u);
    const EditOutcome nothing = apply("ab", 1, 1, TextEdit::of(Kind::Outdent));
    EXPECT_FALSE(nothing.text);
    EXPECT_EQ(nothing.focus, 1u);
}

TEST(ApplyEdit, RandomCommandsKeepOffsetsOnCharacters) {
    const std::vector<std::string> pieces = {"a", "b", " ", "\n", "\u05D0", "\u05D1", "e\u0301", "\u0301", "\u00E9",
                                             "\t", "'", "...", "\U0001F600", "word ", "\u2028"};
    const std::vector<std::string> inserts = {"x", " ", "\u05D2", "\u0301", "\r\n", "\t", "ab cd", "", "\u2028"};
    for (const auto seed : vorlin_foundation::test_seed::seeds({11, 12, 13})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 random(seed.value);
        for (const bool with_layout : {false, true}) {
            std::string content;
            for (int i = 0; i < 20; ++i) content += pieces[random() % pieces.size()];
            std::size_t anchor = 0;
            std::size_t focus = 0;
            std::optional<double> preferred_x;
            const int commands = 2000 / 2 / 4 + 1;  // per seed and mode: 2,000 and more over the four runs
            for (int step = 0; step < commands; ++step) {
                std::optional<layout::TextLayout> layout;
                if (with_layout) layout = lay_out(content, 20.0 + static_cast<double>(random() % 80));
                TextEdit edit;
                const auto kind = static_cast<Kind>(random() % 12);
                switch (kind) {
                    case Kind::Insert:
                    case Kind::InsertText:
                        edit = TextEdit{kind, inserts[random() % inserts.size()]};
                        break;
                    case Kind::Move:
                        edit = TextEdit::move(static_cast<CaretMotion>(random() % 10), random() % 2 == 0);
                        break;
                    case Kind::SelectWord: {
                        std::size_t offset = random() % (content.size() + 1);
                        while (!vorlin_foundation::utf8::is_boundary(content, offset)) --offset;
                        edit = TextEdit::select_word(offset);
                        break;
                    }
                    default:
                        edit = TextEdit::of(kind);
                }
                auto outcome = apply_edit(content, anchor, focus, preferred_x, edit, layout ? &*layout : nullptr);
                ASSERT_TRUE(outcome) << outcome.error().to_string();
                if (outcome->text) content = *outcome->text;
                anchor = outcome->anchor;
                focus = outcome->focus;
                preferred_x = outcome->preferred_x;
                ASSERT_TRUE(vorlin_foundation::utf8::is_valid(content));
                ASSERT_TRUE(vorlin_foundation::utf8::is_boundary(content, anchor)) << step;
                ASSERT_TRUE(vorlin_foundation::utf8::is_boundary(content, focus)) << step;
                if (content.size() > 400) content.resize(vorlin_foundation::utf8::previous_boundary(content, 400));
                anchor = std::min(anchor, content.size());
                focus = std::min(focus, content.size());
            }
        }
    }
}

}  // namespace
}  // namespace vorlin_text::editing

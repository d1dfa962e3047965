// Paragraph styles: the paragraph style record, its flow settings, lists, drop caps and their checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vorlin_text/error.hpp"
#include "vorlin_text/runs.hpp"

namespace vorlin_text::style {

using error::TextError;
using runs::Color;
using runs::FontWeight;
using runs::LetterSpacing;
using runs::LineHeight;
using runs::RunStyle;
using runs::TextCase;
using runs::TextDecoration;

enum class TextAlign : std::uint8_t { Left, Center, Right, Justified };
// AutoWidth: the box takes the unwrapped text's size; AutoHeight: wraps at the box width and the
// height follows; Fixed: the box keeps its stored size.
enum class TextSizing : std::uint8_t { AutoWidth, AutoHeight, Fixed };
enum class VerticalAlign : std::uint8_t { Top, Center, Bottom };

// What stands before each list item; `text` is the marker of Custom and empty otherwise.
struct ListMarker {
    enum class Kind : std::uint8_t { Bullet, Number, Check, Custom };
    Kind kind = Kind::Bullet;
    std::string text;

    static ListMarker bullet() { return {Kind::Bullet, {}}; }
    static ListMarker number() { return {Kind::Number, {}}; }
    static ListMarker check() { return {Kind::Check, {}}; }
    static ListMarker custom(std::string text) { return {Kind::Custom, std::move(text)}; }

    friend bool operator==(const ListMarker& a, const ListMarker& b) {
        return a.kind == b.kind && (a.kind != Kind::Custom || a.text == b.text);
    }
};

struct ListStyle {
    ListMarker marker;
    std::optional<double> indent;  // width of the marker column, 0 to 1000
    std::uint32_t start = 1;       // number of the first item, at most 1000000
    std::optional<double> spacing;  // extra space between items, 0 to 1000

    // True when every field is in range (a Custom marker: 1 to 8 code points, no control characters).
    bool validate() const;

    friend bool operator==(const ListStyle&, const ListStyle&) = default;
};

struct DropCap {
    std::uint8_t lines = 3;  // 2 to 10
    std::optional<std::string> family;
    std::optional<FontWeight> weight;
    std::optional<Color> fill;
    std::optional<double> gap;  // 0 to 10000
    friend bool operator==(const DropCap&, const DropCap&) = default;
};

struct ParagraphIndent {
    double size = 0.0;  // indent of a paragraph's first line, 0 to 10000
    bool first = false;  // the text's first paragraph is indented too
    friend bool operator==(const ParagraphIndent&, const ParagraphIndent&) = default;
};

// Columns, drop cap, indent, hyphenation, language, list and vertical placement. A default-built
// flow is the standard flow.
struct TextFlow {
    std::uint8_t columns = 1;
    std::optional<double> gap;
    std::optional<DropCap> drop_cap;
    std::optional<ParagraphIndent> indent;
    bool hyphenate = true;
    std::optional<std::string> language;
    std::optional<ListStyle> list;
    VerticalAlign vertical_align = VerticalAlign::Top;

    // One column, hyphenation on, nothing else set.
    static TextFlow standard() { return {}; }

    // InvalidFlow when any condition fails (gap, drop cap, indent, language, list, columns).
    std::optional<TextError> validate() const;

    friend bool operator==(const TextFlow&, const TextFlow&) = default;
};

// The paragraph style of a whole text: nine run-level fields that every character has unless a span
// says otherwise, plus paragraph and box settings. A plain value. The starting values of a new
// style belong to the caller that creates the text (an empty family does not validate).
struct TextStyle {
    std::string family;
    FontWeight weight = 400;
    double size = 12.0;
    LineHeight line_height;
    LetterSpacing letter_spacing;
    TextAlign align = TextAlign::Left;
    TextSizing sizing = TextSizing::AutoWidth;
    bool italic = false;
    TextDecoration decoration = TextDecoration::None;
    TextCase case_ = TextCase::Original;
    double paragraph_spacing = 0.0;
    bool truncate = false;
    std::optional<std::uint32_t> max_lines;
    bool fractional = false;
    std::optional<std::uint64_t> style_id;
    TextFlow flow;

    // The first failure: the run part (family, weight, size, line height, letter spacing), the flow,
    // paragraph spacing, max lines.
    std::optional<TextError> validate() const;
    // The run style this paragraph style stands for: its nine run fields, base values elsewhere.
    RunStyle run_style() const;
    // A copy whose nine run fields are taken from `run`; the run's other fields are dropped.
    TextStyle with_run_style(const RunStyle& run) const;

    std::string debug_string() const;

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Subtags separated by "-": the first 2-3 ASCII letters, the others 1-8 ASCII letters or digits;
// at most 35 bytes in all.
bool valid_language(std::string_view language);

}  // namespace vorlin_text::style

// Paragraph style checks, the run style a paragraph style stands for, and language tags.
#include "vorlin_text/style.hpp"

#include <cmath>

#include <fmt/core.h>

#include "vorlin_text/detail/debug.hpp"
#include "vorlin_text/detail/characters.hpp"

namespace vorlin_text::style {

namespace utf8 = vorlin_foundation::utf8;

using error::TextErrorKind;

namespace {

// Both ends included; NaN and the infinities fail; -0 counts as 0.
bool within(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }
bool absent_or_within(const std::optional<double>& v, double low, double high) {
    return !v || within(*v, low, high);
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool valid_marker_text(std::string_view text) {
    std::size_t at = 0;
    std::size_t count = 0;
    while (at < text.size()) {
        auto c = utf8::next_scalar(text, at);
        if (!c || detail::is_control(*c)) return false;
        ++count;
    }
    return count >= 1 && count <= 8;
}

constexpr std::string_view align_names[] = {"Left", "Center", "Right", "Justified"};
constexpr std::string_view sizing_names[] = {"AutoWidth", "AutoHeight", "Fixed"};
constexpr std::string_view vertical_names[] = {"Top", "Center", "Bottom"};
constexpr std::string_view marker_names[] = {"Bullet", "Number", "Check", "Custom"};

std::string debug_flow(const TextFlow& flow) {
    using detail::debug_float;
    using detail::debug_optional;
    auto drop_cap = debug_optional(flow.drop_cap, [](const DropCap& d) {
        return fmt::format(
            "DropCap {{ lines: {}, family: {}, weight: {}, fill: {}, gap: {} }}", d.lines,
            debug_optional(d.family, [](const std::string& f) { return detail::debug_quoted(f); }),
            debug_optional(d.weight, [](FontWeight w) { return fmt::format("{}", w); }),
            debug_optional(d.fill,
                           [](const Color& c) { return fmt::format("#{:02x}{:02x}{:02x}{:02x}", c.r, c.g, c.b, c.a); }),
            debug_optional(d.gap, debug_float));
    });
    auto indent = debug_optional(flow.indent, [](const ParagraphIndent& i) {
        return fmt::format("ParagraphIndent {{ size: {}, first: {} }}", debug_float(i.size), i.first);
    });
    auto list = debug_optional(flow.list, [](const ListStyle& l) {
        std::string marker(marker_names[static_cast<int>(l.marker.kind) % 4]);
        if (l.marker.kind == ListMarker::Kind::Custom) marker = fmt::format("Custom({})", detail::debug_quoted(l.marker.text));
        return fmt::format("ListStyle {{ marker: {}, indent: {}, start: {}, spacing: {} }}", marker,
                           debug_optional(l.indent, debug_float), l.start, debug_optional(l.spacing, debug_float));
    });
    return fmt::format(
        "TextFlow {{ columns: {}, gap: {}, drop_cap: {}, indent: {}, hyphenate: {}, language: {}, list: {}, "
        "vertical_align: {} }}",
        flow.columns, debug_optional(flow.gap, debug_float), drop_cap, indent, flow.hyphenate,
        debug_optional(flow.language, [](const std::string& l) { return detail::debug_quoted(l); }), list,
        vertical_names[static_cast<int>(flow.vertical_align) % 3]);
}

}  // namespace

bool ListStyle::validate() const {
    if (!absent_or_within(indent, 0.0, 1000.0)) return false;
    if (!absent_or_within(spacing, 0.0, 1000.0)) return false;
    if (marker.kind == ListMarker::Kind::Custom && !valid_marker_text(marker.text)) return false;
    return start <= 1000000;
}

std::optional<TextError> TextFlow::validate() const {
    bool ok = absent_or_within(gap, 0.0, 10000.0);
    if (drop_cap) {
        ok = ok && absent_or_within(drop_cap->gap, 0.0, 10000.0) && drop_cap->lines >= 2 && drop_cap->lines <= 10 &&
             (!drop_cap->family || runs::valid_family(*drop_cap->family));
    }
    if (indent) ok = ok && within(indent->size, 0.0, 10000.0);
    if (language) ok = ok && valid_language(*language);
    if (list) ok = ok && list->validate();
    ok = ok && columns >= 1 && columns <= 12;
    if (!ok) return TextErrorKind::InvalidFlow;
    return std::nullopt;
}

std::optional<TextError> TextStyle::validate() const {
    if (auto failure = run_style().validate()) return failure;
    if (auto failure = flow.validate()) return failure;
    if (!within(paragraph_spacing, 0.0, 10000.0)) return TextErrorKind::InvalidParagraphSpacing;
    if (max_lines && (*max_lines < 1 || *max_lines > 100000)) return TextErrorKind::InvalidMaxLines;
    return std::nullopt;
}

RunStyle TextStyle::run_style() const {
    RunStyle run;
    run.family = family;
    run.weight = weight;
    run.italic = italic;
    run.size = size;
    run.line_height = line_height;
    run.letter_spacing = letter_spacing;
    run.decoration = decoration;
    run.case_ = case_;
    run.style_id = style_id;
    return run;
}

TextStyle TextStyle::with_run_style(const RunStyle& run) const {
    TextStyle out = *this;
    out.family = run.family;
    out.weight = run.weight;
    out.italic = run.italic;
    out.size = run.size;
    out.line_height = run.line_height;
    out.letter_spacing = run.letter_spacing;
    out.decoration = run.decoration;
    out.case_ = run.case_;
    out.style_id = run.style_id;
    return out;
}

std::string TextStyle::debug_string() const {
    // The run part prints as the run style it stands for, so the two debug forms read alike.
    const RunStyle run = run_style();
    return fmt::format(
        "TextStyle {{ family: {}, weight: {}, size: {}, line_height: {}, letter_spacing: {}, align: {}, sizing: {}, "
        "italic: {}, decoration: {}, case: {}, paragraph_spacing: {}, truncate: {}, max_lines: {}, fractional: {}, "
        "style_id: {}, flow: {} }}",
        detail::debug_quoted(family), weight, detail::debug_float(size),
        line_height.is_auto() ? std::string("Auto")
                              : fmt::format("{}({})",
                                            line_height.kind == LineHeight::Kind::Pixels ? "Pixels" : "Percent",
                                            detail::debug_float(line_height.value)),
        fmt::format("{}({})", letter_spacing.kind == LetterSpacing::Kind::Pixels ? "Pixels" : "Percent",
                    detail::debug_float(letter_spacing.value)),
        align_names[static_cast<int>(align) % 4], sizing_names[static_cast<int>(sizing) % 3], italic,
        static_cast<int>(decoration) == 0 ? "None" : static_cast<int>(decoration) == 1 ? "Underline" : "Strikethrough",
        std::array<const char*, 4>{"Original", "Upper", "Lower", "Title"}[static_cast<int>(case_) % 4],
        detail::debug_float(paragraph_spacing), truncate,
        detail::debug_optional(max_lines, [](std::uint32_t n) { return fmt::format("{}", n); }), fractional,
        detail::debug_optional(style_id, [](std::uint64_t id) { return fmt::format("{}", id); }), debug_flow(flow));
}

bool valid_language(std::string_view language) {
    if (language.size() > 35) return false;
    std::size_t subtag_index = 0;
    std::size_t at = 0;
    while (true) {
        const std::size_t dash = language.find('-', at);
        const std::string_view subtag =
            language.substr(at, dash == std::string_view::npos ? std::string_view::npos : dash - at);
        if (subtag_index == 0) {
            if (subtag.size() < 2 || subtag.size() > 3) return false;
            for (char c : subtag) {
                if (!is_ascii_letter(c)) return false;
            }
        } else {
            if (subtag.empty() || subtag.size() > 8) return false;
            for (char c : subtag) {
                if (!is_ascii_letter(c) && !is_ascii_digit(c)) return false;
            }
        }
        if (dash == std::string_view::npos) return true;
        at = dash + 1;
        ++subtag_index;
    }
}

}  // namespace vorlin_text::style

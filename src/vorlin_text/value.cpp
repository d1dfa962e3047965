// Rich text values: construction, runs, caret styles, splicing, style edits, scaling and summaries.
#include "vorlin_text/value.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "vorlin_text/detail/debug.hpp"
#include "vorlin_text/detail/hash.hpp"
#include "vorlin_text/detail/characters.hpp"

namespace vorlin_text::value {

namespace utf8 = vorlin_foundation::utf8;

using error::TextErrorKind;

namespace {

// Tab, line feed, U+0020 to U+007E and U+00A0 and above; malformed UTF-8 counts as a control
// character too (no nearer error exists).
bool only_allowed_characters(std::string_view content) {
    std::size_t at = 0;
    while (at < content.size()) {
        const unsigned char byte = static_cast<unsigned char>(content[at]);
        if (byte < 0x80) {
            if (byte < 0x20 ? (byte != '\t' && byte != '\n') : byte == 0x7F) return false;
            ++at;
            continue;
        }
        auto c = utf8::next_scalar(content, at);
        if (!c || *c < 0xA0) return false;
    }
    return true;
}

// Appends a run, merging it into the previous one when they touch and have equal styles.
void push_run(std::vector<StyleSpan>& out, std::size_t start, std::size_t end, const RunStyle& style) {
    if (start >= end) return;
    if (!out.empty() && out.back().range.end == start && out.back().style == style) {
        out.back().range.end = end;
        return;
    }
    out.push_back(StyleSpan{{start, end}, style});
}

void scale_run(RunStyle& run, double factor) {
    run.size = std::clamp(factor * run.size, 1.0, 1000.0);
    if (run.line_height.kind == LineHeight::Kind::Pixels) run.line_height.value *= factor;
    if (run.letter_spacing.kind == LetterSpacing::Kind::Pixels) run.letter_spacing.value *= factor;
}

template <class T>
void merge_entry(SummaryEntry<T>& entry, const T& value) {
    if (entry && !(*entry == value)) entry.reset();
}

RunSummary summary_of(const RunStyle& s) {
    return RunSummary{s.family,         s.weight,   s.italic,   s.size,         s.line_height,
                      s.letter_spacing, s.decoration, s.case_,  s.fill,         s.style_id,
                      s.features,       s.baseline_shift, s.link, s.decoration_line, s.background};
}

void hash_run(detail::Hasher& h, const RunStyle& s) {
    h.add_bytes(s.family);
    h.add_u64(s.weight);
    h.add_bool(s.italic);
    h.add_double(s.size);
    h.add_u64(static_cast<std::uint64_t>(s.line_height.kind));
    h.add_double(s.line_height.is_auto() ? 0.0 : s.line_height.value);
    h.add_u64(static_cast<std::uint64_t>(s.letter_spacing.kind));
    h.add_double(s.letter_spacing.value);
    h.add_u64(static_cast<std::uint64_t>(s.decoration));
    h.add_u64(static_cast<std::uint64_t>(s.case_));
    h.add_bool(s.fill.has_value());
    if (s.fill) h.add_u64(std::uint64_t(s.fill->r) << 24 | std::uint64_t(s.fill->g) << 16 | s.fill->b << 8 | s.fill->a);
    h.add_bool(s.style_id.has_value());
    if (s.style_id) h.add_u64(*s.style_id);
    h.add_u64(s.features.size());
    for (const auto& f : s.features) h.add_u64(std::uint64_t(f.tag_number()) << 16 | f.value);
    h.add_double(s.baseline_shift);
    h.add_bool(s.link.has_value());
    if (s.link) h.add_bytes(*s.link);
    h.add_u64(static_cast<std::uint64_t>(s.decoration_line.style));
    h.add_double(s.decoration_line.thickness);
    h.add_bool(s.decoration_line.offset.has_value());
    if (s.decoration_line.offset) h.add_double(*s.decoration_line.offset);
    h.add_bool(s.background.has_value());
    if (s.background) {
        const auto& b = *s.background;
        h.add_u64(std::uint64_t(b.fill.r) << 24 | std::uint64_t(b.fill.g) << 16 | b.fill.b << 8 | b.fill.a);
        h.add_double(b.radius);
        h.add_double(b.padding[0]);
        h.add_double(b.padding[1]);
    }
}

void hash_optional_double(detail::Hasher& h, const std::optional<double>& v) {
    h.add_bool(v.has_value());
    if (v) h.add_double(*v);
}

void hash_paragraph(detail::Hasher& h, const TextStyle& s) {
    // The run-level fields hash through the run style they stand for.
    hash_run(h, s.run_style());
    h.add_u64(static_cast<std::uint64_t>(s.align));
    h.add_u64(static_cast<std::uint64_t>(s.sizing));
    h.add_double(s.paragraph_spacing);
    h.add_bool(s.truncate);
    h.add_bool(s.max_lines.has_value());
    if (s.max_lines) h.add_u64(*s.max_lines);
    h.add_bool(s.fractional);
    const auto& f = s.flow;
    h.add_u64(f.columns);
    hash_optional_double(h, f.gap);
    h.add_bool(f.drop_cap.has_value());
    if (f.drop_cap) {
        const auto& d = *f.drop_cap;
        h.add_u64(d.lines);
        h.add_bool(d.family.has_value());
        if (d.family) h.add_bytes(*d.family);
        h.add_bool(d.weight.has_value());
        if (d.weight) h.add_u64(*d.weight);
        h.add_bool(d.fill.has_value());
        if (d.fill) h.add_u64(std::uint64_t(d.fill->r) << 24 | std::uint64_t(d.fill->g) << 16 | d.fill->b << 8 | d.fill->a);
        hash_optional_double(h, d.gap);
    }
    h.add_bool(f.indent.has_value());
    if (f.indent) {
        h.add_double(f.indent->size);
        h.add_bool(f.indent->first);
    }
    h.add_bool(f.hyphenate);
    h.add_bool(f.language.has_value());
    if (f.language) h.add_bytes(*f.language);
    h.add_bool(f.list.has_value());
    if (f.list) {
        const auto& l = *f.list;
        h.add_u64(static_cast<std::uint64_t>(l.marker.kind));
        if (l.marker.kind == style::ListMarker::Kind::Custom) h.add_bytes(l.marker.text);
        hash_optional_double(h, l.indent);
        h.add_u64(l.start);
        hash_optional_double(h, l.spacing);
    }
    h.add_u64(static_cast<std::uint64_t>(f.vertical_align));
}

}  // namespace

TextResult<TextValue> TextValue::create(std::string content, TextStyle style, std::vector<StyleSpan> spans) {
    if (content.size() > max_content_bytes) return error::fail(TextErrorKind::ContentTooLong);
    if (!only_allowed_characters(content)) return error::fail(TextErrorKind::ControlCharacter);
    if (auto failure = style.validate()) return error::fail(std::move(*failure));
    if (spans.size() > max_spans) return error::fail(TextErrorKind::InvalidRuns);
    auto normalized = runs::normalize(content, style.run_style(), std::move(spans));
    if (!normalized) return std::unexpected(std::move(normalized.error()));
    return TextValue{std::move(content), std::move(style), std::move(*normalized)};
}

std::string normalize_input(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        auto c = utf8::next_scalar(text, at);
        if (!c) {
            // Malformed bytes are no character at all; a replacement character keeps the value valid.
            utf8::append(out, U'\uFFFD');
            continue;
        }
        if (*c == U'\r') {
            if (at < text.size() && text[at] == '\n') ++at;
            out += '\n';
        } else if (*c == U'\u0085' || *c == U'\u2029') {
            out += '\n';
        } else if (*c == U'\t' || *c == U'\n') {
            out += static_cast<char>(*c);
        } else if (detail::is_control(*c)) {
            // removed
        } else {
            out.append(text.substr(start, at - start));
        }
    }
    return out;
}

bool TextValue::is_boundary(std::size_t offset) const { return utf8::is_boundary(content, offset); }

std::vector<StyleSpan> TextValue::runs() const {
    std::vector<StyleSpan> out;
    if (content.empty()) return out;
    const RunStyle base = base_style();
    out.reserve(spans.size() * 2 + 1);
    std::size_t cursor = 0;
    for (const auto& span : spans) {
        if (cursor < span.range.start) push_run(out, cursor, span.range.start, base);
        push_run(out, span.range.start, span.range.end, span.style);
        cursor = std::max(cursor, span.range.end);
    }
    if (cursor < content.size()) push_run(out, cursor, content.size(), base);
    return out;
}

RunStyle TextValue::style_of_char(std::size_t index) const {
    if (content.empty()) return base_style();
    if (index >= content.size()) index = utf8::previous_boundary(content, content.size());
    for (const auto& span : spans) {
        if (span.range.start <= index && index < span.range.end) return span.style;
    }
    return base_style();
}

RunStyle TextValue::style_at(std::size_t offset) const {
    const std::size_t m = std::min(offset, content.size());
    if (m == 0) return style_of_char(0);
    // An offset inside a character means that character's start, like the character that ends there.
    return style_of_char(utf8::previous_boundary(content, m));
}

TextResult<TextValue> TextValue::splice(std::size_t start, std::size_t end, std::string_view text,
                                        const std::optional<RunStyle>& inserted_style) const {
    if (start > end || end > content.size() || !is_boundary(start) || !is_boundary(end)) {
        return error::fail(TextErrorKind::InvalidOffset);
    }
    RunStyle inserted = inserted_style       ? *inserted_style
                        : !content.empty()   ? style_of_char(start == 0 ? 0 : utf8::previous_boundary(content, start))
                                             : base_style();

    std::string new_content;
    new_content.reserve(start + text.size() + (content.size() - end));
    new_content.append(content, 0, start);
    new_content.append(text);
    new_content.append(content, end, std::string::npos);

    // Built from the runs of the old value. The gaps between stored spans have the base style, which
    // stays the base of the result (or the result is empty), so `create` would drop them: they are
    // left out here rather than copied.
    std::vector<StyleSpan> new_spans;
    new_spans.reserve(spans.size() + 1);
    for (const auto& span : spans) {
        const std::size_t right = std::min(span.range.end, start);
        if (span.range.start < right) new_spans.push_back(StyleSpan{{span.range.start, right}, span.style});
    }
    if (!text.empty()) new_spans.push_back(StyleSpan{{start, start + text.size()}, inserted});
    for (const auto& span : spans) {
        const std::size_t left = std::max(span.range.start, end);
        if (left < span.range.end) {
            // Moved by the text's length minus the removed length; both ends stay at or after start.
            const std::size_t new_start = left - end + start + text.size();
            const std::size_t new_end = span.range.end - end + start + text.size();
            new_spans.push_back(StyleSpan{{new_start, new_end}, span.style});
        }
    }

    TextStyle new_style = style;
    if (new_content.empty()) {
        // The first character's look survives a full deletion, as far as a paragraph style carries it.
        new_style = style.with_run_style(inserted_style ? *inserted_style : style_of_char(0));
    }
    return create(std::move(new_content), std::move(new_style), std::move(new_spans));
}

TextResult<TextValue> TextValue::slice(std::size_t start, std::size_t end) const {
    auto tail_removed = splice(end, content.size(), {}, std::nullopt);
    if (!tail_removed) return tail_removed;
    return tail_removed->splice(0, start, {}, std::nullopt);
}

TextResult<TextValue> TextValue::edit_range(std::size_t start, std::size_t end, const RunStyleEdit& edit) const {
    if (start > end || end > content.size() || !is_boundary(start) || !is_boundary(end)) {
        return error::fail(TextErrorKind::InvalidOffset);
    }
    TextStyle new_style = style;
    if (start == 0 && end == content.size()) new_style = style.with_run_style(edit.apply(base_style()));

    // Every run is cut at start and end; the part inside gets the edit. Base-styled gaps outside the
    // range would be dropped by `create`, so only their inside parts are emitted.
    const RunStyle base = base_style();
    std::vector<StyleSpan> new_spans;
    new_spans.reserve(spans.size() + 3);
    auto cut = [&](std::size_t a, std::size_t b, const RunStyle& run_style, bool is_gap) {
        const std::size_t inner_start = std::clamp(start, a, b);
        const std::size_t inner_end = std::clamp(end, a, b);
        if (!is_gap && a < inner_start) new_spans.push_back(StyleSpan{{a, inner_start}, run_style});
        if (inner_start < inner_end) new_spans.push_back(StyleSpan{{inner_start, inner_end}, edit.apply(run_style)});
        if (!is_gap && inner_end < b) new_spans.push_back(StyleSpan{{inner_end, b}, run_style});
    };
    std::size_t cursor = 0;
    for (const auto& span : spans) {
        if (cursor < span.range.start) cut(cursor, span.range.start, base, true);
        if (span.range.start < span.range.end) cut(span.range.start, span.range.end, span.style, false);
        cursor = std::max(cursor, span.range.end);
    }
    if (cursor < content.size()) cut(cursor, content.size(), base, true);
    return create(content, std::move(new_style), std::move(new_spans));
}

TextResult<TextValue> TextValue::edit_all(const RunStyleEdit& edit) const { return edit_range(0, content.size(), edit); }

TextResult<TextValue> TextValue::with_style(TextStyle new_style) const {
    return create(content, std::move(new_style), spans);
}

TextResult<TextValue> TextValue::scaled(double factor) const {
    if (!std::isfinite(factor) || !(factor > 0.0)) return error::fail(TextErrorKind::InvalidSize);
    RunStyle base = base_style();
    scale_run(base, factor);
    TextStyle new_style = style.with_run_style(base);
    new_style.paragraph_spacing = std::min(factor * style.paragraph_spacing, 10000.0);
    std::vector<StyleSpan> new_spans = spans;
    for (auto& span : new_spans) scale_run(span.style, factor);
    return create(content, std::move(new_style), std::move(new_spans));
}

RunSummary TextValue::summary(std::size_t start, std::size_t end) const {
    if (start >= end) return summary_of(style_at(start));
    RunSummary out;
    bool first = true;
    for (const auto& run : runs()) {
        if (!(run.range.start < end && start < run.range.end)) continue;
        const RunStyle& s = run.style;
        if (first) {
            out = summary_of(s);
            first = false;
            continue;
        }
        merge_entry(out.family, s.family);
        merge_entry(out.weight, s.weight);
        merge_entry(out.italic, s.italic);
        merge_entry(out.size, s.size);
        merge_entry(out.line_height, s.line_height);
        merge_entry(out.letter_spacing, s.letter_spacing);
        merge_entry(out.decoration, s.decoration);
        merge_entry(out.case_, s.case_);
        merge_entry(out.fill, s.fill);
        merge_entry(out.style_id, s.style_id);
        merge_entry(out.features, s.features);
        merge_entry(out.baseline_shift, s.baseline_shift);
        merge_entry(out.link, s.link);
        merge_entry(out.decoration_line, s.decoration_line);
        merge_entry(out.background, s.background);
    }
    return out;  // no overlapping run: every entry stays mixed
}

std::uint64_t TextValue::hash() const {
    detail::Hasher h;
    h.add_bytes(content);
    hash_paragraph(h, style);
    h.add_u64(spans.size());
    for (const auto& span : spans) {
        h.add_u64(span.range.start);
        h.add_u64(span.range.end);
        hash_run(h, span.style);
    }
    return h.finish();
}

std::string TextValue::debug_string() const {
    std::string out = fmt::format("TextValue {{ content: {}, style: {}, spans: [", detail::debug_quoted(content),
                                  style.debug_string());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (i > 0) out += ", ";
        out += spans[i].debug_string();
    }
    out += "] }";
    return out;
}

}  // namespace vorlin_text::value

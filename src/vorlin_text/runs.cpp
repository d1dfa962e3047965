// Run style validation, span normalisation and partial style edits.
#include "vorlin_text/runs.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "vorlin_text/detail/debug.hpp"
#include "vorlin_text/detail/characters.hpp"

namespace vorlin_text::runs {

namespace utf8 = vorlin_foundation::utf8;

using error::TextErrorKind;

namespace {

constexpr std::size_t max_family_chars = 128;
constexpr std::size_t max_link_bytes = 2048;
constexpr std::size_t max_features = 32;

// Both ends included; NaN and the infinities fail.
bool within(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

bool valid_features(const std::vector<FontFeature>& features) {
    if (features.size() > max_features) return false;
    for (std::size_t i = 0; i < features.size(); ++i) {
        for (auto byte : features[i].tag) {
            if (byte < 0x21 || byte > 0x7E) return false;
        }
        if (i > 0 && features[i].tag_number() <= features[i - 1].tag_number()) return false;
    }
    return true;
}

std::string debug_color(const Color& c) { return fmt::format("#{:02x}{:02x}{:02x}{:02x}", c.r, c.g, c.b, c.a); }

std::string debug_line_height(const LineHeight& h) {
    switch (h.kind) {
    case LineHeight::Kind::Auto: return "Auto";
    case LineHeight::Kind::Pixels: return fmt::format("Pixels({})", detail::debug_float(h.value));
    case LineHeight::Kind::Percent: return fmt::format("Percent({})", detail::debug_float(h.value));
    }
    return "?";
}

std::string debug_letter_spacing(const LetterSpacing& s) {
    return fmt::format("{}({})", s.kind == LetterSpacing::Kind::Pixels ? "Pixels" : "Percent",
                       detail::debug_float(s.value));
}

constexpr std::string_view decoration_names[] = {"None", "Underline", "Strikethrough"};
constexpr std::string_view case_names[] = {"Original", "Upper", "Lower", "Title"};
constexpr std::string_view line_style_names[] = {"Solid", "Double", "Dotted", "Dashed", "Wavy"};

}  // namespace

FontFeature FontFeature::make(std::string_view tag, std::uint16_t value) {
    FontFeature feature;
    feature.tag = {' ', ' ', ' ', ' '};
    for (std::size_t i = 0; i < 4 && i < tag.size(); ++i) feature.tag[i] = static_cast<std::uint8_t>(tag[i]);
    feature.value = value;
    return feature;
}

std::uint32_t FontFeature::tag_number() const {
    return (std::uint32_t(tag[0]) << 24) | (std::uint32_t(tag[1]) << 16) | (std::uint32_t(tag[2]) << 8) |
           std::uint32_t(tag[3]);
}

bool valid_family(std::string_view family) { return detail::is_plain_name(family, max_family_chars); }

bool valid_link(std::string_view link) {
    if (link.size() > max_link_bytes) return false;
    std::size_t at = 0;
    while (at < link.size()) {
        auto c = utf8::next_scalar(link, at);
        if (!c || detail::is_control(*c)) return false;
    }
    return link.starts_with("https://") || link.starts_with("http://") || link.starts_with("mailto:");
}

std::optional<TextError> RunStyle::validate() const {
    if (!valid_family(family)) return TextErrorKind::InvalidFamily;
    if (!valid_features(features)) return TextErrorKind::InvalidFeatures;
    if (!within(baseline_shift, -1000.0, 1000.0)) return TextErrorKind::InvalidSize;
    if (link && !valid_link(*link)) return TextErrorKind::InvalidLink;
    if (!within(decoration_line.thickness, 0.0, 100.0)) return TextErrorKind::InvalidSize;
    if (decoration_line.offset && !within(*decoration_line.offset, -100.0, 100.0)) return TextErrorKind::InvalidSize;
    if (background) {
        if (!within(background->radius, 0.0, 100.0) || !within(background->padding[0], 0.0, 100.0) ||
            !within(background->padding[1], 0.0, 100.0)) {
            return TextErrorKind::InvalidSize;
        }
    }
    if (weight < 1 || weight > 1000) return TextErrorKind::InvalidWeight;
    if (!within(size, 1.0, 1000.0)) return TextErrorKind::InvalidSize;
    if (!line_height.is_auto() && !(std::isfinite(line_height.value) && line_height.value > 0.0 &&
                                    line_height.value <= 10000.0)) {
        return TextErrorKind::InvalidLineHeight;
    }
    if (!within(letter_spacing.value, -1000.0, 1000.0)) return TextErrorKind::InvalidLetterSpacing;
    return std::nullopt;
}

std::string RunStyle::debug_string() const {
    std::string features_text;
    for (const auto& f : features) {
        if (!features_text.empty()) features_text += ", ";
        features_text += fmt::format("{:?}={}", f.tag_text(), f.value);
    }
    auto background_text = detail::debug_optional(background, [](const RunBackground& b) {
        return fmt::format("RunBackground {{ fill: {}, radius: {}, padding: [{}, {}] }}", debug_color(b.fill),
                           detail::debug_float(b.radius), detail::debug_float(b.padding[0]),
                           detail::debug_float(b.padding[1]));
    });
    return fmt::format(
        "RunStyle {{ family: {}, weight: {}, italic: {}, size: {}, line_height: {}, letter_spacing: {}, "
        "decoration: {}, case: {}, fill: {}, style_id: {}, features: [{}], baseline_shift: {}, link: {}, "
        "decoration_line: DecorationLine {{ style: {}, thickness: {}, offset: {} }}, background: {} }}",
        detail::debug_quoted(family), weight, italic, detail::debug_float(size), debug_line_height(line_height),
        debug_letter_spacing(letter_spacing), decoration_names[static_cast<int>(decoration) % 3],
        case_names[static_cast<int>(case_) % 4], detail::debug_optional(fill, debug_color),
        detail::debug_optional(style_id, [](std::uint64_t id) { return fmt::format("{}", id); }), features_text,
        detail::debug_float(baseline_shift),
        detail::debug_optional(link, [](const std::string& l) { return detail::debug_quoted(l); }),
        line_style_names[static_cast<int>(decoration_line.style) % 5], detail::debug_float(decoration_line.thickness),
        detail::debug_optional(decoration_line.offset, detail::debug_float), background_text);
}

std::string StyleSpan::debug_string() const {
    return fmt::format("StyleSpan {{ range: {}..{}, style: {} }}", range.start, range.end, style.debug_string());
}

TextResult<std::vector<StyleSpan>> normalize(std::string_view content, const RunStyle& base,
                                             std::vector<StyleSpan> spans) {
    if (spans.empty()) return spans;
    std::size_t previous_end = 0;
    for (const auto& span : spans) {
        const auto [start, end] = span.range;
        if (start < previous_end || start >= end || end > content.size() ||
            !utf8::is_boundary(content, start) || !utf8::is_boundary(content, end)) {
            return error::fail(TextErrorKind::InvalidRuns);
        }
        if (auto failure = span.style.validate()) return error::fail(std::move(*failure));
        previous_end = end;
    }
    std::vector<StyleSpan> out;
    out.reserve(spans.size());
    for (auto& span : spans) {
        if (span.style == base) continue;
        if (!out.empty() && out.back().range.end == span.range.start && out.back().style == span.style) {
            out.back().range.end = span.range.end;
            continue;
        }
        out.push_back(std::move(span));
    }
    return out;
}

RunStyle RunStyleEdit::apply(const RunStyle& style) const {
    RunStyle out = style;
    if (family) out.family = *family;
    if (weight) out.weight = *weight;
    if (italic) out.italic = *italic;
    if (size) out.size = *size;
    if (line_height) out.line_height = *line_height;
    if (letter_spacing) out.letter_spacing = *letter_spacing;
    if (decoration) out.decoration = *decoration;
    if (case_) out.case_ = *case_;
    fill.apply_to(out.fill);
    if (features) {
        // Sorted by tag; of repeated tags the one given last wins.
        std::vector<FontFeature> sorted = *features;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const FontFeature& a, const FontFeature& b) { return a.tag_number() < b.tag_number(); });
        std::vector<FontFeature> unique;
        unique.reserve(sorted.size());
        for (const auto& f : sorted) {
            if (!unique.empty() && unique.back().tag == f.tag) {
                unique.back() = f;
            } else {
                unique.push_back(f);
            }
        }
        out.features = std::move(unique);
    }
    if (baseline_shift) out.baseline_shift = *baseline_shift;
    link.apply_to(out.link);
    if (decoration_line) out.decoration_line = *decoration_line;
    background.apply_to(out.background);

    if (!style_id.keeps()) {
        style_id.apply_to(out.style_id);
    } else {
        // A run follows a named style only while the fields a named style carries are unchanged.
        const bool touches_named_fields =
            family || weight || italic || size || line_height || letter_spacing || decoration || case_;
        if (touches_named_fields && !(out == style)) out.style_id.reset();
    }
    return out;
}

bool RunStyleEdit::is_empty() const {
    return !family && !weight && !italic && !size && !line_height && !letter_spacing && !decoration && !case_ &&
           fill.keeps() && style_id.keeps() && !features && !baseline_shift && link.keeps() && !decoration_line &&
           background.keeps();
}

}  // namespace vorlin_text::runs

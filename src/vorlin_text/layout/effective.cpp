// Continued frames, the effective sizing of text boxes and vertical alignment.
#include "vorlin_text/layout/effective.hpp"

#include <cmath>

namespace vorlin_text::layout {

using style::TextSizing;
using style::VerticalAlign;

namespace {

constexpr double match_tolerance = 0.01;

// NaN and negative lengths count as 0.
double clamped(double v) { return v > 0.0 ? v : 0.0; }

bool equal_ascii_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

LayoutRequest wrapped(const value::TextValue& text, BoxSize box, std::span<const Exclusion> exclusions,
                      LineLimit limit = LineLimit::unlimited()) {
    return LayoutRequest{clamped(box.width), limit, text, exclusions};
}

LayoutRequest unwrapped(const value::TextValue& text) {
    return LayoutRequest{std::nullopt, LineLimit::unlimited(), text, {}};
}

// The height a wrapped layout needs: at most `max_lines` lines of a truncated style.
error::TextResult<double> needed_height(const value::TextValue& text, BoxSize box,
                                        std::span<const Exclusion> exclusions, const SharedLayout& layout,
                                        const LayoutFunction& lay_out) {
    if (!(text.style.truncate && text.style.max_lines)) return layout->content_height;
    auto cut = lay_out(wrapped(text, box, exclusions, LineLimit::max_lines(*text.style.max_lines)));
    if (!cut) return std::unexpected(cut.error());
    return (*cut)->content_height;
}

}  // namespace

bool lengths_match(double stored, double text_length) {
    if (std::isnan(stored) || std::isnan(text_length)) return false;
    if (std::abs(stored - text_length) <= match_tolerance) return true;
    return std::abs(stored - std::max(std::ceil(text_length - 0.001), 0.0)) <= match_tolerance;
}

error::TextResult<ContinuedLayout> continued_layout(const shaping::TextShaper& shaper, const value::TextValue& text,
                                                    BoxSize box, std::span<const Exclusion> exclusions) {
    auto layout = layout_text(shaper, wrapped(text, box, exclusions, LineLimit::continued(clamped(box.height))));
    if (!layout) return std::unexpected(layout.error());
    std::size_t next = layout->content_len;
    if (layout->truncated) {
        next = layout->lines.empty() ? 0 : layout->lines.back().text.end;
        if (next < text.content.size() && text.content[next] == '\n') ++next;
    }
    return ContinuedLayout{std::move(*layout), next};
}

error::TextResult<EffectiveLayout> fit_layout(const value::TextValue& text, BoxSize box,
                                              std::span<const Exclusion> exclusions, const LayoutFunction& lay_out) {
    const TextSizing sizing = text.style.sizing;
    if (sizing == TextSizing::AutoWidth) {
        auto natural = lay_out(unwrapped(text));
        if (!natural) return std::unexpected(natural.error());
        if (lengths_match(box.width, (*natural)->content_width)) {
            const bool fits = lengths_match(box.height, (*natural)->content_height);
            return EffectiveLayout{fits ? TextSizing::AutoWidth : TextSizing::Fixed, std::move(*natural)};
        }
    }
    auto layout = lay_out(wrapped(text, box, exclusions));
    if (!layout) return std::unexpected(layout.error());
    if (sizing == TextSizing::Fixed) return EffectiveLayout{TextSizing::Fixed, std::move(*layout)};
    auto needed = needed_height(text, box, exclusions, *layout, lay_out);
    if (!needed) return std::unexpected(needed.error());
    return EffectiveLayout{lengths_match(box.height, *needed) ? TextSizing::AutoHeight : TextSizing::Fixed,
                           std::move(*layout)};
}

error::TextResult<EffectiveLayout> effective_layout_with(const value::TextValue& text, BoxSize box,
                                                         std::span<const Exclusion> exclusions,
                                                         const LayoutFunction& lay_out) {
    auto fitted = fit_layout(text, box, exclusions, lay_out);
    if (!fitted) return fitted;
    EffectiveLayout result = std::move(*fitted);
    const style::TextStyle& style = text.style;
    if (result.sizing != TextSizing::AutoWidth && style.sizing == TextSizing::AutoWidth &&
        !equal_ascii_ignoring_case(result.layout->family, style.family)) {
        // The box was measured with the family the text asked for; laid out in a substitute the text
        // keeps its automatic width when the unwrapped text falls back the same way.
        auto natural = lay_out(unwrapped(text));
        if (!natural) return std::unexpected(natural.error());
        if (equal_ascii_ignoring_case((*natural)->family, result.layout->family)) {
            return EffectiveLayout{TextSizing::AutoWidth, std::move(*natural)};
        }
    }
    if (style.truncate) {
        std::optional<LineLimit> limit;
        if (result.sizing == TextSizing::AutoHeight && style.max_lines) {
            limit = LineLimit::max_lines(*style.max_lines);
        } else if (result.sizing == TextSizing::Fixed) {
            limit = LineLimit::up_to_height(clamped(box.height));
        }
        if (limit) {
            auto cut = lay_out(wrapped(text, box, exclusions, *limit));
            if (!cut) return std::unexpected(cut.error());
            result.layout = std::move(*cut);
        }
    }
    result.layout = align_vertically(style.flow.vertical_align, result.sizing, std::move(result.layout), box.height);
    return result;
}

SharedLayout align_vertically(VerticalAlign align, TextSizing sizing, SharedLayout layout, double box_height) {
    if (align == VerticalAlign::Top || !std::isfinite(box_height) || sizing != TextSizing::Fixed || !layout) {
        return layout;
    }
    const double share = align == VerticalAlign::Center ? 0.5 : 1.0;
    const double dy = std::round(share * (box_height - layout->content_height));
    if (dy == 0.0 || std::isnan(dy)) return layout;
    auto moved = std::make_shared<TextLayout>(*layout);
    for (LineBox& line : moved->lines) {
        line.top += dy;
        line.baseline += dy;
    }
    for (PlacedGlyph& glyph : moved->glyphs) glyph.position.y += dy;
    for (DecorationRect& d : moved->decorations) d.rect.y += dy;
    for (BackgroundRect& b : moved->backgrounds) b.rect.y += dy;
    if (moved->drop_cap) moved->drop_cap->origin.y += dy;
    return moved;
}

}  // namespace vorlin_text::layout

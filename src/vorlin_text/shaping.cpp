// Checks of shaped text and the small helpers of the shaping records.
#include "vorlin_text/shaping.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/core.h>

#include "vorlin_text/detail/debug.hpp"

namespace vorlin_text::shaping {

namespace {
bool finite_not_negative(double v) { return std::isfinite(v) && v >= 0.0; }
}  // namespace

std::optional<TextError> ShapedText::validate(std::size_t text_len) const {
    // Every broken invariant gives the same error, so the checks need not stop in their listed
    // order: one pass over the clusters and one over the glyphs, with the finiteness of many values
    // folded into one sum (v - v is 0 for a finite v and NaN otherwise, and NaN stays).
    const TextError invalid(error::TextErrorKind::InvalidShaping);
    const std::size_t glyph_count = glyphs.size();
    std::size_t text_at = 0;
    std::size_t glyph_at = 0;
    double non_finite = 0.0;
    for (const auto& cluster : clusters) {
        // With glyph_start == glyph_at <= glyph_count, the unsigned difference tests
        // glyph_start <= glyph_end <= glyph_count at once.
        const bool broken = (cluster.text_start != text_at) | (cluster.text_end <= cluster.text_start) |
                            (cluster.glyph_start != glyph_at) |
                            (cluster.glyph_end - cluster.glyph_start > glyph_count - cluster.glyph_start);
        if (broken) return invalid;
        non_finite += cluster.advance - cluster.advance;
        text_at = cluster.text_end;
        glyph_at = cluster.glyph_end;
    }
    if (text_at != text_len || glyph_at != glyph_count || !(non_finite == 0.0)) return invalid;
    const auto& m = metrics;
    if (!finite_not_negative(m.ascent) || !finite_not_negative(m.descent) || !finite_not_negative(m.leading) ||
        !finite_not_negative(m.underline_thickness) || !finite_not_negative(m.strikeout_thickness) ||
        !std::isfinite(m.underline_offset) || !std::isfinite(m.strikeout_offset)) {
        return invalid;
    }
    for (const auto& glyph : glyphs) non_finite += (glyph.x - glyph.x) + (glyph.y - glyph.y);
    if (!(non_finite == 0.0)) return invalid;
    return std::nullopt;
}

std::size_t OutlineCommand::point_count() const {
    switch (kind) {
    case Kind::MoveTo:
    case Kind::LineTo:
        return 1;
    case Kind::QuadTo:
        return 2;
    case Kind::CurveTo:
        return 3;
    case Kind::Close:
        return 0;
    }
    return 0;
}

std::string OutlineCommand::debug_string() const {
    static constexpr std::string_view names[] = {"MoveTo", "LineTo", "QuadTo", "CurveTo", "Close"};
    std::string out(names[static_cast<unsigned>(kind) % 5]);
    const auto count = point_count();
    if (count == 0) return out;
    out += '(';
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ", ";
        out += fmt::format("{}, {}", detail::debug_float(points[i].x), detail::debug_float(points[i].y));
    }
    out += ')';
    return out;
}

bool operator==(const OutlineCommand& a, const OutlineCommand& b) {
    if (a.kind != b.kind) return false;
    for (std::size_t i = 0; i < a.point_count(); ++i) {
        if (a.points[i] != b.points[i]) return false;
    }
    return true;
}

SharedBytes SharedBytes::copy_of(std::span<const std::uint8_t> bytes) {
    auto buffer = std::make_shared<std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    SharedBytes out;
    out.data = buffer->data();
    out.size = buffer->size();
    out.owner = std::move(buffer);
    return out;
}

VariationSetting VariationSetting::make(std::string_view tag, float value) {
    VariationSetting setting;
    setting.tag = {' ', ' ', ' ', ' '};
    std::memcpy(setting.tag.data(), tag.data(), std::min<std::size_t>(tag.size(), 4));
    setting.value = value;
    return setting;
}

}  // namespace vorlin_text::shaping

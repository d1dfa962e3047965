// Choosing, sizing, shaping and placing the drop cap.
#include "vorlin_text/layout/drop_cap.hpp"

#include <algorithm>
#include <cmath>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_text/case.hpp"
#include "vorlin_text/layout/unicode.hpp"

namespace vorlin_text::layout {

namespace utf8 = vorlin_foundation::utf8;

namespace {

constexpr double measuring_size = 100.0;
constexpr std::string_view line_separator = "\u2028";

double cap_height_of(const FontMetrics& m) { return m.cap_height > 0.0 ? m.cap_height : 0.7 * m.ascent; }

}  // namespace

std::optional<std::size_t> capital_end(std::string_view content) {
    std::size_t at = 0;
    while (at < content.size()) {
        std::size_t next = at;
        const auto c = utf8::next_scalar(content, next);
        if (!c || !is_white_space(*c)) break;
        at = next;
    }
    if (at >= content.size()) return std::nullopt;
    const std::size_t end = grapheme_end(content, at);
    if (end >= content.size()) return std::nullopt;
    const std::string_view before = content.substr(0, end);
    if (before.find('\n') != std::string_view::npos || before.find(line_separator) != std::string_view::npos) {
        return std::nullopt;
    }
    return end;
}

TextResult<std::optional<DropCapRecord>> size_drop_cap(const TextShaper& shaper, const TextValue& text,
                                                       const Paragraph& first_piece, const style::DropCap& drop_cap) {
    if (first_piece.clusters.empty() || first_piece.clusters.front().whitespace) return std::nullopt;
    const Cluster& capital = first_piece.clusters.front();
    const runs::RunStyle style = text.style_of_char(capital.text.start);
    const double target = cap_height_of(first_piece.metrics_of(capital));
    const double line_height = capital.line_height;

    std::string shown;
    std::optional<char32_t> previous;
    const std::string_view content = text.content;
    for (std::size_t at = capital.text.start; at < capital.text.end;) {
        const char32_t c = utf8::next_or_replacement(content, at, utf8::Replacement::each_byte);
        utf8::append(shown, case_::transform_char(c, previous, style.case_));
        previous = c;
    }
    shaping::ShapeRequest request;
    request.text = shown;
    request.family = drop_cap.family ? std::string_view(*drop_cap.family) : std::string_view(style.family);
    request.weight = drop_cap.weight.value_or(style.weight);
    request.italic = style.italic;
    request.size = measuring_size;
    auto measured = shaper.shape(request);
    if (!measured) return std::unexpected(measured.error());
    const double per_unit = cap_height_of(measured->metrics) / measuring_size;
    if (!(per_unit > 0.0) || !std::isfinite(per_unit)) return std::nullopt;

    const double lines = static_cast<double>(drop_cap.lines);
    double size = (target + line_height * (lines - 1.0)) / per_unit;
    // Written as comparisons that also send NaN to the lower bound.
    size = size >= 1.0 ? std::min(size, 1000.0) : 1.0;
    request.size = size;
    auto shaped = shaper.shape(request);
    if (!shaped) return std::unexpected(shaped.error());
    if (shaped->validate(shown.size())) return error::fail(error::TextErrorKind::InvalidShaping);

    DropCapRecord cap;
    double x = 0.0;
    for (const auto& c : shaped->clusters) {
        for (std::size_t g = c.glyph_start; g < c.glyph_end; ++g) {
            shaping::ShapedGlyph glyph = shaped->glyphs[g];
            glyph.x += x;
            cap.glyphs.push_back(glyph);
        }
        x += c.advance;
    }
    const double gap = drop_cap.gap.value_or(0.25 * style.size);
    cap.text = capital.text;
    cap.run = capital.run;
    cap.lines = drop_cap.lines;
    cap.width = x + gap;
    cap.size = size;
    cap.family = shaped->family;
    cap.weight = request.weight;
    cap.fill = drop_cap.fill;
    return cap;
}

void place_drop_cap(const DropCapRecord& cap, double x, double y, TextLayout& out) {
    const std::size_t paint = out.runs.size();
    RunPaint run_paint;
    if (cap.run < out.runs.size()) run_paint = out.runs[cap.run];
    if (cap.fill) run_paint.fill = cap.fill;
    out.runs.push_back(run_paint);
    const auto cluster = static_cast<std::uint32_t>(out.clusters.size());
    for (const shaping::ShapedGlyph& glyph : cap.glyphs) {
        out.glyphs.push_back(PlacedGlyph{glyph.face, glyph.glyph, {x + glyph.x, y + glyph.y}, paint, cluster});
    }
    out.clusters.push_back(PlacedCluster{cap.text, x, cap.width, 0, paint, false, false});
    out.drop_cap = PlacedCap{cap.text, {x, y}, cap.size, cap.family, cap.weight, paint};
}

}  // namespace vorlin_text::layout

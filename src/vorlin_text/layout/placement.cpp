// Line placement: alignment, justification, bidirectional reordering, positions, hyphen and ellipsis.
#include "vorlin_text/layout/placement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "vorlin_text/detail/characters.hpp"
#include "vorlin_text/layout/unicode.hpp"

namespace vorlin_text::layout {

namespace utf8 = vorlin_foundation::utf8;

using style::TextAlign;

namespace {

constexpr std::string_view ellipsis_text = "\u2026";
constexpr double epsilon = 1e-6;

// The first cluster of the white space that ends clusters [start, end).
std::size_t trailing_space_start(std::span<const Cluster> clusters, std::size_t start, std::size_t end) {
    std::size_t e = end;
    while (e > start && clusters[e - 1].whitespace) --e;
    return e;
}

std::size_t run_holding(std::span<const StyleSpan> runs, std::size_t offset) {
    if (runs.empty()) return 0;
    const auto it = std::partition_point(runs.begin(), runs.end(),
                                         [&](const StyleSpan& s) { return s.range.end <= offset; });
    return it == runs.end() ? runs.size() - 1 : static_cast<std::size_t>(it - runs.begin());
}

double shaped_width(const shaping::ShapedText& shaped) {
    double width = 0.0;
    for (const auto& c : shaped.clusters) width += c.advance;
    return width;
}

// Appends the glyphs of a shaped piece that belongs to no cluster (hyphen, ellipsis) from pen x.
void place_loose_glyphs(const shaping::ShapedText& shaped, double x, double baseline, std::size_t run,
                        TextLayout& out) {
    double cluster_x = x;
    for (const auto& c : shaped.clusters) {
        for (std::size_t g = c.glyph_start; g < c.glyph_end; ++g) {
            const shaping::ShapedGlyph& glyph = shaped.glyphs[g];
            out.glyphs.push_back(PlacedGlyph{glyph.face, glyph.glyph, {cluster_x + glyph.x, baseline + glyph.y}, run,
                                             std::nullopt});
        }
        cluster_x += c.advance;
    }
}

// Halves away from zero.
double round_half_away(double v) { return std::round(v); }

// Appends clusters in text order from pen x `pen`, which is also their visual order, with their
// glyphs on `baseline` less their run's shift; `stretchable` (null: none) marks the clusters that
// get `extra`. Every cluster index fits the glyphs' 32-bit reference. The pen after them.
double place_in_text_order(std::span<const Cluster> clusters, const shaping::ShapedGlyph* shaped,
                           std::span<const StyleSpan> runs, double baseline, double pen, std::size_t line_index,
                           const std::uint8_t* stretchable, double extra, TextLayout& out) {
    auto index = static_cast<std::uint32_t>(out.clusters.size());
    std::size_t shift_run = std::numeric_limits<std::size_t>::max();
    double glyph_baseline = baseline;
    for (std::size_t k = 0; k < clusters.size(); ++k, ++index) {
        const Cluster& c = clusters[k];
        if (c.run != shift_run) {
            shift_run = c.run;
            glyph_baseline = baseline - (runs.empty() ? 0.0 : runs[c.run].style.baseline_shift);
        }
        const std::size_t run = c.run;
        const shaping::ShapedGlyph* const glyphs_end = shaped + c.glyphs.end;
        for (const shaping::ShapedGlyph* glyph = shaped + c.glyphs.start; glyph != glyphs_end; ++glyph) {
            out.glyphs.emplace_back(glyph->face, glyph->glyph, Point{pen + glyph->x, glyph_baseline + glyph->y}, run,
                                    std::optional<std::uint32_t>(index));
        }
        const double advance = c.advance + (stretchable && stretchable[k] ? extra : 0.0);
        out.clusters.emplace_back(c.text, pen, advance, line_index, run, c.whitespace, false);
        pen += advance;
    }
    return pen;
}

}  // namespace

double natural_width(std::span<const Cluster> clusters, std::size_t start, std::size_t end) {
    const std::size_t e = trailing_space_start(clusters, start, end);
    double width = 0.0;
    for (std::size_t i = start; i < e; ++i) width += clusters[i].advance;
    if (e == end && e > start) width -= clusters[e - 1].letter_spacing;
    return width;
}

error::TextResult<void> place_line(PlacementContext& context, const Pending& line, const LinePlace& place,
                                   TextLayout& out) {
    const Paragraph& paragraph = context.paragraphs[line.paragraph];
    const std::span<const Cluster> all = paragraph.clusters;
    const std::size_t first = line.clusters.start;
    std::size_t last = line.clusters.end;  // may shrink on the ellipsis line

    // 1. Start and available width.
    const double start_x = place.column_x + (line.slot ? line.slot->x : line.indent);
    const double available = line.slot ? line.slot->width : context.column_width - line.indent;

    // 2. Alignment and the justification extra of every stretchable cluster.
    double offset = 0.0;
    switch (context.align) {
        case TextAlign::Left:
        case TextAlign::Justified:
            break;
        case TextAlign::Center:
            offset = (available - line.width) * 0.5;
            break;
        case TextAlign::Right:
            offset = available - line.width;
            break;
    }
    const double left_x = start_x + offset;

    // 3. The ellipsis line keeps the clusters that fit before the ellipsis.
    std::optional<shaping::ShapedText> ellipsis;
    std::size_t ellipsis_run = 0;
    double width = line.width;
    if (place.ellipsis) {
        const std::size_t style_offset =
            last > first ? all[last - 1].text.start
            : paragraph.start > 0 ? utf8::previous_boundary(context.text.content, paragraph.start)
                                  : 0;
        auto shaped = shape_plain(context.shaper, ellipsis_text, context.text.style_of_char(style_offset));
        if (!shaped) return std::unexpected(shaped.error());
        const double ellipsis_width = shaped_width(*shaped);
        const double right_limit = place.column_x + context.column_width + epsilon;
        std::vector<double>& ends = context.scratch.ends;  // ends[k]: x after the first k clusters
        ends.assign(last - first + 1, left_x);
        for (std::size_t i = first; i < last; ++i) ends[i - first + 1] = ends[i - first] + all[i].advance;
        std::size_t keep = last - first;
        while (keep > 0 && !(ends[keep] + ellipsis_width <= right_limit)) --keep;
        last = trailing_space_start(all, first, first + keep);
        ellipsis_run = last > first ? all[last - 1].run : run_holding(context.runs, paragraph.start);
        width = natural_width(all, first, last) + ellipsis_width;
        ellipsis = std::move(*shaped);
    }

    const std::size_t count = last - first;
    const std::size_t trailing = trailing_space_start(all, first, last);
    // Stretchable clusters are marked only on lines that justification widens or narrows.
    std::vector<std::uint8_t>& stretchable = context.scratch.stretchable;
    bool justify = false;
    double extra = 0.0;
    if (context.align == TextAlign::Justified && context.has_width && !line.ends_paragraph && !ellipsis) {
        stretchable.assign(count, 0);
        std::size_t stretch_count = 0;
        double smallest_space = std::numeric_limits<double>::infinity();
        for (std::size_t i = first; i < last; ++i) {
            if (all[i].spaces) smallest_space = std::min(smallest_space, all[i].advance);
            if (i >= trailing) continue;
            const bool cjk_gap = is_cjk(all[i].first_char) && i + 1 < trailing && !all[i + 1].whitespace;
            if (all[i].spaces || cjk_gap) {
                stretchable[i - first] = 1;
                ++stretch_count;
            }
        }
        if (stretch_count > 0) {
            extra = (available - line.width) / static_cast<double>(stretch_count);
            if (std::isfinite(smallest_space)) extra = std::max(extra, std::min(-smallest_space / 3.0, 0.0));
            justify = true;
        }
    }
    // What cluster k adds to its advance (0 unless stretched; kept as an addition so that the
    // sums stay those of stretching by nothing).
    const auto stretch = [&](std::size_t k) { return justify && stretchable[k] ? extra : 0.0; };

    // 4. Visual order: by the level of each cluster's first byte; the white space ending the line
    // takes the paragraph level. 5. Positions in visual order.
    std::vector<double>& xs = context.scratch.xs;
    double pen = left_x;
    if (paragraph.levels) {
        std::vector<std::uint8_t>& levels = context.scratch.levels;
        levels.resize(count);
        const std::vector<std::uint8_t>& byte_levels = *paragraph.levels;
        bool uniform = true;
        for (std::size_t i = first; i < last; ++i) {
            std::uint8_t level = paragraph.base_level;
            if (i < trailing) {
                const std::size_t offset = all[i].text.start;
                if (offset >= paragraph.start && offset - paragraph.start < byte_levels.size()) {
                    level = byte_levels[offset - paragraph.start];
                }
            }
            levels[i - first] = level;
            uniform = uniform && level == levels[0];
        }
        xs.resize(count);
        if (uniform) {
            // One level throughout: text order when it is even, reversed when it is odd.
            const bool reversed = count > 0 && (levels[0] & 1) != 0;
            for (std::size_t n = 0; n < count; ++n) {
                const std::size_t k = reversed ? count - 1 - n : n;
                xs[k] = pen;
                pen += all[first + k].advance + stretch(k);
            }
        } else {
            std::vector<std::size_t>& order = context.scratch.order;
            order = visual_order(levels);
            for (const std::size_t k : order) {
                xs[k] = pen;
                pen += all[first + k].advance + stretch(k);
            }
        }
    }

    // 6. Every glyph of the line sits on the rounded baseline.
    const double baseline = round_half_away(place.baseline + place.column_shift);

    // 7. Clusters and their glyphs, in text order. Without levels the text order is the visual
    // order, and positions are taken on the way.
    const std::size_t line_index = out.lines.size();
    const std::size_t first_output = out.clusters.size();
    const bool with_levels = paragraph.levels.has_value();
    if (!with_levels && first_output + count <= std::size_t{std::numeric_limits<std::uint32_t>::max()} + 1) {
        pen = place_in_text_order(all.subspan(first, count), paragraph.glyphs.data(), context.runs, baseline, pen,
                                  line_index, justify ? stretchable.data() : nullptr, extra, out);
    } else {
        const shaping::ShapedGlyph* const shaped = paragraph.glyphs.data();
        std::size_t shift_run = std::numeric_limits<std::size_t>::max();
        double glyph_baseline = baseline;
        for (std::size_t k = 0; k < count; ++k) {
            const Cluster& c = all[first + k];
            const std::size_t index = out.clusters.size();
            const std::optional<std::uint32_t> cluster_ref =
                index <= std::numeric_limits<std::uint32_t>::max()
                    ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(index))
                    : std::nullopt;
            if (c.run != shift_run) {
                shift_run = c.run;
                glyph_baseline = baseline - (context.runs.empty() ? 0.0 : context.runs[c.run].style.baseline_shift);
            }
            const double x = with_levels ? xs[k] : pen;
            for (std::size_t g = c.glyphs.start; g < c.glyphs.end; ++g) {
                const shaping::ShapedGlyph& glyph = shaped[g];
                out.glyphs.emplace_back(glyph.face, glyph.glyph, Point{x + glyph.x, glyph_baseline + glyph.y}, c.run,
                                        cluster_ref);
            }
            // The level the cluster was ordered by (trailing white space at the paragraph level).
            const bool rtl = with_levels && (context.scratch.levels[k] & 1) != 0;
            const double advance = c.advance + stretch(k);
            out.clusters.emplace_back(c.text, x, advance, line_index, c.run, c.whitespace, rtl);
            if (!with_levels) pen += advance;
        }
    }

    // 8. The inserted hyphen from the line's visual right end.
    bool hyphenated = false;
    if (line.hyphen && !ellipsis) {
        auto cached = context.hyphens.find(line.hyphen_run);
        if (cached == context.hyphens.end() && line.hyphen_run < context.runs.size()) {
            const RunStyle& style = context.runs[line.hyphen_run].style;
            shaping::ShapeRequest request;
            request.text = "-";
            request.features = style.features;
            request.family = style.family;
            request.size = style.size;
            request.weight = style.weight;
            request.italic = style.italic;
            auto shaped = context.shaper.shape(request);
            if (shaped && !shaped->validate(1)) cached = context.hyphens.emplace(line.hyphen_run, std::move(*shaped)).first;
        }
        if (cached != context.hyphens.end()) {
            place_loose_glyphs(cached->second, pen, baseline, line.hyphen_run, out);
            pen += shaped_width(cached->second);
            hyphenated = true;
        }
    }

    // 9. The ellipsis from the same right end.
    if (ellipsis) place_loose_glyphs(*ellipsis, pen, baseline, ellipsis_run, out);

    // 10. The line itself.
    LineBox box;
    if (count > 0) {
        box.text = {all[first].text.start, all[last - 1].text.end};
    } else if (line.clusters.end > first) {
        // An ellipsis line that kept nothing: an empty range where the line began, so it does not
        // reach back over the lines before it in the same piece.
        box.text = {all[first].text.start, all[first].text.start};
    } else {
        box.text = {paragraph.start, paragraph.start};
    }
    box.clusters = {first_output, out.clusters.size()};
    box.top = place.baseline + place.column_shift - line.above;
    box.height = line.above + line.below;
    box.baseline = baseline;
    box.left = left_x;
    box.width = extra != 0.0 ? available : width;
    box.paragraph_end = line.ends_paragraph;
    box.column = place.column;
    box.hyphenated = hyphenated;
    out.lines.push_back(box);
    return {};
}

}  // namespace vorlin_text::layout

// The line layout driver: pieces, shaping, columns, breaking, baselines, visible lines, summary
// figures, placement and caret stops, in that order.
#include "vorlin_text/layout/line_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vorlin_text/detail/characters.hpp"
#include "vorlin_text/layout/breaking.hpp"
#include "vorlin_text/layout/clusters.hpp"
#include "vorlin_text/layout/placement.hpp"
#include "vorlin_text/layout/unicode.hpp"

namespace vorlin_text::layout {

namespace utf8 = vorlin_foundation::utf8;

using error::TextErrorKind;
using style::TextAlign;

namespace {

constexpr std::string_view line_separator = "\u2028";
constexpr std::size_t max_link_index = 65535;
constexpr int balance_rounds = 48;
constexpr double column_fit_slack = 1.0 + 1e-6;

// A piece of the content between line breaks; the separators belong to no piece.
struct Piece {
    std::size_t start = 0;
    std::size_t end = 0;
    bool soft = false;  // follows U+2028
};

std::vector<Piece> split_pieces(std::string_view content) {
    std::vector<Piece> pieces;
    std::size_t start = 0;
    bool soft = false;
    const char* const data = content.data();
    const std::size_t size = content.size();
    std::size_t at = 0;
    while (true) {
        // The next line feed, and any U+2028 before it (its lead byte 0xE2 found first).
        const auto* feed = static_cast<const char*>(std::memchr(data + at, '\n', size - at));
        const std::size_t limit = feed ? static_cast<std::size_t>(feed - data) : size;
        while (at < limit) {
            const auto* lead = static_cast<const char*>(std::memchr(data + at, '\xE2', limit - at));
            if (!lead) break;
            const auto found = static_cast<std::size_t>(lead - data);
            if (content.compare(found, line_separator.size(), line_separator) == 0) {
                pieces.push_back({start, found, soft});
                start = found + line_separator.size();
                soft = true;
                at = start;
            } else {
                at = found + 1;
            }
        }
        if (!feed) break;
        pieces.push_back({start, limit, soft});
        start = limit + 1;
        soft = false;
        at = start;
    }
    pieces.push_back({start, content.size(), soft});
    return pieces;
}

// The end of the drop cap's capital: after leading white space (U+00A0 included), one extended
// grapheme cluster. Nothing when that reaches the end of the content or a line break lies before it.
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

// Splits the span that holds `at` strictly inside into two spans of the same style.
void split_runs_at(std::vector<StyleSpan>& runs, std::size_t at) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].range.start < at && at < runs[i].range.end) {
            StyleSpan tail = runs[i];
            tail.range.start = at;
            runs[i].range.end = at;
            runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
            return;
        }
    }
}

// How many lines are shown and where each column starts.
struct ColumnSplit {
    std::size_t shown = 0;
    std::vector<std::size_t> starts;
};

ColumnSplit fill_columns(std::span<const double> tops, std::span<const double> bottoms, std::size_t n,
                         std::size_t columns, double height) {
    ColumnSplit split{n, {0}};
    if (n < 2) return split;
    for (std::size_t b = 1; b < n; ++b) {
        const std::size_t f = split.starts.back();
        if (!(bottoms[b] - tops[f] <= height + column_fit_slack)) {
            if (split.starts.size() >= columns) {
                split.shown = b;
                return split;
            }
            split.starts.push_back(b);
        }
    }
    return split;
}

ColumnSplit balance_columns(std::span<const double> tops, std::span<const double> bottoms, std::size_t n,
                            std::size_t columns, std::size_t cap_lines) {
    if (columns < 2 || n == 0) return ColumnSplit{n, {0}};
    double lo = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double h = bottoms[i] - tops[i];
        if (h > lo) lo = h;  // a NaN height is passed over
    }
    lo -= 1.0;
    if (cap_lines >= 2) lo = std::max(lo, bottoms[std::min(n, cap_lines) - 1] - tops[0] - 1.0);
    double hi = bottoms[n - 1] - tops[0];
    for (int round = 0; round < balance_rounds; ++round) {
        const double mid = (lo + hi) * 0.5;
        if (fill_columns(tops, bottoms, n, columns, mid).shown == n) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return fill_columns(tops, bottoms, n, columns, hi);
}

}  // namespace

error::TextResult<TextLayout> layout_text(const shaping::TextShaper& shaper, const LayoutRequest& request) {
    // 1. Width check.
    if (request.width && !(std::isfinite(*request.width) && *request.width >= 0.0)) {
        return error::fail(TextErrorKind::InvalidShaping);
    }
    const TextValue& text = request.text;
    const style::TextStyle& paragraph_style = text.style;
    const style::TextFlow& flow = paragraph_style.flow;
    const std::string_view content = text.content;

    // 2, 3. Runs, split at the end of a drop cap's capital so the capital is shaped on its own.
    std::vector<StyleSpan> runs = text.runs();
    std::optional<std::size_t> cap_end;
    if (flow.drop_cap && !flow.list) {
        cap_end = capital_end(content);
        if (cap_end) split_runs_at(runs, *cap_end);
    }

    // 4, 5. Pieces and their clusters.
    const std::vector<Piece> pieces = split_pieces(content);
    FirstShaping first;
    PieceContext piece_context{shaper, text, runs, cap_end, first};
    std::vector<Paragraph> paragraphs;
    paragraphs.reserve(pieces.size());
    for (const Piece& piece : pieces) {
        auto paragraph = shape_piece(piece_context, piece.start, piece.end, piece.soft);
        if (!paragraph) return std::unexpected(paragraph.error());
        paragraphs.push_back(std::move(*paragraph));
    }

    TextLayout out;
    out.metrics = first.metrics.value_or(FontMetrics{});
    out.family = first.family;

    // 6. Run paints and links.
    out.runs.reserve(runs.size());
    for (const StyleSpan& span : runs) {
        RunPaint paint;
        paint.fill = span.style.fill;
        if (span.style.link) {
            auto found = std::find(out.links.begin(), out.links.end(), *span.style.link);
            std::size_t index = static_cast<std::size_t>(found - out.links.begin());
            if (found == out.links.end()) out.links.push_back(*span.style.link);
            if (index <= max_link_index) paint.link = static_cast<std::uint16_t>(index);
        }
        out.runs.push_back(paint);
    }

    // 7. Columns.
    const bool has_width = request.width.has_value();
    const std::size_t columns = has_width ? std::max<std::size_t>(flow.columns, 1) : 1;
    double gap = 0.0;
    if (has_width) {
        if (flow.gap) {
            gap = *flow.gap;
        } else if (columns >= 2) {
            gap = line_metrics(paragraph_style.line_height, paragraph_style.size, out.metrics).line_height;
        }
    }
    const double column_width =
        has_width ? std::max((*request.width - gap * static_cast<double>(columns - 1)) / static_cast<double>(columns), 0.0)
                  : 0.0;

    // 10. Breaking, piece by piece.
    const bool justified = paragraph_style.align == TextAlign::Justified;
    const BreakArrays no_breaks;
    const HyphenationPoints no_hyphens;
    const HyphenationSource hyphenation = [&]() -> const HyphenationPoints& { return no_hyphens; };
    std::vector<Pending> lines;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        const Paragraph& paragraph = paragraphs[p];
        const bool first_line_indent = flow.indent && !paragraph.soft && has_width && (p > 0 || flow.indent->first);
        const double first_indent = first_line_indent ? flow.indent->size : 0.0;
        const LineWidths widths = [&](std::size_t line) -> std::optional<double> {
            return std::max(column_width - (line == 0 ? first_indent : 0.0), 0.0);
        };
        const BreakSettings settings{has_width, false, justified};
        const std::vector<BrokenLine> broken =
            break_piece(paragraph.clusters, no_breaks, hyphenation, widths, settings);
        for (std::size_t i = 0; i < broken.size(); ++i) {
            const BrokenLine& b = broken[i];
            Pending line;
            line.paragraph = p;
            line.clusters = {b.start, b.end};
            line.hyphen = b.hyphen;
            line.indent = i == 0 ? first_indent : 0.0;
            line.starts_paragraph = i == 0 && !paragraph.soft;
            line.ends_paragraph = i + 1 == broken.size();
            if (b.end > b.start) {
                line.hyphen_run = paragraph.clusters[b.end - 1].run;
                line.line_height = -std::numeric_limits<double>::infinity();
                line.above = -std::numeric_limits<double>::infinity();
                line.below = -std::numeric_limits<double>::infinity();
                // Clusters in a row with equal metrics change no maximum after the first of them:
                // one look per stretch.
                const std::vector<std::size_t>& stretches = paragraph.metric_stretches;
                std::size_t k = static_cast<std::size_t>(
                    std::upper_bound(stretches.begin(), stretches.end(), b.start) - stretches.begin() - 1);
                for (std::size_t c = b.start; c < b.end; c = k < stretches.size() ? stretches[k] : b.end) {
                    line.line_height = std::max(line.line_height, paragraph.clusters[c].line_height);
                    line.above = std::max(line.above, paragraph.clusters[c].above);
                    line.below = std::max(line.below, paragraph.clusters[c].below);
                    ++k;
                }
            } else {
                line.line_height = paragraph.line_height;
                line.above = paragraph.above;
                line.below = paragraph.below;
            }
            line.width = natural_width(paragraph.clusters, b.start, b.end);
            if (b.hyphen && b.end > 0 && b.end - 1 < no_hyphens.size() && no_hyphens[b.end - 1]) {
                line.width += *no_hyphens[b.end - 1];
            }
            lines.push_back(line);
        }
    }

    // 11. Line heights.
    for (const Pending& line : lines) {
        if (!(std::isfinite(line.line_height) && line.line_height >= 0.0)) {
            return error::fail(TextErrorKind::InvalidLineHeight);
        }
    }

    // 12. Baselines, tops and bottoms.
    const double list_spacing = flow.list && flow.list->spacing ? *flow.list->spacing : 0.0;
    std::vector<double> baselines(lines.size());
    std::vector<double> tops(lines.size());
    std::vector<double> bottoms(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Pending& line = lines[i];
        double baseline = line.above;
        if (i > 0) {
            baseline = baselines[i - 1] + line.line_height;
            if (line.starts_paragraph) baseline += paragraph_style.paragraph_spacing + list_spacing;
        }
        if (line.slot) baseline += line.slot->shift;
        baselines[i] = baseline;
        tops[i] = baseline - line.above;
        bottoms[i] = baseline + line.below;
    }

    // 13. Visible lines and columns.
    ColumnSplit split;
    switch (request.limit.kind) {
        case LineLimit::Kind::Unlimited:
            split = balance_columns(tops, bottoms, lines.size(), columns, 0);
            break;
        case LineLimit::Kind::Lines: {
            const std::size_t n = std::min<std::size_t>(std::max<std::uint32_t>(request.limit.lines, 1), lines.size());
            split = balance_columns(tops, bottoms, n, columns, 0);
            break;
        }
        case LineLimit::Kind::Height:
        case LineLimit::Kind::Continued:
            split = fill_columns(tops, bottoms, lines.size(), columns, request.limit.height);
            break;
    }
    const std::size_t shown = split.shown;
    out.truncated = shown < lines.size();

    // 14. Summary figures.
    out.font_size = runs.empty() ? paragraph_style.size : runs.front().style.size;
    out.line_height = shown > 0 ? lines[0].line_height : 0.0;
    for (std::size_t i = 0; i < shown; ++i) {
        const double w = lines[i].width + (flow.list ? lines[i].indent : 0.0);
        out.content_width = std::max(out.content_width, w);
    }
    for (std::size_t c = 0; c < split.starts.size() && shown > 0; ++c) {
        const std::size_t f = split.starts[c];
        const std::size_t l = c + 1 < split.starts.size() ? split.starts[c + 1] - 1 : shown - 1;
        if (f >= shown) continue;
        out.content_height = std::max(out.content_height, bottoms[l] - tops[f]);
    }
    if (has_width) {
        out.box_width = *request.width;
    } else if (paragraph_style.fractional) {
        out.box_width = out.content_width;
    } else {
        out.box_width = std::max(std::ceil(out.content_width - 0.001), 0.0);
    }
    out.column_lefts.resize(columns);
    for (std::size_t c = 0; c < columns; ++c) out.column_lefts[c] = static_cast<double>(c) * (gap + column_width);
    out.content_len = content.size();
    out.fractional = paragraph_style.fractional;

    // 15. Placement of every shown line.
    HyphenCache hyphens;
    PlacementContext placement{shaper, text, runs, paragraphs, paragraph_style.align, has_width,
                               has_width ? column_width : out.box_width, hyphens};
    const bool ellipsis = out.truncated && request.limit.kind != LineLimit::Kind::Continued;
    out.lines.reserve(shown);
    std::size_t shown_clusters = 0;
    std::size_t shown_glyphs = 0;
    bool loose_glyphs = ellipsis;  // an inserted hyphen or the ellipsis adds glyphs of no cluster
    for (std::size_t i = 0; i < shown; ++i) {
        shown_clusters += lines[i].clusters.size();
        loose_glyphs = loose_glyphs || lines[i].hyphen;
        const Paragraph& paragraph = paragraphs[lines[i].paragraph];
        if (!lines[i].clusters.empty()) {
            shown_glyphs += paragraph.clusters[lines[i].clusters.end - 1].glyphs.end -
                            paragraph.clusters[lines[i].clusters.start].glyphs.start;
        }
    }
    out.clusters.reserve(shown_clusters);
    // Room for a hyphen or the ellipsis before growing, only when one may come: otherwise the
    // list is already at its final length and the closing shrink copies nothing.
    out.glyphs.reserve(shown_glyphs + (loose_glyphs ? 8 : 0));
    std::size_t column = 0;
    for (std::size_t i = 0; i < shown; ++i) {
        while (column + 1 < split.starts.size() && split.starts[column + 1] <= i) ++column;
        LinePlace place;
        place.baseline = baselines[i];
        place.column = static_cast<std::uint16_t>(column);
        place.column_x = out.column_lefts[std::min(column, columns - 1)];
        place.column_shift = -tops[split.starts[column]];
        place.ellipsis = ellipsis && i + 1 == shown;
        if (auto placed = place_line(placement, lines[i], place, out); !placed) return std::unexpected(placed.error());
    }

    // 16. Caret boundaries: cluster edges come in text order, separators too; merge the two.
    // Written without repeats into lists kept by the thread, then copied out at their length.
    thread_local std::vector<std::size_t> separators;
    separators.clear();
    for (const Piece& piece : pieces) {
        if (piece.end >= content.size()) continue;
        separators.push_back(piece.end);
        separators.push_back(piece.end + (content[piece.end] == '\n' ? 1 : line_separator.size()));
    }
    separators.push_back(std::numeric_limits<std::size_t>::max());  // stops every scan below
    thread_local std::vector<std::size_t> merged;
    const std::size_t most = out.clusters.size() * 2 + separators.size() + 2;
    if (merged.size() < most) merged.resize(most);
    std::size_t* const first_out = merged.data();
    std::size_t* end_out = first_out;
    const std::size_t* separator = separators.data();
    // Appends `value` after the separator offsets up to it, skipping repeats; the list is never
    // empty after the first call, which adds 0.
    const auto add = [&end_out, &separator, first_out](std::size_t value) {
        for (; *separator <= value; ++separator) {
            if (end_out == first_out || end_out[-1] != *separator) *end_out++ = *separator;
        }
        if (end_out == first_out || end_out[-1] != value) *end_out++ = value;
    };
    add(0);
    bool sorted = true;
    for (const PlacedCluster& c : out.clusters) {
        const std::size_t last = end_out[-1];
        if (c.text.start == last && last < c.text.end && c.text.end < *separator) {
            // A cluster that starts where the last ended, with no separator up to its end.
            *end_out++ = c.text.end;
            continue;
        }
        if (!(last <= c.text.start && c.text.start <= c.text.end)) {
            sorted = false;
            break;
        }
        add(c.text.start);
        add(c.text.end);
    }
    if (!sorted) {
        // Clusters out of text order: all edges sorted first.
        std::vector<std::size_t> edges;
        edges.reserve(out.clusters.size() * 2 + 1);
        for (const PlacedCluster& c : out.clusters) {
            edges.push_back(c.text.start);
            edges.push_back(c.text.end);
        }
        std::sort(edges.begin(), edges.end());
        end_out = first_out;
        separator = separators.data();
        add(0);
        for (const std::size_t edge : edges) add(edge);
    }
    add(content.size());
    while (*separator != std::numeric_limits<std::size_t>::max()) add(*separator);
    out.boundaries.assign(first_out, end_out);
    out.clusters.shrink_to_fit();
    out.glyphs.shrink_to_fit();
    out.boundaries.shrink_to_fit();
    return out;
}

}  // namespace vorlin_text::layout

// Queries on a finished layout: carets, hit offsets, selection and link rectangles, shown text.
#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_text/detail/layout_lines.hpp"
#include "vorlin_text/layout/text_layout.hpp"

namespace vorlin_text::layout {

namespace {

constexpr double epsilon = 1e-6;
constexpr double selected_break_width = 0.25;  // of the font size

double leading_edge(const PlacedCluster& c) { return c.rtl ? c.x + c.advance : c.x; }
double trailing_edge(const PlacedCluster& c) { return c.rtl ? c.x : c.x + c.advance; }

// Distance of x to the span [left, right]; 0 inside it.
double distance(double x, double left, double right) { return std::max({left - x, x - right, 0.0}); }

}  // namespace

namespace {

// The x where a caret at `offset` stands on `line`.
double edge_x(const TextLayout& layout, const LineBox& line, std::size_t offset) {
    if (line.clusters.empty()) return line.left;
    // A line's clusters are stored in text order.
    const auto first = layout.clusters.begin() + static_cast<std::ptrdiff_t>(line.clusters.start);
    const auto last = layout.clusters.begin() + static_cast<std::ptrdiff_t>(line.clusters.end);
    const auto found = std::partition_point(first, last, [&](const PlacedCluster& c) { return c.text.start < offset; });
    if (found != last) return leading_edge(*found);
    return trailing_edge(*(last - 1));
}

std::size_t line_end_offset(const TextLayout& layout, const LineBox& line) {
    if (line.paragraph_end || line.clusters.empty()) return line.text.end;
    std::size_t k = line.clusters.end;
    while (k > line.clusters.start && layout.clusters[k - 1].whitespace) --k;
    if (k < line.clusters.end && k > line.clusters.start) return layout.clusters[k].text.start;
    return layout.clusters[line.clusters.end - 1].text.start;
}

}  // namespace

}  // namespace vorlin_text::layout

namespace vorlin_text::detail {

std::size_t line_of_offset(const layout::TextLayout& layout, std::size_t offset) {
    const std::size_t n = layout.lines.size();
    // Lines wholly before the offset answer nothing: ends only grow from line to line.
    const auto first = std::partition_point(layout.lines.begin(), layout.lines.end(),
                                            [&](const layout::LineBox& line) { return line.text.end < offset; });
    for (auto i = static_cast<std::size_t>(first - layout.lines.begin()); i < n; ++i) {
        const layout::LineBox& line = layout.lines[i];
        if (offset < line.text.start) return i == 0 ? 0 : i - 1;
        if (offset < line.text.end || (offset == line.text.end && line.paragraph_end)) return i;
    }
    return n - 1;
}

std::size_t line_end_offset(const layout::TextLayout& layout, std::size_t line) {
    return layout::line_end_offset(layout, layout.lines[line]);
}

}  // namespace vorlin_text::detail

namespace vorlin_text::layout {

Caret TextLayout::caret(std::size_t offset) const {
    if (lines.empty()) return Caret{0.0, 0.0, line_height, 0};
    const std::size_t index = detail::line_of_offset(*this, offset);
    const LineBox& line = lines[index];
    return Caret{edge_x(*this, line, offset), line.top, line.height, index};
}

std::size_t TextLayout::offset_on_line(std::size_t index, double x) const {
    if (index >= lines.size()) return content_len;
    const LineBox& line = lines[index];
    const auto first = clusters.begin() + static_cast<std::ptrdiff_t>(line.clusters.start);
    const auto last = clusters.begin() + static_cast<std::ptrdiff_t>(line.clusters.end);
    const bool mixed = std::any_of(first, last, [](const PlacedCluster& c) { return c.rtl; });
    if (!mixed) {
        for (auto it = first; it != last; ++it) {
            if (x < it->x + it->advance / 2.0) return it->text.start;
        }
        return line_end_offset(*this, line);
    }
    const std::size_t end = line_end_offset(*this, line);
    auto nearest = first;
    double best = distance(x, first->x, first->x + first->advance);
    for (auto it = first + 1; it != last; ++it) {
        const double d = distance(x, it->x, it->x + it->advance);
        if (d < best) {
            best = d;
            nearest = it;
        }
    }
    const bool left_half = x < nearest->x + nearest->advance / 2.0;
    if (nearest->rtl) return left_half ? std::min(end, nearest->text.end) : nearest->text.start;
    return left_half ? nearest->text.start : std::min(end, nearest->text.end);
}

std::size_t TextLayout::offset_at(Point point) const {
    if (lines.empty()) return 0;
    std::size_t column = 0;
    for (std::size_t c = column_lefts.size(); c-- > 0;) {
        if (column_lefts[c] <= point.x) {
            column = c;
            break;
        }
    }
    // The column's lines: contiguous, since columns follow each other in line order.
    std::size_t first = 0;
    while (first < lines.size() && lines[first].column != column) ++first;
    if (first == lines.size()) return offset_on_line(lines.size() - 1, point.x);
    std::size_t last = first;
    while (last + 1 < lines.size() && lines[last + 1].column == column) ++last;
    std::size_t chosen = first;
    const LineBox& top_line = lines[first];
    if (!(point.y < top_line.top + top_line.height) && first + 1 != lines.size()) {
        chosen = last;
        for (std::size_t i = first + 1; i <= last; ++i) {
            if (lines[i].top + lines[i].height > point.y) {
                chosen = i;
                break;
            }
        }
    }
    // Lines of one row beside exclusions share their top: the nearest in x answers.
    const double row_top = lines[chosen].top;
    std::size_t best = chosen;
    double best_distance = std::numeric_limits<double>::infinity();
    for (std::size_t i = first; i <= last; ++i) {
        if (lines[i].top != row_top) continue;
        const double d = distance(point.x, lines[i].left, lines[i].left + lines[i].width);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return offset_on_line(best, point.x);
}

std::vector<TextRect> TextLayout::selection_rects(std::size_t start, std::size_t end) const {
    std::vector<TextRect> out;
    if (start >= end || lines.empty()) return out;
    struct Span {
        double left;
        double right;
    };
    std::vector<Span> spans;
    // Lines ending before the selection take no part; ends only grow from line to line.
    const auto first_line = std::partition_point(lines.begin(), lines.end(),
                                                 [&](const LineBox& line) { return line.text.end + 1 < start; });
    for (auto it = first_line; it != lines.end(); ++it) {
        const LineBox& line = *it;
        if (line.text.start >= end) break;  // lines follow in text order: none after takes part
        if (!(start < line.text.end + (line.paragraph_end ? 1 : 0))) continue;
        if (line.text.start == line.text.end && !(start <= line.text.start)) continue;
        const auto first = clusters.begin() + static_cast<std::ptrdiff_t>(line.clusters.start);
        const auto last = clusters.begin() + static_cast<std::ptrdiff_t>(line.clusters.end);
        if (std::any_of(first, last, [](const PlacedCluster& c) { return c.rtl; })) {
            spans.clear();
            for (auto it = first; it != last; ++it) {
                if (it->text.start < end && it->text.end > start) spans.push_back({it->x, it->x + it->advance});
            }
            if (spans.empty()) continue;
            std::sort(spans.begin(), spans.end(),
                      [](const Span& a, const Span& b) { return std::strong_order(a.left, b.left) < 0; });
            Span merged = spans.front();
            for (std::size_t k = 1; k <= spans.size(); ++k) {
                if (k < spans.size() && spans[k].left <= merged.right + epsilon) {
                    merged.right = std::max(merged.right, spans[k].right);
                    continue;
                }
                out.push_back({merged.left, line.top, merged.right - merged.left, line.height});
                if (k < spans.size()) merged = spans[k];
            }
            continue;
        }
        const double left = edge_x(*this, line, std::max(start, line.text.start));
        double right = 0.0;
        if (end > line.text.end) {
            right = edge_x(*this, line, line.text.end) + (line.paragraph_end ? font_size * selected_break_width : 0.0);
        } else {
            right = edge_x(*this, line, end);
        }
        if (right > left) out.push_back({left, line.top, right - left, line.height});
    }
    return out;
}

std::vector<LinkRect> TextLayout::link_rects() const {
    std::vector<LinkRect> out;
    if (links.empty()) return out;
    struct Entry {
        std::uint16_t link;
        double left;
        double right;
    };
    std::vector<Entry> entries;
    for (const LineBox& line : lines) {
        entries.clear();
        for (std::size_t k = line.clusters.start; k < line.clusters.end; ++k) {
            const PlacedCluster& c = clusters[k];
            if (c.run >= runs.size() || !runs[c.run].link) continue;
            const double right = c.x + c.advance;
            if (c.whitespace && !(line.left <= right && right < line.left + line.width + epsilon)) continue;
            entries.push_back({*runs[c.run].link, c.x, right});
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            if (a.link != b.link) return a.link < b.link;
            return std::strong_order(a.left, b.left) < 0;
        });
        const std::size_t line_first = out.size();
        for (const Entry& e : entries) {
            if (out.size() > line_first && out.back().link == e.link &&
                e.left <= out.back().rect.x + out.back().rect.width + epsilon) {
                TextRect& r = out.back().rect;
                r.width = std::max(r.x + r.width, e.right) - r.x;
                continue;
            }
            out.push_back({e.link, {e.left, line.top, e.right - e.left, line.height}});
        }
    }
    return out;
}

std::string TextLayout::shown_text(std::string_view content, std::size_t index) const {
    if (index >= lines.size()) return {};
    const LineBox& line = lines[index];
    std::size_t k = line.clusters.end;
    while (k > line.clusters.start && clusters[k - 1].whitespace) --k;
    std::string out;
    if (k > line.clusters.start) {
        // A list item's hidden prefix leads the line's clusters but is not shown.
        const std::size_t from = std::max(clusters[line.clusters.start].text.start, line.text.start);
        const std::size_t to = clusters[k - 1].text.end;
        if (from > to || to > content.size() || !vorlin_foundation::utf8::is_boundary(content, from) ||
            !vorlin_foundation::utf8::is_boundary(content, to)) {
            return {};
        }
        out.assign(content.substr(from, to - from));
    }
    if (line.hyphenated) out += "-";
    if (truncated && index + 1 == lines.size()) out += "\u2026";
    return out;
}

}  // namespace vorlin_text::layout

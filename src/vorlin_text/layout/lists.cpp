// Marker texts, item levels, numbers and checkboxes, marker shaping and the marker column.
#include "vorlin_text/layout/lists.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace vorlin_text::layout {

namespace {

constexpr std::size_t max_level = 8;
constexpr std::uint32_t roman_limit = 4000;

std::string letters(std::uint32_t n) {
    std::string out;
    std::uint64_t v = n;
    while (v > 0) {
        --v;
        out.push_back(static_cast<char>('a' + v % 26));
        v /= 26;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::string roman(std::uint32_t n) {
    static constexpr std::array<std::pair<std::uint32_t, std::string_view>, 13> pairs = {{
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"},
    }};
    std::string out;
    for (const auto& [value, text] : pairs) {
        while (n >= value) {
            out += text;
            n -= value;
        }
    }
    return out;
}

}  // namespace

std::string list_marker(const style::ListMarker& marker, std::size_t level, std::uint32_t number, bool ticked) {
    using Kind = style::ListMarker::Kind;
    switch (marker.kind) {
        case Kind::Bullet: {
            static constexpr std::array<std::string_view, 3> bullets = {"\u2022", "\u25E6", "\u25AA"};
            return std::string(bullets[level % 3]);
        }
        case Kind::Number:
            switch (level % 3) {
                case 1:
                    return letters(number) + ".";
                case 2:
                    if (number >= 1 && number < roman_limit) return roman(number) + ".";
                    return std::to_string(number) + ".";
                default:
                    return std::to_string(number) + ".";
            }
        case Kind::Check:
            return ticked ? "\u2611" : "\u2610";
        case Kind::Custom:
            return marker.text;
    }
    return {};
}

TextResult<ListItems> list_items(const TextShaper& shaper, const TextValue& text, std::span<const Paragraph> paragraphs,
                                 const style::ListStyle& list) {
    const std::string_view content = text.content;
    const double font_size = text.style.size;
    const double base_indent = list.indent ? *list.indent : 1.5 * font_size;
    ListItems out;
    out.items.resize(paragraphs.size());
    out.indents.assign(paragraphs.size(), 0.0);
    std::vector<std::uint32_t> counters;
    std::vector<std::size_t> levels(paragraphs.size(), 0);
    double widest = 0.0;  // largest marker width + gap
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        const Paragraph& paragraph = paragraphs[p];
        if (paragraph.soft) continue;
        // The hidden prefix: every leading tab (the level counts at most 8), then a checkbox.
        std::size_t at = paragraph.start;
        while (at < paragraph.end && content[at] == '\t') ++at;
        const std::size_t level = std::min(at - paragraph.start, max_level);
        bool ticked = false;
        if (list.marker.kind == style::ListMarker::Kind::Check && paragraph.end - at >= 4) {
            const std::string_view box = content.substr(at, 4);
            if (box == "[ ] " || box == "[x] " || box == "[X] ") {
                ticked = box != "[ ] ";
                at += 4;
            }
        }
        ListItem item;
        item.prefix_end = at;
        item.first_content = static_cast<std::size_t>(
            std::find_if(paragraph.clusters.begin(), paragraph.clusters.end(),
                         [&](const Cluster& c) { return c.text.end > at; }) -
            paragraph.clusters.begin());

        counters.resize(std::min(counters.size(), level + 1));
        counters.resize(level + 1, 0);
        const std::uint32_t n = ++counters[level];
        const std::uint32_t number =
            level == 0 ? static_cast<std::uint32_t>(std::min<std::uint64_t>(
                             std::uint64_t{n} + std::max<std::uint32_t>(list.start, 1) - 1, UINT32_MAX))
                       : n;
        const std::string marker = list_marker(list.marker, level, number, ticked);

        const std::size_t style_at = item.first_content < paragraph.clusters.size()
                                         ? paragraph.clusters[item.first_content].text.start
                                         : at;
        const runs::RunStyle style = text.style_of_char(style_at);
        shaping::ShapeRequest request;
        request.text = marker;
        request.features = style.features;
        request.family = style.family;
        request.size = style.size;
        request.weight = style.weight;
        request.italic = style.italic;
        auto shaped = shaper.shape(request);
        if (!shaped) return std::unexpected(shaped.error());
        if (!tiles_with_finite_values(*shaped, marker.size())) return error::fail(error::TextErrorKind::InvalidShaping);
        double x = 0.0;
        for (const auto& c : shaped->clusters) {
            for (std::size_t g = c.glyph_start; g < c.glyph_end; ++g) {
                shaping::ShapedGlyph glyph = shaped->glyphs[g];
                glyph.x += x;
                item.glyphs.push_back(glyph);
            }
            x += c.advance;
        }
        item.width = x;
        item.gap = std::min(0.4 * style.size, base_indent / 2.0);
        item.fill = style.fill;
        widest = std::max(widest, item.width + item.gap);
        levels[p] = level;
        out.items[p] = std::move(item);
    }
    const double column = list.indent ? *list.indent : std::max(1.5 * font_size, widest);
    std::optional<double> last_indent;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        if (out.items[p]) {
            out.items[p]->indent = column * static_cast<double>(levels[p] + 1);
            last_indent = out.items[p]->indent;
        }
        out.indents[p] = last_indent.value_or(0.0);
    }
    return out;
}

}  // namespace vorlin_text::layout

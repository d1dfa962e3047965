// Method choice, the greedy breaker and the breaking switch.
#include "vorlin_text/layout/breaking.hpp"

#include "vorlin_foundation/env.hpp"
#include "vorlin_text/layout/optimal.hpp"

namespace vorlin_text::layout {

namespace {

constexpr std::size_t equal_width_scan_start = 62;

bool at(const std::vector<bool>& array, std::size_t i) { return i < array.size() && array[i]; }

}  // namespace

bool total_fit_allowed() {
    // read_once keeps the first answer: a later change of the environment has no effect.
    static const bool allowed = vorlin_foundation::env::read_once("VORLIN_TEXT_BREAKS") != "greedy";
    return allowed;
}

std::size_t equal_width_index(const LineWidths& widths) {
    for (std::size_t i = equal_width_scan_start + 1; i-- > 0;) {
        if (widths(i) != widths(i + 1)) return i + 2;
    }
    return 0;
}

std::vector<BrokenLine> break_greedy(std::span<const Cluster> clusters, const BreakArrays& arrays,
                                     const LineWidths* widths) {
    std::vector<BrokenLine> lines;
    const std::size_t n = clusters.size();
    // Without break arrays only white space gives breaks: the look-ups below are skipped.
    const bool inner_breaks = !arrays.hard_hyphen.empty() || !arrays.inner_word.empty();
    std::size_t s = 0;
    while (s < n) {
        std::optional<double> limit;
        if (widths != nullptr) {
            if (const std::optional<double> w = (*widths)(lines.size())) limit = *w + 1e-6;
        }
        double sum = 0.0;
        std::optional<std::size_t> remembered;
        std::size_t end = n;
        for (std::size_t i = s; i < n; ++i) {
            const Cluster& c = clusters[i];
            if (c.whitespace) {
                if (i + 1 < n && !clusters[i + 1].whitespace) remembered = i + 1;
            } else if (i > s && limit && sum + c.advance - c.letter_spacing > *limit) {
                end = remembered ? *remembered : i;
                break;
            } else if (inner_breaks && (at(arrays.hard_hyphen, i) || at(arrays.inner_word, i))) {
                remembered = i + 1;
            }
            sum += c.advance;
        }
        lines.push_back({s, end, false});
        s = end;
    }
    return lines;
}

std::vector<BrokenLine> break_piece(std::span<const Cluster> clusters, const BreakArrays& arrays,
                                    const HyphenationSource& hyphenation, const LineWidths& widths,
                                    const BreakSettings& settings) {
    if (clusters.empty()) return {BrokenLine{0, 0, false}};
    if (!settings.has_width) return {BrokenLine{0, clusters.size(), false}};
    if (settings.exclusions && !widths(0)) return {BrokenLine{0, clusters.size(), false}};
    if (settings.justified && total_fit_allowed()) {
        if (auto breaks = optimal::break_lines(clusters, arrays, hyphenation, widths)) return std::move(breaks->lines);
    }
    return break_greedy(clusters, arrays, &widths);
}

}  // namespace vorlin_text::layout

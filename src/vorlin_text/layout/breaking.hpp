// Where the lines of one paragraph piece end: the choice of method, the greedy first-fit breaker,
// the equal-width index of the total-fit breaker and the process-wide breaking switch.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "vorlin_text/layout/clusters.hpp"

namespace vorlin_text::layout {

// Break opportunities inside words, one entry per cluster given to the breaker (entry k speaks of
// the position after cluster k).
struct BreakArrays {
    std::vector<bool> hard_hyphen;  // after a written hyphen
    std::vector<bool> inner_word;   // between two clusters of a word, without a hyphen
};

// Hyphenation points: entry k holds the width of the hyphen inserted after cluster k.
using HyphenationPoints = std::vector<std::optional<double>>;

// Gives the hyphenation points on first need; the breaker calls it at most once per piece.
using HyphenationSource = std::function<const HyphenationPoints&()>;

// The available width of line i of the piece; nothing when the line gets no slot beside the
// exclusions.
using LineWidths = std::function<std::optional<double>(std::size_t line)>;

// Clusters [start, end) of the given list; `hyphen`: the line ends with an inserted hyphen.
struct BrokenLine {
    std::size_t start = 0;
    std::size_t end = 0;
    bool hyphen = false;
    friend bool operator==(const BrokenLine&, const BrokenLine&) = default;
};

// How one piece is broken.
struct BreakSettings {
    bool has_width = false;       // the request has a width
    bool exclusions = false;      // lines take their widths from exclusion slots
    bool justified = false;       // the paragraph is justified
};

// Lines that tile `clusters` in order. No clusters: one empty line. No width, or exclusions that
// give line 0 no slot: one line. Justified with a width and the switch allowing it: the total-fit
// method, falling back to greedy when it finds no breaks; otherwise greedy.
std::vector<BrokenLine> break_piece(std::span<const Cluster> clusters, const BreakArrays& arrays,
                                    const HyphenationSource& hyphenation, const LineWidths& widths,
                                    const BreakSettings& settings);

// First fit without hyphenation. `widths` null: no limit at all. A line without a slot has no
// limit. Every line holds at least one cluster; white space never ends a line early.
std::vector<BrokenLine> break_greedy(std::span<const Cluster> clusters, const BreakArrays& arrays,
                                     const LineWidths* widths);

// The index from which all lines count as equally wide: scanning i from 62 down to 0, the first i
// whose line and the next differ in width (or in having a slot) gives i + 2; else 0.
std::size_t equal_width_index(const LineWidths& widths);

// Whether justified text may use the total-fit method: false only when VORLIN_TEXT_BREAKS is exactly
// "greedy" at the first call; the answer is kept for the life of the process.
bool total_fit_allowed();

}  // namespace vorlin_text::layout

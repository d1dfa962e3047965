// The total-fit line breaker for justified text: minimum total demerits over a whole piece, with
// shrinking and stretching spaces and hyphenation only in the later passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "vorlin_text/layout/breaking.hpp"

namespace vorlin_text::layout::optimal {

// One feasible break.
struct Node {
    std::optional<std::size_t> previous;  // index in the pass's node arena
    std::size_t position = 0;             // the line before the break holds clusters below this
    std::size_t line = 0;                 // lines before this break
    double demerits = 0.0;                // total from the start of the piece
    bool flagged = false;                 // a hyphen break, written or inserted
    bool hyphenated = false;              // an inserted hyphen
    std::uint8_t fitness = 1;             // 0 tight, 1 decent, 2 loose, 3 very loose
};

// The passes in order: (hyphenation, tolerance).
struct Pass {
    bool hyphenate = false;
    double tolerance = 1.0;
};
inline constexpr Pass passes[] = {{false, 1.0}, {true, 2.0}, {true, 10.0}, {true, std::numeric_limits<double>::infinity()}};

// Demerits of a line with adjustment ratio r: (10 + 100 * min(|r|, 10)^3)^2.
double line_demerits(double ratio);

// The chosen breaks and their total demerits.
struct Breaks {
    std::vector<BrokenLine> lines;
    double demerits = 0.0;
};

// Lines of the first pass that reaches the end of the piece, or nothing when none does. The
// hyphenation points are asked for by the first pass that needs them. `widths` gives every line a
// width or none (a missing width fails the pass that asks for it).
std::optional<Breaks> break_lines(std::span<const Cluster> clusters, const BreakArrays& arrays,
                                                   const HyphenationSource& hyphenation, const LineWidths& widths);

}  // namespace vorlin_text::layout::optimal

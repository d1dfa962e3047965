// How many broken lines are shown and which line begins each column: the greedy fill under a
// height and the balanced split, which makes the columns as short as every line allows.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace vorlin_text::layout {

// The first `shown` lines are shown; `starts` holds the first line of each column, ascending from 0,
// at most one entry per column, each below `shown` unless `shown` is 0.
struct ColumnSplit {
    std::size_t shown = 0;
    std::vector<std::size_t> starts;
    friend bool operator==(const ColumnSplit&, const ColumnSplit&) = default;
};

// The stacked lines as the column split sees them. y grows downwards.
struct ColumnLines {
    std::span<const double> tops;
    std::span<const double> bottoms;
    std::size_t count = 0;           // candidate lines: the first `count` of tops and bottoms
    std::size_t columns = 1;         // at least 1
    std::size_t drop_cap_lines = 0;  // the drop cap's line count, 0 without one
};

// Line b fits the column that begins at line f when bottoms[b] - tops[f] <= height + 1 + 1e-6.
// Columns are filled one after the other; a line that begins a column is never tested against it,
// so the first line is always shown.
ColumnSplit fill_columns(const ColumnLines& lines, double height);

// The smallest column height (48 rounds of bisection) at which every candidate line fits, and the
// fill at that height. The lines beside a drop cap of two lines or more share the first column.
ColumnSplit balance_columns(const ColumnLines& lines);

}  // namespace vorlin_text::layout

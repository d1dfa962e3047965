// The greedy column fill and the bisection that balances columns.
#include "vorlin_text/layout/columns.hpp"

#include <algorithm>

namespace vorlin_text::layout {

namespace {

constexpr int balance_rounds = 48;
// A line may overrun the column height by one unit and still fit.
constexpr double fit_slack = 1.0 + 1e-6;

}  // namespace

ColumnSplit fill_columns(const ColumnLines& lines, double height) {
    const std::size_t n = lines.count;
    ColumnSplit split{n, {0}};
    if (n < 2) return split;
    for (std::size_t b = 1; b < n; ++b) {
        const std::size_t f = split.starts.back();
        // Written as "not fits" so that a NaN height or position starts a new column.
        if (!(lines.bottoms[b] - lines.tops[f] <= height + fit_slack)) {
            if (split.starts.size() >= lines.columns) {
                split.shown = b;
                return split;
            }
            split.starts.push_back(b);
        }
    }
    return split;
}

ColumnSplit balance_columns(const ColumnLines& lines) {
    const std::size_t n = lines.count;
    if (lines.columns < 2 || n == 0) return ColumnSplit{n, {0}};
    double lo = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double h = lines.bottoms[i] - lines.tops[i];
        if (h > lo) lo = h;  // a NaN height is passed over
    }
    lo -= 1.0;
    const std::size_t d = lines.drop_cap_lines;
    if (d >= 2) lo = std::max(lo, lines.bottoms[std::min(n, d) - 1] - lines.tops[0] - 1.0);
    double hi = lines.bottoms[n - 1] - lines.tops[0];
    for (int round = 0; round < balance_rounds; ++round) {
        const double mid = (lo + hi) * 0.5;
        if (fill_columns(lines, mid).shown == n) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return fill_columns(lines, hi);
}

}  // namespace vorlin_text::layout

// Column balancing and the greedy column fill over stacked lines.
#include "vorlin_text/layout/columns.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorlin_text::layout {
namespace {

// Lines of height 10 stacked without gaps: tops 0, 10, 20 ...; bottoms 10, 20, 30 ...
struct Stack {
    std::vector<double> tops;
    std::vector<double> bottoms;
    explicit Stack(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            tops.push_back(10.0 * static_cast<double>(i));
            bottoms.push_back(10.0 * static_cast<double>(i + 1));
        }
    }
    ColumnLines lines(std::size_t count, std::size_t columns, std::size_t cap = 0) const {
        return ColumnLines{tops, bottoms, count, columns, cap};
    }
};

TEST(Columns, BalancedAndFilledSplits) {
    struct Case {
        const char* name;
        std::size_t lines;       // stacked
        std::size_t candidates;  // passed to the split
        std::size_t columns;
        std::size_t cap;
        std::optional<double> height;  // fill at this height; balance without
        ColumnSplit expected;
    };
    const Case cases[] = {
        {"no line, balanced", 0, 0, 3, 0, std::nullopt, {0, {0}}},
        {"no line, filled", 0, 0, 3, 0, 5.0, {0, {0}}},
        {"one line, balanced", 1, 1, 3, 0, std::nullopt, {1, {0}}},
        {"one line, filled to height 0", 1, 1, 2, 0, 0.0, {1, {0}}},
        {"four lines in two columns", 4, 4, 2, 0, std::nullopt, {4, {0, 2}}},
        {"three lines: the first column is the fuller", 3, 3, 2, 0, std::nullopt, {3, {0, 2}}},
        {"four of five lines in three columns", 5, 4, 3, 0, std::nullopt, {4, {0, 2}}},
        {"one column never splits", 5, 5, 1, 0, std::nullopt, {5, {0}}},
        {"height 25 shows two", 5, 5, 1, 0, 25.0, {2, {0}}},
        {"height 29 shows three: the third overruns by 1", 5, 5, 1, 0, 29.0, {3, {0}}},
        {"height 15 in two columns", 5, 5, 2, 0, 15.0, {2, {0, 1}}},
        {"height 0 shows the first line", 5, 5, 1, 0, 0.0, {1, {0}}},
        {"a drop cap of three keeps its lines together", 4, 4, 2, 3, std::nullopt, {4, {0, 3}}},
        {"a drop cap of one line changes nothing", 4, 4, 2, 1, std::nullopt, {4, {0, 2}}},
        {"a drop cap taller than the text", 2, 2, 2, 5, std::nullopt, {2, {0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Stack stack(c.lines);
        const ColumnLines lines = stack.lines(c.candidates, c.columns, c.cap);
        const ColumnSplit split = c.height ? fill_columns(lines, *c.height) : balance_columns(lines);
        EXPECT_EQ(split, c.expected);
    }
}

TEST(Columns, OddGeometryStillGivesAValidSplit) {
    // A NaN or infinite line height must neither hang the search nor give starts past `shown`.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<double>> odd_bottoms = {
        {10, nan, 30, 40}, {10, inf, inf, inf}, {nan, nan, nan, nan}, {10, 20, 30, -inf}};
    const std::vector<double> tops = {0, 10, 20, 30};
    for (const auto& bottoms : odd_bottoms) {
        for (std::size_t columns = 1; columns <= 3; ++columns) {
            for (const ColumnSplit& split :
                 {balance_columns({tops, bottoms, 4, columns, 0}), fill_columns({tops, bottoms, 4, columns, 0}, 15.0),
                  fill_columns({tops, bottoms, 4, columns, 0}, nan)}) {
                ASSERT_FALSE(split.starts.empty());
                EXPECT_EQ(split.starts.front(), 0u);
                EXPECT_LE(split.starts.size(), columns);
                EXPECT_GE(split.shown, 1u);
                EXPECT_LE(split.shown, 4u);
                for (std::size_t i = 1; i < split.starts.size(); ++i) {
                    EXPECT_GT(split.starts[i], split.starts[i - 1]);
                    EXPECT_LT(split.starts[i], split.shown);
                }
            }
        }
    }
}

}  // namespace
}  // namespace vorlin_text::layout

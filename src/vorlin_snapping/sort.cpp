// Sorting line lists for the axis index.
#include "vorlin_snapping/sort.hpp"

#include <algorithm>
#include <cmath>

namespace vorlin_snapping::sort {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::Result;

Result<void> sort_axis_lines_by_guide(std::span<axis::AxisLine> lines) {
    for (const auto& line : lines) {
        if (!std::isfinite(line.coordinate)) return fail(ErrorKind::NonFinite);
    }
    std::stable_sort(lines.begin(), lines.end(), line_before);
    return {};
}

}  // namespace vorlin_snapping::sort

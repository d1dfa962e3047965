// Private to the package: resolving grid line references, expanding track lists and placing grid
// items (definite and auto placement).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vorlin_flexgrid/style.hpp"

namespace vorlin_flexgrid::detail {

// Lines beyond this number, and spans longer than it, are clamped (keeps huge grids bounded).
inline constexpr int grid_line_limit = 10000;

// One axis of a placement in explicit-grid line coordinates: line 0 is the first explicit line; lines
// before it are negative. An auto placement keeps only its span.
struct AxisPlacement {
    bool definite = false;
    int start = 0;
    int end = 1;
    int span = 1;
};

AxisPlacement resolve_axis_placement(const GridPlacement& p, int explicit_tracks);

// The explicit tracks of one axis, with repeat() expanded. For an auto repeat, `auto_first` and
// `auto_count` tell which tracks it produced (for auto-fit collapsing).
struct ExpandedTracks {
    std::vector<TrackSize> tracks;
    int auto_first = 0;
    int auto_count = 0;
    bool auto_fit = false;
};

// `space`: the content size of the axis when definite, else its max size, else nullopt; `fill_min`
// says that `space` is a minimum to reach (the min size) rather than a maximum to stay within.
ExpandedTracks expand_tracks(const std::vector<TrackEntry>& list, std::optional<float> space, bool fill_min, float gap);

// A placed area, in explicit-grid line coordinates.
struct Area {
    int col_start = 0, col_end = 1;
    int row_start = 0, row_end = 1;
};

// Places items: `cols[i]`, `rows[i]` are item i's resolved placements. Returns each item's area.
std::vector<Area> place_items(const std::vector<AxisPlacement>& cols, const std::vector<AxisPlacement>& rows,
                              int explicit_cols, int explicit_rows, GridAutoFlow flow);

}  // namespace vorlin_flexgrid::detail

// Target lines of alignment snapping: one guide line with its coordinate, extent and kind.
#pragma once

#include <cstdint>

namespace vorlin_snapping {

// Names one target line. Builders hand out blocks of six per measured layer, so that dividing by
// six names the layer again.
using GuideId = std::uint64_t;

}  // namespace vorlin_snapping

namespace vorlin_snapping::axis {

// A vertical line x = coordinate whose extent runs along y from `start` to `end`, or (when
// `horizontal`) a line y = coordinate whose extent runs along x and is stored negated:
// start = -max x, end = -min x. Storing it negated makes both kinds test a window the same way
// round and keeps start <= end for both.
struct AxisLine {
    GuideId guide_id = 0;
    double coordinate = 0.0;
    double start = 0.0;
    double end = 0.0;
    // Which anchors the line answers: 2 only centre anchors, 1 (with strict sides) only start
    // anchors, any other kind every anchor that is neither. Rectangle targets are all kind 0 (so
    // among them a centre anchor finds nothing); a builder that wants centres or sides matched
    // gives its own lines kind 2 or 1.
    std::uint32_t kind = 0;
    bool horizontal = false;

    friend bool operator==(const AxisLine&, const AxisLine&) = default;
};

}  // namespace vorlin_snapping::axis

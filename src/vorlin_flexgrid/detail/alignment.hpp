// Private to the package: how free space is shared out by the content-distribution keywords.
#pragma once

#include "vorlin_flexgrid/style.hpp"

namespace vorlin_flexgrid::detail {

struct Distribution {
    float leading = 0.0f;  // before the first item
    float between = 0.0f;  // added between neighbours, besides any gap
};

// `free` is the space left over (negative when the content overflows), `count` the number of items
// or tracks. `reversed` says that the start of the axis is its physical end (flex-start then differs
// from start). Stretch and normal place as start: stretching happens before. The space-* values
// fall back to the start when the content overflows.
inline Distribution distribute(Distribute d, float free, std::size_t count, bool reversed) {
    Distribution r;
    switch (d) {
        case Distribute::Normal:
        case Distribute::Stretch:
        case Distribute::FlexStart:
            break;
        case Distribute::FlexEnd:
            r.leading = free;
            break;
        case Distribute::Start:
            if (reversed) r.leading = free;
            break;
        case Distribute::End:
            if (!reversed) r.leading = free;
            break;
        case Distribute::Center:
            r.leading = free / 2;
            break;
        case Distribute::SpaceBetween:
            if (free > 0 && count > 1) r.between = free / static_cast<float>(count - 1);
            break;
        case Distribute::SpaceAround:
            if (free > 0 && count > 0) {
                r.between = free / static_cast<float>(count);
                r.leading = r.between / 2;
            }
            break;
        case Distribute::SpaceEvenly:
            if (free > 0 && count > 0) {
                r.between = free / static_cast<float>(count + 1);
                r.leading = r.between;
            }
            break;
    }
    return r;
}

}  // namespace vorlin_flexgrid::detail

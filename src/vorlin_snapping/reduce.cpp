// Folding point answers.
#include "vorlin_snapping/reduce.hpp"

#include <algorithm>
#include <cmath>

namespace vorlin_snapping {

FoldStep fold_step(const PointAnswer& running, const PointAnswer& answer) {
    if (answer.guide_ids.empty()) return FoldStep::Keep;
    if (running.guide_ids.empty()) return answer.distance < running.distance ? FoldStep::Take : FoldStep::Keep;
    if (answer.status != running.status) return answer.status > running.status ? FoldStep::Take : FoldStep::Keep;
    if (std::fabs(answer.offset.x - running.offset.x) < scalar::offset_margin &&
        std::fabs(answer.offset.y - running.offset.y) < scalar::offset_margin) {
        return FoldStep::Merge;
    }
    return answer.distance < running.distance ? FoldStep::Take : FoldStep::Keep;
}

void reduce(PointAnswer& running, const PointAnswer& answer) {
    switch (fold_step(running, answer)) {
        case FoldStep::Keep: break;
        case FoldStep::Take: running = answer; break;
        case FoldStep::Merge:
            scalar::unite_guides(running.guide_ids, answer.guide_ids);
            running.distance = std::min(running.distance, answer.distance);
            break;
    }
}

}  // namespace vorlin_snapping

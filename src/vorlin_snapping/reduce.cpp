// Folding point answers.
#include "vorlin_snapping/reduce.hpp"

#include <algorithm>
#include <cmath>

namespace vorlin_snapping {

void reduce(PointAnswer& running, const PointAnswer& answer) {
    if (answer.guide_ids.empty()) return;
    if (running.guide_ids.empty()) {
        if (answer.distance < running.distance) running = answer;
        return;
    }
    if (answer.status != running.status) {
        if (answer.status > running.status) running = answer;
        return;
    }
    if (std::fabs(answer.offset.x - running.offset.x) < scalar::offset_margin &&
        std::fabs(answer.offset.y - running.offset.y) < scalar::offset_margin) {
        scalar::unite_guides(running.guide_ids, answer.guide_ids);
        running.distance = std::min(running.distance, answer.distance);
        return;
    }
    if (answer.distance < running.distance) running = answer;
}

}  // namespace vorlin_snapping

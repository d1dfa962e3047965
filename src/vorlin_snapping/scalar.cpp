// Anchor classes and the fold of one-axis answers.
#include "vorlin_snapping/scalar.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace vorlin_snapping::scalar {

using vorlin_foundation::geometry::Point;

std::vector<Anchor> classify_anchors(std::span<const Point> points, Axis axis) {
    const auto along = [axis](const Point& p) { return static_cast<float>(axis == Axis::X ? p.x : p.y); };
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    for (const auto& p : points) {
        const float v = along(p);
        if (!std::isfinite(v)) continue;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    const bool spread = low < high;
    const float mid = low + (high - low) * 0.5f;

    std::vector<Anchor> out;
    out.reserve(points.size());
    for (const auto& p : points) {
        const float v = along(p);
        AnchorClass c = AnchorClass::Other;
        if (spread && std::isfinite(v)) {
            if (std::fabs(v - low) <= anchor_margin) {
                c = AnchorClass::Start;
            } else if (std::fabs(v - high) <= anchor_margin) {
                c = AnchorClass::End;
            } else if (std::fabs(v - mid) <= anchor_margin) {
                c = AnchorClass::Centre;
            }
        }
        out.push_back({p, c});
    }
    return out;
}

void unite_guides(std::vector<GuideId>& into, std::span<const GuideId> more) {
    // Many layers can share one edge coordinate, so long lists are merged through a set instead of
    // a search per id.
    if (into.size() * more.size() <= 256) {
        for (GuideId id : more) {
            if (std::find(into.begin(), into.end(), id) == into.end()) into.push_back(id);
        }
        return;
    }
    std::unordered_set<GuideId> seen(into.begin(), into.end());
    for (GuideId id : more) {
        if (seen.insert(id).second) into.push_back(id);
    }
}

void reduce_scalar(ScalarAnswer& running, const ScalarAnswer& answer) {
    if (answer.guide_ids.empty()) return;
    if (running.guide_ids.empty()) {
        if (answer.distance < running.distance) running = answer;
        return;
    }
    if (answer.status != running.status) {
        if (answer.status > running.status) running = answer;
        return;
    }
    if (std::fabs(answer.offset - running.offset) < offset_margin) {
        unite_guides(running.guide_ids, answer.guide_ids);
        running.distance = std::min(running.distance, answer.distance);
        return;
    }
    if (answer.distance < running.distance) running = answer;
}

}  // namespace vorlin_snapping::scalar

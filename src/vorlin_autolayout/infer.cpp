// Flow inference from the children's boxes.
#include "vorlin_autolayout/infer.hpp"

#include <algorithm>
#include <cmath>

#include "vorlin_autolayout/order.hpp"

namespace vorlin_autolayout::infer {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::geometry::Rect;
using vorlin_layout::auto_layout::FlowDirection;

constexpr double max_length = 1'000'000.0;

// Rounded to a whole number (halves away from zero) and kept within 0 to 1,000,000.
float whole_length(double value) { return static_cast<float>(std::clamp(std::round(value), 0.0, max_length)); }

struct Footprint {
    NodeId id = 0;
    Rect box;

    double centre(FlowDirection direction) const {
        return direction == FlowDirection::Horizontal ? box.min_x + box.width() * 0.5
                                                      : box.min_y + box.height() * 0.5;
    }
};

double spread(const std::vector<Footprint>& footprints, FlowDirection direction) {
    const auto [low, high] = std::ranges::minmax(footprints, {}, [&](const Footprint& f) { return f.centre(direction); });
    return high.centre(direction) - low.centre(direction);
}

}  // namespace

Result<InferredFlow> infer_flow(const Scene& scene, const FlowGuess& guess) {
    std::vector<Footprint> footprints;
    footprints.reserve(guess.children.size());
    for (const NodeId id : guess.children) {
        const auto* node = scene.find(id);
        if (node == nullptr) return fail(ErrorKind::MissingId);
        auto box = transformed_box(node->transform(), node->local_bounds());
        if (!box) return fail(box.error());
        footprints.push_back({id, *box});
    }

    InferredFlow out;
    FlowLayout& flow = out.flow;
    flow.direction = FlowDirection::Vertical;
    if (footprints.size() >= 2 && !(spread(footprints, FlowDirection::Horizontal) < spread(footprints, FlowDirection::Vertical)))
        flow.direction = FlowDirection::Horizontal;
    const FlowDirection direction = flow.direction;
    std::ranges::stable_sort(footprints, {}, [&](const Footprint& f) { return f.centre(direction); });

    if (footprints.size() >= 2) {
        double total = 0.0;
        for (std::size_t i = 1; i < footprints.size(); ++i) {
            const Rect& a = footprints[i - 1].box;
            const Rect& b = footprints[i].box;
            total += direction == FlowDirection::Horizontal ? b.min_x - a.max_x : b.min_y - a.max_y;
        }
        flow.gap = whole_length(total / static_cast<double>(footprints.size() - 1));
    }

    if (guess.frame) {
        const auto* frame = scene.find(*guess.frame);
        if (frame == nullptr) return fail(ErrorKind::MissingId);
        if (!footprints.empty()) {
            Rect reach = footprints.front().box;
            for (const Footprint& f : footprints) {
                reach.min_x = std::min(reach.min_x, f.box.min_x);
                reach.min_y = std::min(reach.min_y, f.box.min_y);
                reach.max_x = std::max(reach.max_x, f.box.max_x);
                reach.max_y = std::max(reach.max_y, f.box.max_y);
            }
            const Rect& bounds = frame->local_bounds();
            flow.padding.left = whole_length(reach.min_x - bounds.min_x);
            flow.padding.right = whole_length(bounds.max_x - reach.max_x);
            flow.padding.top = whole_length(reach.min_y - bounds.min_y);
            flow.padding.bottom = whole_length(bounds.max_y - reach.max_y);
        }
    }

    out.order.reserve(footprints.size());
    for (const Footprint& f : footprints) out.order.push_back(f.id);
    return out;
}

}  // namespace vorlin_autolayout::infer

// The records of a components state: equalities, merging and counting of overrides.
#include "vorlin_scene/components/records.hpp"

#include <bit>
#include <cmath>

namespace vorlin_scene::components {

std::optional<PropertyId> Binding::field(int kind) const {
    switch (kind) {
        case 0: return text;
        case 1: return visible;
        case 2: return swap;
        default: return std::nullopt;
    }
}

bool Binding::is_empty() const { return !text && !visible && !swap && exposed.empty() && exposed_flag == 0; }

bool operator==(const OverrideText& a, const OverrideText& b) {
    if (!(a.box == b.box)) return false;
    if (a.text == b.text) return true;
    if (!a.text || !b.text) return false;
    return *a.text == *b.text;
}

Override Override::merged(const Override& base, const Override& over) {
    Override out;
    out.size = over.size ? over.size : base.size;
    out.paint = over.paint ? over.paint : base.paint;
    out.text = over.text ? over.text : base.text;
    out.stroke = over.stroke ? over.stroke : base.stroke;
    out.image = over.image ? over.image : base.image;
    out.color = over.color ? over.color : base.color;
    out.hidden = over.hidden ? over.hidden : base.hidden;
    return out;
}

bool Override::is_empty() const { return part_count() == 0; }

int Override::part_count() const {
    return int(size.has_value()) + int(paint.has_value()) + int(text.has_value()) + int(stroke.has_value()) +
           int(image.has_value()) + int(color.has_value()) + int(hidden.has_value());
}

Instance Instance::create(NodeId main, NodeId id) {
    Instance instance;
    instance.main = main;
    instance.layers.emplace(main, id);
    return instance;
}

std::size_t Instance::override_count() const {
    std::size_t count = swaps.size() + (size ? 1 : 0);
    for (const auto& [layer, o] : overrides) count += static_cast<std::size_t>(o.part_count());
    for (const auto& [layer, v] : nested_values) count += v.size();
    return count;
}

bool operator==(const Instance& a, const Instance& b) {
    return a.main == b.main && a.size == b.size &&
           std::bit_cast<std::uint64_t>(a.scale) == std::bit_cast<std::uint64_t>(b.scale) && a.layers == b.layers &&
           a.overrides == b.overrides && a.swaps == b.swaps && a.values == b.values &&
           a.nested_values == b.nested_values;
}

bool listed_scale(double scale) { return std::isfinite(scale) && scale != 1.0 && scale >= 0.01 && scale <= 100.0; }

double effective_scale(double scale) {
    return std::isfinite(scale) && scale >= 0.01 && scale <= 100.0 ? scale : 1.0;
}

}  // namespace vorlin_scene::components

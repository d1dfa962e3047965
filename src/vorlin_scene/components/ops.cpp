// Creating main components, component sets and instance records.
#include "vorlin_scene/components/ops.hpp"

#include <cmath>
#include <string>

#include "vorlin_scene/components/queries.hpp"

namespace vorlin_scene::components::ops {

namespace {

using Kind = ComponentError::Kind;
using vorlin_foundation::ErrorKind;

// The selection wrapped into a new frame under its shared parent.
ComponentResult<NodeId> wrap_selection(scene::Scene& scene, std::span<const NodeId> ids) {
    std::optional<std::optional<NodeId>> parent;
    for (const NodeId id : ids) {
        const scene::Node* node = scene.find(id);
        if (node == nullptr) return refuse(vorlin_foundation::Error(ErrorKind::MissingId));
        const std::optional<NodeId> p = node->parent().to_optional();
        if (!parent) parent = p;
        else if (*parent != p) return refuse(Kind::MixedParents);
    }
    scene::WrapRequest request;
    request.parent = *parent;
    request.kind = scene::NodeKind::Frame;
    request.ids.assign(ids.begin(), ids.end());
    auto wrapped = scene.wrap_at(request);
    if (!wrapped) return refuse(wrapped.error());
    return *wrapped;
}

bool is_component(const Components& components, NodeId id) { return components.is_main(id) || components.is_set(id); }

}  // namespace

ComponentResult<NodeId> create_component(scene::Scene& scene, Components& components, std::span<const NodeId> ids) {
    if (ids.empty()) return refuse(Kind::EmptySelection);
    const auto index = components.index();
    const Sources sources(scene);
    for (const NodeId id : ids) {
        const scene::Node* node = scene.find(id);
        if (node == nullptr) return refuse(vorlin_foundation::Error(ErrorKind::MissingId));
        if (is_component(components, id)) return refuse(Kind::AlreadyComponent);
        if (index->owner(id) && components.instance(id) == nullptr) return refuse(Kind::InsideInstance);
        for (auto up = node->parent(); up;) {
            const NodeId a = *up;
            if (is_component(components, a)) return refuse(Kind::InsideComponent);
            if (index->owner(a)) return refuse(Kind::InsideInstance);
            const scene::Node* ancestor = scene.find(a);
            if (ancestor == nullptr) break;
            up = ancestor->parent();
        }
        const auto below = subtree(sources, id);
        for (std::size_t i = 1; i < below.size(); ++i)
            if (is_component(components, below[i])) return refuse(Kind::ContainsMain);
    }
    NodeId main = ids.front();
    const scene::Node* only = scene.find(ids.front());
    const bool frame_itself =
        ids.size() == 1 && only->kind() == scene::NodeKind::Frame && components.instance(ids.front()) == nullptr;
    if (!frame_itself) {
        auto wrapped = wrap_selection(scene, ids);
        if (!wrapped) return refuse(wrapped.error());
        main = *wrapped;
    }
    components.mains_mut()[main] = MainComponent{};
    return main;
}

ComponentResult<NodeId> combine_as_variants(scene::Scene& scene, Components& components,
                                            std::span<const NodeId> ids) {
    if (ids.empty()) return refuse(Kind::EmptySelection);
    for (const NodeId id : ids) {
        if (!components.is_main(id)) return refuse(Kind::NotMainComponent);
        if (const scene::Node* node = scene.find(id); node != nullptr && node->parent() &&
                                                     components.is_set(*node->parent()))
            return refuse(Kind::AlreadyVariant);
    }
    auto wrapped = wrap_selection(scene, ids);
    if (!wrapped) return refuse(wrapped.error());
    const NodeId set = *wrapped;
    const auto frame = scene.node(set);
    if (!frame) return refuse(vorlin_foundation::Error(ErrorKind::MissingId));
    scene::NodeSpec spec = frame->spec();
    spec.properties.style.stroke = style::Stroke{set_stroke_color, 1.0f, style::StrokeAlign::Inside};
    auto stroked = scene::Node::create(spec);
    if (!stroked) return refuse(stroked.error());
    if (auto written = scene.set_node(*stroked); !written) return refuse(written.error());

    components.sets_mut()[set] = ComponentSet{{std::string(first_variant_property)}};
    const auto variants = set_variants(components, Sources(scene), set);
    auto& mains = components.mains_mut();
    for (std::size_t i = 0; i < variants.size(); ++i) {
        std::string value = i == 0 ? std::string(first_variant_value) : "Variant" + std::to_string(i + 1);
        mains[variants[i]] = MainComponent{{{std::string(first_variant_property), std::move(value)}}};
    }
    return set;
}

std::optional<Instance> instance_from(const Sources& sources, InstanceParts parts, NodeId root) {
    const auto root_node = sources.node(root);
    if (!root_node) return std::nullopt;
    const auto main_node = sources.node(parts.main);
    if (!main_node) return std::nullopt;
    const auto& r = root_node->local_bounds();
    const auto& m = main_node->local_bounds();
    const double width = r.max_x - r.min_x;
    const double height = r.max_y - r.min_y;
    const double scale = valid_scale(parts.scale) ? parts.scale : 1.0;
    Instance record;
    record.main = parts.main;
    record.scale = scale;
    // A NaN size differs from everything and is kept as the instance's own.
    if (!(std::fabs(width - (m.max_x - m.min_x) * scale) <= 1e-9) ||
        !(std::fabs(height - (m.max_y - m.min_y) * scale) <= 1e-9))
        record.size = Size{width, height};
    record.layers = std::move(parts.layers);
    record.layers[parts.main] = root;
    record.overrides = std::move(parts.overrides);
    record.swaps = std::move(parts.swaps);
    record.values = std::move(parts.values);
    record.nested_values = std::move(parts.nested_values);
    return record;
}

}  // namespace vorlin_scene::components::ops

// Component queries: source layers, nested mains, correspondences, set variants, layer roles,
// reach, sync candidates, unscaled texts, and the instances two states differ in.
#include "vorlin_scene/components/queries.hpp"

#include <unordered_set>

namespace vorlin_scene::components {

namespace {

template <class Map>
const typename Map::mapped_type* find_in(const Map& map, NodeId key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<NodeId> source_layer(const Components& components, const ComponentIndex& index, NodeId layer,
                                   int depth) {
    // Each level adds 2, so at most 33 levels are followed from depth 0.
    while (depth <= max_source_depth) {
        if (const Instance* own = components.instance(layer)) return own->main;
        const auto claim = index.owner(layer);
        if (!claim) return std::nullopt;
        const Instance* owner = components.instance(claim->instance);
        if (owner == nullptr || claim->main_layer == owner->main) return std::nullopt;
        if (const NodeId* swap = find_in(owner->swaps, claim->main_layer)) return *swap;
        if (const NodeId* derived = find_in(owner->derived_swaps, claim->main_layer)) return *derived;
        layer = claim->main_layer;
        depth += 2;
    }
    return std::nullopt;
}

std::optional<NodeId> nested_main(const Components& components, const ComponentIndex& index, NodeId instance,
                                  NodeId layer, int depth) {
    const Instance* record = components.instance(instance);
    if (record == nullptr || layer == record->main) return std::nullopt;
    if (const NodeId* swap = find_in(record->swaps, layer)) return *swap;
    if (const NodeId* derived = find_in(record->derived_swaps, layer)) return *derived;
    return source_layer(components, index, layer, depth + 1);
}

std::optional<Correspondence> correspondence_at(const Components& components, const ComponentIndex& index,
                                                const Sources& sources, NodeId layer, int depth) {
    if (depth >= max_correspondence_depth) return std::nullopt;
    if (const Instance* own = components.instance(layer)) {
        return Correspondence{own->main,   own->layers,        own->overrides, own->swaps,
                              own->values, own->nested_values, own->scale};
    }
    const auto claim = index.owner(layer);
    if (!claim) return std::nullopt;
    const Instance* outer = components.instance(claim->instance);
    if (outer == nullptr || claim->main_layer == outer->main) return std::nullopt;
    const NodeId m = claim->main_layer;
    const PropertyValues* set_here = find_in(outer->nested_values, m);

    const NodeId* target = find_in(outer->swaps, m);
    if (target == nullptr) target = find_in(outer->derived_swaps, m);
    if (target != nullptr) {
        // A swapped nested instance: a record keyed by the swap target's own layers.
        Correspondence out;
        out.main = *target;
        out.layers.emplace(*target, layer);
        if (const Override* o = find_in(outer->overrides, m)) out.overrides.emplace(*target, *o);
        if (set_here != nullptr) out.values = *set_here;
        out.scale = outer->scale;
        const auto walk = subtree(sources, *target);
        for (std::size_t i = 1; i < walk.size(); ++i) {
            const NodeId x = walk[i];
            if (const NodeId* v = find_in(outer->layers, x)) out.layers[x] = *v;
            if (const Override* o = find_in(outer->overrides, x)) out.overrides[x] = *o;
            if (const NodeId* s = find_in(outer->swaps, x))
                out.swaps[x] = *s;
            else if (const NodeId* d = find_in(outer->derived_swaps, x))
                out.swaps[x] = *d;
            if (const PropertyValues* nv = find_in(outer->nested_values, x)) out.nested_values[x] = *nv;
        }
        return out;
    }

    // The nested instance follows its own main: compose its record with the outer one.
    auto inner = correspondence_at(components, index, sources, m, depth + 1);
    if (!inner) return std::nullopt;
    Correspondence out;
    out.main = inner->main;
    out.scale = inner->scale * outer->scale;
    out.values = inner->values;
    if (set_here != nullptr)
        for (const auto& [property, value] : *set_here) out.values[property] = value;
    out.overrides = inner->overrides;
    out.swaps = inner->swaps;
    out.nested_values = inner->nested_values;
    for (const auto& [k, v] : inner->layers) {
        if (const NodeId* mirrored = find_in(outer->layers, v)) out.layers.emplace(k, *mirrored);
        if (const Override* o = find_in(outer->overrides, v)) {
            const auto present = out.overrides.find(k);
            if (present != out.overrides.end())
                present->second = Override::merged(present->second, *o);
            else
                out.overrides.emplace(k, *o);
        }
        if (const NodeId* s = find_in(outer->swaps, v))
            out.swaps[k] = *s;
        else if (const NodeId* d = find_in(outer->derived_swaps, v))
            out.swaps[k] = *d;
        if (k != inner->main) {
            if (const PropertyValues* nv = find_in(outer->nested_values, v))
                for (const auto& [property, value] : *nv) out.nested_values[k][property] = value;
        }
    }
    return out;
}

std::vector<NodeId> set_variants(const Components& components, const Sources& sources, NodeId set) {
    std::vector<NodeId> out;
    for (const NodeId child : sources.children(set))
        if (components.is_main(child)) out.push_back(child);
    return out;
}

std::vector<NodeId> set_variants(const Components& components, const scene::Scene& page, NodeId set) {
    return set_variants(components, Sources(page), set);
}

std::optional<LayerRole> layer_role(const Components& components, const ComponentIndex& index,
                                    const Sources& sources, NodeId layer) {
    const scene::Node* node = sources.find(layer);
    if (node == nullptr) return std::nullopt;
    if (components.is_set(layer)) return LayerRole{LayerRole::Set{}};
    if (components.is_main(layer)) {
        LayerRole::Main main;
        if (node->parent() && components.is_set(*node->parent())) main.set = *node->parent();
        return LayerRole{main};
    }
    if (const Instance* own = components.instance(layer)) return LayerRole{LayerRole::InstanceRoot{own->main, layer}};
    if (const auto claim = index.owner(layer)) {
        if (const auto shown = nested_main(components, index, claim->instance, claim->main_layer, 0))
            return LayerRole{LayerRole::NestedInstance{claim->main_layer, *shown, claim->instance}};
        return LayerRole{LayerRole::InsideInstance{claim->instance, claim->main_layer}};
    }
    return std::nullopt;
}

bool reaches(const Components& components, const Sources& sources, NodeId start, NodeId target) {
    std::vector<NodeId> stack{start};
    std::unordered_set<NodeId> visited;
    const auto push_swaps = [&](const std::map<NodeId, NodeId>& swaps) {
        for (const auto& [layer, component] : swaps) stack.push_back(component);
    };
    const auto push_values = [&](const PropertyValues& values) {
        for (const auto& [property, value] : values)
            if (const auto component = value.as_swap()) stack.push_back(*component);
    };
    while (!stack.empty()) {
        const NodeId c = stack.back();
        stack.pop_back();
        if (c == target) return true;
        if (!visited.insert(c).second || visited.size() > max_reached_components) continue;
        for (const NodeId layer : subtree(sources, c)) {
            const Instance* instance = components.instance(layer);
            if (instance == nullptr) continue;
            stack.push_back(instance->main);
            push_swaps(instance->swaps);
            push_swaps(instance->derived_swaps);
            push_values(instance->values);
            for (const auto& [nested, values] : instance->nested_values) push_values(values);
        }
    }
    return false;
}

bool is_sync_candidate(const Sources& sources, NodeId candidate, NodeId excluded, NodeId start) {
    const scene::Node* node = sources.find(candidate);
    if (node == nullptr || node->kind() != scene::NodeKind::Frame || candidate == excluded) return false;
    const scene::Node* at = sources.find(start);
    for (auto up = at != nullptr ? at->parent() : scene::OptionalNodeId{}; up;) {
        if (*up == candidate) return false;
        const scene::Node* parent = sources.find(*up);
        if (parent == nullptr) break;
        up = parent->parent();
    }
    return true;
}

vorlin_text::error::TextResult<std::shared_ptr<const TextValue>> unscaled_text(
    const std::shared_ptr<const TextValue>& text, double scale) {
    if (scale == 1.0) return text;
    auto unscaled = text->scaled(1.0 / scale);
    if (!unscaled) return std::unexpected(unscaled.error());
    if (*unscaled == *text) return text;
    return std::make_shared<const TextValue>(std::move(*unscaled));
}

std::set<NodeId> Components::differing_instances(const Components& other) const {
    std::set<NodeId> out;
    if (instances_ == other.instances_) return out;  // one shared map: nothing differs
    auto a = instances_->begin();
    auto b = other.instances_->begin();
    while (a != instances_->end() || b != other.instances_->end()) {
        if (b == other.instances_->end() || (a != instances_->end() && a->first < b->first)) {
            out.insert(out.end(), (a++)->first);
        } else if (a == instances_->end() || b->first < a->first) {
            out.insert(out.end(), (b++)->first);
        } else {
            if (!(a->second == b->second) && !(*a->second == *b->second)) out.insert(out.end(), a->first);
            ++a;
            ++b;
        }
    }
    return out;
}

std::set<NodeId> Components::changed_instance_layers(const Components& other) const {
    std::set<NodeId> out;
    for (const NodeId id : differing_instances(other)) {
        out.insert(id);
        for (const Components* state : {this, &other})
            if (const Instance* record = state->instance(id))
                for (const auto& [main_layer, layer] : record->layers) out.insert(layer);
    }
    return out;
}

}  // namespace vorlin_scene::components

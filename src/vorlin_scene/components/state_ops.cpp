// Whole-state operations of a components state: merging and splitting around edits, extracting,
// retaining what a scene holds, validation against the scene, and renumbering.
#include <algorithm>
#include <cmath>
#include <set>

#include "vorlin_scene/components/components.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::components {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

template <class T>
using Shared = vorlin_foundation::cow::Shared<T>;

template <class Map>
void lay_over(Shared<Map>& into, const Map& part) {
    if (part.empty()) return;
    Map& map = into.write();
    for (const auto& [key, value] : part) map.insert_or_assign(key, value);
}

template <class Map, class Equal>
void split_map(Shared<Map>& from, const Map& part, bool& answer, Equal equal) {
    if (part.empty()) return;
    Map& map = from.write();
    for (const auto& [key, value] : part) {
        const auto it = map.find(key);
        if (it == map.end()) {
            answer = false;
            continue;
        }
        if (!equal(it->second, value)) answer = false;
        map.erase(it);
    }
}

template <class Map>
Map extract_map(Shared<Map>& from, const std::set<NodeId>& ids) {
    Map out;
    Map& map = from.write();
    for (auto it = map.begin(); it != map.end();) {
        if (ids.contains(it->first)) {
            out.emplace_hint(out.end(), it->first, std::move(it->second));
            it = map.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

// Pairs collected in old key order, stably sorted by new key; a later pair with the same key
// replaces the earlier one.
template <class Value>
std::map<NodeId, Value> rebuilt(std::vector<std::pair<NodeId, Value>> pairs) {
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<NodeId, Value> out;
    for (auto& [key, value] : pairs) {
        if (!out.empty() && std::prev(out.end())->first == key)
            std::prev(out.end())->second = std::move(value);
        else
            out.emplace_hint(out.end(), key, std::move(value));
    }
    return out;
}

PropertyValue renumbered_value(const PropertyValue& value, const std::function<NodeId(NodeId)>& f) {
    if (const auto swap = value.as_swap()) return PropertyValue::swap(f(*swap));
    return value;
}

PropertyValues renumbered_values(const PropertyValues& values, const std::function<NodeId(NodeId)>& f) {
    PropertyValues out;
    for (const auto& [property, value] : values) out.emplace_hint(out.end(), property, renumbered_value(value, f));
    return out;
}

std::map<NodeId, NodeId> renumbered_ids(const std::map<NodeId, NodeId>& map, const std::function<NodeId(NodeId)>& f) {
    std::vector<std::pair<NodeId, NodeId>> pairs;
    pairs.reserve(map.size());
    for (const auto& [k, v] : map) pairs.emplace_back(f(k), f(v));
    return rebuilt(std::move(pairs));
}

template <class Value>
std::map<NodeId, Value> renumbered_keys(const std::map<NodeId, Value>& map, const std::function<NodeId(NodeId)>& f) {
    std::vector<std::pair<NodeId, Value>> pairs;
    pairs.reserve(map.size());
    for (const auto& [k, v] : map) pairs.emplace_back(f(k), v);
    return rebuilt(std::move(pairs));
}

bool live(const scene::Scene& scene, NodeId id) { return scene.find(id) != nullptr; }

bool live_frame(const scene::Scene& scene, NodeId id) {
    const scene::Node* node = scene.find(id);
    return node != nullptr && node->kind() == scene::NodeKind::Frame;
}

}  // namespace

Components Components::merged(const Components& part) const {
    Components clone = *this;
    if (!part.instances_->empty()) clone.index_cache_.discard();
    lay_over(clone.mains_, *part.mains_);
    lay_over(clone.sets_, *part.sets_);
    lay_over(clone.instances_, *part.instances_);
    lay_over(clone.definitions_, *part.definitions_);
    lay_over(clone.bindings_, *part.bindings_);
    return clone;
}

bool Components::split_from(const Components& part) {
    if (!part.instances_->empty()) index_cache_.discard();
    bool answer = true;
    const auto by_value = [](const auto& a, const auto& b) { return a == b; };
    split_map(mains_, *part.mains_, answer, by_value);
    split_map(sets_, *part.sets_, answer, by_value);
    split_map(instances_, *part.instances_, answer,
              [](const SharedInstance& a, const SharedInstance& b) { return a == b || *a == *b; });
    split_map(definitions_, *part.definitions_, answer, by_value);
    split_map(bindings_, *part.bindings_, answer, by_value);
    return answer;
}

Components Components::extract(const std::set<NodeId>& ids) {
    index_cache_.discard();
    Components out;
    out.mains_ = Shared<MainMap>(extract_map(mains_, ids));
    out.sets_ = Shared<SetMap>(extract_map(sets_, ids));
    out.instances_ = Shared<InstanceMap>(extract_map(instances_, ids));
    out.definitions_ = Shared<DefinitionMap>(extract_map(definitions_, ids));
    out.bindings_ = Shared<BindingMap>(extract_map(bindings_, ids));
    return out;
}

Components Components::retained(const scene::Scene& scene) const {
    Components out;
    MainMap mains;
    for (const auto& [id, m] : *mains_)
        if (live(scene, id)) mains.emplace_hint(mains.end(), id, m);
    SetMap sets;
    for (const auto& [id, s] : *sets_)
        if (live(scene, id)) sets.emplace_hint(sets.end(), id, s);
    InstanceMap instances;
    for (const auto& [id, record] : *instances_) {
        if (!live(scene, id)) continue;
        const bool all_live = std::ranges::all_of(record->layers, [&](const auto& entry) {
            return entry.first == record->main || live(scene, entry.second);
        });
        if (all_live) {
            instances.emplace_hint(instances.end(), id, record);
            continue;
        }
        Instance pruned = *record;
        std::erase_if(pruned.layers,
                      [&](const auto& entry) { return entry.first != record->main && !live(scene, entry.second); });
        instances.emplace_hint(instances.end(), id, SharedInstance(std::move(pruned)));
    }
    DefinitionMap definitions;
    for (const auto& [id, list] : *definitions_)
        if (live(scene, id)) definitions.emplace_hint(definitions.end(), id, list);
    BindingMap bindings;
    for (const auto& [id, b] : *bindings_)
        if (live(scene, id) && !b.is_empty()) bindings.emplace_hint(bindings.end(), id, b);
    out.mains_ = Shared<MainMap>(std::move(mains));
    out.sets_ = Shared<SetMap>(std::move(sets));
    out.instances_ = Shared<InstanceMap>(std::move(instances));
    out.definitions_ = Shared<DefinitionMap>(std::move(definitions));
    out.bindings_ = Shared<BindingMap>(std::move(bindings));
    return out;
}

vorlin_foundation::Result<void> Components::validate(const scene::Scene& scene) const {
    for (const auto& [id, m] : *mains_)
        if (!live_frame(scene, id)) return fail(ErrorKind::InvalidDocument);
    for (const auto& [id, s] : *sets_)
        if (!live_frame(scene, id)) return fail(ErrorKind::InvalidDocument);
    for (const auto& [id, m] : *mains_)
        if (sets_->contains(id)) return fail(ErrorKind::InvalidDocument);
    std::set<NodeId> claimed;
    for (const auto& [id, record] : *instances_) {
        if (!live_frame(scene, id) || mains_->contains(id) || sets_->contains(id))
            return fail(ErrorKind::InvalidDocument);
        const auto root = record->layers.find(record->main);
        if (root == record->layers.end() || root->second != id) return fail(ErrorKind::InvalidDocument);
        for (const auto& [k, v] : record->layers)
            if (!claimed.insert(v).second) return fail(ErrorKind::DuplicateId);
        const auto bad_size = [](const Size& s) {
            return !std::isfinite(s.width) || !std::isfinite(s.height) || s.width < 0.0 || s.height < 0.0;
        };
        if (record->size && bad_size(*record->size)) return fail(ErrorKind::InvalidDocument);
        if (!(std::isfinite(record->scale) && record->scale >= 0.01 && record->scale <= 100.0))
            return fail(ErrorKind::InvalidDocument);
        for (const auto& [k, o] : record->overrides)
            if (o.size && bad_size(*o.size)) return fail(ErrorKind::InvalidDocument);
        const scene::Node* node = scene.find(id);
        for (auto up = node->parent(); up;) {
            if (*up == record->main) return fail(ErrorKind::HierarchyCycle);
            const scene::Node* ancestor = scene.find(*up);
            if (ancestor == nullptr) break;
            up = ancestor->parent();
        }
    }
    for (const auto& [holder, list] : *definitions_) {
        if (live(scene, holder) && !mains_->contains(holder) && !sets_->contains(holder))
            return fail(ErrorKind::InvalidDocument);
        if (list.size() > max_definitions) return fail(ErrorKind::InvalidDocument);
        std::set<PropertyId> ids;
        std::set<std::string> names;
        for (const PropertyDefinition& d : list)
            if (!ids.insert(d.id).second || !names.insert(d.name).second) return fail(ErrorKind::InvalidDocument);
    }
    return {};
}

Components Components::renumbered(const std::function<NodeId(NodeId)>& f) const {
    Components out;
    out.mains_ = Shared<MainMap>(renumbered_keys(*mains_, f));
    out.sets_ = Shared<SetMap>(renumbered_keys(*sets_, f));
    std::vector<std::pair<NodeId, SharedInstance>> instances;
    for (const auto& [id, record] : *instances_) {
        Instance copy;
        copy.main = f(record->main);
        copy.size = record->size;
        copy.scale = record->scale;
        copy.layers = renumbered_ids(record->layers, f);
        copy.overrides = renumbered_keys(record->overrides, f);
        copy.swaps = renumbered_ids(record->swaps, f);
        copy.values = renumbered_values(record->values, f);
        std::vector<std::pair<NodeId, PropertyValues>> nested;
        for (const auto& [k, v] : record->nested_values) nested.emplace_back(f(k), renumbered_values(v, f));
        copy.nested_values = rebuilt(std::move(nested));
        copy.derived_swaps = renumbered_ids(record->derived_swaps, f);
        instances.emplace_back(f(id), SharedInstance(std::move(copy)));
    }
    out.instances_ = Shared<InstanceMap>(rebuilt(std::move(instances)));
    std::vector<std::pair<NodeId, Definitions>> definitions;
    for (const auto& [holder, list] : *definitions_) {
        Definitions copy = list;
        for (PropertyDefinition& d : copy) {
            d.default_value = renumbered_value(d.default_value, f);
            for (NodeId& m : d.mains) m = f(m);
        }
        definitions.emplace_back(f(holder), std::move(copy));
    }
    out.definitions_ = Shared<DefinitionMap>(rebuilt(std::move(definitions)));
    out.bindings_ = Shared<BindingMap>(renumbered_keys(*bindings_, f));
    return out;
}

}  // namespace vorlin_scene::components

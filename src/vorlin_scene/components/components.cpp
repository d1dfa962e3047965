// The components state: construction, access, copy-on-write changes and the whole-state queries.
#include "vorlin_scene/components/components.hpp"

namespace vorlin_scene::components {

namespace {

const Definitions& no_definitions() {
    static const Definitions empty;
    return empty;
}

}  // namespace

Components::Components()
    : mains_(MainMap()),
      sets_(SetMap()),
      instances_(InstanceMap()),
      definitions_(DefinitionMap()),
      bindings_(BindingMap()) {}

Components Components::from_parts(MainMap mains, SetMap sets, std::map<NodeId, Instance> instances) {
    Components state;
    state.mains_ = vorlin_foundation::cow::Shared<MainMap>(std::move(mains));
    state.sets_ = vorlin_foundation::cow::Shared<SetMap>(std::move(sets));
    InstanceMap shared;
    for (auto& [id, record] : instances) shared.emplace_hint(shared.end(), id, SharedInstance(std::move(record)));
    state.instances_ = vorlin_foundation::cow::Shared<InstanceMap>(std::move(shared));
    return state;
}

Components Components::with_properties(Components state, DefinitionMap definitions, BindingMap bindings) {
    state.definitions_ = vorlin_foundation::cow::Shared<DefinitionMap>(std::move(definitions));
    state.bindings_ = vorlin_foundation::cow::Shared<BindingMap>(std::move(bindings));
    return state;
}

const MainComponent* Components::main(NodeId id) const {
    const auto it = mains_->find(id);
    return it == mains_->end() ? nullptr : &it->second;
}

const ComponentSet* Components::set(NodeId id) const {
    const auto it = sets_->find(id);
    return it == sets_->end() ? nullptr : &it->second;
}

const Instance* Components::instance(NodeId id) const {
    const auto it = instances_->find(id);
    return it == instances_->end() ? nullptr : it->second.get();
}

SharedInstance Components::instance_record(NodeId id) const {
    const auto it = instances_->find(id);
    return it == instances_->end() ? SharedInstance() : it->second;
}

const Definitions& Components::definitions(NodeId holder) const {
    const auto it = definitions_->find(holder);
    return it == definitions_->end() ? no_definitions() : it->second;
}

const Binding* Components::binding(NodeId layer) const {
    const auto it = bindings_->find(layer);
    return it == bindings_->end() ? nullptr : &it->second;
}

bool Components::has_properties() const {
    if (!definitions_->empty() || !bindings_->empty()) return true;
    for (const auto& [id, record] : *instances_)
        if (!record->values.empty() || !record->nested_values.empty()) return true;
    return false;
}

std::set<NodeId> Components::referenced_ids() const {
    std::set<NodeId> ids;
    const auto add_values = [&ids](const PropertyValues& values) {
        for (const auto& [property, value] : values)
            if (const auto swap = value.as_swap()) ids.insert(*swap);
    };
    for (const auto& [id, m] : *mains_) ids.insert(id);
    for (const auto& [id, s] : *sets_) ids.insert(id);
    for (const auto& [id, d] : *definitions_) ids.insert(id);
    for (const auto& [id, b] : *bindings_) ids.insert(id);
    for (const auto& [holder, list] : *definitions_) {
        for (const PropertyDefinition& d : list) {
            if (const auto swap = d.default_value.as_swap()) ids.insert(*swap);
            ids.insert(d.mains.begin(), d.mains.end());
        }
    }
    for (const auto& [id, record] : *instances_) {
        ids.insert(id);
        ids.insert(record->main);
        for (const auto& [k, v] : record->layers) ids.insert(k), ids.insert(v);
        for (const auto& [k, o] : record->overrides) ids.insert(k);
        for (const auto& [k, v] : record->swaps) ids.insert(k), ids.insert(v);
        for (const auto& [k, v] : record->nested_values) ids.insert(k);
        add_values(record->values);
        for (const auto& [k, v] : record->nested_values) add_values(v);
    }
    return ids;
}

void Components::instance_entry_mut(NodeId id) { index_cache_.before_change(id, instance_record(id)); }

Instance* Components::instance_mut(NodeId id) {
    instance_entry_mut(id);
    if (!instances_->contains(id)) return nullptr;
    return &instances_.write().find(id)->second.write();
}

InstanceMap& Components::instances_mut() {
    index_cache_.discard();
    return instances_.write();
}

void Components::insert_instance(NodeId id, SharedInstance record) {
    instance_entry_mut(id);
    instances_.write().insert_or_assign(id, std::move(record));
}

void Components::insert_instance(NodeId id, Instance record) {
    insert_instance(id, SharedInstance(std::move(record)));
}

std::optional<Instance> Components::remove_instance(NodeId id) {
    instance_entry_mut(id);
    if (!instances_->contains(id)) return std::nullopt;
    InstanceMap& map = instances_.write();
    const auto it = map.find(id);
    SharedInstance record = std::move(it->second);
    map.erase(it);
    // The change hook may hold a reference for patching: moved out only when nobody else does.
    return record.take();
}

bool Components::set_derived_swaps(NodeId id, std::map<NodeId, NodeId> swaps) {
    if (!instances_->contains(id)) return false;
    instances_.write().find(id)->second.write().derived_swaps = std::move(swaps);
    return true;
}

MainMap& Components::mains_mut() { return mains_.write(); }
SetMap& Components::sets_mut() { return sets_.write(); }
DefinitionMap& Components::definitions_mut() { return definitions_.write(); }
BindingMap& Components::bindings_mut() { return bindings_.write(); }

void Components::remap_paints(const std::map<PaintId, PaintId>& map) {
    for (auto& [id, shared] : instances_.write()) {
        Instance& record = shared.write();
        for (auto& [layer, o] : record.overrides) {
            if (!o.paint || !o.paint->has_value()) continue;
            const auto to = map.find(**o.paint);
            if (to == map.end())
                o.paint.reset();
            else
                *o.paint = to->second;
        }
    }
}

}  // namespace vorlin_scene::components

// Components history deltas: between, then, apply and the node-map test.
#include "vorlin_scene/components/delta.hpp"

namespace vorlin_scene::components::delta {

namespace {

template <class T, class Equal>
void diff(const std::map<NodeId, T>& a, const std::map<NodeId, T>& b, std::map<NodeId, Change<T>>& out,
          Equal equal) {
    // Copy-on-write states share unchanged maps: one map object is equal to itself.
    if (&a == &b) return;
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() || j != b.end()) {
        if (j == b.end() || (i != a.end() && i->first < j->first)) {
            out.emplace_hint(out.end(), i->first, Change<T>{i->second, std::nullopt});
            ++i;
        } else if (i == a.end() || j->first < i->first) {
            out.emplace_hint(out.end(), j->first, Change<T>{std::nullopt, j->second});
            ++j;
        } else {
            if (!equal(i->second, j->second)) out.emplace_hint(out.end(), i->first, Change<T>{i->second, j->second});
            ++i;
            ++j;
        }
    }
}

template <class T>
void fold(std::map<NodeId, Change<T>>& into, const std::map<NodeId, Change<T>>& later) {
    for (const auto& [key, change] : later) {
        const auto it = into.find(key);
        if (it != into.end())
            it->second.after = change.after;
        else
            into.emplace(key, change);
    }
}

template <class T>
void replay(std::map<NodeId, T>& map, const std::map<NodeId, Change<T>>& changes, bool undo) {
    for (const auto& [key, change] : changes) {
        const auto& side = undo ? change.before : change.after;
        if (side)
            map.insert_or_assign(key, *side);
        else
            map.erase(key);
    }
}

}  // namespace

ComponentsDelta ComponentsDelta::between(const Components& before, const Components& after) {
    ComponentsDelta d;
    const auto by_value = [](const auto& x, const auto& y) { return x == y; };
    diff(before.mains(), after.mains(), d.mains, by_value);
    diff(before.sets(), after.sets(), d.sets, by_value);
    diff(before.instances(), after.instances(), d.instances,
         [](const SharedInstance& x, const SharedInstance& y) {
             return x == y || *x == *y;
         });
    diff(before.definitions_map(), after.definitions_map(), d.definitions, by_value);
    diff(before.bindings(), after.bindings(), d.bindings, by_value);
    return d;
}

ComponentsDelta ComponentsDelta::then(const ComponentsDelta& later) const {
    ComponentsDelta out = *this;
    fold(out.mains, later.mains);
    fold(out.sets, later.sets);
    fold(out.instances, later.instances);
    fold(out.definitions, later.definitions);
    fold(out.bindings, later.bindings);
    return out;
}

void ComponentsDelta::apply(Components& state, bool undo) const {
    if (!mains.empty()) replay(state.mains_mut(), mains, undo);
    if (!sets.empty()) replay(state.sets_mut(), sets, undo);
    state.discard_index_cache();
    if (!instances.empty()) replay(state.instances_mut(), instances, undo);
    if (!definitions.empty()) replay(state.definitions_mut(), definitions, undo);
    if (!bindings.empty()) replay(state.bindings_mut(), bindings, undo);
}

bool ComponentsDelta::only_node_maps() const {
    if (!mains.empty() || !sets.empty() || !definitions.empty() || !bindings.empty()) return false;
    for (const auto& [id, change] : instances) {
        if (!change.before || !change.after || !*change.before || !*change.after) return false;
        Instance relinked = **change.before;
        relinked.layers = (*change.after)->layers;
        if (!(relinked == **change.after)) return false;
    }
    return true;
}

bool ComponentsDelta::is_empty() const {
    return mains.empty() && sets.empty() && instances.empty() && definitions.empty() && bindings.empty();
}

}  // namespace vorlin_scene::components::delta

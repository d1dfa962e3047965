// The undo and redo record of one change of a components state: for each touched key of the five
// maps, the value before and the value after (instance records shared, never copied).
//
// A delta is immutable once built and may be read from any thread; `apply` needs exclusive access
// to the state it changes.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "vorlin_scene/components/components.hpp"

namespace vorlin_scene::components::delta {

template <class T>
struct Change {
    std::optional<T> before;
    std::optional<T> after;
};

class ComponentsDelta {
public:
    // The difference from `before` to `after`, map by map in ascending keys; equal values and the
    // same shared instance record give nothing.
    static ComponentsDelta between(const Components& before, const Components& after);

    // This change followed by `later`: the earlier `before` and the later `after` of every key.
    ComponentsDelta then(const ComponentsDelta& later) const;
    // Every touched key set to its `before` side (undo) or `after` side (redo); the index cache is
    // discarded whole, also for an empty delta.
    void apply(Components& state, bool undo) const;
    // Nothing but the `layers` of instances present on both sides changes.
    bool only_node_maps() const;
    bool is_empty() const;

    std::map<NodeId, Change<MainComponent>> mains;
    std::map<NodeId, Change<ComponentSet>> sets;
    std::map<NodeId, Change<SharedInstance>> instances;
    std::map<NodeId, Change<Definitions>> definitions;
    std::map<NodeId, Change<Binding>> bindings;
};

}  // namespace vorlin_scene::components::delta

namespace vorlin_scene::components {
using delta::ComponentsDelta;
}

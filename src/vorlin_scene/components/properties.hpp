// Component properties as an instance sees them: which fields of which layers a property drives,
// the values those fields take, the swaps that instance-swap values imply, and the helpers around
// them (definition holders, tree shapes for pairing variant layers, text replacement). Pure
// functions over shared state; any thread.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vorlin_scene/components/components.hpp"
#include "vorlin_scene/components/sources.hpp"
#include "vorlin_text/error.hpp"

namespace vorlin_scene::components::properties {

// Where a bound field takes its value from: a property of the instance's own component, or of the
// nested instance at main-side `layer`.
struct Bound {
    enum class Source : std::uint8_t { Own = 0, Nested = 1 };
    Source source = Source::Own;
    NodeId layer = 0;  // only for a nested source
    PropertyId property = 0;
    int kind = 0;  // 0 text content, 1 visibility, 2 instance swap

    // The instance's value for this property, or null.
    const PropertyValue* value(const Instance& instance) const;

    friend bool operator==(const Bound&, const Bound&) = default;
};

// The bound fields of one instance, keyed by main-side layers in the instance's key space.
struct BoundFields {
    std::map<std::pair<NodeId, int>, Bound> fields;
    std::map<NodeId, NodeId> shown;                            // nested layer -> component shown
    std::map<NodeId, std::map<NodeId, NodeId>> views;          // nested layer -> its layer map
    std::map<NodeId, NodeId> swaps;                            // effective swaps
    std::map<NodeId, std::map<PropertyId, Bound>> exposed;     // nested layer -> its exposed properties
};

// What the values an instance sets make a layer show.
struct LayerEffect {
    std::optional<std::string> text;
    std::optional<bool> hidden;

    friend bool operator==(const LayerEffect&, const LayerEffect&) = default;
};

// The shape of a subtree, for pairing the layers of two variants.
struct MatchTree {
    NodeId root = 0;
    std::vector<NodeId> order;  // the layers below the root, pre-order
    std::map<NodeId, std::vector<NodeId>> children;
    std::map<NodeId, NodeId> parent;
    std::map<NodeId, std::string> labels;  // root included
};

// The parent of `layer` when that parent is a component set, else the layer itself.
NodeId property_holder(const Components& components, const Sources& sources, NodeId layer);
// The definitions of a main component's holder.
const Definitions& definitions_of(const Components& components, const Sources& sources, NodeId main);
// The bound fields of `instance` (walks stop below 1,024 levels or after 2,000,000 layers).
BoundFields bound(const Components& components, const ComponentIndex& index, const Sources& sources,
                  const Instance& instance);
// Per main layer, the text and visibility that the instance's values give.
std::map<NodeId, LayerEffect> effects(const BoundFields& fields, const Instance& instance);
// The swaps the instance's values imply that its own `swaps` lacks or maps otherwise.
std::map<NodeId, NodeId> derived_for(const Components& components, const ComponentIndex& index,
                                     const Sources& sources, const Instance& instance);
// The shape of `root`'s subtree (at most 2,000,001 layers ordered; a layer met again skipped).
MatchTree match_tree(const Sources& sources, NodeId root);
// `text` with its characters replaced by `content`, only the changed middle spliced so the runs
// around it keep their styles. The text model's refusal (too long, control characters) is
// passed on: nothing is ever truncated.
vorlin_text::error::TextResult<TextValue> retext(const TextValue& text, std::string_view content);
// A variant's value of a variant property; empty when it has none. A variant without a record
// is a broken invariant of the caller.
std::string variant_value(const MainMap& mains, NodeId variant, const std::string& property);

// A component property name trimmed by the component name rule, or none when it fails it (the
// caller reports InvalidName).
std::optional<std::string> property_name(std::string_view text);

}  // namespace vorlin_scene::components::properties

namespace vorlin_scene::components::matching {

using properties::MatchTree;

// For each listed layer of `a`, the layer of `b` at the same place: the root's counterpart is the
// root, any other layer's the child of its parent's counterpart with the same label and the same
// rank among the children with that label. Counterparts already given are not given again;
// layers without one are left out; at most 256 parent levels are followed.
std::map<NodeId, NodeId> pair_variant_layers(const MatchTree& a, const MatchTree& b, const std::set<NodeId>& layers);

}  // namespace vorlin_scene::components::matching

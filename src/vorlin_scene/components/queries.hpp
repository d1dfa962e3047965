// Read-only questions about component structure: which component a layer shows, the effective
// instance record at a layer through nesting, the variants of a set, the role of a layer, whether
// a component reaches another, which frames scoped synchronisation may refresh, and texts brought
// back to a main's scale. Pure functions over a components state, its index and a sources view;
// any thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "vorlin_scene/components/components.hpp"
#include "vorlin_scene/components/sources.hpp"
#include "vorlin_text/error.hpp"

namespace vorlin_scene::components {

// The effective instance record at one layer: an instance root's own record, or the record a
// nested instance would have as a top-level instance, the outer instance's overrides, swaps and
// values winning.
struct Correspondence {
    NodeId main = 0;
    std::map<NodeId, NodeId> layers;
    std::map<NodeId, Override> overrides;
    std::map<NodeId, NodeId> swaps;
    PropertyValues values;
    std::map<NodeId, PropertyValues> nested_values;
    double scale = 1.0;
};

// Nested-instance lookups stop beyond this depth, correspondences at one more.
inline constexpr int max_source_depth = 64;
inline constexpr int max_correspondence_depth = 65;

// The root of the main component the layer shows (an instance root's main, a nested instance's
// swap or own main, followed through nesting), or none. Callers pass depth 0.
std::optional<NodeId> source_layer(const Components& components, const ComponentIndex& index, NodeId layer,
                                   int depth = 0);
// Which component the nested instance at main-side `layer` shows inside `instance`, or none.
std::optional<NodeId> nested_main(const Components& components, const ComponentIndex& index, NodeId instance,
                                  NodeId layer, int depth = 0);
// The effective record of an instance root or of the mirror of a nested instance, or none.
std::optional<Correspondence> correspondence_at(const Components& components, const ComponentIndex& index,
                                                const Sources& sources, NodeId layer, int depth = 0);
// The set's children that are main components, in child order; empty for an unknown layer.
std::vector<NodeId> set_variants(const Components& components, const Sources& sources, NodeId set);
// The same reading the page's scene only.
std::vector<NodeId> set_variants(const Components& components, const scene::Scene& page, NodeId set);

// What a layer is for components.
struct LayerRole {
    // The root of an instance of `main`; `layer` is the instance root itself.
    struct InstanceRoot {
        NodeId main = 0;
        NodeId layer = 0;
        friend bool operator==(const InstanceRoot&, const InstanceRoot&) = default;
    };
    // The mirror of a nested instance inside instance `owner`: it mirrors main layer `source` and
    // shows component `main`.
    struct NestedInstance {
        NodeId source = 0;
        NodeId main = 0;
        NodeId owner = 0;
        friend bool operator==(const NestedInstance&, const NestedInstance&) = default;
    };
    // A main component; `set` is its parent when that is a component set (it is a variant).
    struct Main {
        std::optional<NodeId> set;
        friend bool operator==(const Main&, const Main&) = default;
    };
    struct Set {
        friend bool operator==(const Set&, const Set&) = default;
    };
    // Any other layer of instance `owner`'s subtree, mirroring main layer `source`.
    struct InsideInstance {
        NodeId owner = 0;
        NodeId source = 0;
        friend bool operator==(const InsideInstance&, const InsideInstance&) = default;
    };

    std::variant<InstanceRoot, NestedInstance, Main, Set, InsideInstance> value;

    friend bool operator==(const LayerRole&, const LayerRole&) = default;
};

// The role of `layer`: a set, a main, an instance root, a nested instance's mirror or another
// instance layer, in that order of checks; none for a layer no scene holds or none of these.
std::optional<LayerRole> layer_role(const Components& components, const ComponentIndex& index,
                                    const Sources& sources, NodeId layer);

// Whether `start` is `target` or holds, at any depth, an instance showing it (by its main, a
// swap, a derived swap or an instance-swap value, its own or a nested instance's). Components are
// explored at most once each and no more after 2,000,000 have been visited.
bool reaches(const Components& components, const Sources& sources, NodeId start, NodeId target);

// The most components `reaches` explores.
inline constexpr std::size_t max_reached_components = 2'000'000;

// Whether scoped synchronisation may refresh `candidate`: a frame (held by the sources) that is
// not `excluded` and not an ancestor of `start`.
bool is_sync_candidate(const Sources& sources, NodeId candidate, NodeId excluded, NodeId start);

// A text of an instance at `scale` brought back to its main component's scale: the same value at
// scale 1 or when scaling changes nothing, else the value scaled by 1 / scale. The text model's
// refusal (a scale that is 0, negative or not finite gives no valid factor; a factor the text's
// sizes cannot take) is passed on, never dropped.
vorlin_text::error::TextResult<std::shared_ptr<const TextValue>> unscaled_text(
    const std::shared_ptr<const TextValue>& text, double scale);

}  // namespace vorlin_scene::components

// The common frame of component operations: what an operation works on, the label source captured
// for it, what the mirror refresh is asked, and the small lookups the operations share (the owner
// of a layer inside a main component, the containment search).
//
// Everything here is made for one operation on the thread that owns the model; only the capture
// counter is process-wide (atomic).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vorlin_scene/components/components.hpp"
#include "vorlin_scene/components/ops_error.hpp"
#include "vorlin_scene/components/sources.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_shell::components {

using vorlin_scene::ChangeStamp;
using vorlin_scene::components::ComponentIndex;
using vorlin_scene::components::Components;
using vorlin_scene::components::PropertyId;
using vorlin_scene::components::Sources;
using vorlin_scene::components::ops::ComponentError;
using vorlin_scene::node::NodeId;
using vorlin_scene::scene::Scene;

// The most steps a label follows from a mirroring layer to the layer it mirrors.
inline constexpr int label_chain_limit = 64;
// The most mains the containment search expands: the size bound of a scene.
inline constexpr std::size_t containment_limit = 2'000'000;

// The names component code gives layers during one edit, captured when the edit starts so that
// the operation reads one consistent table.
struct EditLabels {
    std::vector<NodeId> visited;
    std::map<NodeId, std::string> names;
    std::uint64_t capture = 0;  // from a process-wide counter starting at 1
    std::shared_ptr<const ComponentIndex> index;
    std::map<NodeId, std::string> foreign_names;

    // The explicit name, else the foreign scene's, else the label of the layer it mirrors.
    std::optional<std::string> label(NodeId id) const;
    // The lookup `Sources` reads names through; valid while this capture lives.
    vorlin_scene::components::sources::NameLookup lookup() const;
};

// The next value of the capture counter (the first capture of the process gets 1).
std::uint64_t next_capture();

// What one component operation works on inside the frame. The rule changes the scene and the
// working copy of the components only; it sets the new selection and its success wording.
struct ComponentEdit {
    Scene& scene;
    Components& working;
    const Sources& sources;
    const EditLabels& labels;
    std::vector<NodeId> selection;  // starts as the current selection
    std::string wording;            // the status message on success
};

// What the refresh of the instances that mirror changed mains is given.
struct MirrorRequest {
    const Scene* foreign = nullptr;         // the layers of mains kept from other pages
    std::optional<ChangeStamp> layout_mark;  // flows changed since here still need arranging
    std::optional<std::set<NodeId>> scope;   // none: every instance
    bool skip_check = false;                 // a layout hold is open: no full check
};

// One property of a component with the layers its variants bind to it.
struct DefinitionRow {
    std::string name;
    std::vector<std::pair<NodeId, int>> bound;  // layer and the field it drives: 0 text, 1 visible, 2 swap
    vorlin_scene::components::PropertyValue default_value;
    PropertyId id = 0;
    int kind = 0;  // 0 text, 1 boolean, 2 instance swap
};

// A layer's place inside a main component.
struct LayerOwner {
    std::vector<DefinitionRow> definitions;
    std::optional<PropertyId> text;
    std::optional<PropertyId> visible;
    std::optional<PropertyId> swap;
    std::map<PropertyId, PropertyId> follows;
    bool exposed = false;
    NodeId main = 0;
    NodeId component = 0;
};

// The definition rows of a component (a set or a main) in definition order.
std::vector<DefinitionRow> definition_rows(const Components& merged, const Sources& sources, NodeId component);
// The value a main shows for one of its properties; none for a property it does not define.
std::optional<vorlin_scene::components::PropertyValue> main_natural_value(const Components& merged,
                                                                          const Sources& sources, NodeId main,
                                                                          PropertyId property);
// Whether `container` is `target` or holds, at any depth, an instance that shows `target`.
bool contains_instance_of(const Sources& sources, const Components& merged, NodeId container, NodeId target);

}  // namespace vorlin_shell::components

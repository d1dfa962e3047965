// The mirror baseline: a copy of every mirrored layer's node record as it was when the
// components were last brought in line with the scene, which override detection compares the
// scene with. Retaken incrementally from the scene's change journal and the index's relisted
// layers.
//
// A MirrorBaseline is owned by the document model beside its components state and retaken on the
// model's thread; it reads the scene and the components.
#pragma once

#include <map>
#include <memory>

#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/components/components.hpp"
#include "vorlin_scene/components/properties.hpp"
#include "vorlin_scene/components/sources.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::components::overrides {

// A copy of the node record of every layer some instance's `layers` lists (instances ascending,
// each map ascending; an id met again keeps its first copy; ids the scene lacks skipped).
std::map<NodeId, scene::Node> baseline(const scene::Scene& scene, const Components& components);

// Whether any layer of the instance's `layers` differs from its snapshot in any node field
// (layers without a node or a snapshot skipped). A cheap pre-test: no main layer is read.
bool touched(const scene::Scene& scene, const Instance& instance, const std::map<NodeId, scene::Node>& baseline);

// Turns the edits made to the instance's layers since `baseline` into its size, overrides and
// property values (those of bound fields), field group by field group against what the layer
// would show without overrides; lengths are kept in the main's units. `instance` is the caller's
// own copy. Only layers that differ from their snapshot are read further. Fails only when the
// text model cannot bring an edited text back to the main's scale (InvalidDocument, Capacity for
// a text that is too long); the copy may then hold part of the work and is meant to be dropped.
vorlin_foundation::Result<void> detect(const Sources& sources, Instance& instance, const properties::BoundFields& bindings,
                                       const std::map<NodeId, scene::Node>& baseline);

// Writes one property value of the instance (`scope` Own) or of its nested instance at main-side
// `layer` (`scope` Nested), or removes it for no value; a nested map left empty goes too.
void set_value(Instance& instance, properties::Bound::Source scope, NodeId layer, PropertyId property,
               std::optional<PropertyValue> value);

}  // namespace vorlin_scene::components::overrides

namespace vorlin_scene::components {

class MirrorBaseline {
public:
    // Brings the baseline in line with the scene and the components: only the layers changed
    // since the last take and those whose listing in the index changed, or everything on the
    // first take or when the journal cannot answer. With VORLIN_COMPONENTS_CHECK set, the result
    // is compared with a fresh baseline.
    void retake(const scene::Scene& scene, const Components& components);

    ChangeStamp generation() const { return generation_; }
    const std::shared_ptr<const ComponentIndex>& index() const { return index_; }
    const std::map<NodeId, scene::Node>& nodes() const { return nodes_; }

private:
    ChangeStamp generation_;
    std::shared_ptr<const ComponentIndex> index_;
    std::map<NodeId, scene::Node> nodes_;
};

}  // namespace vorlin_scene::components

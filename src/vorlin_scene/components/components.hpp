// The components state that goes with a page's scene: main components, component sets,
// instances, property definitions and bindings, with the cached component index.
//
// A Components is a value: cheap to clone (five shared maps, the index shared), changed by
// copy-on-write; two states holding the same shared map hold equal maps. Any number of threads
// may read one state at once, and `index` may be called concurrently (one caller builds, the
// others wait and share it). Every change needs exclusive access; shared maps and records are
// copied before the first write, and a map or record is written in place only when its holder
// count, read with acquire ordering, says that copies on other threads have let go of it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/components/index.hpp"
#include "vorlin_scene/components/records.hpp"

namespace vorlin_scene::scene {
class Scene;
}

namespace vorlin_scene::components::sources {
class Sources;
}

namespace vorlin_scene::components {

using MainMap = std::map<NodeId, MainComponent>;
using SetMap = std::map<NodeId, ComponentSet>;
using DefinitionMap = std::map<NodeId, Definitions>;
using BindingMap = std::map<NodeId, Binding>;

class Components {
public:
    // Empty maps, no instances, an empty index cache.
    Components();

    // A state from read records; definitions and bindings start empty, the index cache empty.
    static Components from_parts(MainMap mains, SetMap sets, std::map<NodeId, Instance> instances);
    // The same state with new definitions and bindings; everything else, the cache included, kept.
    static Components with_properties(Components state, DefinitionMap definitions, BindingMap bindings);

    // ---- Reading ------------------------------------------------------------------------------

    const MainMap& mains() const { return *mains_; }
    const SetMap& sets() const { return *sets_; }
    const InstanceMap& instances() const { return *instances_; }
    const DefinitionMap& definitions_map() const { return *definitions_; }
    const BindingMap& bindings() const { return *bindings_; }

    bool is_main(NodeId id) const { return mains_->contains(id); }
    bool is_set(NodeId id) const { return sets_->contains(id); }
    const MainComponent* main(NodeId id) const;
    const ComponentSet* set(NodeId id) const;
    const Instance* instance(NodeId id) const;
    SharedInstance instance_record(NodeId id) const;
    // The definitions held by `holder`; empty when it has none.
    const Definitions& definitions(NodeId holder) const;
    const Binding* binding(NodeId layer) const;

    // The index of the instances as they are now: built on first use after a change, patched
    // from the previous one when few instances changed.
    std::shared_ptr<const ComponentIndex> index() const { return index_cache_.get(*instances_); }
    const IndexCache& index_cache() const { return index_cache_; }

    // Definitions or bindings present, or any instance with property values or nested values.
    bool has_properties() const;

    // The instances in one of the two states only, or in both with records that are neither the
    // same shared record nor equal (derived swaps are not compared), ascending.
    std::set<NodeId> differing_instances(const Components& other) const;
    // The differing instances with every layer their `layers` maps name in either state.
    std::set<NodeId> changed_instance_layers(const Components& other) const;
    // The current value of the field of `kind` on `layer`: 0 the text of a text layer, 1 whether
    // the layer is shown (its own hidden flag negated), 2 the component a nested instance shows
    // (through the index). None for a layer no scene holds, a layer without text, no component,
    // or another kind.
    std::optional<PropertyValue> field_value(const sources::Sources& sources, NodeId layer, int kind) const;
    // Every node id the state mentions, ascending.
    std::set<NodeId> referenced_ids() const;

    // ---- Changing -------------------------------------------------------------------------------

    // The hook a change of one instance runs first, so the index can be patched.
    void instance_entry_mut(NodeId id);
    // The record of `id` for change (hook run, record made unique), or null; the hook runs also
    // for an absent id.
    Instance* instance_mut(NodeId id);
    // The whole instance map for change: the index cache is discarded first.
    InstanceMap& instances_mut();
    // Stores a record under `id`, replacing one there (hook run first).
    void insert_instance(NodeId id, SharedInstance record);
    void insert_instance(NodeId id, Instance record);
    // Removes and returns the record (moved out when unshared, else a copy); none when absent.
    std::optional<Instance> remove_instance(NodeId id);
    // Writes the derived swaps of an existing instance without the hook: the index does not read
    // them. Answers false for an absent id.
    bool set_derived_swaps(NodeId id, std::map<NodeId, NodeId> swaps);

    MainMap& mains_mut();
    SetMap& sets_mut();
    DefinitionMap& definitions_mut();
    BindingMap& bindings_mut();

    // Paint ids of override paint parts through `map`; a paint id the map lacks loses its part.
    void remap_paints(const std::map<PaintId, PaintId>& map);

    // Forgets the built index and the patch base.
    void discard_index_cache() { index_cache_.discard(); }

    // ---- Whole-state operations -----------------------------------------------------------------

    // A clone with every entry of `part` laid over it (the cache discarded when the part has
    // instances).
    Components merged(const Components& part) const;
    // Removes every key `part` holds; true when each was present with a value equal to the part's.
    bool split_from(const Components& part);
    // The entries keyed by `ids`, moved out into a new state.
    Components extract(const std::set<NodeId>& ids);
    // A copy of the entries keyed by live nodes of `scene`, dead layer correspondences and empty
    // bindings dropped.
    Components retained(const scene::Scene& scene) const;
    // Whether the state fits `scene`: InvalidDocument, DuplicateId or HierarchyCycle, first rule
    // first.
    vorlin_foundation::Result<void> validate(const scene::Scene& scene) const;
    // Every node id renumbered through `renumber`; when two ids of one map meet, the entry with the
    // greater old id is kept.
    Components renumbered(const std::function<NodeId(NodeId)>& renumber) const;

private:
    vorlin_foundation::cow::Shared<MainMap> mains_;
    vorlin_foundation::cow::Shared<SetMap> sets_;
    vorlin_foundation::cow::Shared<InstanceMap> instances_;
    vorlin_foundation::cow::Shared<DefinitionMap> definitions_;
    vorlin_foundation::cow::Shared<BindingMap> bindings_;
    IndexCache index_cache_;
};

}  // namespace vorlin_scene::components

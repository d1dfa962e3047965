// The frame every component operation runs in: refusals, the working copy, one undo step with its
// components change, the mirror refresh and its scope; and the lookups component operations share.
#include <algorithm>
#include <atomic>
#include <fmt/format.h>

#include "vorlin_editing/structure_edit.hpp"
#include "vorlin_foundation/env.hpp"
#include "vorlin_scene/components/properties.hpp"
#include "vorlin_scene/components/queries.hpp"
#include "vorlin_shell/model.hpp"

namespace vorlin_shell::components {

namespace {

std::atomic<std::uint64_t> captures{0};

}  // namespace

std::uint64_t next_capture() { return captures.fetch_add(1, std::memory_order_relaxed) + 1; }

std::optional<std::string> EditLabels::label(NodeId id) const {
    NodeId at = id;
    for (int step = 0; step < label_chain_limit; ++step) {
        if (auto it = names.find(at); it != names.end()) return it->second;
        if (auto it = foreign_names.find(at); it != foreign_names.end()) return it->second;
        const auto claim = index ? index->owner(at) : std::nullopt;
        if (!claim || claim->main_layer == at) return std::nullopt;
        at = claim->main_layer;
    }
    return std::nullopt;
}

vorlin_scene::components::sources::NameLookup EditLabels::lookup() const {
    return [this](NodeId id) { return label(id); };
}

std::vector<DefinitionRow> definition_rows(const Components& merged, const Sources& sources, NodeId component) {
    using vorlin_scene::components::set_variants;
    const std::vector<NodeId> variants =
        merged.is_set(component) ? set_variants(merged, sources, component) : std::vector<NodeId>{component};
    std::vector<DefinitionRow> rows;
    for (const auto& definition : merged.definitions(component)) {
        DefinitionRow row;
        row.name = definition.name;
        row.id = definition.id;
        row.kind = static_cast<int>(definition.default_value.kind());
        for (NodeId variant : variants) {
            for (NodeId layer : vorlin_scene::components::subtree(sources, variant)) {
                const auto* binding = merged.binding(layer);
                if (!binding) continue;
                for (int field = 0; field < 3; ++field) {
                    if (binding->field(field) == definition.id) row.bound.emplace_back(layer, field);
                }
            }
        }
        if (!variants.empty()) {
            row.default_value = main_natural_value(merged, sources, variants.front(), definition.id)
                                    .value_or(definition.default_value);
        } else {
            row.default_value = definition.default_value;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<vorlin_scene::components::PropertyValue> main_natural_value(const Components& merged,
                                                                          const Sources& sources, NodeId main,
                                                                          PropertyId property) {
    const auto& definitions = vorlin_scene::components::properties::definitions_of(merged, sources, main);
    const auto definition = std::find_if(definitions.begin(), definitions.end(),
                                         [&](const auto& d) { return d.id == property; });
    if (definition == definitions.end()) return std::nullopt;
    const auto kind = definition->default_value.kind();
    for (NodeId layer : vorlin_scene::components::subtree(sources, main)) {
        const auto* binding = merged.binding(layer);
        if (!binding) continue;
        for (int field = 0; field < 3; ++field) {
            if (binding->field(field) != property) continue;
            auto value = merged.field_value(sources, layer, field);
            if (value && value->kind() == kind) return value;
        }
    }
    return definition->default_value;
}

bool contains_instance_of(const Sources& sources, const Components& merged, NodeId container, NodeId target) {
    if (container == target) return true;
    std::vector<NodeId> work{container};
    std::set<NodeId> visited;
    while (!work.empty()) {
        const NodeId main = work.back();
        work.pop_back();
        if (!visited.insert(main).second) continue;
        if (visited.size() > containment_limit) break;
        for (NodeId layer : vorlin_scene::components::subtree(sources, main)) {
            const auto* instance = merged.instance(layer);
            if (!instance) continue;
            std::vector<NodeId> shown{instance->main};
            for (const auto& [from, to] : instance->swaps) shown.push_back(to);
            for (const auto& [id, value] : instance->values) {
                if (auto swap = value.as_swap()) shown.push_back(*swap);
            }
            for (NodeId next : shown) {
                if (next == target) return true;
                if (!visited.contains(next)) work.push_back(next);
            }
        }
    }
    return false;
}

}  // namespace vorlin_shell::components

namespace vorlin_shell::model {

using ::vorlin_shell::components::ComponentEdit;
using ::vorlin_shell::components::EditLabels;
using ::vorlin_shell::components::LayerOwner;
using ::vorlin_shell::components::MirrorRequest;
using vorlin_editing::editor::Gesture;
using vorlin_foundation::ErrorKind;
using vorlin_scene::components::ops::ComponentError;
using vorlin_scene::scene::SceneSnapshot;

namespace {

// Adds the keys present in one map only, or in both with different values. Maps still shared by
// the two states are skipped whole.
template <class Map>
void add_differing_keys(const Map& a, const Map& b, std::set<NodeId>& out) {
    if (&a == &b) return;
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() || j != b.end()) {
        if (j == b.end() || (i != a.end() && i->first < j->first)) {
            out.insert((i++)->first);
        } else if (i == a.end() || j->first < i->first) {
            out.insert((j++)->first);
        } else {
            if (!(i->second == j->second)) out.insert(i->first);
            ++i;
            ++j;
        }
    }
}

std::string text_of(ErrorKind kind) { return error_text(Error(kind)); }

std::vector<NodeId> existing(const Scene& scene, const std::vector<NodeId>& ids) {
    std::vector<NodeId> kept;
    for (NodeId id : ids) {
        if (scene.find(id)) kept.push_back(id);
    }
    return kept;
}

}  // namespace

void Model::arrange_held() {
    if (services.arrange_held) services.arrange_held(*this);
}

EditLabels Model::capture_edit_labels() const {
    EditLabels labels;
    labels.names = names.names;
    labels.capture = ::vorlin_shell::components::next_capture();
    labels.index = component_index ? component_index : kept_components.index();
    labels.foreign_names = second_names;
    return labels;
}

std::expected<void, std::string> Model::component_edit(const ComponentRule& rule) {
    if (!held_texts.empty()) arrange_held();
    // Ends a text edit, refuses during a gesture with nothing changed, brings the timeline in step.
    if (auto begun = begin_edit(); !begun) return begun;
    const std::uint64_t generation_before = timeline.last_editor_count;
    const Components before = components;
    Components working = components.merged(held_apart);
    const EditLabels labels = capture_edit_labels();
    const auto lookup = labels.lookup();
    const vorlin_scene::components::Sources sources(scene, &library.scene, &lookup);

    if (auto fresh = editor.check_revision(scene); !fresh) return std::unexpected(error_text(fresh.error()));
    if (editor.gesture().kind() != Gesture::Kind::Idle) return std::unexpected(text_of(ErrorKind::UnsupportedBehavior));

    editor.end(scene);
    const SceneSnapshot mark = scene.snapshot();
    const std::vector<NodeId> selection_before = editor.selection();
    const std::optional<NodeId> focus_before = editor.scope();

    ComponentEdit edit{scene, working, sources, labels, selection_before, {}};
    auto applied = rule(edit);
    // Mains kept from other pages are edited on their own page: any change to them refuses.
    if (applied && !working.split_from(held_apart)) {
        applied = vorlin_scene::components::ops::refuse(ComponentError::Kind::MainOnOtherPage);
    }
    if (!applied) {
        if (scene.revision() != mark.revision) {
            if (vorlin_editing::structure_edit::revert(scene, mark)) editor.adopt_scene(scene);
        }
        return std::unexpected(applied.error().to_string());
    }

    editor.replace_selection(existing(scene, edit.selection));
    editor.record_structure(scene, mark, selection_before, focus_before);
    components = std::move(working);
    auto scope = component_edit_scope(before);
    finish_component_edit(before, generation_before, std::move(scope));
    // A refresh that failed keeps its sentence in the status: the success value alone says the
    // operation stood.
    if (!last_follow_failure) status = std::move(edit.wording);
    return {};
}

std::optional<std::set<NodeId>> Model::component_edit_scope(const Components& before) const {
    if (!scoped_components || !change_mark) return std::nullopt;
    const auto changed = scene.changed_since(*change_mark);
    if (!changed) return std::nullopt;
    std::set<NodeId> scope(changed->begin(), changed->end());
    const auto instances = before.differing_instances(components);
    scope.insert(instances.begin(), instances.end());
    add_differing_keys(before.mains(), components.mains(), scope);
    add_differing_keys(before.bindings(), components.bindings(), scope);
    // A changed set or definition list reaches every variant of its component.
    std::set<NodeId> holders;
    add_differing_keys(before.sets(), components.sets(), holders);
    add_differing_keys(before.definitions_map(), components.definitions_map(), holders);
    const vorlin_scene::components::Sources sources(scene, &library.scene);
    for (NodeId holder : holders) {
        scope.insert(holder);
        for (NodeId variant : vorlin_scene::components::set_variants(components, sources, holder)) scope.insert(variant);
    }
    return scope;
}

void Model::finish_component_edit(const Components& before, std::uint64_t generation_before,
                                  std::optional<std::set<NodeId>> scope) {
    // Read at every finish; present with any value, even empty, turns it on.
    const bool check = scope && vorlin_foundation::env::enabled("VORLIN_COMPONENTS_CHECK");
    sync_timeline();
    const std::uint64_t generation_after = timeline.last_editor_count;
    const auto revision = scene.revision();
    Components refresh = components;
    Components fallback = components;
    const bool skip = layout_holds != 0;
    const MirrorRequest request{&library.scene, layout_mark, std::move(scope), skip};

    const auto refreshed = [&]() -> std::expected<void, std::string> {
        if (auto fresh = editor.check_revision(scene); !fresh) return std::unexpected(error_text(fresh.error()));
        if (editor.gesture().kind() != Gesture::Kind::Idle) {
            return std::unexpected(text_of(ErrorKind::UnsupportedBehavior));
        }
        if (generation_after > generation_before) {
            // Widen the operation's own entry so that the edit and the refresh undo together.
            if (editor.undo_stack().empty()) return std::unexpected(text_of(ErrorKind::MissingId));
            const auto latest = editor.undo_stack().back();
            const SceneSnapshot mark = scene.snapshot();
            if (auto done = services.mirror_instances(*this, refresh, request); !done) {
                if (scene.revision() != mark.revision) {
                    if (vorlin_editing::structure_edit::revert(scene, mark)) editor.adopt_scene(scene);
                }
                return done;
            }
            if (scene.revision() == mark.revision) return {};
            auto changes = scene.changes_since_including(mark, {});
            if (!changes) {
                // Nothing can list what the refresh wrote, so it can neither join the entry nor be
                // taken back: the entry keeps the edit alone and the refresh counts as failed, so
                // that the next edit refreshes every instance again.
                editor.adopt_scene(scene);
                return std::unexpected(error_text(changes.error()));
            }
            editor.replace_newest(std::make_shared<const vorlin_editing::interaction::Change>(
                vorlin_editing::interaction::Change{latest->scope_before, latest->delta.then(*changes),
                                                    latest->selection_before}));
            editor.replace_selection(existing(scene, editor.selection()));
            // Pins the new revision; the alignment link of the replaced entry is let go.
            editor.adopt_scene(scene);
            return {};
        }
        // Only component records changed: the refresh records an entry of its own when it writes.
        editor.end(scene);
        const SceneSnapshot mark = scene.snapshot();
        const std::vector<NodeId> selection = editor.selection();
        const std::optional<NodeId> focus = editor.scope();
        if (auto done = services.mirror_instances(*this, refresh, request); !done) {
            if (scene.revision() != mark.revision) {
                if (vorlin_editing::structure_edit::revert(scene, mark)) editor.adopt_scene(scene);
            }
            return done;
        }
        editor.replace_selection(existing(scene, selection));
        editor.record_structure(scene, mark, selection, focus);
        return {};
    }();

    if (refreshed) {
        components = std::move(refresh);
        last_follow_failure.reset();
        if (check && !skip) services.check_mirrors(*this);
    } else {
        components = std::move(fallback);
        status = fmt::format("Instances could not follow their main components: {}", refreshed.error());
        last_follow_failure = refreshed.error();
    }

    sync_timeline();
    const ComponentsDelta delta = ComponentsDelta::between(before, components);
    if (!delta.is_empty()) {
        timeline::ModelChanges changes;
        changes.components = std::make_shared<const ComponentsDelta>(delta);
        if (timeline.last_editor_count > generation_before) {
            timeline::fold_into_last_step(timeline, std::move(changes), editor.selection());
        } else if (!delta.only_node_maps()) {
            timeline.redo.clear();
            timeline.page_redo.clear();
            timeline.undo.push_back(timeline::Stamped{
                timeline::ModelChangeStep{std::move(changes), editor.selection(), {}}, timeline.stamp});
        }
    }

    if (scene.revision() != revision) redraw = replan = true;

    if (refreshed) {
        if (check && recompute_derived()) vorlin_foundation::fatal("mirroring left derived swaps stale");
        refresh_mirrors();
    } else {
        recompute_derived();
        refresh_mirrors();
        change_mark.reset();
    }
}

std::optional<LayerOwner> Model::layer_owner(NodeId id) const {
    const Node* node = scene.find(id);
    if (!node || !node->parent()) return std::nullopt;
    const Components& merged = kept_components;
    const auto index = merged.index();
    const vorlin_scene::components::Sources sources(scene, &library.scene);
    std::optional<NodeId> main;
    for (auto at = node->parent().to_optional(); at;) {
        if (merged.is_main(*at)) {
            main = *at;
            break;
        }
        // A layer held inside an instance follows that instance, not the main around it.
        if (merged.instance(*at) || index->owns(*at)) return std::nullopt;
        const Node* up = scene.find(*at);
        if (!up) return std::nullopt;
        at = up->parent().to_optional();
    }
    if (!main) return std::nullopt;
    LayerOwner owner;
    owner.main = *main;
    owner.component = vorlin_scene::components::properties::property_holder(merged, sources, *main);
    if (const auto* binding = merged.binding(id)) {
        owner.text = binding->text;
        owner.visible = binding->visible;
        owner.swap = binding->swap;
        owner.follows = binding->exposed;
        owner.exposed = binding->exposed_flag != 0;
    }
    owner.definitions = ::vorlin_shell::components::definition_rows(merged, sources, owner.component);
    return owner;
}

std::shared_ptr<const vorlin_text::shaping::TextShaper> Model::shaper_handle() const {
    return text_state.services ? text_state.services->shaper : nullptr;
}

std::optional<std::pair<std::uint64_t, std::string>> Model::main_page(NodeId main) const {
    const auto it = library.origins.find(main);
    if (it == library.origins.end()) return std::nullopt;
    if (auto name = page_name_of(it->second)) return std::pair{it->second, std::string(*name)};
    return std::pair{it->second, fmt::format("Page {}", it->second)};
}

}  // namespace vorlin_shell::model

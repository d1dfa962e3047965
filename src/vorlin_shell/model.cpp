// The model's construction, the start of every document change, its edit cycle (outcomes, undo of
// editor and rename steps, variables restore) and the timeline kept in step with the editor.
#include "vorlin_shell/model.hpp"

#include <fmt/format.h>

#include <atomic>

#include "vorlin_shell/switches.hpp"

namespace vorlin_shell::model {

using vorlin_editing::editor::Gesture;
using vorlin_foundation::ErrorKind;
using timeline::Stamped;

namespace {
// Trivially destructible: it may be read while the process exits.
std::atomic<std::uint64_t> saved_stamps{1};
}  // namespace

std::uint64_t next_saved_stamp() { return saved_stamps.fetch_add(1); }

std::string error_text(const Error& error) { return error.to_string(); }

bool operator==(const FieldValue& a, const FieldValue& b) {
    if (a.value.index() != b.value.index()) return false;
    if (const auto* x = std::get_if<double>(&a.value)) {
        // Numbers compare by their 64 bits.
        const double y = std::get<double>(b.value);
        return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(y);
    }
    return a.value == b.value;
}

Services inert_services() {
    Services s;
    s.arrange_dragged = [](Model&, Point) {};
    s.plan_frame = [](Model&) -> std::expected<void, std::string> { return {}; };
    s.refresh_overlays = [](Model&) {};
    s.composing.budget = [](std::size_t, std::span<const DrawItem* const>) -> std::optional<composition::Budget> {
        return composition::Budget{};
    };
    s.composing.prepare = [](const composition::CompositionSource&, std::span<const DrawItem* const>,
                             const composition::Budget&) -> std::expected<composition::Prepared, std::string> {
        return composition::Prepared{};
    };
    s.follow = [](Model&, Variables&, FollowContext&, const std::optional<std::set<NodeId>>&) -> Result<bool> {
        return false;
    };
    s.follow_scope = [](Model&, const Variables&) -> std::optional<std::set<NodeId>> { return std::nullopt; };
    s.follow_parked_pages = [](Model&) {};
    s.sync_instances = [](Model&, std::uint64_t, Components) -> std::optional<std::string> { return std::nullopt; };
    s.save_document = [](Model&, const Services::SaveRequest&) -> std::expected<bool, std::string> {
        return std::unexpected(std::string("Saving is not available in this host"));
    };
    s.checkpoint = [](Model&, std::string_view) -> std::expected<void, std::string> { return {}; };
    s.decode_stored_page = pages::shelf::decode_page;
    s.sync_story_links = [](Model&) { return false; };
    s.end_text_edit = [](Model&) {};
    s.pen_remove_last = [](Model&) { return false; };
    s.detect_overrides = [](Model&) {};
    s.pen_finish = [](Model&) -> std::optional<std::string> { return std::nullopt; };
    s.end_path_edit = [](Model&) {};
    s.follow_shown_page = [](Model&) {};
    s.arrange_held = [](Model&) {};
    s.mirror_instances = [](Model&, Components&,
                            const ::vorlin_shell::components::MirrorRequest&) -> std::expected<void, std::string> {
        return {};
    };
    s.check_mirrors = [](Model&) {};
    return s;
}

Result<Model> Model::create(Scene scene, Camera camera, ModelSettings settings) {
    Model m;
    m.scene = std::move(scene);
    m.editor = Editor(settings.policy);
    m.editor.adopt_scene(m.scene);
    m.services = std::move(settings.services);
    auto navigation = Navigation::create(camera, {});
    if (!navigation) return std::unexpected(navigation.error());
    m.navigation = *navigation;
    m.camera = navigation->camera;
    const std::array<double, 4> whole{0.0, 0.0, m.camera.viewport.width, m.camera.viewport.height};
    m.view_record.regions = {whole, whole};
    m.text_styles = std::make_shared<const timeline::TextStyleLibrary>();
    m.saved.revision = m.scene.revision().value;
    m.saved.text_styles = m.text_styles;
    m.saved.stamp = next_saved_stamp();
    m.followed_revision = m.editor.step_count();
    m.scoped_components = switches::components_scoped();
    m.path = std::move(settings.path);
    pages::Slot first;
    first.name = "Page 1";
    first.id = m.page_id;
    m.shelf.slots.push_back(std::move(first));
    m.shelf.saved_pages = {{m.page_id, "Page 1"}};
    m.shelf.id_floor = m.scene.next_id();
    m.prepared_key = ++m.prepared_counter;
    // The constant contact policy is valid by construction.
    auto contacts = vorlin_input::contact::ContactSession::create(vorlin_input::contact::ContactPolicy{}, false);
    if (!contacts) vorlin_foundation::fatal("constant contact policy");
    m.contacts = *contacts;
    return m;
}

Model::~Model() {
    // Workers first, never waiting: the composer's channels, then the page list with its decoder,
    // then the verification handle.
    frame = FrameState{};
    composer.reset();
    background.reset();
    shelf.slots.clear();
    verifying.reset();
}

// ---- Edit cycle -----------------------------------------------------------------------------------

void Model::apply_outcome(const Result<DragOutcome>& outcome) {
    if (!outcome) {
        status = error_text(outcome.error());
        return;
    }
    switch (outcome->kind()) {
        case DragOutcome::Kind::Unchanged:
            return;
        case DragOutcome::Kind::Selected:
            redraw = replan = true;
            return;
        case DragOutcome::Kind::Applied:
            scene_changed();
            return;
        case DragOutcome::Kind::Pan: {
            const Point d = outcome->pan();
            const auto& policy = navigation.policy;
            if (policy.is_active()) {
                apply_navigation(vorlin_navigation::navigation::apply(
                                     policy, {navigation.offset.x + d.x, navigation.offset.y + d.y}, camera.zoom,
                                     camera.viewport.width, camera.viewport.height),
                                 true);
            } else {
                auto panned = camera.pan(d);
                if (!panned) {
                    apply_navigation(std::unexpected(panned.error()), true);
                } else {
                    apply_navigation(Navigation::create(*panned, policy), true);
                }
            }
            return;
        }
    }
}

void Model::apply_navigation(const Result<Navigation>& result, bool stop_animation) {
    if (!result) {
        status = error_text(result.error());
        return;
    }
    if (stop_animation) animation.animation.reset();
    if (*result == navigation && result->camera == camera) return;
    navigation = *result;
    camera = result->camera;
    redraw = replan = true;
}

void Model::sync_timeline() { timeline.sync(editor); }

std::expected<void, std::string> Model::begin_edit() {
    services.end_text_edit(*this);
    if (editor.gesture().kind() != Gesture::Kind::Idle) return std::unexpected(std::string(gesture_running));
    sync_timeline();
    return {};
}

Result<bool> Model::undo_step() {
    sync_timeline();
    const std::size_t held = editor.undo_stack().size();
    auto undone = editor.undo(scene);
    if (!undone) return undone;
    bool touched_components = false;
    if (editor.undo_stack().size() < held && !timeline.undo.empty() &&
        timeline.undo.back().kind() == Stamped::Kind::EditorStep) {
        Stamped entry = std::move(timeline.undo.back());
        timeline.undo.pop_back();
        --timeline.editor_entries;
        timeline.last_editor_count = editor.step_count();
        const auto& changes = std::get<std::optional<timeline::ModelChanges>>(entry.payload);
        if (changes) {
            for (auto it = changes->renames.rbegin(); it != changes->renames.rend(); ++it) {
                names.write(it->layer, it->name_before);
            }
            if (changes->components) {
                changes->components->apply(components, true);
                touched_components = true;
            }
            restore_variables(changes->variables, true);
            if (changes->text_styles) {
                text_styles = changes->text_styles->first;
                ++style_edits;
            }
        }
        timeline.redo.push_back(std::move(entry));
    }
    if (*undone) refresh_after_step(touched_components);
    return undone;
}

void Model::step_rename(bool undo) {
    const std::vector<NodeId> selection = editor.selection();
    auto& from = undo ? timeline.undo : timeline.redo;
    auto& to = undo ? timeline.redo : timeline.undo;
    if (from.empty() || from.back().kind() != Stamped::Kind::Rename) return;
    Stamped entry = std::move(from.back());
    from.pop_back();
    auto& rename = std::get<timeline::Rename>(entry.payload);
    if (undo) rename.selection_after = selection;
    names.write(rename.layer, undo ? rename.name_before : rename.name_after);
    std::vector<NodeId> keep;
    for (NodeId id : undo ? rename.selection_before : rename.selection_after) {
        if (scene.find(id)) keep.push_back(id);
    }
    to.push_back(std::move(entry));
    auto selected = editor.select(scene, keep);
    apply_outcome(selected ? Result<DragOutcome>(DragOutcome::Selected) : std::unexpected(selected.error()));
    placement_mark = false;
    status = undo ? "Rename undone" : "Rename redone";
}

void Model::restore_variables(const std::shared_ptr<const VariablesDelta>& delta, bool backwards) {
    if (!delta) return;
    if (auto applied = delta->apply(variables, backwards); !applied) {
        status = fmt::format("Variables could not be restored: {}", applied.error().to_string());
        return;
    }
    ++variables_generation;
    followed_revision = editor.step_count();
    services.follow_parked_pages(*this);
}

void Model::end_follow() {
    if (auto followed = editor.follow_active(scene, {}); !followed) status = error_text(followed.error());
}

std::optional<std::uint64_t> Model::last_step() const {
    if (editor.step_count() == 0) return std::nullopt;
    return editor.step_count() - 1;
}

void Model::record_delta(const VariablesDelta& delta, std::optional<std::uint64_t> since) {
    if (delta.empty()) return;
    sync_timeline();
    timeline::ModelChanges changes;
    changes.variables = std::make_shared<const VariablesDelta>(delta);
    if (since && editor.step_count() > *since) {
        timeline::fold_into_last_step(timeline, std::move(changes), editor.selection());
    } else {
        timeline.redo.clear();
        timeline.page_redo.clear();
        timeline.undo.push_back(
            Stamped{timeline::ModelChangeStep{std::move(changes), editor.selection(), {}}, timeline.stamp});
    }
}

void Model::set_world_rendering(std::uint8_t mode) {
    if (mode == world_mode) return;
    world_mode = mode;
    frame.items.clear();
    frame.composition.reset();
    frame.outline.reset();
    if (composer) composer->discard_in_flight();
}

}  // namespace vorlin_shell::model

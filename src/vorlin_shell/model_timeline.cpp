// Undo and redo over the timeline: the newest step of the editor, the renames, the model-only and
// export-settings steps and the page steps, ordered by their stamps; the refresh after a history
// step; and the operations that make export-settings and page steps.
#include <cstdlib>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/pages.hpp"

namespace vorlin_shell::model {

using timeline::Stamped;
using vorlin_editing::editor::Gesture;

namespace {

// Sets the history-replay flag for one scope.
class Replaying {
public:
    explicit Replaying(Model& m) : m_(m) { m_.replaying = true; }
    ~Replaying() { m_.replaying = false; }
    Replaying(const Replaying&) = delete;
    Replaying& operator=(const Replaying&) = delete;

private:
    Model& m_;
};

// Undoes (true) or redoes the newest page step; the caller has checked there is one.
void step_page(Model& m, bool undo) {
    auto& from = undo ? m.timeline.page_steps : m.timeline.page_redo;
    auto& to = undo ? m.timeline.page_redo : m.timeline.page_steps;
    ++m.timeline.pages_changed;
    auto [stamp, op] = std::move(from.back());
    from.pop_back();
    auto applied = pages::apply_page_change(m, op, undo);
    if (!applied) {
        m.status = applied.error();
    } else {
        ++m.timeline.page_step_count;
        to.emplace_back(stamp, std::move(*applied));
        m.status = undo ? "Page change undone" : "Page change redone";
    }
    m.refresh_components();
}

// Selects the layers of `ids` that still exist, in their order, as a selection outcome.
void select_remaining(Model& m, const std::vector<NodeId>& ids) {
    std::vector<NodeId> keep;
    for (NodeId id : ids) {
        if (m.scene.find(id)) keep.push_back(id);
    }
    auto selected = m.editor.select(m.scene, keep);
    m.apply_outcome(selected ? Result<DragOutcome>(DragOutcome::Selected) : std::unexpected(selected.error()));
}

}  // namespace

void Model::undo_move() {
    if (services.pen_remove_last(*this)) return;
    services.end_text_edit(*this);
    sync_timeline();
    const bool idle = editor.gesture().kind() == Gesture::Kind::Idle;
    if (idle) {
        const auto& pages = timeline.page_steps;
        if (!pages.empty() && (timeline.undo.empty() || pages.back().first > timeline.undo.back().stamp)) {
            step_page(*this, true);
            return;
        }
        if (!timeline.undo.empty()) {
            switch (timeline.undo.back().kind()) {
                case Stamped::Kind::Rename: step_rename(true); return;
                case Stamped::Kind::ModelChange: step_change(true); return;
                case Stamped::Kind::ExportSettings: step_export_settings(true); return;
                case Stamped::Kind::EditorStep: break;
            }
        }
    }
    // A scene step, or with a gesture in progress its cancel.
    Replaying replay(*this);
    auto undone = undo_step();
    if (!undone) {
        status = error_text(undone.error());
    } else if (*undone) {
        scene_changed();
    }
}

void Model::redo() {
    services.end_text_edit(*this);
    sync_timeline();
    const bool idle = editor.gesture().kind() == Gesture::Kind::Idle;
    const auto& pages = timeline.page_redo;
    if (idle && !pages.empty() && (timeline.redo.empty() || pages.back().first < timeline.redo.back().stamp)) {
        step_page(*this, false);
        return;
    }
    if (timeline.redo.empty()) return;
    switch (timeline.redo.back().kind()) {
        case Stamped::Kind::Rename:
            if (idle) step_rename(false);
            return;
        case Stamped::Kind::ModelChange:
            if (idle) step_change(false);
            return;
        case Stamped::Kind::ExportSettings:
            if (idle) step_export_settings(false);
            return;
        case Stamped::Kind::EditorStep: break;
    }
    const std::size_t depth = editor.undo_stack().size();
    auto redone = editor.redo(scene);
    bool touched_components = false;
    // The side parts go with the scene step only when the editor really took it.
    if (redone && editor.undo_stack().size() > depth) {
        Stamped entry = std::move(timeline.redo.back());
        timeline.redo.pop_back();
        if (const auto& changes = std::get<std::optional<timeline::ModelChanges>>(entry.payload)) {
            for (const auto& r : changes->renames) names.write(r.layer, r.name_after);
            if (changes->components) {
                changes->components->apply(components, false);
                touched_components = true;
            }
            restore_variables(changes->variables, false);
            if (changes->text_styles) {
                text_styles = changes->text_styles->second;
                ++style_edits;
            }
        }
        timeline.undo.push_back(std::move(entry));
        ++timeline.editor_entries;
        timeline.last_editor_count = editor.step_count();
    }
    {
        Replaying replay(*this);
        apply_outcome(redone ? Result<DragOutcome>(*redone ? DragOutcome::Applied : DragOutcome::Unchanged)
                             : std::unexpected(redone.error()));
    }
    if (redone && *redone) refresh_after_step(touched_components);
}

void Model::refresh_after_step(bool touched_components) {
    if (touched_components || !components_untouched()) {
        recompute_derived();
        refresh_components();
    } else if (std::getenv("VORLIN_COMPONENTS_CHECK") != nullptr) {
        // The shortcut is verified instead of taken: the full work must change nothing.
        const Components page_before = components;
        const Components merged_before = kept_components;
        recompute_derived();
        refresh_components();
        if (!ComponentsDelta::between(page_before, components).is_empty() ||
            !ComponentsDelta::between(merged_before, kept_components).is_empty()) {
            vorlin_foundation::fatal("a history step that touched no component changed what components derive");
        }
    }
    baseline_step = editor.step_count();
    change_mark = scene.change_stamp();
    redraw = replan = true;
}

void Model::step_change(bool undo) {
    const std::vector<NodeId> selection = editor.selection();
    auto& from = undo ? timeline.undo : timeline.redo;
    auto& to = undo ? timeline.redo : timeline.undo;
    if (from.empty() || from.back().kind() != Stamped::Kind::ModelChange) return;
    Stamped entry = std::move(from.back());
    from.pop_back();
    auto& step = std::get<timeline::ModelChangeStep>(entry.payload);
    if (undo) step.selection_after = selection;
    const timeline::ModelChanges& changes = step.changes;
    if (changes.components) changes.components->apply(components, undo);
    if (changes.text_styles) {
        text_styles = undo ? changes.text_styles->first : changes.text_styles->second;
        ++style_edits;
    }
    restore_variables(changes.variables, undo);
    if (undo) {
        for (auto it = changes.renames.rbegin(); it != changes.renames.rend(); ++it) names.write(it->layer, it->name_before);
    } else {
        for (const auto& r : changes.renames) names.write(r.layer, r.name_after);
    }
    const std::vector<NodeId> chosen = undo ? step.selection_before : step.selection_after;
    to.push_back(std::move(entry));
    select_remaining(*this, chosen);
    placement_mark = false;
    recompute_derived();
    refresh_mirrors();
    status = undo ? "Change undone" : "Change redone";
}

void Model::step_export_settings(bool undo) {
    const std::vector<NodeId> selection = editor.selection();
    auto& from = undo ? timeline.undo : timeline.redo;
    auto& to = undo ? timeline.redo : timeline.undo;
    if (from.empty() || from.back().kind() != Stamped::Kind::ExportSettings) return;
    Stamped entry = std::move(from.back());
    from.pop_back();
    auto& step = std::get<timeline::ExportSettingsStep>(entry.payload);
    if (undo) step.selection_after = selection;
    timeline::apply_export_side(step.change, export_settings, undo);
    const std::vector<NodeId> chosen = undo ? step.selection_before : step.selection_after;
    to.push_back(std::move(entry));
    select_remaining(*this, chosen);
    placement_mark = false;
    status = undo ? "Export settings change undone" : "Export settings change redone";
}

std::expected<void, std::string> Model::set_export_settings(timeline::ExportSettingsChange change) {
    if (auto begun = begin_edit(); !begun) return begun;
    timeline::apply_export_side(change, export_settings, false);
    timeline.redo.clear();
    timeline.page_redo.clear();
    timeline.undo.push_back(
        Stamped{timeline::ExportSettingsStep{std::move(change), editor.selection(), {}}, timeline.stamp});
    placement_mark = false;
    return {};
}

}  // namespace vorlin_shell::model

// Timeline records: keeping step with the editor, pushing renames and folding model-side changes.
#include "vorlin_shell/timeline.hpp"

#include <algorithm>

namespace vorlin_shell::timeline {

void apply_export_side(const ExportSettingsChange& change, ExportSettingsMap& map, bool backwards) {
    for (const auto& [layer, settings] : backwards ? change.before : change.after) {
        if (settings.empty()) {
            map.erase(layer);
        } else {
            map.insert_or_assign(layer, settings);
        }
    }
}

void Timeline::restart(const vorlin_editing::editor::Editor& editor) {
    undo.clear();
    redo.clear();
    editor_entries = 0;
    last_editor_count = editor.step_count();
}

void Timeline::sync(const vorlin_editing::editor::Editor& editor) {
    ++clock;
    stamp = clock;
    const std::uint64_t count = editor.step_count();
    const std::size_t held = editor.undo_stack().size();
    std::uint64_t made = 0;
    if (count < last_editor_count) {
        // The editor's history was replaced: the timeline starts again, counting what it holds now.
        // Page steps are not the editor's and stay.
        undo.clear();
        redo.clear();
        editor_entries = 0;
        unlimited = false;
        made = count;
    } else {
        made = count - last_editor_count;
    }
    if (made > 0) {
        const std::uint64_t kept = std::min<std::uint64_t>(made, held);
        redo.clear();
        for (std::uint64_t i = 0; i < kept; ++i) undo.push_back(Stamped::editor_step(stamp));
        editor_entries += kept;
        page_redo.clear();
    }
    last_editor_count = count;
    // The editor's history dropped its oldest steps: drop as many of the oldest editor entries. What
    // such a step changed beside the scene stays undoable as a model-only step of the same stamp;
    // dropping it would let older model steps be undone and redone across it to states that never
    // existed.
    if (editor_entries > held) {
        std::size_t excess = editor_entries - held;
        std::erase_if(undo, [&](Stamped& s) {
            if (excess == 0 || s.kind() != Stamped::Kind::EditorStep) return false;
            --excess;
            auto& changes = std::get<std::optional<ModelChanges>>(s.payload);
            if (!changes) return true;
            s.payload = ModelChangeStep{std::move(*changes), {}, {}};
            return false;
        });
        editor_entries = held;
    }
}

void push_rename_step(Timeline& timeline, Rename rename) {
    timeline.redo.clear();
    timeline.undo.push_back(Stamped{std::move(rename), timeline.stamp});
    if (timeline.unlimited) return;
    const auto renames = std::count_if(timeline.undo.begin(), timeline.undo.end(),
                                       [](const Stamped& s) { return s.kind() == Stamped::Kind::Rename; });
    if (static_cast<std::size_t>(renames) > step_limit) {
        auto oldest = std::find_if(timeline.undo.begin(), timeline.undo.end(),
                                   [](const Stamped& s) { return s.kind() == Stamped::Kind::Rename; });
        timeline.undo.erase(oldest);
    }
}

void fold_into_last_step(Timeline& timeline, ModelChanges changes, std::vector<NodeId> selection) {
    // A change folded into an older step is still a new edit: what was undone before it cannot be
    // redone over it.
    timeline.redo.clear();
    timeline.page_redo.clear();
    if (!timeline.undo.empty() && timeline.undo.back().kind() == Stamped::Kind::EditorStep) {
        auto& held = std::get<std::optional<ModelChanges>>(timeline.undo.back().payload);
        if (!held) {
            held = std::move(changes);
            return;
        }
        for (auto& r : changes.renames) held->renames.push_back(std::move(r));
        if (held->components && changes.components) {
            held->components = std::make_shared<const ComponentsDelta>(held->components->then(*changes.components));
        } else if (changes.components) {
            held->components = std::move(changes.components);
        }
        if (held->text_styles && changes.text_styles) {
            held->text_styles->second = std::move(changes.text_styles->second);
        } else if (changes.text_styles) {
            held->text_styles = std::move(changes.text_styles);
        }
        if (held->variables && changes.variables) {
            held->variables = std::make_shared<const VariablesDelta>(held->variables->then(*changes.variables));
        } else if (changes.variables) {
            held->variables = std::move(changes.variables);
        }
        return;
    }
    timeline.undo.push_back(Stamped{ModelChangeStep{std::move(changes), std::move(selection), {}}, timeline.stamp});
}

}  // namespace vorlin_shell::timeline

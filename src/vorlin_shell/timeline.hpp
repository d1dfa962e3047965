// The model's timeline beside the editor's history: one entry per editor step (which may carry the
// model-side changes made with it), entries for renames, model-only changes and export-settings
// changes, and the separate page steps, all ordered by one logical clock so that undo always takes
// back the newest step.
//
// Owned by the model and used on its thread. Deltas and text style libraries are shared by
// reference count between entries and never changed in place.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vorlin_document/exports.hpp"
#include "vorlin_editing/editor.hpp"
#include "vorlin_scene/components/delta.hpp"
#include "vorlin_text/library.hpp"
#include "vorlin_variables/delta.hpp"

namespace vorlin_shell::timeline {

using vorlin_scene::components::ComponentsDelta;
using vorlin_scene::node::NodeId;
using vorlin_text::library::TextStyleLibrary;
using vorlin_variables::delta::VariablesDelta;

// The most rename entries and page steps kept, unless the timeline is unlimited.
inline constexpr std::size_t step_limit = 256;

using vorlin_document::exports::ExportSetting;
using ExportSettingsMap = vorlin_document::exports::ExportMap;
using ExportSide = std::vector<std::pair<NodeId, std::vector<ExportSetting>>>;

// The two sides of an export-settings change.
struct ExportSettingsChange {
    ExportSide before;
    ExportSide after;
};

// Applies one side (before when backwards) in its order: a non-empty list replaces or inserts the
// layer's settings, an empty list removes the layer.
void apply_export_side(const ExportSettingsChange& change, ExportSettingsMap& map, bool backwards);

struct Rename {
    std::vector<NodeId> selection_before;
    std::vector<NodeId> selection_after;
    std::optional<std::string> name_before;
    std::optional<std::string> name_after;
    NodeId layer = 0;
};

using SharedTextStyles = std::shared_ptr<const TextStyleLibrary>;

struct ModelChanges {
    std::vector<Rename> renames;
    std::shared_ptr<const ComponentsDelta> components;
    std::optional<std::pair<SharedTextStyles, SharedTextStyles>> text_styles;
    std::shared_ptr<const VariablesDelta> variables;
};

struct ModelChangeStep {
    ModelChanges changes;
    std::vector<NodeId> selection_before;
    std::vector<NodeId> selection_after;
};

struct ExportSettingsStep {
    ExportSettingsChange change;
    std::vector<NodeId> selection_before;
    std::vector<NodeId> selection_after;
};

struct Stamped {
    enum class Kind : std::uint8_t { EditorStep = 0, Rename = 1, ModelChange = 2, ExportSettings = 3 };

    // By kind: optional ModelChanges, a Rename, a ModelChangeStep, an ExportSettingsStep.
    std::variant<std::optional<ModelChanges>, Rename, ModelChangeStep, ExportSettingsStep> payload;
    std::uint64_t stamp = 0;

    Kind kind() const { return static_cast<Kind>(payload.index()); }
    static Stamped editor_step(std::uint64_t stamp) { return {std::optional<ModelChanges>(), stamp}; }
};

// What a page step holds; defined with the page operations of the model.
struct PageChange;

// A page step: its kind and what undoing and redoing it need, shared between the two lists.
struct PageOp {
    enum class Kind : std::uint8_t { Added = 0, Renamed = 1, Moved = 2, Deleted = 3, LayersMoved = 4 };
    Kind kind = Kind::Added;
    std::shared_ptr<const PageChange> change;
};

struct Timeline {
    std::vector<Stamped> undo;  // oldest first
    std::vector<Stamped> redo;  // the entry to redo next last
    std::size_t editor_entries = 0;
    std::uint64_t last_editor_count = 0;
    std::uint64_t stamp = 0;
    bool unlimited = false;
    std::vector<std::pair<std::uint64_t, PageOp>> page_steps;
    std::vector<std::pair<std::uint64_t, PageOp>> page_redo;
    std::uint64_t clock = 0;
    std::uint64_t page_step_count = 0;
    std::uint64_t pages_changed = 0;

    // Brings the timeline in step with the editor (see the model's sync_timeline).
    void sync(const vorlin_editing::editor::Editor& editor);
    // The editor starts over (reset on a new scene): no entries remain, and its steps so far are
    // counted as seen.
    void restart(const vorlin_editing::editor::Editor& editor);
};

void push_rename_step(Timeline& timeline, Rename rename);
void fold_into_last_step(Timeline& timeline, ModelChanges changes, std::vector<NodeId> selection);

}  // namespace vorlin_shell::timeline

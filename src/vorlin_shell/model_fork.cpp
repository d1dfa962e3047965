// Copies of the document model for work that must not hold up the window: agent jobs, background
// exports and saves, previews and shots of single pages. A copy is a complete model marked as a
// copy, so it never writes the document's file. Made on the thread that owns the source; the copy
// then belongs to whoever receives it.
#include <mutex>
#include <shared_mutex>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/pages.hpp"

namespace vorlin_shell::model {

using pages::Slot;
using timeline::PageChange;
using timeline::PageOp;
using vorlin_editing::editor::Gesture;

namespace {

// A slot for a copy. The page cache gets no entry from the source: the cache is keyed by the
// scene's revision, which the copy and the source each advance on their own from the same value,
// so a shared entry could hand one of them the other's encoding.
Slot copy_slot(const Slot& slot) {
    Slot out;
    out.prepared = slot.prepared;
    if (slot.shelved) out.shelved = slot.shelved->clone();
    out.name = slot.name;
    out.id = slot.id;
    return out;
}

// A page step whose removed page is the copy's own: undoing it moves the page out of the record.
PageOp copy_page_op(const PageOp& op) {
    if (!op.change || !op.change->contents) return op;
    auto change = std::make_shared<PageChange>(*op.change);
    change->contents = std::make_shared<pages::shelf::Shelved>(op.change->contents->clone());
    return PageOp{op.kind, std::move(change)};
}

using PageSteps = std::vector<std::pair<std::uint64_t, PageOp>>;

PageSteps copy_page_steps(const PageSteps& steps) {
    PageSteps out;
    out.reserve(steps.size());
    for (const auto& [stamp, op] : steps) out.emplace_back(stamp, copy_page_op(op));
    return out;
}

// Whether a text box of any page is continued by another box. A page kept as read answers from its
// summary, which tells only of stories reaching other pages: a story inside such a page stays
// inside it and no copy of other pages needs it.
bool has_linked_stories(const Model& m) {
    if (m.scene.paints().any_continues() || !m.text_state.continued_elsewhere.empty()) return true;
    for (const Slot& slot : m.shelf.slots) {
        if (!slot.shelved) continue;
        if (const auto* parts = slot.shelved->parts_if_decoded()) {
            if (parts->scene.paints().any_continues()) return true;
        } else if (slot.shelved->stored() && slot.shelved->stored()->summary.links_pages) {
            return true;
        }
    }
    return false;
}

// Everything but the pages and the two timelines, which the two kinds of copy take differently.
// Parts the copy takes fresh are left as a new model has them.
void copy_common(const Model& from, Model& to) {
    to.scene = vorlin_scene::scene::clone_scene(from.scene);
    to.editor = from.editor.clone();
    to.services = from.services;
    to.status = from.status;
    to.forked = true;
    to.outside_mark = from.outside_mark;
    to.camera = from.camera;
    to.navigation = from.navigation;
    to.contacts = from.contacts;
    to.wheel_zoom_rate = from.wheel_zoom_rate;
    to.wheel_step_bound = from.wheel_step_bound;
    to.view_settings = from.view_settings;
    to.view_record.regions = from.view_record.regions;
    to.flows_settled_at = from.flows_settled_at;
    to.wrap_parents = from.wrap_parents;
    to.threads_refit = from.threads_refit;
    to.connector_state = from.connector_state;
    to.connector_state.hold = false;

    to.names = from.names;
    to.second_names = from.second_names;
    to.components = from.components;
    to.held_apart = from.held_apart;
    to.kept_components = from.kept_components;
    to.component_index = from.component_index;
    to.library.scene = vorlin_scene::scene::clone_scene(from.library.scene);
    to.library.components = from.library.components;
    to.library.names = from.library.names;
    to.library.origins = from.library.origins;
    to.mirror_baseline = from.mirror_baseline;
    to.baseline_step = from.baseline_step;
    to.components_generation = from.components_generation;
    to.change_mark = from.change_mark;
    // Owed work on the document's content, not answers to keep: the copy does it as the source would.
    to.follow_pending = from.follow_pending;
    to.held_texts = from.held_texts;
    to.layout_mark = from.layout_mark;
    to.variables = from.variables;
    to.variables_generation = from.variables_generation;
    to.followed_revision = from.followed_revision;
    to.suspended = from.suspended;
    to.scoped_components = from.scoped_components;
    to.world_mode = from.world_mode;
    to.text_styles = from.text_styles;
    to.export_settings = from.export_settings;
    to.extensions = from.extensions;
    to.images = from.images;
    to.page_id = from.page_id;
    to.prepared_key = from.prepared_key;
    to.prepared_counter = from.prepared_counter;

    to.path = from.path;
    to.read_only = from.read_only;
    to.version_found = from.version_found;
    to.version_read = from.version_read;
    to.lacks_page_summaries = from.lacks_page_summaries;
    to.history = from.history;
    to.features = from.features;
    to.features_opened = from.features_opened;
    to.metadata = from.metadata;
    to.metadata_opened = from.metadata_opened;
    to.saved = from.saved;
    {
        std::shared_lock lock(from.previews->lock);
        to.previews->previews = from.previews->previews;
    }
    to.components_saved = from.components_saved;
    to.variables_saved = from.variables_saved;

    to.text_state.services = from.text_state.services;
    to.text_state.kept = text::copy_kept(*from.text_state.kept);
    to.text_state.continued_elsewhere = from.text_state.continued_elsewhere;
    to.text_state.text_generation = from.text_state.text_generation;
    to.text_state.layout_generation = from.text_state.layout_generation;
    to.export_service = from.export_service;

    to.history_changed = from.history_changed;
    to.last_save_ticket = from.last_save_ticket;
    to.author = from.author;
    to.history_time = from.history_time;
    to.page_changes = from.page_changes;
    to.page_switches = from.page_switches;
    to.style_edits = from.style_edits;
    to.observed_operations = from.observed_operations;
    to.saved_baselines = from.saved_baselines;
    to.observed_position = from.observed_position;
    to.continuing = from.continuing;
    to.saved_page_list = from.saved_page_list;

    // The page bookkeeping; the slots are the caller's.
    to.shelf.next_page_id = from.shelf.next_page_id;
    to.shelf.saved_pages = from.shelf.saved_pages;
    to.shelf.background_decoded = from.shelf.background_decoded;
    to.shelf.decode_log = from.shelf.decode_log;
    to.shelf.shown_serial = from.shelf.shown_serial;
    to.shelf.id_floor = from.shelf.id_floor;
    to.shelf.touches = from.shelf.touches;
}

// Flows that component edits left to be arranged are arranged in the copy, as a step of its own.
void arrange_held_flows(Model& copy) {
    if (copy.held_texts.empty()) return;
    copy.arrange_held();
    copy.sync_timeline();
}

}  // namespace

Model Model::document_copy() const {
    Model copy;
    copy.shelf.slots.reserve(shelf.slots.size());
    for (const Slot& slot : shelf.slots) copy.shelf.slots.push_back(copy_slot(slot));
    copy.timeline = timeline;
    copy.timeline.page_steps = copy_page_steps(timeline.page_steps);
    copy.timeline.page_redo = copy_page_steps(timeline.page_redo);
    copy_common(*this, copy);
    arrange_held_flows(copy);
    return copy;
}

std::optional<Model> Model::page_copy(std::uint64_t id) const {
    // Pen drawing, point editing and gradient handles have no drags of their own in this model.
    if (editor.gesture().kind() != Gesture::Kind::Idle || text_state.session) return std::nullopt;
    if (!shelf.index_of(id)) return std::nullopt;
    if (has_linked_stories(*this)) return document_copy();

    Model copy;
    for (const Slot& slot : shelf.slots) {
        if (slot.id == page_id || slot.id == id) copy.shelf.slots.push_back(copy_slot(slot));
    }
    // No timelines: the editor's steps so far have no entries.
    copy.timeline.last_editor_count = editor.step_count();
    copy.timeline.clock = timeline.clock;
    copy.timeline.stamp = timeline.stamp;
    copy.timeline.page_step_count = timeline.page_step_count;
    copy.timeline.pages_changed = timeline.pages_changed;
    copy.timeline.unlimited = timeline.unlimited;
    copy_common(*this, copy);
    // The editor's steps are the scene half of the step timeline: without the model half an undo
    // would take back only the scene and leave nothing to redo.
    copy.editor.drop_history();
    arrange_held_flows(copy);
    return copy;
}

}  // namespace vorlin_shell::model

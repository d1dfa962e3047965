// Background saves landing in the live model: the document mark, the test whether the document
// moved since one, taking a save's outcome in, and marking pages saved.
#include "vorlin_shell/saving.hpp"

namespace vorlin_shell::model {

namespace {

bool same_styles(const std::shared_ptr<const timeline::TextStyleLibrary>& a,
                 const std::shared_ptr<const timeline::TextStyleLibrary>& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

}  // namespace

std::vector<std::pair<std::uint64_t, std::string>> Model::page_names() const {
    std::vector<std::pair<std::uint64_t, std::string>> list;
    list.reserve(shelf.slots.size());
    for (const auto& slot : shelf.slots) list.emplace_back(slot.id, slot.name);
    return list;
}

saving::DocumentMark Model::document_mark() const {
    saving::DocumentMark mark;
    mark.camera = camera;
    mark.navigation = navigation;
    mark.selection = editor.selection();
    mark.pages = page_names();
    mark.behaviour = features;
    mark.components = components;
    mark.export_settings = export_settings;
    mark.names = names.names;
    mark.text_styles = text_styles;
    mark.extensions = extensions;
    mark.scene_identity = scene.identity();
    mark.scene_revision = scene.revision().value;
    mark.active_page = page_id;
    mark.page_changes = page_changes;
    mark.page_switches = page_switches;
    mark.style_edits = style_edits;
    mark.variables_generation = variables_generation;
    mark.image_count = images.images().size();
    mark.version_count = history.versions.size();
    mark.observed_operations = observed_operations;
    mark.history_sequence = history.next_seq;
    mark.saved_state_count = history.saved.size();
    mark.saved_revision = saved.revision;
    mark.history_changed = history_changed;
    return mark;
}

bool Model::moved_from(const saving::DocumentMark& mark) const {
    if (!same_styles(text_styles, mark.text_styles)) return true;
    if (scene.identity() != mark.scene_identity) return true;
    if (page_id != mark.active_page) return true;
    if (page_changes != mark.page_changes) return true;
    if (page_switches != mark.page_switches) return true;
    if (style_edits != mark.style_edits) return true;
    if (images.images().size() != mark.image_count) return true;
    if (history.versions.size() != mark.version_count) return true;
    if (observed_operations != mark.observed_operations) return true;
    // An edit that reached no observed operation still changes the scene or the variables: such
    // an edit made during a save must stay unsaved.
    if (scene.revision().value != mark.scene_revision) return true;
    if (variables_generation != mark.variables_generation) return true;
    if (page_names() != mark.pages) return true;
    if (export_settings != mark.export_settings) return true;
    if (names.names != mark.names) return true;
    if (!ComponentsDelta::between(mark.components, components).is_empty()) return true;
    if (features != mark.behaviour) return true;
    if (!(extensions == mark.extensions)) return true;
    return false;
}

std::expected<bool, std::string> Model::finish_save(saving::SaveOutcome& outcome) {
    if (!outcome.copy) vorlin_foundation::fatal("a background save's outcome without its copy");
    Model& copy = *outcome.copy;
    if (outcome.result == 2) {
        status = copy.status;
        return std::unexpected(copy.status);
    }
    if (outcome.result == 1) return false;
    // An older save that finished after a newer one changes nothing.
    if (last_save_ticket && *last_save_ticket > outcome.ticket.value) return false;
    last_save_ticket = outcome.ticket.value;
    const bool moved = moved_from(outcome.mark);

    if (!copy.history.saved.empty()) {
        const vorlin_history::Key key = copy.history.saved.back().key;
        if (copy.history.blobs.contains(key)) {
            // The state and everything it references, in ascending key order.
            for (const auto& reached : copy.history.reached({key})) {
                const auto blob = copy.history.blobs.find(reached);
                if (blob != copy.history.blobs.end()) history.store(reached, blob->second);
            }
            const vorlin_history::Author who =
                copy.author ? *copy.author : vorlin_history::Author::person(vorlin_history::clip("you"));
            // A history that refuses the checkpoint simply lacks it.
            (void)history.checkpoint(key, who, copy.history_time, "Saved", copy.page_id);
        }
    }

    if (!moved) {
        // The copy's baseline is the content it wrote, which is this model's content.
        std::swap(saved, copy.saved);
        history_changed = false;
        mark_pages_saved();
    }
    status = copy.status;
    return !moved;
}

void Model::mark_pages_saved() {
    ++saved_baselines;
    // Hidden pages changed since the last save take new baselines; pages still kept as read are
    // as saved already.
    shelf.mark_saved();
    saved_page_list = page_names();
}

}  // namespace vorlin_shell::model

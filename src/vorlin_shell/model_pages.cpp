// The document's pages on the model: the page list, adding, deleting, renaming, moving and showing
// pages, the switching core that parks the page showing with its prepared drawing, what parked
// pages answer without being shown, the views the encoder writes, and installing the pages of an
// opened document.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "vorlin_document/pages_chunk.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/pages.hpp"
#include "vorlin_shell/switches.hpp"

namespace vorlin_shell::model {

using pages::PageInfo;
using pages::Slot;
using pages::shelf::PageParts;
using pages::shelf::ParkedLayouts;
using pages::shelf::PlannedFor;
using pages::shelf::Shelved;
using timeline::PageChange;
using timeline::PageOp;
using vorlin_editing::editor::Gesture;
using vorlin_scene::ChangeStamp;

namespace {

std::string unknown_page(std::uint64_t id) { return fmt::format("Unknown page {}", id); }

// The durations of the switch's phases, for the trace line.
class PhaseClock {
public:
    explicit PhaseClock(bool on) : on_(on), last_(std::chrono::steady_clock::now()) {}
    void mark(const char* phase) {
        if (!on_) return;
        const auto now = std::chrono::steady_clock::now();
        line_ += fmt::format(" {} {:.3f}", phase, std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    }
    void print() const {
        if (!on_) return;
        const std::string out = "edit-trace switch-page" + line_ + "\n";
        std::fputs(out.c_str(), stderr);
    }

private:
    bool on_;
    std::chrono::steady_clock::time_point last_;
    std::string line_;
};

// What stands in for the scene and tables of a page kept as read in its view. Never destroyed:
// encoders on other threads may still read it while the process exits.
struct EmptyPage {
    Scene scene;
    Components components;
    std::map<NodeId, std::string> names;
    timeline::ExportSettingsMap exports;
};

const EmptyPage& empty_page() {
    static const EmptyPage* page = new EmptyPage();
    return *page;
}

// One past the largest id a parked page uses.
std::uint64_t parked_next_id(const Shelved& shelved) {
    if (const PageParts* parts = shelved.parts_if_decoded()) return parts->scene.next_id();
    if (!shelved.stored()) return 1;
    const auto& summary = shelved.stored()->summary;
    std::uint64_t next = std::max<std::uint64_t>(summary.next_id, summary.max_used + 1);
    if (!summary.ids.empty()) next = std::max(next, summary.ids.back() + 1);
    return next;
}

bool holds_components(const Components& c) {
    return !c.mains().empty() || !c.sets().empty() || !c.instances().empty() || !c.definitions_map().empty() ||
           !c.bindings().empty();
}

bool parked_holds(const Shelved& shelved, NodeId id) {
    if (const PageParts* parts = shelved.parts_if_decoded()) return parts->scene.find(id) != nullptr;
    if (!shelved.stored()) return false;
    const auto& ids = shelved.stored()->summary.ids;
    return std::binary_search(ids.begin(), ids.end(), id);
}

}  // namespace

// ---- The page list --------------------------------------------------------------------------------

std::optional<std::string_view> Model::page_name_of(std::uint64_t id) const {
    const auto at = shelf.index_of(id);
    if (!at) return std::nullopt;
    return std::string_view(shelf.slots[*at].name);
}

std::vector<PageInfo> Model::page_list() const {
    std::vector<PageInfo> out;
    out.reserve(shelf.slots.size());
    for (const Slot& slot : shelf.slots) {
        PageInfo info{slot.name, slot.id, 0, 0, !slot.shelved};
        if (!slot.shelved) {
            info.layers = scene.node_count();
            info.revision = scene.revision().value;
        } else if (const PageParts* parts = slot.shelved->parts_if_decoded()) {
            info.layers = parts->scene.node_count();
            info.revision = parts->scene.revision().value;
        } else if (slot.shelved->stored()) {
            info.layers = slot.shelved->stored()->summary.ids.size();
        }
        out.push_back(std::move(info));
    }
    return out;
}

void Model::raise_id_floor() {
    std::uint64_t floor = std::max(shelf.id_floor, scene.next_id());
    for (const Slot& slot : shelf.slots) {
        if (slot.shelved) floor = std::max(floor, parked_next_id(*slot.shelved));
    }
    shelf.id_floor = floor;
    scene.raise_next_id(floor);
}

// ---- Page operations ------------------------------------------------------------------------------

std::expected<std::uint64_t, std::string> Model::add_page(std::optional<std::string_view> name) {
    shelf.touch();
    if (auto begun = begin_edit(); !begun) return std::unexpected(begun.error());
    if (shelf.slots.size() >= pages::max_pages) {
        return std::unexpected(fmt::format("A document holds at most {} pages", pages::max_pages));
    }
    std::string chosen;
    if (name) {
        auto checked = pages::page_name(*name);
        if (!checked) return std::unexpected(checked.error());
        chosen = std::move(*checked);
    } else {
        chosen = pages::default_page_name(shelf);
    }
    auto page_camera = Camera::create(0.0, 0.0, 1.0, camera.viewport.width, camera.viewport.height);
    if (!page_camera) return std::unexpected(error_text(page_camera.error()));
    auto empty = Scene::from_nodes({});
    if (!empty) return std::unexpected(error_text(empty.error()));

    const std::uint64_t id = shelf.next_page_id++;
    const auto showing_at = shelf.index_of(page_id);
    const std::size_t index = showing_at ? *showing_at + 1 : shelf.slots.size();

    PageParts parts;
    parts.scene = std::move(*empty);
    parts.editor = editor;
    parts.editor.reset();
    parts.editor.adopt_scene(parts.scene);
    parts.components = pages::shelf::new_shelf_components();
    parts.baseline.components = pages::shelf::new_shelf_components();
    parts.baseline.revision = parts.scene.revision().value;
    parts.camera = *page_camera;
    parts.history.last_editor_count = parts.editor.step_count();

    Slot slot;
    slot.shelved = Shelved::decoded(id, std::move(parts), editor.policy());
    slot.name = chosen;
    slot.id = id;
    shelf.slots.insert(shelf.slots.begin() + static_cast<std::ptrdiff_t>(index), std::move(slot));

    const std::uint64_t before = page_id;
    auto switched = switch_to(id);
    // The page stays when it cannot be shown; its record lets the add be undone all the same.
    auto change = std::make_shared<PageChange>();
    change->page = id;
    change->position_before = index;
    change->name_before = chosen;
    change->showing_before = before;
    pages::record_page_change(*this, PageOp{PageOp::Kind::Added, std::move(change)});
    if (!switched) return std::unexpected(switched.error());
    status = fmt::format("Added {}", chosen);
    return id;
}

std::expected<void, std::string> Model::delete_page(std::uint64_t id) {
    shelf.touch();
    if (auto begun = begin_edit(); !begun) return std::unexpected(begun.error());
    if (shelf.slots.size() < 2) return std::unexpected(std::string("A document keeps at least one page"));
    const auto at = shelf.index_of(id);
    if (!at) return std::unexpected(unknown_page(id));
    auto removed = remove_page_at(*at);
    if (!removed) return std::unexpected(removed.error());
    auto change = std::make_shared<PageChange>();
    change->page = id;
    change->position_before = *at;
    change->name_before = removed->second;
    change->contents = std::make_shared<Shelved>(std::move(removed->first));
    pages::record_page_change(*this, PageOp{PageOp::Kind::Deleted, std::move(change)});
    status = fmt::format("Deleted {}", removed->second);
    return {};
}

std::expected<std::pair<Shelved, std::string>, std::string> Model::remove_page_at(std::size_t index) {
    shelf.touch();
    if (index >= shelf.slots.size()) return std::unexpected(std::string("The page no longer exists"));
    const std::uint64_t id = shelf.slots[index].id;
    if (id == page_id) {
        std::optional<std::uint64_t> neighbour;
        if (index + 1 < shelf.slots.size()) {
            neighbour = shelf.slots[index + 1].id;
        } else if (index > 0) {
            neighbour = shelf.slots[index - 1].id;
        }
        if (!neighbour) return std::unexpected(std::string("A document keeps at least one page"));
        if (auto switched = switch_to(*neighbour); !switched) return std::unexpected(switched.error());
    }
    const auto at = shelf.index_of(id);
    if (!at) return std::unexpected(std::string("The page no longer exists"));
    Slot taken = std::move(shelf.slots[*at]);
    shelf.slots.erase(shelf.slots.begin() + static_cast<std::ptrdiff_t>(*at));
    if (!taken.shelved) vorlin_foundation::fatal("a page not showing is parked");
    return std::pair<Shelved, std::string>(std::move(*taken.shelved), std::move(taken.name));
}

std::expected<void, std::string> Model::rename_page(std::uint64_t id, std::string_view name) {
    shelf.touch();
    if (auto begun = begin_edit(); !begun) return std::unexpected(begun.error());
    const auto at = shelf.index_of(id);
    if (!at) return std::unexpected(unknown_page(id));
    auto checked = pages::page_name(name);
    if (!checked) return std::unexpected(checked.error());
    Slot& slot = shelf.slots[*at];
    if (slot.name == *checked) return {};
    auto change = std::make_shared<PageChange>();
    change->page = id;
    change->name_before = slot.name;
    change->name_after = *checked;
    slot.name = std::move(*checked);
    pages::record_page_change(*this, PageOp{PageOp::Kind::Renamed, std::move(change)});
    status = "Page renamed";
    return {};
}

std::expected<void, std::string> Model::move_page(std::uint64_t id, std::size_t index) {
    shelf.touch();
    if (auto begun = begin_edit(); !begun) return std::unexpected(begun.error());
    const auto at = shelf.index_of(id);
    if (!at) return std::unexpected(unknown_page(id));
    const std::size_t target = std::min(index, shelf.slots.size() - 1);
    if (target == *at) return {};
    Slot moving = std::move(shelf.slots[*at]);
    shelf.slots.erase(shelf.slots.begin() + static_cast<std::ptrdiff_t>(*at));
    shelf.slots.insert(shelf.slots.begin() + static_cast<std::ptrdiff_t>(target), std::move(moving));
    auto change = std::make_shared<PageChange>();
    change->page = id;
    change->position_before = *at;
    change->position_after = target;
    pages::record_page_change(*this, PageOp{PageOp::Kind::Moved, std::move(change)});
    status = "Page moved";
    return {};
}

std::expected<void, std::string> Model::switch_page(std::uint64_t id) {
    if (id == page_id) return {};
    if (auto switched = switch_to(id); !switched) return switched;
    const auto name = page_name_of(page_id);
    status = fmt::format("Showing {}", name ? *name : std::string_view("Page 1"));
    if (shelf.note) {
        status = fmt::format("{}; {}", status, *shelf.note);
        shelf.note.reset();
    }
    return {};
}

// ---- Switching ----------------------------------------------------------------------------------

void Model::claim_parked(std::uint64_t id) {
    if (!background) return;
    adopt_decoded(background->take_page(id));
}

void Model::adopt_decoded(std::vector<pages::shelf::BackgroundDecoded> decoded) {
    for (auto& page : decoded) {
        const auto at = shelf.index_of(page.key);
        if (!at || !shelf.slots[*at].shelved) continue;
        Shelved& shelved = *shelf.slots[*at].shelved;
        const bool decoded_well = page.parts.has_value() && *page.parts;
        if (shelved.set_decoded_parts(std::move(page.parts))) continue;  // decoded here first
        if (decoded_well) shelved.release_encoding();
        shelf.background_decoded.push_back(page.key);
    }
}

std::uint64_t Model::settle_prepared_key(std::size_t index) {
    Slot& slot = shelf.slots[index];
    const std::uint64_t generation = text_state.layout_generation;
    ChangeStamp mark = scene.change_stamp();
    const ParkedLayouts* kept = nullptr;
    if (slot.shelved) {
        if (const PageParts* parts = slot.shelved->parts_if_decoded()) {
            mark = parts->scene.change_stamp();
            if (parts->kept) kept = &*parts->kept;
        }
    }
    if (slot.prepared && slot.prepared->mark == mark && slot.prepared->generation == generation) {
        return slot.prepared->key;
    }
    const std::uint64_t key = kept != nullptr && kept->generation == generation ? kept->key : ++prepared_counter;
    slot.prepared = pages::PreparedKey{key, mark, generation};
    return key;
}

std::expected<void, std::string> Model::switch_to(std::uint64_t id) {
    shelf.touch();
    if (!shelf.index_of(id)) return std::unexpected(unknown_page(id));
    if (id == page_id) return {};
    claim_parked(id);
    const std::size_t at = *shelf.index_of(id);
    if (!shelf.slots[at].shelved) return std::unexpected(std::string("The page is already showing"));
    // A page that cannot be read stays parked and unreadable.
    if (const auto& outcome = shelf.slots[at].shelved->decoded_parts(services.decode_stored_page); !outcome) {
        return std::unexpected(outcome.error());
    }
    const std::uint64_t key = settle_prepared_key(at);
    shelf.slots[at].prepared.reset();
    Shelved incoming = std::move(*shelf.slots[at].shelved);
    shelf.slots[at].shelved.reset();
    PageParts& in = *incoming.parked_mut(services.decode_stored_page);

    PhaseClock phases(switches::edit_trace());
    // Finish what is in progress on the page showing.
    end_text_edit();
    if (auto message = services.pen_finish(*this)) status = std::move(*message);
    services.end_path_edit(*this);
    if (editor.gesture().kind() != Gesture::Kind::Idle) apply_outcome(editor.cancel(scene));
    sync_timeline();

    // The old page leaves with everything it had, its prepared drawing included.
    PageParts out;
    out.scene = std::move(scene);
    scene = std::move(in.scene);
    out.editor = std::move(editor);
    editor = std::move(in.editor);
    const bool left_components = holds_components(components);
    out.components = std::move(components);
    components = std::move(in.components);
    out.names = std::move(names.names);
    names.adopt(std::move(in.names));
    out.exports = std::move(export_settings);
    export_settings = std::move(in.exports);
    out.camera = camera;
    out.baseline = {saved.revision, std::move(saved.components), std::move(saved.names),
                    std::move(saved.export_settings)};
    saved.revision = in.baseline.revision;
    saved.components = std::move(in.baseline.components);
    saved.names = std::move(in.baseline.names);
    saved.export_settings = std::move(in.baseline.exports);
    saved.stamp = next_saved_stamp();
    out.history = {std::move(timeline.undo), std::move(timeline.redo), timeline.editor_entries,
                   timeline.last_editor_count};
    timeline.undo = std::move(in.history.undo);
    timeline.redo = std::move(in.history.redo);
    timeline.editor_entries = in.history.editor_entries;
    timeline.last_editor_count = in.history.last_editor_count;

    ParkedLayouts parked;
    parked.layouts = std::move(text_state.kept);
    text_state.kept = std::make_unique<text::Kept>();
    parked.draw_items = std::move(frame.items);
    frame.items.clear();
    if (!replan && frame.last_plan) parked.planned_for = PlannedFor{out.scene.revision().value, camera, prepared_key};
    parked.stamp = shelf.shown_serial;
    parked.key = prepared_key;
    parked.generation = text_state.layout_generation;
    out.kept = std::move(parked);
    std::optional<ParkedLayouts> kept = std::move(in.kept);
    const bool ids_unchecked = in.ids_unchecked;
    const Camera page_camera = in.camera;

    const auto old_at = shelf.index_of(page_id);
    if (!old_at) vorlin_foundation::fatal("the page showing has a slot");
    const EditPolicy old_policy = out.editor.policy();
    shelf.slots[*old_at].shelved = Shelved::decoded(page_id, std::move(out), old_policy);
    page_id = id;
    ++page_switches;
    ++shelf.shown_serial;
    shelf.forget_older_prepared(services.decode_stored_page);

    if (auto set = editor.set_policy(incoming.policy()); !set) status = error_text(set.error());
    auto fitted = Camera::create(page_camera.center.x, page_camera.center.y, page_camera.zoom, camera.viewport.width,
                                 camera.viewport.height);
    const Camera shown = fitted ? *fitted : page_camera;
    phases.mark("park");
    apply_navigation(Navigation::create(shown, navigation.policy), true);
    phases.mark("navigate");

    // Settling state and marks belong to the page that showed.
    wrap_parents = {};
    threads_refit = {};
    flows_settled_at = editor.step_count();
    fold_mark.reset();
    drop.reset();
    drag_point.reset();
    placement_mark = false;
    follow_record.clear();
    text_state.continued_elsewhere.clear();

    if (ids_unchecked) check_page_ids();
    raise_id_floor();
    phases.mark("floor");

    frame.composition.reset();
    frame.composition_camera.reset();
    frame.outline.reset();
    frame.awaited_revision.reset();
    frame.waiting = false;
    bool plan_kept = false;
    if (kept && kept->generation == text_state.layout_generation) {
        text_state.kept = std::move(kept->layouts);
        frame.items = std::move(kept->draw_items);
        // A plan made for this very scene, view and key is still the page's plan.
        plan_kept = kept->planned_for == PlannedFor{scene.revision().value, camera, key};
    } else {
        clear_text_layouts();
        frame.items.clear();
    }
    prepared_key = key;
    phases.mark("shown");
    if (plan_kept && switches::page_keep_check()) check_kept_plan();

    // Between two pages without any component state there is nothing to rebuild: the library and
    // mirrors of a page without components are empty either way.
    if (left_components || holds_components(components)) {
        refresh_components();
    } else {
        mirror_baseline = MirrorBaseline{};
        baseline_step = editor.step_count();
        change_mark = scene.change_stamp();
    }
    phases.mark("library");
    redraw = true;
    replan = !plan_kept;
    if (editor.gesture().kind() == Gesture::Kind::Idle) services.follow_shown_page(*this);
    phases.mark("follow");
    phases.print();
    return {};
}

namespace {

std::string plan_text(const std::vector<vorlin_scene::scene::DrawItem>& items) {
    std::string text;
    for (const auto& item : items) {
        text += item.debug_string();
        text += '\n';
    }
    return text;
}

}  // namespace

void Model::check_kept_plan() {
    const std::string kept = plan_text(frame.items);
    clear_text_layouts();
    if (auto planned = services.plan_frame(*this); !planned) {
        vorlin_foundation::fatal(
            fmt::format("VORLIN_PAGE_KEEP_CHECK: planning page {} again failed: {}", page_id, planned.error()));
    }
    if (plan_text(frame.items) != kept) {
        vorlin_foundation::fatal(
            fmt::format("VORLIN_PAGE_KEEP_CHECK: page {} was given back a plan it does not make again", page_id));
    }
}

// ---- Ids of a page that did not match its summary ------------------------------------------------

namespace {

// The page's scene, names and components with every id renumbered through `fresh`, or the first
// failure; nothing is changed until all of it is built.
struct Renumbered {
    Scene scene;
    std::map<NodeId, std::string> names;
    Components components;
};

Result<Renumbered> renumber_page(const Scene& scene, const std::map<NodeId, std::string>& names,
                                 const Components& components, const std::map<NodeId, NodeId>& fresh) {
    const auto map = [&](NodeId id) {
        const auto it = fresh.find(id);
        return it == fresh.end() ? id : it->second;
    };
    std::vector<Node> nodes;
    nodes.reserve(scene.node_count());
    for (const Node& node : scene.nodes()) {
        auto spec = node.spec();
        spec.id = map(spec.id);
        if (spec.parent) spec.parent = map(spec.parent.value());
        auto made = Node::create(spec);
        if (!made) return std::unexpected(made.error());
        nodes.push_back(*made);
    }
    vorlin_scene::scene::SceneTables tables = scene.tables();
    if (tables.paints && tables.paints->any_continues()) {
        auto paints = std::make_shared<vorlin_scene::paints::PaintTable>(*tables.paints);
        for (const auto& [paint, record] : *tables.paints) {
            if (!record || !record->continues) continue;
            auto copy = *record;
            copy.continues = map(*record->continues);
            paints->insert(paint, std::move(copy));
        }
        tables.paints = std::move(paints);
    }
    auto rebuilt = Scene::build(nodes, scene.single_precision(), nullptr, std::move(tables), false);
    if (!rebuilt) return std::unexpected(rebuilt.error());
    Renumbered out{std::move(*rebuilt), {}, components.renumbered(map)};
    for (const auto& [id, name] : names) out.names.emplace(map(id), name);
    return out;
}

}  // namespace

void Model::check_page_ids() {
    std::uint64_t above_others = 0;
    bool collision = false;
    for (const Slot& slot : shelf.slots) {
        if (!slot.shelved) continue;
        above_others = std::max(above_others, parked_next_id(*slot.shelved));
        if (collision) continue;
        for (const Node& node : scene.nodes()) {
            if (parked_holds(*slot.shelved, node.id())) {
                collision = true;
                break;
            }
        }
    }
    if (!collision) {
        const std::string note = fmt::format("page {} was not what the file said of it; its ids were checked{}", page_id, "");
        status = note;
        shelf.note = note;
        return;
    }
    std::set<NodeId> used;
    for (const Node& node : scene.nodes()) used.insert(node.id());
    for (const auto& [id, name] : names.names) used.insert(id);
    for (NodeId id : components.referenced_ids()) used.insert(id);
    std::uint64_t next = std::max(above_others, scene.next_id());
    if (!used.empty()) next = std::max(next, *used.rbegin() + 1);
    std::map<NodeId, NodeId> fresh;
    bool exhausted = false;
    for (NodeId id : used) {
        if (next == 0 || next == std::numeric_limits<std::uint64_t>::max()) {
            exhausted = true;
            break;
        }
        fresh.emplace(id, next++);
    }
    Result<Renumbered> renumbered = exhausted ? Result<Renumbered>(std::unexpected(Error(vorlin_foundation::ErrorKind::Capacity)))
                                              : renumber_page(scene, names.names, components, fresh);
    if (!renumbered) {
        // All or nothing: the page keeps its ids, and says so.
        const std::string note =
            fmt::format("Page {} could not take fresh ids: {}", page_id, error_text(renumbered.error()));
        status = note;
        shelf.note = note;
        return;
    }
    scene = std::move(renumbered->scene);
    scene.raise_next_id(next);
    names.adopt(std::move(renumbered->names));
    components = std::move(renumbered->components);
    editor.reset();
    editor.adopt_scene(scene);
    timeline.restart(editor);
    const std::string note =
        fmt::format("page {} was not what the file said of it; its ids were checked{}", page_id, " and renumbered");
    status = note;
    shelf.note = note;
}

// ---- Parked pages -------------------------------------------------------------------------------

std::optional<std::pair<ChangeStamp, std::uint64_t>> Model::parked_state(std::uint64_t id) {
    const auto at = shelf.index_of(id);
    if (!at || !shelf.slots[*at].shelved) return std::nullopt;
    claim_parked(id);
    const auto& outcome = shelf.slots[*at].shelved->decoded_parts(services.decode_stored_page);
    if (!outcome) return std::nullopt;
    return std::pair{(*outcome)->scene.change_stamp(), text_state.layout_generation};
}

std::optional<Camera> Model::parked_camera(std::uint64_t id) {
    const auto at = shelf.index_of(id);
    if (!at || !shelf.slots[*at].shelved) return std::nullopt;
    claim_parked(id);
    const PageParts* parts = shelf.slots[*at].shelved->parked_mut(services.decode_stored_page);
    if (parts == nullptr) return std::nullopt;
    auto fitted = Camera::create(parts->camera.center.x, parts->camera.center.y, parts->camera.zoom,
                                 camera.viewport.width, camera.viewport.height);
    return fitted ? *fitted : parts->camera;
}

std::expected<std::size_t, std::string> Model::parked_for_use(std::uint64_t id) {
    const auto at = shelf.index_of(id);
    if (!at) return std::unexpected(unknown_page(id));
    if (!shelf.slots[*at].shelved) return std::unexpected(std::string("The page is showing"));
    claim_parked(id);
    PageParts* parts = shelf.slots[*at].shelved->parked_mut(services.decode_stored_page);
    if (parts == nullptr) return std::unexpected(std::string("The page could not be read"));
    // What was prepared under another layout generation cannot be drawn again.
    if (parts->kept && parts->kept->generation != text_state.layout_generation) parts->kept.reset();
    return *at;
}

std::expected<pages::ParkedPlan, std::string> Model::plan_parked(std::uint64_t id, const Camera& view) {
    shelf.touch();
    const auto at = parked_for_use(id);
    if (!at) return std::unexpected(at.error());
    PageParts* parts = shelf.slots[*at].shelved->parked_mut(services.decode_stored_page);
    const std::uint64_t key = settle_prepared_key(*at);
    ParkedLayouts kept;
    if (parts->kept) {
        kept = std::move(*parts->kept);
        parts->kept.reset();
    } else {
        kept.stamp = shelf.shown_serial;
        kept.key = key;
        kept.generation = text_state.layout_generation;
    }

    // The page takes the live state's place for the time of planning.
    std::swap(scene, parts->scene);
    std::swap(text_state.kept, kept.layouts);
    std::swap(frame.items, kept.draw_items);
    std::swap(prepared_key, kept.key);
    const Camera live_camera = camera;
    camera = view;
    auto planned = services.plan_frame(*this);
    pages::ParkedPlan plan;
    if (planned) {
        plan.items = frame.items;
        // A story that goes on elsewhere, or comes from elsewhere, is not whole on this page.
        plan.complete = pages::shelf::page_story_links(scene).empty() &&
                        std::none_of(text_state.continued_elsewhere.begin(), text_state.continued_elsewhere.end(),
                                     [&](NodeId box) { return scene.find(box) != nullptr; });
        plan.bounds = scene.bounds();
        plan.reach = scene.visual_reach();
        plan.scene = std::make_shared<const Scene>(clone_scene(scene));
        plan.prepared_key = key;
        plan.plan_key = pages::plan_key(scene.revision().value, key);
    }
    camera = live_camera;
    std::swap(prepared_key, kept.key);
    std::swap(frame.items, kept.draw_items);
    std::swap(text_state.kept, kept.layouts);
    std::swap(scene, parts->scene);
    if (planned) kept.planned_for = PlannedFor{parts->scene.revision().value, view, key};
    parts->kept = std::move(kept);
    shelf.forget_older_prepared(services.decode_stored_page);
    if (!planned) return std::unexpected(planned.error());
    return plan;
}

std::vector<vorlin_scene::components::Doc> Model::component_pages() {
    std::vector<vorlin_scene::components::Doc> pages;
    for (Slot& slot : shelf.slots) {
        if (!slot.shelved) continue;
        const PageParts* parts = slot.shelved->parts_if_decoded();
        if (parts == nullptr) {
            // Not decoded yet: its summary says whether it defines components; a failed decode
            // is not tried again.
            const auto& stored = slot.shelved->stored();
            if (slot.shelved->outcome() || !stored || !stored->summary.library) continue;
            claim_parked(slot.id);
            const auto& outcome = slot.shelved->decoded_parts(services.decode_stored_page);
            if (!outcome) continue;
            parts = outcome->get();
        }
        if (!pages::shelf::holds_library(*parts)) continue;
        pages.push_back({&parts->scene, &parts->components, &parts->names, slot.id});
    }
    return pages;
}

std::expected<Model, std::string> Model::parked_copy(std::uint64_t id) {
    const auto at = parked_for_use(id);
    if (!at) return std::unexpected(at.error());
    settle_prepared_key(*at);
    auto copy = page_copy(id);
    if (!copy) return std::unexpected(std::string("The page cannot be copied"));
    return std::move(*copy);
}

std::optional<std::pair<ParkedLayouts, ChangeStamp>> Model::take_parked_layouts(std::uint64_t id) {
    const auto at = shelf.index_of(id);
    if (!at || !shelf.slots[*at].shelved || !shelf.slots[*at].shelved->parts_if_decoded()) return std::nullopt;
    PageParts* parts = shelf.slots[*at].shelved->parked_mut(services.decode_stored_page);
    if (parts == nullptr || !parts->kept) return std::nullopt;
    ParkedLayouts kept = std::move(*parts->kept);
    parts->kept.reset();
    return std::pair{std::move(kept), parts->scene.change_stamp()};
}

void Model::adopt_parked_layouts(std::uint64_t id, std::pair<ParkedLayouts, ChangeStamp> kept) {
    const auto at = shelf.index_of(id);
    if (!at || !shelf.slots[*at].shelved) return;
    const PageParts* seen = shelf.slots[*at].shelved->parts_if_decoded();
    if (seen == nullptr || seen->kept || seen->scene.change_stamp() != kept.second ||
        kept.first.generation != text_state.layout_generation) {
        return;
    }
    shelf.slots[*at].shelved->parked_mut(services.decode_stored_page)->kept = std::move(kept.first);
    shelf.forget_older_prepared(services.decode_stored_page);
}

std::vector<vorlin_document::pages_chunk::PageView> Model::page_views() const {
    std::vector<vorlin_document::pages_chunk::PageView> views;
    views.reserve(shelf.slots.size());
    for (const Slot& slot : shelf.slots) {
        vorlin_document::pages_chunk::PageView view;
        view.policy = navigation.policy;
        view.name = slot.name;
        view.id = slot.id;
        if (!slot.shelved) {
            view.scene = &scene;
            view.names = &names.names;
            view.components = &components;
            view.exports = &export_settings;
            view.camera = camera;
            view.cache = slot.cache.get();
        } else if (slot.shelved->stored()) {
            const EmptyPage& empty = empty_page();
            view.scene = &empty.scene;
            view.names = &empty.names;
            view.components = &empty.components;
            view.exports = &empty.exports;
            view.stored = slot.shelved->stored();
            if (const PageParts* parts = slot.shelved->parts_if_decoded()) view.camera = parts->camera;
        } else {
            const PageParts* parts = slot.shelved->parts_if_decoded();
            if (parts == nullptr) vorlin_foundation::fatal("a page not stored is decoded");
            view.scene = &parts->scene;
            view.names = &parts->names;
            view.components = &parts->components;
            view.exports = &parts->exports;
            view.camera = parts->camera;
            view.cache = slot.cache.get();
        }
        views.push_back(std::move(view));
    }
    return views;
}

std::optional<std::string> Model::page_content_key(std::uint64_t id) const {
    const auto views = page_views();
    for (const auto& view : views) {
        if (view.id != id) continue;
        auto digest = vorlin_document::pages_chunk::page_content_key(view);
        if (!digest) return std::nullopt;
        std::string hex;
        hex.reserve(digest->size() * 2);
        for (std::uint8_t byte : *digest) hex += fmt::format("{:02x}", byte);
        return hex;
    }
    return std::nullopt;
}

// ---- Installing an opened document's pages ---------------------------------------------------------

void Model::install_pages(std::vector<LoadedPage> loaded, std::size_t active_at, std::string active_name) {
    // The page showing keeps a slot without parked state where it stood: its content lives here now.
    shelf.slots.clear();
    std::vector<pages::shelf::BackgroundRequest> requests;
    for (std::size_t i = 0; i <= loaded.size(); ++i) {
        if (i == active_at) {
            Slot showing;
            showing.id = page_id;
            showing.name = active_name;
            shelf.slots.push_back(std::move(showing));
        }
        if (i == loaded.size()) break;
        LoadedPage& page = loaded[i];
        Slot slot;
        slot.id = page.id;
        slot.name = page.name;
        if (page.parts) {
            // The parts were decoded before the model existed: their editor takes its policy.
            page.parts->editor = Editor(editor.policy());
            page.parts->editor.adopt_scene(page.parts->scene);
            slot.shelved = Shelved::decoded(page.id, std::move(*page.parts), editor.policy());
        } else if (page.scene) {
            PageParts parts;
            parts.scene = std::move(*page.scene);
            parts.editor = Editor(editor.policy());
            parts.editor.adopt_scene(parts.scene);
            parts.camera = page.camera;
            parts.baseline.revision = parts.scene.revision().value;
            parts.history.last_editor_count = parts.editor.step_count();
            slot.shelved = Shelved::decoded(page.id, std::move(parts), editor.policy());
        } else if (page.stored) {
            slot.shelved = Shelved::stored_page(page.id, page.stored, editor.policy(), shelf.decode_log);
            requests.push_back({page.stored, page.id, editor.policy()});
        } else {
            continue;  // neither decoded nor stored: nothing to keep
        }
        shelf.slots.push_back(std::move(slot));
    }
    shelf.next_page_id = 2;
    for (const Slot& slot : shelf.slots) shelf.next_page_id = std::max(shelf.next_page_id, slot.id + 1);
    shelf.background_decoded.clear();
    shelf.note.reset();
    shelf.touches = 0;
    shelf.unsaved_answer = 2;
    shelf.saved_pages.clear();
    for (const Slot& slot : shelf.slots) shelf.saved_pages.emplace_back(slot.id, slot.name);
    shelf.id_floor = 0;
    raise_id_floor();
    background.reset();
    background = pages::shelf::Background::start(std::move(requests), services.decode_stored_page);
}

}  // namespace vorlin_shell::model

// Splice positions: translation between old and new positions, the queries on the scene after an
// edit, and the new child lists of the parents an edit touches.
#include <algorithm>

#include <fmt/core.h>

#include "vorlin_foundation/env.hpp"
#include "vorlin_scene/splice_work.hpp"

namespace vorlin_scene::scene::splice {

namespace {

// Full tables pay off once an edit is large both absolutely and against the page.
bool wants_tables(std::size_t changes, std::size_t old_count) { return changes >= 1024 && changes >= old_count / 32; }

std::vector<std::size_t> less_index(std::span<const std::size_t> positions) {
    std::vector<std::size_t> out(positions.size());
    for (std::size_t j = 0; j < positions.size(); ++j) out[j] = positions[j] - j;
    return out;
}

std::size_t count_not_above(const std::vector<std::size_t>& ascending, std::size_t value) {
    return static_cast<std::size_t>(std::upper_bound(ascending.begin(), ascending.end(), value) - ascending.begin());
}

std::size_t count_below(const std::vector<std::size_t>& ascending, std::size_t value) {
    return static_cast<std::size_t>(std::lower_bound(ascending.begin(), ascending.end(), value) - ascending.begin());
}

std::string ids_text(std::span<const NodeId> ids) {
    std::string out = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) out += fmt::format("{}{}", i == 0 ? "" : ", ", ids[i]);
    return out + "]";
}

}  // namespace

bool splice_check_on() {
    static const bool on = vorlin_foundation::env::enabled("VORLIN_SPLICE_CHECK");
    return on;
}

void stop_unequal(std::string_view message, std::string_view left, std::string_view right) {
    vorlin_foundation::fatal(fmt::format("{}\n  left: {}\n right: {}", message, left, right));
}

std::string parent_text(ParentKey parent) { return parent == top_level ? "none" : fmt::format("{}", parent); }

// ---- PositionMap ----------------------------------------------------------------------------------

PositionMap::PositionMap(std::span<const std::size_t> removed, std::span<const std::size_t> inserted,
                         std::size_t old_count)
    : removed_(removed.begin(), removed.end()),
      inserted_(inserted.begin(), inserted.end()),
      removed_less_index_(less_index(removed)),
      inserted_less_index_(less_index(inserted)),
      old_count_(old_count) {
    if (!wants_tables(removed_.size() + inserted_.size(), old_count_)) return;
    // One merge pass over the new positions.
    const std::size_t count = new_count();
    old_to_new_.assign(old_count_, removed_mark);
    new_to_source_.resize(count);
    std::size_t record = 0;
    std::size_t o = 0;
    std::size_t gone = 0;
    for (std::size_t n = 0; n < count; ++n) {
        if (record < inserted_.size() && inserted_[record] == n) {
            new_to_source_[n] = old_count_ + record++;
            continue;
        }
        while (gone < removed_.size() && removed_[gone] == o) {
            ++gone;
            ++o;
        }
        old_to_new_[o] = n;
        new_to_source_[n] = o++;
    }
}

bool PositionMap::is_removed(std::size_t old) const {
    if (!old_to_new_.empty()) return old_to_new_[old] == removed_mark;
    return std::binary_search(removed_.begin(), removed_.end(), old);
}

std::optional<std::size_t> PositionMap::to_new(std::size_t old) const {
    if (!old_to_new_.empty()) {
        const std::size_t n = old_to_new_[old];
        if (n == removed_mark) return std::nullopt;
        return n;
    }
    const std::size_t below = count_below(removed_, old);
    if (below < removed_.size() && removed_[below] == old) return std::nullopt;
    const std::size_t k = old - below;
    return k + count_not_above(inserted_less_index_, k);
}

std::size_t PositionMap::to_old(std::size_t position) const {
    if (!new_to_source_.empty()) return new_to_source_[position];
    const std::size_t k = position - count_below(inserted_, position);
    return k + count_not_above(removed_less_index_, k);
}

std::optional<std::size_t> PositionMap::inserted_record(std::size_t position) const {
    if (!new_to_source_.empty()) {
        const std::size_t source = new_to_source_[position];
        if (source < old_count_) return std::nullopt;
        return source - old_count_;
    }
    const std::size_t at = count_below(inserted_, position);
    if (at < inserted_.size() && inserted_[at] == position) return at;
    return std::nullopt;
}

// ---- Working state and queries ---------------------------------------------------------------------

bool InsertedIds::insert(NodeId id, std::size_t record) {
    const auto value = static_cast<std::uint32_t>(record);
    if (id == 0) {
        if (zero_) return false;
        zero_ = value;
        return true;
    }
    return table_.insert(id, value);
}

Work::Work(const Scene& scene_, std::span<const std::size_t> removed_, std::span<const PlacedNode> inserted_,
           std::span<const std::size_t> inserted_positions_, bool keep_groups_)
    : scene(scene_),
      removed(removed_),
      inserted(inserted_),
      inserted_positions(inserted_positions_),
      keep_groups(keep_groups_),
      map(removed_, inserted_positions_, scene_.node_count()) {}

std::optional<std::size_t> Work::new_position_of(NodeId id) const {
    if (const std::uint32_t* record = inserted_ids.find(id)) return inserted[*record].index;
    const std::uint32_t* old = scene.id_lookup().find(id);
    if (old == nullptr) return std::nullopt;
    return map.to_new(*old);
}

std::size_t Work::present_position(NodeId id) const {
    const auto position = new_position_of(id);
    if (!position) vorlin_foundation::fatal("present node");
    return *position;
}

const Node& Work::node_at(std::size_t position) const {
    if (const auto it = modified_nodes.find(position); it != modified_nodes.end()) return it->second;
    if (const auto record = record_at(position)) return inserted[*record].node;
    return scene.nodes()[map.to_old(position)];
}

std::span<const NodeId> Work::children_of(ParentKey parent) const {
    if (const auto it = new_children.find(parent); it != new_children.end()) return it->second;
    return parent == top_level ? scene.roots() : scene.children(parent);
}

GeometryStatus Work::status_at(std::size_t position) const {
    if (const auto it = new_statuses.find(position); it != new_statuses.end()) return it->second;
    if (const auto record = record_at(position)) {
        // A replacement starts from the status of the node it replaces.
        const std::uint32_t* old = scene.id_lookup().find(inserted[*record].node.id());
        return old == nullptr ? GeometryStatus::Available : scene.statuses()[*old];
    }
    return scene.statuses()[map.to_old(position)];
}

Affine Work::world_at(std::size_t position) const {
    if (const auto it = new_worlds.find(position); it != new_worlds.end()) return it->second;
    if (record_at(position)) return Affine::identity();
    return scene.world_transforms()[map.to_old(position)];
}

OptionalNodeId Work::mask_at(std::size_t position) const {
    if (const auto it = new_masks.find(position); it != new_masks.end()) return it->second;
    if (record_at(position)) return {};
    return scene.masks()[map.to_old(position)];
}

std::uint8_t Work::flags_at(std::size_t position) const {
    if (const auto it = new_flags.find(position); it != new_flags.end()) return it->second;
    if (record_at(position)) return 0;
    return scene.flags()[map.to_old(position)];
}

// ---- New child lists -------------------------------------------------------------------------------

namespace {

// The stored list followed by the added ids, keeping each id placed under `parent` after the
// edit, ordered by new position, an id listed twice (kept and re-inserted) once.
std::vector<NodeId> placed_children(const Work& work, ParentKey parent, std::span<const NodeId> stored,
                                    std::span<const std::pair<std::size_t, NodeId>> added) {
    std::vector<std::pair<std::size_t, NodeId>> pairs;
    pairs.reserve(stored.size() + added.size());
    const auto consider = [&](NodeId id) {
        const auto position = work.new_position_of(id);
        if (!position || parent_key(work.node_at(*position)) != parent) return;
        pairs.emplace_back(*position, id);
    };
    for (const NodeId id : stored) consider(id);
    for (const auto& [position, id] : added) consider(id);
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    std::vector<NodeId> list;
    list.reserve(pairs.size());
    for (const auto& [position, id] : pairs) list.push_back(id);
    return list;
}

// The same list found without visiting every sibling: the stored list without the children the
// edit takes out (kept siblings keep their order), the added children merged in by position.
std::vector<NodeId> merged_children(const Work& work, std::span<const NodeId> stored,
                                    std::span<const std::size_t> taken_out,
                                    std::span<const std::pair<std::size_t, NodeId>> added) {
    const IdLookup& ids = work.scene.id_lookup();
    const auto old_position = [&](NodeId id) { return static_cast<std::size_t>(*ids.find(id)); };
    std::vector<NodeId> kept;
    kept.reserve(stored.size() + added.size());
    std::size_t from = 0;
    for (const std::size_t old : taken_out) {
        // Stored siblings are in document order: find the one at `old` by bisection.
        std::size_t lo = from;
        std::size_t hi = stored.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (old_position(stored[mid]) < old) lo = mid + 1;
            else hi = mid;
        }
        kept.insert(kept.end(), stored.begin() + static_cast<std::ptrdiff_t>(from),
                    stored.begin() + static_cast<std::ptrdiff_t>(lo));
        from = lo + 1;
    }
    kept.insert(kept.end(), stored.begin() + static_cast<std::ptrdiff_t>(std::min(from, stored.size())), stored.end());
    if (added.empty()) return kept;
    std::vector<NodeId> list;
    list.reserve(kept.size() + added.size());
    std::size_t next = 0;
    for (const auto& [position, id] : added) {
        std::size_t lo = next;
        std::size_t hi = kept.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (*work.map.to_new(old_position(kept[mid])) < position) lo = mid + 1;
            else hi = mid;
        }
        list.insert(list.end(), kept.begin() + static_cast<std::ptrdiff_t>(next),
                    kept.begin() + static_cast<std::ptrdiff_t>(lo));
        list.push_back(id);
        next = lo;
    }
    list.insert(list.end(), kept.begin() + static_cast<std::ptrdiff_t>(next), kept.end());
    return list;
}

}  // namespace

void compute_child_lists(Work& work, bool fresh) {
    static const std::vector<std::pair<std::size_t, NodeId>> none;
    // The old positions of the removed children of each parent, ascending.
    std::map<ParentKey, std::vector<std::size_t>> taken_out;
    for (const std::size_t old : work.removed) taken_out[parent_key(work.scene.nodes()[old])].push_back(old);
    static const std::vector<std::size_t> nothing_taken;
    for (const ParentKey parent : work.dirty_parents) {
        const std::span<const NodeId> stored = parent == top_level ? work.scene.roots() : work.scene.children(parent);
        const auto found = work.added_children.find(parent);
        const auto& added = found == work.added_children.end() ? none : found->second;
        const bool appended = fresh && (added.empty() || stored.empty() ||
                                        work.present_position(stored.back()) < added.front().first);
        std::vector<NodeId> list;
        if (appended) {
            list.reserve(stored.size() + added.size());
            list.assign(stored.begin(), stored.end());
            for (const auto& [position, id] : added) list.push_back(id);
            work.appended_parents[parent] = stored.size();
            if (splice_check_on()) {
                const auto placed = placed_children(work, parent, stored, added);
                if (placed != list)
                    stop_unequal(fmt::format("VORLIN_SPLICE_CHECK: children of {} appended to differ from placed",
                                             parent_text(parent)),
                                 ids_text(list), ids_text(placed));
            }
        } else {
            const auto gone = taken_out.find(parent);
            list = merged_children(work, stored, gone == taken_out.end() ? nothing_taken : gone->second, added);
            if (splice_check_on()) {
                const auto placed = placed_children(work, parent, stored, added);
                if (placed != list)
                    stop_unequal(fmt::format("VORLIN_SPLICE_CHECK: children of {} merged differ from placed",
                                             parent_text(parent)),
                                 ids_text(list), ids_text(placed));
            }
        }
        work.new_children.emplace(parent, std::move(list));
    }
}

}  // namespace vorlin_scene::scene::splice

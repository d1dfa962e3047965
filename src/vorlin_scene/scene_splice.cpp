// The scene splice: one structural edit (nodes taken out at old positions, node values put in at
// new positions) applied by patching every table of the scene in place. Everything is computed
// against the scene as it will be before the first table is written; from the first write on
// nothing fails, so a decline or an error leaves the scene exactly as it was.
#include <algorithm>
#include <limits>

#include <fmt/core.h>

#include "vorlin_foundation/counters.hpp"
#include "vorlin_foundation/env.hpp"
#include "vorlin_scene/scene_rules.hpp"
#include "vorlin_scene/splice_work.hpp"

namespace vorlin_scene::scene {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using splice::removed_mark;

namespace {

constexpr ContentBox not_cached{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f};
constexpr std::uint32_t none32 = ~std::uint32_t{0};

bool patch_check_on() {
    static const bool on = vorlin_foundation::env::enabled("VORLIN_SCENE_PATCH_CHECK");
    return on;
}

// The request's positions are in order and in range (what the splice checks before any work).
bool well_formed(std::span<const std::size_t> removed, std::span<const PlacedNode> inserted, std::size_t count) {
    for (std::size_t k = 1; k < removed.size(); ++k)
        if (removed[k] <= removed[k - 1]) return false;
    if (!removed.empty() && removed.back() >= count) return false;
    for (std::size_t k = 1; k < inserted.size(); ++k)
        if (inserted[k].index <= inserted[k - 1].index) return false;
    const std::size_t new_count = count - removed.size() + inserted.size();
    if (new_count > max_nodes) return false;
    return inserted.empty() || inserted.back().index < new_count;
}

// The node list the edit should give: at each new position the next record placed there, else the
// next node that is not taken out.
std::vector<Node> expected_list(std::span<const Node> nodes, std::span<const std::size_t> removed,
                                std::span<const PlacedNode> inserted) {
    const std::size_t new_count = nodes.size() - removed.size() + inserted.size();
    std::vector<Node> list;
    list.reserve(new_count);
    std::size_t record = 0;
    std::size_t old = 0;
    std::size_t gone = 0;
    for (std::size_t n = 0; n < new_count; ++n) {
        if (record < inserted.size() && inserted[record].index == n) {
            list.push_back(inserted[record++].node);
            continue;
        }
        while (gone < removed.size() && removed[gone] == old) {
            ++gone;
            ++old;
        }
        list.push_back(nodes[old++]);
    }
    return list;
}

bool by_id(const PlacedNode& a, const PlacedNode& b) { return a.node.id() < b.node.id(); }

}  // namespace

Result<bool> Scene::splice_checked(std::span<const std::size_t> removed, std::span<const PlacedNode> inserted,
                                   bool keep_groups) {
    if (!patch_check_on()) return splice(removed, inserted, keep_groups);
    std::optional<Scene> built;
    if (well_formed(removed, inserted, node_count())) {
        auto b = build(expected_list(*nodes_, removed, inserted), single_precision_, this, tables_, keep_groups);
        if (b) built.emplace(std::move(*b));
    }
    auto result = splice(removed, inserted, keep_groups);
    if (result && *result && built) {
        built->next_id_ = std::max(built->next_id_, next_id_);
        splice::check_against_rebuild(*this, *built);
    }
    return result;
}

Result<bool> Scene::splice(std::span<const std::size_t> removed, std::span<const PlacedNode> inserted,
                           bool keep_groups) {
    using namespace splice;
    const std::size_t count = node_count();

    // 1. Declines before any work.
    if (single_precision_ || !well_formed(removed, inserted, count)) return false;

    // 2. Position map.
    std::vector<std::size_t> positions(inserted.size());
    for (std::size_t k = 0; k < inserted.size(); ++k) positions[k] = inserted[k].index;
    Work work(*this, removed, inserted, positions, keep_groups);

    // 3. Inserted records: the tables they name, one record per id, paints as stored, and a
    //    present id only when its old place is taken out (a move or a replacement).
    work.inserted_ids.reserve(inserted.size());
    bool fresh = removed.empty();
    for (std::size_t k = 0; k < inserted.size(); ++k) {
        const Node& node = inserted[k].node;
        const NodeKind kind = node.kind();
        if (kind.is_text() && !tables_.texts->contains(*kind.text_id())) return false;
        if (kind.is_path() && !tables_.paths->contains(*kind.path_id())) return false;
        if (!work.inserted_ids.insert(node.id(), k)) return false;
        if (const auto paint = node.properties().paint) {
            const auto record = tables_.paints->get(*paint);
            if (!record || *record == PaintRecord{}) return false;
            const auto validated = PaintRecord::validated(*record, kind);
            if (!validated || !(*validated == *record)) return false;
        }
        if (const std::uint32_t* old = ids_.find(node.id())) {
            fresh = false;
            if (!work.map.is_removed(*old)) return false;
        }
    }

    // 4. Parents of inserted records come before them and can hold children.
    for (const PlacedNode& record : inserted) {
        if (!record.node.parent()) continue;
        const auto parent = work.new_position_of(*record.node.parent());
        if (!parent || *parent >= record.index) return false;
        if (!work.node_at(*parent).kind().can_have_children()) return false;
    }

    // 5. Removed nodes keep no children behind.
    for (const std::size_t old : removed) {
        const NodeId id = (*nodes_)[old].id();
        if (work.inserted_ids.contains(id)) continue;
        for (const NodeId child : children_.get(id)) {
            const std::uint32_t* at = ids_.find(child);
            if (at == nullptr) vorlin_foundation::fatal("no entry found for key");
            if (!work.map.is_removed(*at)) return false;
        }
    }

    // 6. Replaced leaves keep no children behind.
    for (const PlacedNode& record : inserted) {
        if (record.node.kind().can_have_children() || !ids_.contains(record.node.id())) continue;
        for (const NodeId child : children_.get(record.node.id()))
            if (work.new_position_of(child) && !work.inserted_ids.contains(child)) return false;
    }

    // 7.-9. Dirty parents, added children and the new child lists.
    for (const std::size_t old : removed) {
        const Node& node = (*nodes_)[old];
        work.dirty_parents.insert(parent_key(node));
        work.dirty_parents.insert(node.id());
    }
    for (const PlacedNode& record : inserted) {
        work.dirty_parents.insert(parent_key(record.node));
        work.dirty_parents.insert(record.node.id());
        work.added_children[parent_key(record.node)].emplace_back(record.index, record.node.id());
    }
    compute_child_lists(work, fresh);

    // 10. Derived state.
    compute_masks_and_flags(work);
    auto geometry = compute_geometry(work);
    if (!geometry) return std::unexpected(geometry.error());
    if (!*geometry) return false;

    // 11. Bounds records of the inserted nodes.
    std::vector<Shape> inserted_shapes;
    inserted_shapes.reserve(inserted.size());
    for (const PlacedNode& record : inserted) {
        if (!node::is_valid_id(record.node.id())) return fail(ErrorKind::InvalidDocument);
        inserted_shapes.push_back(Shape{Rect{0.0, 0.0, 0.0, 0.0}, record.node.id(), record.node.color()});
    }

    // 12. Room for the next revision.
    if (revision_.value == std::numeric_limits<std::uint64_t>::max()) return fail(ErrorKind::Capacity);

    // 13. Undo record and change list, read from the scene as it still is.
    SceneDelta delta;
    delta.before.reserve(removed.size() + work.modified_nodes.size());
    delta.after.reserve(inserted.size() + work.modified_nodes.size());
    for (const std::size_t old : removed) delta.before.push_back({(*nodes_)[old], old});
    for (const auto& [position, node] : work.modified_nodes) {
        if (work.record_at(position)) continue;
        const std::size_t old = work.map.to_old(position);
        delta.before.push_back({(*nodes_)[old], old});
    }
    for (const PlacedNode& record : inserted) {
        const auto modified = work.modified_nodes.find(record.index);
        delta.after.push_back({modified == work.modified_nodes.end() ? record.node : modified->second, record.index});
    }
    for (const auto& [position, node] : work.modified_nodes)
        if (!work.record_at(position)) delta.after.push_back({node, position});
    std::stable_sort(delta.before.begin(), delta.before.end(), by_id);
    std::stable_sort(delta.after.begin(), delta.after.end(), by_id);

    std::vector<NodeId> changed;
    changed.reserve(removed.size() + inserted.size() + work.modified_nodes.size());
    for (const std::size_t old : removed) changed.push_back((*nodes_)[old].id());
    for (const PlacedNode& record : inserted) changed.push_back(record.node.id());
    for (const auto& [position, node] : work.modified_nodes) changed.push_back(node.id());
    for (const auto& [parent, list] : work.new_children) {
        const auto stored = parent == top_level ? std::span<const NodeId>(roots_) : children_.get(parent);
        if (!std::equal(stored.begin(), stored.end(), list.begin(), list.end()))
            changed.push_back(parent == top_level ? ~NodeId{0} : parent);
    }

    // 14. Next id.
    NodeId next_id = next_id_;
    for (const PlacedNode& record : inserted) next_id = std::max(next_id, rules::next_id_after(record.node.id()));

    // 15. Parents whose content boxes change (top-level nodes have none).
    std::vector<NodeId> content_parents;
    for (const std::size_t old : removed)
        if (const auto parent = (*nodes_)[old].parent()) content_parents.push_back(*parent);
    for (const PlacedNode& record : inserted)
        if (const auto parent = record.node.parent()) content_parents.push_back(*parent);

    // The shift table over the affected stretch: from the first removed or inserted position to
    // the old end, or, when as many nodes go as come, to just after the last of them (the tail
    // keeps its positions).
    const Stretch stretch = stretch_of(removed, positions, count);
    const std::size_t first = stretch.first;
    const std::size_t end_old = removed.size() == inserted.size() ? stretch.end_old : count;
    const std::ptrdiff_t tail_shift = static_cast<std::ptrdiff_t>(inserted.size()) - static_cast<std::ptrdiff_t>(removed.size());
    std::vector<std::size_t> shift(end_old - first);
    for (std::size_t o = first; o < stretch.end_old; ++o) shift[o - first] = work.map.to_new(o).value_or(removed_mark);
    for (std::size_t o = stretch.end_old; o < end_old; ++o)
        shift[o - first] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(o) + tail_shift);

    // Moves for an index that keeps the leaves of nodes taken out and put back.
    const bool retain = vorlin_foundation::env::enabled("VORLIN_RETAIN_INDEX_LEAVES");
    std::vector<std::pair<std::size_t, std::size_t>> moves;
    if (retain) {
        for (const PlacedNode& record : inserted) {
            const std::uint32_t* old = ids_.find(record.node.id());
            if (old != nullptr && *old >= first && *old < end_old && shift[*old - first] == removed_mark)
                moves.emplace_back(*old, record.index);
        }
    }

    // ---- From here on, tables are written and nothing fails. ----

    // Id lookup (before the node list moves: the shifted ids are read from it). Entry by entry
    // while the stretch is small against the table, else in one scan.
    const std::size_t shifted = end_old - first;
    if (ids_.size() >= 16 * shifted) {
        for (std::size_t o = first; o < end_old; ++o) {
            const NodeId id = (*nodes_)[o].id();
            if (shift[o - first] == removed_mark) ids_.erase(id);
            else *ids_.find(id) = static_cast<std::uint32_t>(shift[o - first]);
        }
    } else {
        ids_.for_each_mut([&](std::uint64_t, std::uint32_t& at) {
            if (at < first) return;
            if (at < stretch.end_old)
                at = shift[at - first] == removed_mark ? none32 : static_cast<std::uint32_t>(shift[at - first]);
            else
                at = static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(at) + tail_shift);
        });
        for (const std::size_t old : removed) {
            const NodeId id = (*nodes_)[old].id();
            if (const std::uint32_t* at = ids_.find(id); at != nullptr && *at == none32) ids_.erase(id);
        }
    }
    for (const PlacedNode& record : inserted) ids_.assign(record.node.id(), static_cast<std::uint32_t>(record.index));

    // 16. Node list and flow members.
    std::vector<Node>& list = mutable_nodes();
    std::size_t members = flow_members_;
    for (const std::size_t old : removed) members -= rules::is_flow_member(list[old]) ? 1 : 0;
    for (const PlacedNode& record : inserted) members += rules::is_flow_member(record.node) ? 1 : 0;
    if (!removed.empty() || !inserted.empty()) {
        const Node placeholder = inserted.empty() ? list.front() : inserted.front().node;
        splice_vec(list, removed, positions, [&](std::size_t k) { return inserted[k].node; }, placeholder);
    }
    for (const auto& [position, node] : work.modified_nodes) {
        members -= rules::is_flow_member(list[position]) ? 1 : 0;
        members += rules::is_flow_member(node) ? 1 : 0;
        list[position] = node;
    }
    flow_members_ = members;
    if (splice_check_on()) {
        const auto recount = static_cast<std::size_t>(std::count_if(list.begin(), list.end(), rules::is_flow_member));
        if (recount != members)
            stop_unequal("VORLIN_SPLICE_CHECK: the count of nodes in a flow, moved by the splice, differs from a recount",
                         fmt::format("{}", members), fmt::format("{}", recount));
    }

    // 17. Per-node tables, then the entries the derived state computed.
    splice_vec(bounds_, removed, positions, [&](std::size_t k) { return inserted_shapes[k]; }, Shape{});
    splice_vec(world_, removed, positions, Affine::identity());
    splice_vec(flags_, removed, positions, std::uint8_t{0});
    splice_vec(status_, removed, positions, GeometryStatus::Available);
    splice_vec(masks_, removed, positions, OptionalNodeId{});
    {
        std::lock_guard lock(content_.mutex);
        splice_vec(content_.boxes, removed, positions, not_cached);
    }
    for (const auto& [position, world] : work.new_worlds) world_[position] = world;
    for (const auto& [position, flags] : work.new_flags) flags_[position] = flags;
    for (const auto& [position, status] : work.new_statuses) status_[position] = status;
    for (const auto& [position, mask] : work.new_masks) masks_[position] = mask;

    // 18. Bounds rectangles; changed rectangles of surviving nodes go to the index as updates.
    std::vector<index::MovedBox> index_updates;
    for (const BoundsEntry& entry : work.bounds) {
        Shape& shape = bounds_[entry.position];
        shape.color = entry.color;
        const bool put_in = work.record_at(entry.position).has_value();
        const bool differs = !(shape.rect == entry.rect);
        if (differs || put_in) shape.rect = entry.rect;
        if (differs && !put_in) index_updates.emplace_back(entry.position, entry.rect);
    }

    // 19.-20. Spatial index.
    const auto boxes = index::Boxes::of(std::span<const Shape>(bounds_));
    if (retain) index_.splice_retaining(first, shift, positions, boxes, moves);
    else index_.splice(first, shift, positions, boxes);
    for (const auto& [position, rect] : index_updates) index_.set_bounds(position, rect);

    // 22. Child lists and roots.
    for (const auto& [parent, children] : work.new_children) {
        if (parent == top_level) roots_ = children;
        else if (!children.empty() && ids_.contains(parent)) children_.set(parent, children);
        else children_.erase(parent);
    }

    // 23. Styled list: the stretch renumbered, the tail shifted, re-evaluated where nodes changed.
    {
        auto at = std::lower_bound(styled_.begin(), styled_.end(), static_cast<std::uint32_t>(first));
        auto write = at;
        for (; at != styled_.end() && *at < stretch.end_old; ++at) {
            const std::size_t moved = shift[*at - first];
            if (moved != removed_mark) *write++ = static_cast<std::uint32_t>(moved);
        }
        for (; at != styled_.end(); ++at)
            *write++ = static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(*at) + tail_shift);
        styled_.erase(write, styled_.end());
        std::vector<std::size_t> evaluate(positions.begin(), positions.end());
        for (const std::size_t position : work.modified_positions) evaluate.push_back(position);
        std::sort(evaluate.begin(), evaluate.end());
        evaluate.erase(std::unique(evaluate.begin(), evaluate.end()), evaluate.end());
        for (const std::size_t position : evaluate) {
            const auto p32 = static_cast<std::uint32_t>(position);
            const auto place = std::lower_bound(styled_.begin(), styled_.end(), p32);
            const bool present = place != styled_.end() && *place == p32;
            if (visual_outset_at(position) > 0.0) {
                if (!present) styled_.insert(place, p32);
            } else if (present) {
                styled_.erase(place);
            }
        }
    }

    // 24. Content boxes: the parents that lost or gained children and every node whose world
    //     rectangle was recomputed, each with its ancestors.
    {
        std::vector<std::size_t> reset;
        reset.reserve(content_parents.size() + work.bounds.size());
        for (const NodeId parent : content_parents)
            if (const std::uint32_t* at = ids_.find(parent)) reset.push_back(*at);
        for (const BoundsEntry& entry : work.bounds) reset.push_back(entry.position);
        reset_content_bounds(reset);
    }
    invalidate_caches();

    // 25. Stamps, moves and the journal entry.
    next_id_ = next_id;
    const ChangeStamp from = change_stamp_;
    revision_ = SceneRevision{revision_.value + 1};
    generation_ = Generation{vorlin_foundation::counters::next_generation()};
    change_stamp_ = ChangeStamp{vorlin_foundation::counters::next_generation()};
    moves_.clear();
    record_change(from, std::move(changed), std::move(delta));
    return true;
}

}  // namespace vorlin_scene::scene

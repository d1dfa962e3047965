// Geometry edits of a scene: previews, stored geometry, in-place patches of world data, root
// translations with their move records, history replay, and rebuilt states.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <unordered_set>

#include "vorlin_foundation/counters.hpp"
#include "vorlin_foundation/env.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_diff.hpp"

namespace vorlin_scene::scene {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

namespace {

constexpr ContentBox not_cached{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f};

// Equal but for local bounds and transform.
bool same_but_geometry(const Node& a, const Node& b) {
    NodeSpec x = a.spec();
    x.local_bounds = b.local_bounds();
    x.transform = b.transform();
    return x == b.spec();
}

Result<Node> with_geometry(const Node& node, const Rect& bounds, const Affine& transform) {
    NodeSpec spec = node.spec();
    spec.local_bounds = bounds;
    spec.transform = transform;
    return Node::create(spec);
}

bool by_id(const PlacedNode& a, const PlacedNode& b) { return a.node.id() < b.node.id(); }

}  // namespace

struct Scene::GeometryPatch {
    std::vector<std::pair<std::size_t, Node>> nodes;   // changed nodes at their positions
    std::vector<std::pair<std::size_t, Affine>> world;  // every position whose world is recomputed
    std::vector<index::MovedBox> bounds;                // the same positions with their new rectangles
};

Result<std::optional<Scene::GeometryPatch>> Scene::prepare_patch(std::span<const Node> changed) const {
    std::map<std::size_t, const Node*> at;
    for (const Node& n : changed) {
        const auto p = position_of(n.id());
        if (!p) return fail(ErrorKind::MissingId);
        const Node& old = (*nodes_)[*p];
        if (!same_but_geometry(old, n)) return std::optional<GeometryPatch>{};
        if (old.parent()) {
            const Node& parent = (*nodes_)[position_or_fatal(*old.parent())];
            if (parent.kind() == NodeKind::Group) return std::optional<GeometryPatch>{};
        }
        if (old.kind() == NodeKind::Group) {
            // A group keeps its re-fit form only when its bounds stay and it is already fitted:
            // its children's boxes, which do not depend on its own transform, start at (0, 0).
            if (!(old.local_bounds() == n.local_bounds())) return std::optional<GeometryPatch>{};
            if (status_[*p] != GeometryStatus::Available) return std::optional<GeometryPatch>{};
            if (old.local_bounds().min_x != 0.0 || old.local_bounds().min_y != 0.0) return std::optional<GeometryPatch>{};
            std::optional<Rect> u;
            for (const NodeId c : children_.get(old.id())) {
                const std::size_t q = position_or_fatal(c);
                const Node& child = (*nodes_)[q];
                if (child.properties().hidden || masks_[q].has_value()) continue;
                if (status_[q] != GeometryStatus::Available) return std::optional<GeometryPatch>{};
                auto box = placed_box(child.transform(), child.local_bounds());
                if (!box) return std::unexpected(box.error());
                u = u ? Rect{std::fmin(u->min_x, box->min_x), std::fmin(u->min_y, box->min_y),
                             std::fmax(u->max_x, box->max_x), std::fmax(u->max_y, box->max_y)}
                      : *box;
            }
            if (!u || u->min_x != 0.0 || u->min_y != 0.0 || u->max_x != old.local_bounds().max_x ||
                u->max_y != old.local_bounds().max_y)
                return std::optional<GeometryPatch>{};
        }
        at[*p] = &n;
    }

    GeometryPatch patch;
    std::map<std::size_t, Affine> fresh;  // worlds computed by this patch
    std::size_t covered_end = 0;
    for (const auto& [start, first] : at) {
        if (start < covered_end) continue;  // inside a subtree already recomputed
        const std::size_t end = subtree_end_at(start);
        covered_end = end;
        for (std::size_t q = start; q < end; ++q) {
            const auto changed_here = at.find(q);
            const Node& nd = changed_here != at.end() ? *changed_here->second : (*nodes_)[q];
            Affine parent_world = Affine::identity();
            if (nd.parent()) {
                const std::size_t pp = position_or_fatal(*nd.parent());
                const auto it = fresh.find(pp);
                parent_world = it != fresh.end() ? it->second : world_[pp];
            }
            auto world = compose_affine(parent_world, nd.transform());
            if (!world) return std::unexpected(world.error());
            const Affine w = single_precision_ ? geometry::round_to_single(*world) : *world;
            fresh[q] = w;
            Rect rect{0.0, 0.0, 0.0, 0.0};
            if (status_[q] != GeometryStatus::Unavailable) {
                auto box = placed_box(w, nd.local_bounds());
                if (!box) return std::unexpected(box.error());
                rect = *box;
            }
            patch.world.push_back({q, w});
            patch.bounds.push_back({q, rect});
        }
    }
    for (const auto& [p, n] : at) patch.nodes.push_back({p, *n});
    return std::optional<GeometryPatch>(std::move(patch));
}

void Scene::apply_patch(GeometryPatch&& patch) {
    auto& nodes = mutable_nodes();
    for (const auto& [p, n] : patch.nodes) nodes[p] = n;
    for (const auto& [q, w] : patch.world) world_[q] = w;
    for (const auto& [q, r] : patch.bounds) bounds_[q].rect = r;
    index_.refit_moved(patch.bounds);
    {
        std::lock_guard lock(content_.mutex);
        for (const auto& [q, r] : patch.bounds) content_.boxes[q] = not_cached;
    }
    // The entries were emptied above; reset from each parent so the ancestors follow.
    std::vector<std::size_t> parents;
    for (const auto& [p, n] : patch.nodes)
        if (n.parent()) parents.push_back(position_or_fatal(*n.parent()));
    reset_content_bounds(parents);
    invalidate_caches();
}

void Scene::stamp_in_place(std::vector<NodeId> changed_ids, std::optional<SceneDelta> delta) {
    const ChangeStamp from = change_stamp_;
    revision_ = SceneRevision{revision_.value + 1};
    generation_ = Generation{vorlin_foundation::counters::next_generation()};
    change_stamp_ = ChangeStamp{vorlin_foundation::counters::next_generation()};
    std::optional<journal::StoredDelta> stored;
    if (delta) stored.emplace(std::move(*delta));
    journal_.record(from, change_stamp_, std::move(changed_ids), std::move(stored), *marks_);
}

Result<bool> Scene::patch_checked(Scene& state, std::span<const Node> changed) {
    auto prepared = state.prepare_patch(changed);
    if (!prepared) return std::unexpected(prepared.error());
    if (!*prepared) return false;
    state.apply_patch(std::move(**prepared));
    state.moves_.clear();
    return true;
}

Result<PublishedGeometry> Scene::geometry_with(const Affine& parent_world, const Rect& bounds,
                                               const Affine& transform) const {
    return geometry::GeometryStorage::geometry(single_precision_, LocalGeometry{bounds, transform}, parent_world);
}

Result<PublishedGeometry> Scene::preview_geometry(NodeId id, const Rect& bounds, const Affine& transform) const {
    auto parent = parent_transform(id);
    if (!parent) return std::unexpected(parent.error());
    return geometry_with(*parent, bounds, transform);
}

Result<std::vector<Node>> Scene::geometry_nodes(std::span<const GeometryUpdate> updates) const {
    std::vector<Node> out;
    out.reserve(updates.size());
    for (const GeometryUpdate& u : updates) {
        const Node* nd = find(u.id);
        if (nd == nullptr) return fail(ErrorKind::MissingId);
        auto stored = preview_geometry(u.id, u.bounds, u.transform);
        if (!stored) return std::unexpected(stored.error());
        auto created = with_geometry(*nd, stored->local.bounds, stored->local.transform);
        if (!created) return std::unexpected(created.error());
        out.push_back(*created);
    }
    return out;
}

Result<void> Scene::apply_geometries(std::span<const GeometryUpdate> updates) {
    std::unordered_set<NodeId> seen;
    for (const GeometryUpdate& u : updates) {
        if (find(u.id) == nullptr) return fail(ErrorKind::MissingId);
        if (!seen.insert(u.id).second) return fail(ErrorKind::DuplicateId);
    }
    auto changed = geometry_nodes(updates);
    if (!changed) return std::unexpected(changed.error());
    std::vector<Node> real;
    for (const Node& n : *changed)
        if (!(*find(n.id()) == n)) real.push_back(n);
    if (real.empty()) return {};
    if (revision_.value == std::numeric_limits<std::uint64_t>::max()) return fail(ErrorKind::Capacity);
    auto prepared = prepare_patch(real);
    if (!prepared) return std::unexpected(prepared.error());
    if (!*prepared) {
        auto done = replace_in_place(real);
        if (!done) return std::unexpected(done.error());
        return {};
    }
    SceneDelta delta;
    std::vector<NodeId> ids;
    for (const Node& n : real) {
        const std::size_t p = position_or_fatal(n.id());
        delta.before.push_back({(*nodes_)[p], p});
        delta.after.push_back({n, p});
        ids.push_back(n.id());
    }
    std::sort(delta.before.begin(), delta.before.end(), by_id);
    std::sort(delta.after.begin(), delta.after.end(), by_id);
    apply_patch(std::move(**prepared));
    moves_.clear();
    stamp_in_place(std::move(ids), std::move(delta));
    return {};
}

Result<void> Scene::set_geometry(NodeId id, const LocalGeometry& geometry) {
    const GeometryUpdate update{geometry.bounds, geometry.transform, id};
    return apply_geometries(std::span<const GeometryUpdate>(&update, 1));
}

Result<void> Scene::set_geometry(NodeId id, const Affine& transform) {
    const Node* nd = find(id);
    if (nd == nullptr) return fail(ErrorKind::MissingId);
    return set_geometry(id, LocalGeometry{nd->local_bounds(), transform});
}

Result<void> Scene::publish_geometry(NodeId id, const LocalGeometry& geometry) {
    const GeometryUpdate update{geometry.bounds, geometry.transform, id};
    auto changed = geometry_nodes(std::span<const GeometryUpdate>(&update, 1));
    if (!changed) return std::unexpected(changed.error());
    const std::size_t p = position_or_fatal(id);
    const Node& now = (*nodes_)[p];
    if ((*changed)[0] == now) return {};
    if (revision_.value == std::numeric_limits<std::uint64_t>::max()) return fail(ErrorKind::Capacity);
    auto prepared = prepare_patch(*changed);
    if (!prepared) return std::unexpected(prepared.error());
    if (!*prepared) {
        // A group re-fit is reached: the edited list is built whole and committed.
        auto list = replaced(*changed);
        if (!list) return std::unexpected(list.error());
        auto done = install(*list);
        if (!done) return std::unexpected(done.error());
        return {};
    }
    // Written in place, yet stamped and journalled like any change, so that readers keyed on the
    // revision, the change stamp or the move records see it.
    SceneDelta delta;
    delta.before.push_back({now, p});
    delta.after.push_back({(*changed)[0], p});
    apply_patch(std::move(**prepared));
    moves_.clear();
    stamp_in_place({id}, std::move(delta));
    return {};
}

Result<void> Scene::move_by(NodeId id, Point delta) {
    const NodeId ids[] = {id};
    return translate_roots(ids, delta);
}

Result<void> Scene::translate_roots(std::span<const NodeId> roots, Point delta) {
    std::vector<NodeId> sorted(roots.begin(), roots.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (const NodeId id : sorted)
        if (find(id) == nullptr) return fail(ErrorKind::MissingId);
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y)) return fail(ErrorKind::NonFinite);
    if ((delta.x == 0.0 && delta.y == 0.0) || sorted.empty()) return {};

    // Each root's translation carried into its parent's space.
    std::vector<Node> moved;
    moved.reserve(sorted.size());
    for (const NodeId id : sorted) {
        const Node& nd = *find(id);
        auto parent = parent_transform(id);
        if (!parent) return std::unexpected(parent.error());
        auto inverse = parent->inverse();
        if (!inverse) return std::unexpected(inverse.error());
        const Point local = inverse->apply_vector(delta);
        Affine t = nd.transform();
        t.tx += local.x;
        t.ty += local.y;
        if (!t.is_finite()) return fail(ErrorKind::NonFinite);
        auto created = with_geometry(nd, nd.local_bounds(), t);
        if (!created) return std::unexpected(created.error());
        moved.push_back(*created);
    }
    if (revision_.value == std::numeric_limits<std::uint64_t>::max()) return fail(ErrorKind::Capacity);
    auto prepared = prepare_patch(moved);
    if (!prepared) return std::unexpected(prepared.error());
    if (!*prepared) {
        // A root under a group moves its group too: a structural change, not a pure move.
        auto done = replace_in_place(moved);
        if (!done) return std::unexpected(done.error());
        return {};
    }

    // The move certifies itself when every box of the moved subtrees shifted by exactly the delta.
    bool certifies = true;
    for (const auto& [q, rect] : (*prepared)->bounds) {
        if (status_[q] == GeometryStatus::Unavailable) continue;
        const Rect& old = bounds_[q].rect;
        if (!(rect == Rect{old.min_x + delta.x, old.min_y + delta.y, old.max_x + delta.x, old.max_y + delta.y})) {
            certifies = false;
            break;
        }
    }
    std::vector<std::pair<std::size_t, Affine>> pairs;
    pairs.reserve(moved.size());
    for (const Node& n : moved) pairs.push_back({position_or_fatal(n.id()), n.transform()});

    const ChangeStamp from = change_stamp_;
    const Generation generation_before = generation_;
    const Generation generation_after{vorlin_foundation::counters::next_generation()};
    const ChangeStamp stamp_after{vorlin_foundation::counters::next_generation()};
    // The journal reads the moved nodes as they were, so it records before the patch is written.
    journal_.record_transforms(from, stamp_after, *nodes_, pairs, *marks_);
    apply_patch(std::move(**prepared));
    revision_ = SceneRevision{revision_.value + 1};
    generation_ = generation_after;
    change_stamp_ = stamp_after;

    Move record;
    record.generation_before = generation_before;
    record.generation_after = generation_after;
    record.stamp_before = from;
    record.stamp_after = stamp_after;
    record.ids = std::make_shared<const std::vector<NodeId>>(std::move(sorted));
    record.translation = delta;
    record.certifies = certifies;
    moves_.push_back(std::move(record));
    return {};
}

std::optional<std::vector<MovedBy>> Scene::moves_since(ChangeStamp stamp) const {
    if (stamp == change_stamp_) return std::vector<MovedBy>{};
    std::vector<const Move*> walked;
    ChangeStamp expected = change_stamp_;
    for (auto it = moves_.rbegin(); it != moves_.rend(); ++it) {
        if (it->stamp_after != expected || !it->certifies) return std::nullopt;
        walked.push_back(&*it);
        expected = it->stamp_before;
        if (expected == stamp) break;
    }
    if (expected != stamp) return std::nullopt;
    // Oldest first, so the sums add in the order the moves happened.
    std::map<NodeId, MovedBy> total;
    for (auto it = walked.rbegin(); it != walked.rend(); ++it) {
        const Move& m = **it;
        const auto add = [&](NodeId id, double dx, double dy) {
            auto [entry, fresh] = total.try_emplace(id, MovedBy{id, 0.0, 0.0});
            entry->second.dx += dx;
            entry->second.dy += dy;
        };
        if (m.ids)
            for (const NodeId id : *m.ids) add(id, m.translation.x, m.translation.y);
        if (m.moves)
            for (const MovedBy& mv : *m.moves) add(mv.id, mv.dx, mv.dy);
    }
    std::vector<MovedBy> out;
    out.reserve(total.size());
    for (const auto& [id, mv] : total) out.push_back(mv);
    return out;
}

bool Scene::certifies_moves_since(ChangeStamp stamp, std::span<const MovedBy> moves) const {
    if (stamp == change_stamp_) return moves.empty();
    const auto known = moves_since(stamp);
    return known && std::equal(known->begin(), known->end(), moves.begin(), moves.end());
}

Result<std::vector<GeometryUpdate>> Scene::geometry_state(std::span<const NodeId> ids) const {
    std::vector<GeometryUpdate> out;
    out.reserve(ids.size());
    for (const NodeId id : ids) {
        const Node* nd = find(id);
        if (nd == nullptr) return fail(ErrorKind::MissingId);
        out.push_back({nd->local_bounds(), nd->transform(), id});
    }
    return out;
}

Result<std::vector<GeometryUpdate>> Scene::geometry_closure(std::span<const NodeId> ids) const {
    // A node's own subtree; every group ancestor reached through groups (its re-fit follows its
    // children) with its children (a re-fit shifts them in the group's space).
    std::set<std::size_t> positions;
    for (const NodeId id : ids) {
        const auto p = position_of(id);
        if (!p) return fail(ErrorKind::MissingId);
        const std::size_t end = subtree_end_at(*p);
        for (std::size_t q = *p; q < end; ++q) positions.insert(q);
        OptionalNodeId up = (*nodes_)[*p].parent();
        while (up) {
            const std::size_t g = position_or_fatal(*up);
            const Node& group = (*nodes_)[g];
            if (group.kind() != NodeKind::Group) break;
            positions.insert(g);
            for (const NodeId c : children_.get(group.id())) positions.insert(position_or_fatal(c));
            up = group.parent();
        }
    }
    std::vector<GeometryUpdate> out;
    out.reserve(positions.size());
    for (const std::size_t p : positions) {
        const Node& nd = (*nodes_)[p];
        out.push_back({nd.local_bounds(), nd.transform(), nd.id()});
    }
    return out;
}

Result<SceneDelta> Scene::geometry_changes_since(std::span<const GeometryUpdate> tracked) const {
    SceneDelta delta;
    for (const GeometryUpdate& u : tracked) {
        const auto p = position_of(u.id);
        if (!p) return fail(ErrorKind::MissingId);
        const Node& now = (*nodes_)[*p];
        auto then = with_geometry(now, u.bounds, u.transform);
        if (!then) return std::unexpected(then.error());
        if (*then == now) continue;
        delta.before.push_back({*then, *p});
        delta.after.push_back({now, *p});
    }
    std::sort(delta.before.begin(), delta.before.end(), by_id);
    std::sort(delta.after.begin(), delta.after.end(), by_id);
    return delta;
}

Result<void> Scene::apply_history(const SceneDelta& delta, SceneRevision expected, HistoryDirection direction) {
    if (revision_ != expected) return fail(ErrorKind::StaleRevision);
    if (delta.empty()) return {};
    const std::span<const Node> now(*nodes_);
    if (vorlin_foundation::env::enabled("VORLIN_SCENE_PATCH")) {
        // The replay as one splice that keeps the recorded group geometry: every node the change
        // touched comes out where it stands, and the records of the other side go back in at
        // their positions. What the splice declines goes through the node list below.
        const auto& going = direction == HistoryDirection::Backwards ? delta.after : delta.before;
        const auto& coming = direction == HistoryDirection::Backwards ? delta.before : delta.after;
        std::vector<std::size_t> removed;
        for (const auto* side : {&going, &coming})
            for (const PlacedNode& record : *side)
                if (const auto at = position_of(record.node.id())) removed.push_back(*at);
        std::sort(removed.begin(), removed.end());
        removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
        std::vector<PlacedNode> inserted(coming.begin(), coming.end());
        std::stable_sort(inserted.begin(), inserted.end(),
                         [](const PlacedNode& a, const PlacedNode& b) { return a.index < b.index; });
        auto spliced = splice_checked(removed, inserted, true);
        if (!spliced) return std::unexpected(spliced.error());
        if (*spliced) return {};
    }
    Result<std::vector<Node>> list = direction == HistoryDirection::Backwards
                                         ? delta.revert(now)
                                         : SceneDelta{delta.after, delta.before}.revert(now);
    if (!list) return std::unexpected(list.error());
    auto done = install(*list, true);
    if (!done) return std::unexpected(done.error());
    return {};
}

Result<void> Scene::apply_history_with(const SceneDelta& change,
                                       const std::function<Result<void>(std::vector<Node>&)>& closure) {
    auto list = change.revert(std::span<const Node>(*nodes_));
    if (!list) return std::unexpected(list.error());
    if (closure)
        if (auto edited = closure(*list); !edited) return edited;
    auto built = rebuilt(*list, true);
    if (!built) return std::unexpected(built.error());
    Scene& s = *built;
    s.revision_ = revision_;
    s.generation_ = generation_;
    s.change_stamp_ = change_stamp_;
    s.identity_ = identity_;
    s.marks_ = marks_;
    s.journal_ = std::move(journal_);
    *this = std::move(s);
    return {};
}

Result<std::vector<PlacedNode>> Scene::refresh_history(std::span<const PlacedNode> records) const {
    std::vector<PlacedNode> out;
    out.reserve(records.size());
    for (const PlacedNode& r : records) {
        const auto p = position_of(r.node.id());
        if (!p) return fail(ErrorKind::MissingId);
        out.push_back({(*nodes_)[*p], *p});
    }
    return out;
}

}  // namespace vorlin_scene::scene

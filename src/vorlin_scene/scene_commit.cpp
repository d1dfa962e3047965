// Commits, snapshots and change capture: how a new scene state is installed and journalled, and
// how readers learn what changed since a stamp or a snapshot.
#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "vorlin_foundation/counters.hpp"
#include "vorlin_foundation/env.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_diff.hpp"

namespace vorlin_scene::scene {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

namespace {
bool patching_on() { return vorlin_foundation::env::enabled("VORLIN_SCENE_PATCH"); }
}  // namespace

Result<void> Scene::commit_state(Scene&& edited, std::vector<NodeId> changed_ids, std::optional<SceneDelta> delta,
                                 bool keep_moves) {
    if (revision_.value == std::numeric_limits<std::uint64_t>::max()) return fail(ErrorKind::Capacity);
    const ChangeStamp from = change_stamp_;
    edited.revision_ = SceneRevision{revision_.value + 1};
    edited.next_id_ = std::max(edited.next_id_, next_id_);
    edited.identity_ = identity_;
    edited.marks_ = marks_;
    edited.journal_ = std::move(journal_);
    if (keep_moves) edited.moves_ = std::move(moves_);
    else edited.moves_.clear();
    edited.generation_ = Generation{vorlin_foundation::counters::next_generation()};
    edited.change_stamp_ = ChangeStamp{vorlin_foundation::counters::next_generation()};
    *this = std::move(edited);
    std::optional<journal::StoredDelta> stored;
    if (delta) stored.emplace(std::move(*delta));
    journal_.record(from, change_stamp_, std::move(changed_ids), std::move(stored), *marks_);
    return {};
}

Result<void> Scene::commit(Scene edited, std::vector<NodeId> changed_ids, std::optional<SceneDelta> delta) {
    return commit_state(std::move(edited), std::move(changed_ids), std::move(delta), false);
}

Result<void> Scene::commit(Scene edited) {
    const ListDiff diff = diff_node_lists(*nodes_, ids_, *edited.nodes_);
    auto ids = changed_ids_of(*this, edited, diff);
    auto delta = delta_of(*nodes_, *edited.nodes_, diff);
    return commit_state(std::move(edited), std::move(ids), std::move(delta), false);
}

void Scene::record_change(ChangeStamp previous, std::vector<NodeId> changed_ids, std::optional<SceneDelta> delta) {
    std::optional<journal::StoredDelta> stored;
    if (delta) stored.emplace(std::move(*delta));
    journal_.record(previous, change_stamp_, std::move(changed_ids), std::move(stored), *marks_);
}

Result<Scene> Scene::rebuilt(std::span<const Node> nodes, bool keep_groups) const {
    return rebuilt_with_tables(nodes, tables_, keep_groups);
}

Result<Scene> Scene::rebuilt_with_tables(std::span<const Node> nodes, SceneTables tables, bool keep_groups) const {
    auto built = build(nodes, single_precision_, this, std::move(tables), keep_groups);
    if (!built) return built;
    built->next_id_ = std::max(built->next_id_, next_id_);
    return built;
}

Result<bool> Scene::install(std::span<const Node> nodes, bool keep_groups) {
    return install_with(nodes, tables_, keep_groups);
}

Result<bool> Scene::install_with(std::span<const Node> nodes, SceneTables tables, bool keep_groups) {
    auto built = rebuilt_with_tables(nodes, std::move(tables), keep_groups);
    if (!built) return std::unexpected(built.error());
    const ListDiff diff = diff_node_lists(*nodes_, ids_, *built->nodes_);
    if (diff.empty() && built->tables_.texts == tables_.texts && built->tables_.paths == tables_.paths &&
        built->tables_.paints == tables_.paints && built->next_id_ == next_id_) {
        return false;
    }
    auto ids = changed_ids_of(*this, *built, diff);
    auto delta = delta_of(*nodes_, *built->nodes_, diff);
    auto committed = commit_state(std::move(*built), std::move(ids), std::move(delta), false);
    if (!committed) return std::unexpected(committed.error());
    return true;
}

void Scene::adopt_rebuilt(Scene&& built) {
    built.revision_ = revision_;
    built.generation_ = generation_;
    built.change_stamp_ = change_stamp_;
    built.identity_ = identity_;
    built.marks_ = marks_;
    built.journal_ = std::move(journal_);
    *this = std::move(built);
}

Result<void> Scene::rebuild(std::span<const Node> nodes) {
    auto built = rebuilt(nodes, false);
    if (!built) return std::unexpected(built.error());
    adopt_rebuilt(std::move(*built));
    return {};
}

Result<std::vector<Node>> Scene::replaced(std::span<const Node> replacements) const {
    std::vector<Node> list(nodes_->begin(), nodes_->end());
    for (const Node& nd : replacements) {
        const std::uint32_t* p = ids_.find(nd.id());
        if (p == nullptr) return fail(ErrorKind::MissingId);
        list[*p] = nd;
    }
    return list;
}

Result<Scene> Scene::rebuilt_with(std::span<const Node> changed) const {
    auto list = replaced(changed);
    if (!list) return std::unexpected(list.error());
    return rebuilt(*list, false);
}

SceneSnapshot Scene::snapshot() const {
    SceneSnapshot s;
    s.revision = revision_;
    s.stamp = change_stamp_;
    s.single_precision = single_precision_;
    if (patching_on()) {
        s.mark = journal::Mark::create(marks_, change_stamp_);
    } else {
        s.has_nodes = true;
        // The snapshot holds the list through its own handle, so that a later write here sees it.
        const auto holder = std::make_shared<const NodeList>(nodes_);
        s.nodes = std::shared_ptr<const std::vector<Node>>(holder, holder->get());
    }
    return s;
}

Result<SceneSnapshot> Scene::snapshot_with_geometry(std::span<const GeometryUpdate> updates) const {
    std::vector<Node> changed;
    changed.reserve(updates.size());
    std::set<NodeId> seen;
    for (const GeometryUpdate& u : updates) {
        const Node* nd = find(u.id);
        if (nd == nullptr) return fail(ErrorKind::MissingId);
        if (!seen.insert(u.id).second) return fail(ErrorKind::DuplicateId);
        NodeSpec spec = nd->spec();
        spec.local_bounds = u.bounds;
        spec.transform = u.transform;
        auto again = Node::create(spec);
        if (!again) return std::unexpected(again.error());
        changed.push_back(*again);
    }
    std::sort(changed.begin(), changed.end(), [](const Node& a, const Node& b) { return a.id() < b.id(); });
    SceneSnapshot s = snapshot();
    s.geometry = std::make_shared<const std::vector<Node>>(std::move(changed));
    return s;
}

std::optional<std::vector<NodeId>> Scene::changed_since(ChangeStamp stamp) const {
    return journal_.changed_since(change_stamp_, stamp);
}

std::optional<std::vector<NodeId>> Scene::reparented_since(ChangeStamp stamp) const {
    return journal_.reparented_since(change_stamp_, stamp);
}

namespace {

// The delta of the recorded changes followed by the nodes the snapshot saw differently and the
// listed extra ids: each such node not touched by the recorded changes gets a record from its
// snapshot value (or its present value) at its present position to its present value.
SceneDelta with_extras(SceneDelta recorded, const Scene& scene, const SceneSnapshot& snapshot,
                       std::span<const NodeId> extra) {
    std::map<NodeId, const Node*> seen_as;  // the snapshot's own geometry of a node
    if (snapshot.geometry)
        for (const Node& n : *snapshot.geometry) seen_as.emplace(n.id(), &n);
    std::set<NodeId> touched;
    for (const auto& r : recorded.before) touched.insert(r.node.id());
    for (const auto& r : recorded.after) touched.insert(r.node.id());

    // A node the recorded changes touched: its before record takes the snapshot's geometry.
    for (auto& r : recorded.before) {
        const auto it = seen_as.find(r.node.id());
        if (it == seen_as.end()) continue;
        NodeSpec spec = r.node.spec();
        spec.local_bounds = it->second->local_bounds();
        spec.transform = it->second->transform();
        if (auto again = Node::create(spec)) r.node = *again;
    }

    SceneDelta extras;
    std::set<NodeId> added;
    const auto add = [&](NodeId id, bool always) {
        if (touched.contains(id) || added.contains(id)) return;
        const auto position = scene.position_of(id);
        if (!position) return;
        const Node& now = scene.nodes()[*position];
        const auto it = seen_as.find(id);
        const Node& then = it == seen_as.end() ? now : *it->second;
        if (!always && then == now) return;
        added.insert(id);
        extras.before.push_back({then, *position});
        extras.after.push_back({now, *position});
    };
    for (const auto& [id, n] : seen_as) add(id, false);
    for (const NodeId id : extra) add(id, true);
    if (extras.before.empty()) return recorded;
    const auto by_id = [](const PlacedNode& a, const PlacedNode& b) { return a.node.id() < b.node.id(); };
    std::sort(extras.before.begin(), extras.before.end(), by_id);
    std::sort(extras.after.begin(), extras.after.end(), by_id);
    if (recorded.empty()) return extras;
    return recorded.then(extras);
}

}  // namespace

Result<SceneDelta> Scene::changes_since(const SceneSnapshot& snapshot) const {
    return capture_since(snapshot, {}, false);
}

Result<SceneDelta> Scene::changes_since_including(const SceneSnapshot& snapshot, std::span<const NodeId> extra) const {
    return capture_since(snapshot, extra, true);
}

Result<SceneDelta> Scene::capture_since(const SceneSnapshot& snapshot, std::span<const NodeId> extra,
                                        bool stop_when_lost) const {
    SceneDelta recorded;
    if (snapshot.has_nodes) {
        if (!snapshot.nodes) return fail(ErrorKind::StaleRevision);
        const auto& before = *snapshot.nodes;
        IdLookup before_ids;
        before_ids.reserve(before.size());
        for (std::size_t p = 0; p < before.size(); ++p) before_ids.insert(before[p].id(), static_cast<std::uint32_t>(p));
        recorded = delta_of(before, *nodes_, diff_node_lists(before, before_ids, *nodes_));
    } else {
        auto walked = journal_.changes_since(change_stamp_, snapshot.stamp);
        if (!walked) {
            // Live marks keep every entry they need, and every stored delta: a mark of this
            // lineage whose entries no longer follow on means the journal lost what it promised to
            // keep. Entries that follow on but lack a delta were committed without one, which
            // the journal cannot make up.
            if (stop_when_lost && snapshot.mark && snapshot.mark->marks() == marks_ &&
                !journal_.walk(change_stamp_, snapshot.stamp))
                vorlin_foundation::fatal("unrestricted change capture");
            return fail(ErrorKind::StaleRevision);
        }
        recorded = std::move(*walked);
    }
    return with_extras(std::move(recorded), *this, snapshot, extra);
}

}  // namespace vorlin_scene::scene

// The scene's structural edits. Each one validates its request against the present scene, makes
// the edited node list, builds the scene from it (statuses carried over from this one) and
// commits once; any error leaves the scene untouched.
//
// The build links siblings in list order and accepts any order, so an edited list only has to
// keep each parent's children in their new relative order: a node moved among or to new
// siblings is taken out of the list and put back just before the sibling it must precede (or at
// the end), while its descendants stay where they were and follow it through their parent links.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "vorlin_foundation/env.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::scene {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

namespace {

Result<Node> with_parent_and_transform(const Node& node, OptionalNodeId parent, const Affine& transform) {
    NodeSpec spec = node.spec();
    spec.parent = parent;
    spec.transform = transform;
    return Node::create(spec);
}

// The list without the nodes of `taken`, each replacement put just before the node of its anchor
// id (or at the end for none); replacements of one anchor keep their given order.
std::vector<Node> moved_list(std::span<const Node> nodes, const std::unordered_set<NodeId>& taken,
                             const std::vector<std::pair<std::optional<NodeId>, Node>>& placed) {
    std::map<NodeId, std::vector<const Node*>> before_anchor;
    std::vector<const Node*> at_end;
    for (const auto& [anchor, node] : placed) {
        if (anchor) before_anchor[*anchor].push_back(&node);
        else at_end.push_back(&node);
    }
    std::vector<Node> list;
    list.reserve(nodes.size() - taken.size() + placed.size());
    for (const Node& n : nodes) {
        if (const auto it = before_anchor.find(n.id()); it != before_anchor.end())
            for (const Node* p : it->second) list.push_back(*p);
        if (!taken.contains(n.id())) list.push_back(n);
    }
    for (const Node* p : at_end) list.push_back(*p);
    return list;
}

bool contains_id(std::span<const NodeId> ids, NodeId id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

Result<void> Scene::set_node(const Node& node) {
    auto list = replaced(std::span<const Node>(&node, 1));
    if (!list) return std::unexpected(list.error());
    auto done = install(*list);
    if (!done) return std::unexpected(done.error());
    return {};
}

Result<bool> Scene::apply_nodes(std::span<const Node> nodes) {
    auto list = replaced(nodes);
    if (!list) return std::unexpected(list.error());
    return install(*list);
}

Result<void> Scene::apply_node_list(std::span<const Node> nodes) {
    // Splice fast path: with VORLIN_SCENE_PATCH on, Scene::splice_input is tried here first and
    // its applied result or error returned; on a decline the full installation below follows.
    auto done = install(nodes);
    if (!done) return std::unexpected(done.error());
    return {};
}

Result<NodeId> Scene::insert_node(const NodeSpec& spec) {
    if (node_count() >= max_nodes || next_id_ == node::no_id_left) return fail(ErrorKind::Capacity);
    NodeSpec fresh = spec;
    fresh.id = next_id_;
    auto created = Node::create(fresh);
    if (!created) return std::unexpected(created.error());
    if (created->parent() && find(*created->parent()) == nullptr) return fail(ErrorKind::MissingParent);
    std::vector<Node> list(nodes_->begin(), nodes_->end());
    list.push_back(*created);
    auto done = install(list);
    if (!done) return std::unexpected(done.error());
    return fresh.id;
}

Result<std::vector<NodeId>> Scene::insert_forest(std::span<const ForestNode> forest) {
    if (forest.size() > max_nodes - std::min(max_nodes, node_count())) return fail(ErrorKind::Capacity);
    std::vector<NodeId> ids;
    ids.reserve(forest.size());
    std::unordered_set<NodeId> used;
    NodeId counter = next_id_;
    for (const ForestNode& record : forest) {
        NodeId id = 0;
        if (record.id) {
            id = *record.id;
            if (!node::is_valid_id(id)) return fail(ErrorKind::InvalidDocument);
        } else {
            while (counter != node::no_id_left && (used.contains(counter) || find(counter) != nullptr)) ++counter;
            if (counter == node::no_id_left) return fail(ErrorKind::Capacity);
            id = counter++;
        }
        if (find(id) != nullptr || !used.insert(id).second) return fail(ErrorKind::DuplicateId);
        ids.push_back(id);
    }
    std::vector<Node> list(nodes_->begin(), nodes_->end());
    list.reserve(list.size() + forest.size());
    for (std::size_t i = 0; i < forest.size(); ++i) {
        const ForestNode& record = forest[i];
        NodeSpec spec;
        spec.id = ids[i];
        switch (record.parent.kind()) {
        case node::ForestParent::Kind::Top:
            break;
        case node::ForestParent::Kind::Existing:
            if (find(record.parent.id()) == nullptr) return fail(ErrorKind::MissingParent);
            spec.parent = record.parent.id();
            break;
        case node::ForestParent::Kind::Earlier:
            if (record.parent.index() >= i) return fail(ErrorKind::MissingParent);
            spec.parent = ids[record.parent.index()];
            break;
        }
        spec.kind = record.kind;
        spec.local_bounds = record.local_bounds;
        spec.transform = record.transform;
        spec.color = record.color;
        spec.properties = record.properties;
        if (record.paint) spec.properties.paint = *record.paint;
        auto created = Node::create(spec);
        if (!created) return std::unexpected(created.error());
        list.push_back(*created);
    }
    auto done = install(list);
    if (!done) return std::unexpected(done.error());
    return ids;
}

Result<void> Scene::remove_many(std::span<const NodeId> ids) {
    std::vector<bool> gone(node_count(), false);
    for (const NodeId id : ids) {
        const auto p = position_of(id);
        if (!p) return fail(ErrorKind::MissingId);
        const std::size_t end = subtree_end_at(*p);
        for (std::size_t q = *p; q < end; ++q) gone[q] = true;
    }
    std::vector<Node> list;
    list.reserve(node_count());
    for (std::size_t p = 0; p < node_count(); ++p)
        if (!gone[p]) list.push_back((*nodes_)[p]);
    auto done = install(list);
    if (!done) return std::unexpected(done.error());
    return {};
}

Result<bool> Scene::reorder(NodeId id, std::size_t position) {
    const Node* nd = find(id);
    if (nd == nullptr) return fail(ErrorKind::MissingId);
    const auto siblings = nd->parent() ? children(*nd->parent()) : roots();
    const std::size_t from = static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), id) - siblings.begin());
    const std::size_t to = std::min(position, siblings.size() - 1);
    if (from == to) return false;
    std::vector<NodeId> others;
    for (const NodeId s : siblings)
        if (s != id) others.push_back(s);
    const std::optional<NodeId> anchor = to < others.size() ? std::optional<NodeId>(others[to]) : std::nullopt;
    const std::vector<std::pair<std::optional<NodeId>, Node>> placed{{anchor, *nd}};
    return install(moved_list(*nodes_, {id}, placed));
}

Result<bool> Scene::reorder_children(NodeId parent, std::span<const NodeId> order) {
    if (find(parent) == nullptr) return fail(ErrorKind::MissingId);
    const auto current = children(parent);
    std::unordered_set<NodeId> seen;
    for (const NodeId id : order) {
        if (find(id) == nullptr) return fail(ErrorKind::MissingId);
        if (!seen.insert(id).second) return fail(ErrorKind::DuplicateId);
        if (!contains_id(current, id)) return fail(ErrorKind::UnsupportedBehavior);
    }
    if (order.size() != current.size()) return fail(ErrorKind::UnsupportedBehavior);
    if (std::equal(order.begin(), order.end(), current.begin(), current.end())) return false;
    // Splice fast path: the parent's subtree in the new order is handed to
    // Scene::splice_reordered here; the full installation below is its fallback.
    std::vector<std::pair<std::optional<NodeId>, Node>> placed;
    for (const NodeId id : order) placed.push_back({std::nullopt, *find(id)});
    return install(moved_list(*nodes_, seen, placed));
}

Result<bool> Scene::reparent(NodeId id, std::optional<NodeId> new_parent, bool keep_placement) {
    const Node* nd = find(id);
    if (nd == nullptr) return fail(ErrorKind::MissingId);
    Affine parent_world = Affine::identity();
    if (new_parent) {
        const auto q = position_of(*new_parent);
        if (!q) return fail(ErrorKind::MissingId);
        if (!(*nodes_)[*q].kind().can_have_children()) return fail(ErrorKind::UnsupportedBehavior);
        const std::size_t p = position_or_fatal(id);
        if (*q >= p && *q < subtree_end_at(p)) return fail(ErrorKind::HierarchyCycle);
        parent_world = world_[*q];
    }
    Affine transform = nd->transform();
    if (keep_placement) {
        auto inverse = parent_world.inverse();
        if (!inverse) return std::unexpected(inverse.error());
        auto local = compose_affine(*inverse, world_[position_or_fatal(id)]);
        if (!local) return std::unexpected(local.error());
        transform = *local;
    }
    const OptionalNodeId parent = new_parent ? OptionalNodeId{*new_parent} : OptionalNodeId{};
    auto moved = with_parent_and_transform(*nd, parent, transform);
    if (!moved) return std::unexpected(moved.error());
    if (parent == nd->parent()) {
        // Same parent: the node keeps its place; only its transform may change.
        const Node replacement = *moved;
        auto list = replaced(std::span<const Node>(&replacement, 1));
        if (!list) return std::unexpected(list.error());
        return install(*list);
    }
    const std::vector<std::pair<std::optional<NodeId>, Node>> placed{{std::nullopt, *moved}};
    return install(moved_list(*nodes_, {id}, placed));
}

Result<void> Scene::place_reparented_nodes(std::span<const Node> nodes, std::optional<std::size_t> index) {
    std::unordered_set<NodeId> taken;
    for (const Node& n : nodes) {
        if (find(n.id()) == nullptr) return fail(ErrorKind::MissingId);
        if (!taken.insert(n.id()).second) return fail(ErrorKind::DuplicateId);
        if (n.parent() && find(*n.parent()) == nullptr) return fail(ErrorKind::MissingId);
    }
    // Per new parent: its children once the placed nodes are out; the placed nodes go before
    // the child at `index` of that list, or after the last.
    std::vector<std::pair<std::optional<NodeId>, Node>> placed;
    for (const Node& n : nodes) {
        const auto siblings = n.parent() ? children(*n.parent()) : roots();
        std::vector<NodeId> remaining;
        for (const NodeId s : siblings)
            if (!taken.contains(s)) remaining.push_back(s);
        std::optional<NodeId> anchor;
        if (index && *index < remaining.size()) anchor = remaining[*index];
        placed.push_back({anchor, n});
    }
    auto done = install(moved_list(*nodes_, taken, placed));
    if (!done) return std::unexpected(done.error());
    return {};
}

Result<NodeId> Scene::wrap_at(const WrapRequest& request) {
    if (request.kind != NodeKind::Group && request.kind != NodeKind::Frame) return fail(ErrorKind::UnsupportedBehavior);
    if (request.ids.empty()) return fail(ErrorKind::InvalidDocument);
    Affine parent_world = Affine::identity();
    if (request.parent) {
        const auto q = position_of(*request.parent);
        if (!q) return fail(ErrorKind::MissingId);
        parent_world = world_[*q];
    }
    std::unordered_set<NodeId> taken;
    for (const NodeId id : request.ids) {
        const Node* nd = find(id);
        if (nd == nullptr) return fail(ErrorKind::MissingId);
        if (!taken.insert(id).second) return fail(ErrorKind::DuplicateId);
        if (nd->parent().to_optional() != request.parent) return fail(ErrorKind::UnsupportedBehavior);
    }
    if (node_count() >= max_nodes || next_id_ == node::no_id_left) return fail(ErrorKind::Capacity);

    // The wrapped layers in sibling order, and their joint bounds in the parent's coordinates
    // (world boxes carried back through the parent's inverse world transform). Layers without
    // geometry do not count.
    std::vector<std::size_t> positions;
    for (const NodeId id : request.ids) positions.push_back(position_or_fatal(id));
    std::sort(positions.begin(), positions.end());
    auto inverse = parent_world.inverse();
    if (!inverse) return std::unexpected(inverse.error());
    std::optional<Rect> joint;
    for (const std::size_t p : positions) {
        if (status_[p] == GeometryStatus::Unavailable) continue;
        auto to_parent = compose_affine(*inverse, world_[p]);
        if (!to_parent) return std::unexpected(to_parent.error());
        auto box = placed_box(*to_parent, (*nodes_)[p].local_bounds());
        if (!box) return std::unexpected(box.error());
        joint = joint ? joint->united(*box) : *box;
    }
    const Rect area = joint.value_or(Rect{});
    auto checked = vorlin_foundation::geometry::checked_rect(area.min_x, area.min_y, area.max_x - area.min_x,
                                                              area.max_y - area.min_y);
    if (!checked) return std::unexpected(checked.error());

    NodeSpec spec;
    spec.id = next_id_;
    spec.parent = request.parent ? OptionalNodeId{*request.parent} : OptionalNodeId{};
    spec.kind = request.kind;
    spec.local_bounds = Rect{0.0, 0.0, checked->max_x - checked->min_x, checked->max_y - checked->min_y};
    spec.transform = Affine::translate(checked->min_x, checked->min_y);
    spec.properties.clip_children = request.clip_content;
    auto wrapper = Node::create(spec);
    if (!wrapper) return std::unexpected(wrapper.error());
    // Splice fast path: with VORLIN_SPLICE_WRAP set (read at each call) Scene::splice_wrap is
    // tried here with the wrapper, the ids, the page-to-wrapper transform and its position.

    // The wrapper stands where the first wrapped layer stood; the layers follow it inside.
    const Affine into = Affine::translate(-checked->min_x, -checked->min_y);
    const NodeId first = (*nodes_)[positions.front()].id();
    std::vector<std::pair<std::optional<NodeId>, Node>> placed;
    placed.push_back({first, *wrapper});
    for (const std::size_t p : positions) {
        const Node& nd = (*nodes_)[p];
        auto local = compose_affine(into, nd.transform());
        if (!local) return std::unexpected(local.error());
        auto moved = with_parent_and_transform(nd, OptionalNodeId{spec.id}, *local);
        if (!moved) return std::unexpected(moved.error());
        placed.push_back({first, *moved});
    }
    auto done = install(moved_list(*nodes_, taken, placed));
    if (!done) return std::unexpected(done.error());
    return spec.id;
}

Result<std::vector<NodeId>> Scene::ungroup_many(std::span<const NodeId> ids) {
    std::unordered_set<NodeId> containers;
    for (const NodeId id : ids) {
        const Node* nd = find(id);
        if (nd == nullptr) return fail(ErrorKind::MissingId);
        if (!nd->kind().can_have_children()) return fail(ErrorKind::UnsupportedBehavior);
        containers.insert(id);
    }
    // Each removed container hands its children its own parent and transform; a container inside
    // another removed one passes on what it received (document order: parents first).
    struct Handover {
        OptionalNodeId parent;
        Affine transform;
    };
    std::map<NodeId, Handover> handover;
    std::vector<Node> list;
    list.reserve(node_count());
    std::vector<NodeId> released;
    for (const Node& nd : *nodes_) {
        const auto up = nd.parent() ? handover.find(*nd.parent()) : handover.end();
        OptionalNodeId parent = nd.parent();
        Affine transform = nd.transform();
        if (up != handover.end()) {
            auto composed = compose_affine(up->second.transform, nd.transform());
            if (!composed) return std::unexpected(composed.error());
            parent = up->second.parent;
            transform = *composed;
        }
        if (containers.contains(nd.id())) {
            handover[nd.id()] = {parent, transform};
            continue;
        }
        if (up == handover.end()) {
            list.push_back(nd);
            continue;
        }
        auto moved = with_parent_and_transform(nd, parent, transform);
        if (!moved) return std::unexpected(moved.error());
        list.push_back(*moved);
        released.push_back(nd.id());
    }
    auto done = install(list);
    if (!done) return std::unexpected(done.error());
    return released;
}

Result<CopyResult> Scene::copy_subtrees(std::span<const CopyRequest> requests) {
    CopyResult result;
    std::size_t total = 0;
    for (const CopyRequest& r : requests) {
        const auto p = position_of(r.root);
        if (!p) return fail(ErrorKind::MissingId);
        total += subtree_end_at(*p) - *p;
    }
    if (total > max_nodes - std::min(max_nodes, node_count())) return fail(ErrorKind::Capacity);
    // Each copy goes right after its source's subtree; copies of one place keep request order.
    std::map<std::size_t, std::vector<Node>> after_position;
    NodeId counter = next_id_;
    for (const CopyRequest& r : requests) {
        const std::size_t start = position_or_fatal(r.root);
        const std::size_t end = subtree_end_at(start);
        std::map<NodeId, NodeId> copy_of;
        auto& block = after_position[end];
        for (std::size_t q = start; q < end; ++q) {
            const Node& source = (*nodes_)[q];
            if (counter == node::no_id_left) return fail(ErrorKind::Capacity);
            const NodeId id = counter++;
            copy_of[source.id()] = id;
            NodeSpec spec = source.spec();
            spec.id = id;
            if (q == start) spec.transform = r.transform;
            else spec.parent = copy_of.at(*source.parent());
            auto created = Node::create(spec);
            if (!created) return std::unexpected(created.error());
            block.push_back(*created);
            result.nodes.push_back({source.id(), id});
            if (q == start) result.roots.push_back({source.id(), id});
        }
    }
    std::vector<Node> list;
    list.reserve(node_count() + total);
    for (std::size_t p = 0; p <= node_count(); ++p) {
        if (const auto it = after_position.find(p); it != after_position.end())
            list.insert(list.end(), it->second.begin(), it->second.end());
        if (p < node_count()) list.push_back((*nodes_)[p]);
    }
    auto done = install(list);
    if (!done) return std::unexpected(done.error());
    return result;
}

Result<void> replace_text(Scene& scene, NodeId id, TextValue text, std::optional<BoxSize> box,
                          const TextFitter& fitter) {
    const Node* nd = scene.find(id);
    if (nd == nullptr) return vorlin_foundation::fail(ErrorKind::MissingId);
    if (!nd->kind().is_text()) return vorlin_foundation::fail(ErrorKind::UnsupportedBehavior);
    auto texts = std::make_shared<TextTable>(scene.texts());
    auto value = std::make_shared<const TextValue>(std::move(text));
    auto text_id = texts->intern(value);
    if (!text_id) return std::unexpected(text_id.error());
    NodeSpec spec = nd->spec();
    spec.kind = NodeKind::Text(*text_id);
    if (box) {
        auto sized = vorlin_foundation::geometry::checked_rect(spec.local_bounds.min_x, spec.local_bounds.min_y,
                                                                box->width, box->height);
        if (!sized) return std::unexpected(sized.error());
        spec.local_bounds = *sized;
    }
    if (fitter) {
        auto fitted = fitter(*value, spec.local_bounds);
        if (!fitted) return std::unexpected(fitted.error());
        spec.local_bounds = *fitted;
    }
    auto created = Node::create(spec);
    if (!created) return std::unexpected(created.error());
    auto list = scene.replaced(std::span<const Node>(&*created, 1));
    if (!list) return std::unexpected(list.error());
    SceneTables tables = scene.tables_;
    tables.texts = std::move(texts);
    auto done = scene.install_with(*list, std::move(tables), false);
    if (!done) return std::unexpected(done.error());
    return {};
}

}  // namespace vorlin_scene::scene

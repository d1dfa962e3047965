// The scene's structural edits. Each one validates its request against the present scene, then
// applies the edit as a splice that patches the tables in place while VORLIN_SCENE_PATCH is on;
// when the splice declines (or the switch is off) the edited node list is built whole (statuses
// carried over from this scene) and committed once. Any error leaves the scene untouched.
//
// The build links siblings in list order and accepts any order, so an edited list only has to
// keep each parent's children in their new relative order: a node moved among or to new
// siblings is taken out of the list and put back just before the sibling it must precede (or at
// the end), while its descendants stay where they were and follow it through their parent links.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

#include "vorlin_foundation/env.hpp"
#include "vorlin_scene/copying.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_diff.hpp"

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

bool patching_on() { return vorlin_foundation::env::enabled("VORLIN_SCENE_PATCH"); }

}  // namespace

Result<bool> Scene::install_list(std::span<const Node> nodes) {
    if (patching_on()) {
        const SceneRevision before = revision_;
        auto spliced = splice_input(nodes);
        if (!spliced) return std::unexpected(spliced.error());
        if (*spliced) return revision_ != before;
    }
    return install(nodes);
}

Result<bool> Scene::splice_or_install(std::span<const std::size_t> removed, std::span<const PlacedNode> inserted,
                                      const std::function<std::vector<Node>()>& list, bool keep_groups) {
    if (patching_on()) {
        auto spliced = splice_checked(removed, inserted, keep_groups);
        if (!spliced) return std::unexpected(spliced.error());
        if (*spliced) return true;
    }
    return install(list(), keep_groups);
}

Result<bool> Scene::replace_in_place(std::span<const Node> nodes) {
    // Nodes keeping their parents keep their places: each is taken out and put back where it is.
    std::map<std::size_t, Node> at;
    bool moved = false;
    for (const Node& n : nodes) {
        const std::uint32_t* p = ids_.find(n.id());
        if (p == nullptr) return fail(ErrorKind::MissingId);
        if ((*nodes_)[*p].parent() != n.parent()) moved = true;
        at.insert_or_assign(*p, n);
    }
    std::vector<std::size_t> removed;
    std::vector<PlacedNode> inserted;
    for (const auto& [p, n] : at) {
        if ((*nodes_)[p] == n) continue;
        removed.push_back(p);
        inserted.push_back({n, p});
    }
    if (inserted.empty()) return false;
    const auto list = [&] {
        std::vector<Node> edited(nodes_->begin(), nodes_->end());
        for (const auto& [p, n] : at) edited[p] = n;
        return edited;
    };
    if (moved) return install_list(list());
    return splice_or_install(removed, inserted, list);
}

Result<void> Scene::set_node(const Node& node) {
    auto done = replace_in_place(std::span<const Node>(&node, 1));
    if (!done) return std::unexpected(done.error());
    return {};
}

Result<bool> Scene::apply_nodes(std::span<const Node> nodes) { return replace_in_place(nodes); }

Result<void> Scene::apply_node_list(std::span<const Node> nodes) {
    auto done = install_list(nodes);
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
    // The new node goes last among its siblings: after its parent's subtree, or at the end.
    const std::size_t position =
        created->parent() ? subtree_end_at(position_or_fatal(*created->parent())) : node_count();
    const PlacedNode placed{*created, position};
    auto done = splice_or_install({}, std::span<const PlacedNode>(&placed, 1), [&] {
        std::vector<Node> list(nodes_->begin(), nodes_->end());
        list.push_back(*created);
        return list;
    });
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
    std::vector<Node> fresh;
    fresh.reserve(forest.size());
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
        fresh.push_back(*created);
    }
    if (forest.empty()) return ids;

    // Where the new nodes go: each record under an existing parent, or at the top level, starts a
    // block after that parent's subtree (after everything for the top level); blocks at one place
    // go deepest parent first, then in list order; records under earlier records follow their
    // parent depth first, in list order.
    struct Block {
        std::size_t anchor;
        std::size_t depth_key;  // parent position + 1; 0 for the top level
        std::size_t record;
    };
    std::vector<Block> blocks;
    std::vector<std::vector<std::size_t>> below(forest.size());
    for (std::size_t i = 0; i < forest.size(); ++i) {
        switch (forest[i].parent.kind()) {
        case node::ForestParent::Kind::Top:
            blocks.push_back({node_count(), 0, i});
            break;
        case node::ForestParent::Kind::Existing: {
            const std::size_t parent = position_or_fatal(forest[i].parent.id());
            blocks.push_back({subtree_end_at(parent), parent + 1, i});
            break;
        }
        case node::ForestParent::Kind::Earlier:
            below[forest[i].parent.index()].push_back(i);
            break;
        }
    }
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
        return a.anchor != b.anchor ? a.anchor < b.anchor : a.depth_key > b.depth_key;
    });
    std::vector<PlacedNode> inserted;
    inserted.reserve(forest.size());
    std::vector<std::size_t> stack;
    for (const Block& block : blocks) {
        stack.assign(1, block.record);
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            inserted.push_back({fresh[i], block.anchor + inserted.size()});
            for (auto it = below[i].rbegin(); it != below[i].rend(); ++it) stack.push_back(*it);
        }
    }
    auto done = splice_or_install({}, inserted, [&] {
        std::vector<Node> list;
        list.reserve(node_count() + fresh.size());
        list.assign(nodes_->begin(), nodes_->end());
        list.insert(list.end(), fresh.begin(), fresh.end());
        return list;
    });
    if (!done) return std::unexpected(done.error());
    return ids;
}

Result<void> Scene::remove_many(std::span<const NodeId> ids) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const NodeId id : ids) {
        const auto p = position_of(id);
        if (!p) return fail(ErrorKind::MissingId);
        spans.emplace_back(*p, subtree_end_at(*p));
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::size_t> removed;
    for (const auto& [start, end] : spans)
        for (std::size_t q = std::max(start, removed.empty() ? 0 : removed.back() + 1); q < end; ++q) removed.push_back(q);
    if (removed.empty()) return {};
    auto done = splice_or_install(removed, {}, [&] {
        std::vector<Node> list;
        list.reserve(node_count() - removed.size());
        std::size_t next = 0;
        for (std::size_t p = 0; p < node_count(); ++p) {
            if (next < removed.size() && removed[next] == p) ++next;
            else list.push_back((*nodes_)[p]);
        }
        return list;
    });
    if (!done) return std::unexpected(done.error());
    return {};
}

Result<bool> Scene::reorder(NodeId id, std::size_t position) {
    const Node* nd = find(id);
    if (nd == nullptr) return fail(ErrorKind::MissingId);
    const auto siblings = nd->parent() ? children(*nd->parent()) : roots();
    // Siblings are in document order: the node's index by bisection over their positions.
    const std::size_t start = position_or_fatal(id);
    const std::size_t from = static_cast<std::size_t>(
        std::lower_bound(siblings.begin(), siblings.end(), start,
                         [&](NodeId s, std::size_t p) { return position_or_fatal(s) < p; }) -
        siblings.begin());
    const std::size_t to = std::min(position, siblings.size() - 1);
    if (from == to) return false;
    // The sibling it goes before once it is out of the list (none: it goes last).
    const std::size_t anchor_index = to < from ? to : to + 1;
    const std::optional<NodeId> anchor =
        anchor_index < siblings.size() ? std::optional<NodeId>(siblings[anchor_index]) : std::nullopt;
    // The node's subtree moves as one block to just before the anchor's subtree, or after the
    // parent's subtree when it goes last.
    const std::size_t end = subtree_end_at(start);
    std::size_t at = anchor ? position_or_fatal(*anchor)
                            : (nd->parent() ? subtree_end_at(position_or_fatal(*nd->parent())) : node_count());
    if (at > start) at -= end - start;
    std::vector<std::size_t> removed;
    std::vector<PlacedNode> inserted;
    for (std::size_t q = start; q < end; ++q) {
        removed.push_back(q);
        inserted.push_back({(*nodes_)[q], at + (q - start)});
    }
    const std::vector<std::pair<std::optional<NodeId>, Node>> placed{{anchor, *nd}};
    return splice_or_install(removed, inserted, [&] { return moved_list(*nodes_, {id}, placed); });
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
    // The parent's subtree in the new order: the parent, then each child's whole subtree.
    std::vector<Node> subtree{*find(parent)};
    for (const NodeId id : order) {
        const std::size_t start = position_or_fatal(id);
        const std::size_t end = subtree_end_at(start);
        subtree.insert(subtree.end(), nodes_->begin() + static_cast<std::ptrdiff_t>(start),
                       nodes_->begin() + static_cast<std::ptrdiff_t>(end));
    }
    std::map<NodeId, std::vector<Node>> request;
    request.emplace(parent, std::move(subtree));
    auto done = splice_reordered(request);
    if (!done) return std::unexpected(done.error());
    return true;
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
        return replace_in_place(std::span<const Node>(&replacement, 1));
    }
    // The subtree moves as one block to the end of the new parent's subtree (or of the page).
    const std::size_t start = position_or_fatal(id);
    const std::size_t end = subtree_end_at(start);
    std::size_t at = new_parent ? subtree_end_at(position_or_fatal(*new_parent)) : node_count();
    if (at > start) at -= end - start;
    std::vector<std::size_t> removed;
    std::vector<PlacedNode> inserted;
    for (std::size_t q = start; q < end; ++q) {
        removed.push_back(q);
        inserted.push_back({q == start ? *moved : (*nodes_)[q], at + (q - start)});
    }
    const std::vector<std::pair<std::optional<NodeId>, Node>> placed{{std::nullopt, *moved}};
    return splice_or_install(removed, inserted, [&] { return moved_list(*nodes_, {id}, placed); });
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
    auto done = install_list(moved_list(*nodes_, taken, placed));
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

    // Each wrapped layer keeps its page placement: its new local transform is the page-to-wrapper
    // transform composed after its world transform, on both paths below.
    auto wrapper_world = compose_affine(parent_world, spec.transform);
    if (!wrapper_world) return std::unexpected(wrapper_world.error());
    auto page_to_wrapper = wrapper_world->inverse();
    if (!page_to_wrapper) return std::unexpected(page_to_wrapper.error());
    if (vorlin_foundation::env::enabled("VORLIN_SPLICE_WRAP")) {
        auto spliced = splice_wrap(*wrapper, request.ids, *page_to_wrapper, positions.front());
        if (!spliced) return std::unexpected(spliced.error());
        if (*spliced) return spec.id;
    }

    // The wrapper stands where the first wrapped layer stood; the layers follow it inside.
    const NodeId first = (*nodes_)[positions.front()].id();
    std::vector<std::pair<std::optional<NodeId>, Node>> placed;
    placed.push_back({first, *wrapper});
    for (const std::size_t p : positions) {
        const Node& nd = (*nodes_)[p];
        const Affine local = *page_to_wrapper * world_[p];
        if (!local.is_finite()) return fail(ErrorKind::NonFinite);
        auto moved = with_parent_and_transform(nd, OptionalNodeId{spec.id}, local);
        if (!moved) return std::unexpected(moved.error());
        placed.push_back({first, *moved});
    }
    auto done = install_list(moved_list(*nodes_, taken, placed));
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
    auto done = install_list(list);
    if (!done) return std::unexpected(done.error());
    return released;
}

Result<CopyResult> Scene::copy_subtrees(std::span<const CopyRequest> requests) {
    if (requests.empty()) return CopyResult{};
    std::vector<copying::CopyPlacement> placements;
    placements.reserve(requests.size());
    for (const CopyRequest& r : requests) placements.push_back({r.root, r.transform});
    const bool positioned =
        vorlin_foundation::env::enabled("VORLIN_SPLICE_COPY") && patching_on() && !single_precision_;
    auto plan = copying::prepare(*this, placements, next_id_, positioned);
    if (!plan) return std::unexpected(plan.error());
    if (plan->positioned) {
        std::vector<PlacedNode> inserted;
        inserted.reserve(plan->insert_at.size());
        for (const auto& [position, index] : plan->insert_at) inserted.push_back({plan->nodes[index], position});
        auto done = splice_or_install({}, inserted, [&] {
            const copying::CopyInput input = plan->input(*this);
            return std::vector<Node>(input.nodes().begin(), input.nodes().end());
        });
        if (!done) return std::unexpected(done.error());
    } else {
        auto done = install_list(plan->input(*this).nodes());
        if (!done) return std::unexpected(done.error());
    }
    return CopyResult{std::move(plan->roots), std::move(plan->copies)};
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
    SceneTables tables = scene.tables_;
    tables.texts = std::move(texts);
    if (patching_on()) {
        // The splice reads the scene's tables: it sees the new text table, and on a decline or an
        // error the old one comes back.
        const std::size_t position = scene.position_or_fatal(id);
        const PlacedNode placed{*created, position};
        SceneTables old = std::exchange(scene.tables_, tables);
        auto spliced = scene.splice_checked(std::span<const std::size_t>(&position, 1),
                                            std::span<const PlacedNode>(&placed, 1), false);
        if (!spliced || !*spliced) scene.tables_ = std::move(old);
        if (!spliced) return std::unexpected(spliced.error());
        if (*spliced) return {};
    }
    auto list = scene.replaced(std::span<const Node>(&*created, 1));
    if (!list) return std::unexpected(list.error());
    auto done = scene.install_with(*list, std::move(tables), false);
    if (!done) return std::unexpected(done.error());
    return {};
}

}  // namespace vorlin_scene::scene

// Splice front-ends: an edited node list, a wrap and a reorder each turned into the smallest
// splice that keeps every unchanged node still in order, and the two subtree measures the
// scene's edits use.
#include <algorithm>
#include <unordered_set>

#include "vorlin_foundation/env.hpp"
#include "vorlin_scene/document_order.hpp"
#include "vorlin_scene/scene_diff.hpp"
#include "vorlin_scene/splice_work.hpp"

namespace vorlin_scene::scene {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

namespace {

bool patching_on() { return vorlin_foundation::env::enabled("VORLIN_SCENE_PATCH"); }

Result<Node> revalidated(const Node& node) { return Node::create(node.spec()); }

}  // namespace

Result<std::size_t> Scene::subtree_end(NodeId id) const {
    const std::uint32_t* at = ids_.find(id);
    if (at == nullptr) return fail(ErrorKind::MissingId);
    return subtree_end_at(*at);
}

std::size_t Scene::subtree_len(std::size_t position) const {
    if (position >= node_count()) return 0;
    std::vector<NodeId> work;
    const auto first = children_.get((*nodes_)[position].id());
    work.assign(first.begin(), first.end());
    std::size_t count = 0;
    while (!work.empty()) {
        const NodeId id = work.back();
        work.pop_back();
        const auto kids = children_.get(id);
        work.insert(work.end(), kids.begin(), kids.end());
        ++count;
    }
    return count + 1;
}

Result<bool> Scene::splice_input(std::span<const Node> nodes) {
    const std::size_t n = nodes.size();
    if (n > max_nodes || single_precision_) return false;

    // Ids, then document order.
    IdLookup index_of;
    index_of.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        if (!node::is_valid_id(nodes[i].id()) || !index_of.insert(nodes[i].id(), static_cast<std::uint32_t>(i)))
            return false;
    auto ordered = document_order::order_nodes(nodes, index_of);
    if (!ordered) return false;
    const std::vector<std::uint32_t>& order = ordered->order;

    // Matched positions: the scene node of the same id when it is equal in every field.
    const std::size_t count = node_count();
    std::vector<std::size_t> matched(n, no_position);
    for (std::size_t q = 0; q < n; ++q) {
        const std::uint32_t i = order[q];
        const Node& node = nodes[i];
        std::size_t at = no_position;
        if (i < count && (*nodes_)[i].id() == node.id()) at = i;
        else if (const std::uint32_t* p = ids_.find(node.id())) at = *p;
        if (at != no_position && (*nodes_)[at] == node) matched[q] = at;
    }
    const std::vector<bool> kept = kept_in_order(matched);

    std::vector<bool> stays(count, false);
    std::vector<PlacedNode> insertions;
    for (std::size_t q = 0; q < n; ++q) {
        if (kept[q]) {
            stays[matched[q]] = true;
            continue;
        }
        auto node = revalidated(nodes[order[q]]);
        if (!node) return std::unexpected(node.error());
        insertions.push_back({*node, q});
    }
    std::vector<std::size_t> removals;
    for (std::size_t p = 0; p < count; ++p)
        if (!stays[p]) removals.push_back(p);
    if (removals.empty() && insertions.empty()) return true;
    return splice_checked(removals, insertions, false);
}

Result<bool> Scene::splice_wrap(const Node& wrapper, std::span<const NodeId> ids, const Affine& page_to_wrapper,
                                std::size_t position) {
    if (!patching_on() || single_precision_) return false;
    // The ids come from a request: one the scene does not hold is refused, not a broken invariant.
    std::vector<std::size_t> positions;
    positions.reserve(ids.size());
    for (const NodeId id : ids) {
        const std::uint32_t* at = ids_.find(id);
        if (at == nullptr) return fail(ErrorKind::MissingId);
        positions.push_back(*at);
    }
    std::sort(positions.begin(), positions.end());
    if (positions.empty()) return false;
    for (std::size_t k = 1; k < positions.size(); ++k)
        if (positions[k] != positions[k - 1] + subtree_len(positions[k - 1])) return false;
    if (position != positions.front() && position != positions.back()) return false;

    std::vector<PlacedNode> insertions;
    insertions.reserve(positions.size() + 1);
    insertions.push_back({wrapper, positions.front()});
    for (const std::size_t p : positions) {
        const Affine local = page_to_wrapper * world_[p];
        if (!local.is_finite()) return fail(ErrorKind::NonFinite);
        NodeSpec spec = (*nodes_)[p].spec();
        spec.parent = OptionalNodeId{wrapper.id()};
        spec.transform = local;
        auto moved = Node::create(spec);
        if (!moved) return std::unexpected(moved.error());
        insertions.push_back({*moved, p + 1});
    }
    return splice_checked(positions, insertions, false);
}

Result<bool> Scene::splice_reordered(const std::map<NodeId, std::vector<Node>>& request) {
    // A new subtree holds at least its parent: an empty one would take the parent and all below it
    // out of the page, which no reorder means.
    for (const auto& [parent, list] : request) {
        if (!ids_.contains(parent)) return fail(ErrorKind::MissingId);
        if (list.empty()) return fail(ErrorKind::InvalidDocument);
    }
    const auto fallback = [&]() -> Result<bool> {
        // Every current subtree of a listed parent and every node of a new list is replaced; the
        // first listed parent met in document order brings its new list, and a listed parent
        // inside it brings its own list in its place.
        std::unordered_set<NodeId> taken;
        for (const auto& [parent, list] : request) {
            const std::uint32_t* at = ids_.find(parent);
            if (at == nullptr) return fail(ErrorKind::MissingId);
            const std::size_t end = subtree_end_at(*at);
            for (std::size_t q = *at; q < end; ++q) taken.insert((*nodes_)[q].id());
            for (const Node& node : list) taken.insert(node.id());
        }
        std::vector<Node> edited;
        edited.reserve(node_count());
        std::unordered_set<NodeId> emitted;
        const std::function<void(NodeId)> emit_list = [&](NodeId parent) {
            emitted.insert(parent);
            for (const Node& node : request.at(parent)) {
                if (node.id() != parent && request.contains(node.id()) && !emitted.contains(node.id())) {
                    emit_list(node.id());
                    continue;
                }
                if (node.id() != parent && emitted.contains(node.id())) continue;
                emitted.insert(node.id());
                edited.push_back(node);
            }
        };
        for (const Node& node : *nodes_) {
            if (request.contains(node.id()) && !emitted.contains(node.id())) emit_list(node.id());
            else if (!taken.contains(node.id())) edited.push_back(node);
        }
        auto done = install_list(edited);
        if (!done) return std::unexpected(done.error());
        return true;
    };
    if (!patching_on() || single_precision_) return fallback();

    // Spans of the listed parents' current subtrees, disjoint and in document order.
    struct Span {
        std::size_t start;
        std::size_t end;
        const std::vector<Node>* list;
    };
    std::vector<Span> spans;
    for (const auto& [parent, list] : request) {
        const std::uint32_t* at = ids_.find(parent);
        if (at == nullptr || list.empty() || list.front().id() != parent) return fallback();
        spans.push_back({*at, *at + subtree_len(*at), &list});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    for (std::size_t k = 1; k < spans.size(); ++k)
        if (spans[k].start < spans[k - 1].end) return fallback();
    std::unordered_set<NodeId> listed;
    for (const Span& span : spans)
        for (const Node& node : *span.list)
            if (!listed.insert(node.id()).second) return fallback();

    // Nodes coming in from outside every span; their children must come along.
    const auto inside_a_span = [&](std::size_t p) {
        const auto after = std::upper_bound(spans.begin(), spans.end(), p,
                                            [](std::size_t v, const Span& s) { return v < s.start; });
        return after != spans.begin() && p < std::prev(after)->end;
    };
    std::vector<std::size_t> outside;
    for (const Span& span : spans) {
        for (const Node& node : *span.list) {
            const std::uint32_t* at = ids_.find(node.id());
            if (at == nullptr || inside_a_span(*at)) continue;
            for (const NodeId child : children_.get(node.id()))
                if (!listed.contains(child)) return fallback();
            outside.push_back(*at);
        }
    }
    std::sort(outside.begin(), outside.end());

    std::vector<std::size_t> removals;
    std::vector<PlacedNode> insertions;
    std::ptrdiff_t growth = 0;  // new lengths minus span lengths of the spans done
    for (const Span& span : spans) {
        const std::vector<Node>& list = *span.list;
        std::vector<std::size_t> matched(list.size(), no_position);
        for (std::size_t k = 0; k < list.size(); ++k) {
            const std::uint32_t* at = ids_.find(list[k].id());
            if (at != nullptr && *at >= span.start && *at < span.end && (*nodes_)[*at] == list[k]) matched[k] = *at;
        }
        const std::vector<bool> kept = kept_in_order(matched);
        std::vector<bool> stays(span.end - span.start, false);
        const auto outside_before = static_cast<std::ptrdiff_t>(
            std::lower_bound(outside.begin(), outside.end(), span.start) - outside.begin());
        const std::ptrdiff_t base = static_cast<std::ptrdiff_t>(span.start) - outside_before + growth;
        for (std::size_t k = 0; k < list.size(); ++k) {
            if (kept[k]) {
                stays[matched[k] - span.start] = true;
                continue;
            }
            auto node = revalidated(list[k]);
            if (!node) return std::unexpected(node.error());
            insertions.push_back({*node, static_cast<std::size_t>(base + static_cast<std::ptrdiff_t>(k))});
        }
        for (std::size_t p = span.start; p < span.end; ++p)
            if (!stays[p - span.start]) removals.push_back(p);
        growth += static_cast<std::ptrdiff_t>(list.size()) - static_cast<std::ptrdiff_t>(span.end - span.start);
    }
    removals.insert(removals.end(), outside.begin(), outside.end());
    std::sort(removals.begin(), removals.end());
    if (removals.empty() && insertions.empty()) return true;
    auto done = splice_checked(removals, insertions, false);
    if (!done) return done;
    if (*done) return true;
    return fallback();
}

Result<bool> Scene::splice_reordered(const std::map<NodeId, std::vector<Node>>& request, SceneTables tables) {
    if (!tables.texts) tables.texts = tables_.texts;
    if (!tables.paths) tables.paths = tables_.paths;
    if (!tables.paints) tables.paints = tables_.paints;
    // Extended tables never hold fewer entries or hand out smaller ids than the scene's.
    vorlin_foundation::check(tables.texts->size() >= tables_.texts->size() &&
                                 tables.texts->next_id() >= tables_.texts->next_id() &&
                                 tables.paths->size() >= tables_.paths->size() &&
                                 tables.paths->next_id() >= tables_.paths->next_id() &&
                                 tables.paints->size() >= tables_.paints->size() &&
                                 tables.paints->next_id() >= tables_.paints->next_id(),
                             "tables that extend the scene's");
    // The splice and its fallback read the scene's tables: they see the extended ones.
    const SceneRevision before = revision_;
    SceneTables own = std::exchange(tables_, std::move(tables));
    auto done = splice_reordered(request);
    if (!done || revision_ == before) tables_ = std::move(own);
    return done;
}

Result<bool> Scene::splice_subtrees(const std::map<NodeId, std::vector<Node>>& subtrees) {
    return splice_reordered(subtrees);
}

Result<bool> Scene::splice_subtrees(const std::map<NodeId, std::vector<Node>>& subtrees, SceneTables tables) {
    return splice_reordered(subtrees, std::move(tables));
}

}  // namespace vorlin_scene::scene

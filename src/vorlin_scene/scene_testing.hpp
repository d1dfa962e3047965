// Test support for scenes: small node builders and a table-by-table comparison of two scenes.
// Used by tests only.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::scene::testing {

// A node from a few values; aborts the test binary on an invalid description (a bug of the test).
inline Node make_node(NodeId id, std::optional<NodeId> parent, NodeKind kind, Rect bounds,
                      Affine transform = Affine::identity(), node::NodeProperties properties = {},
                      std::uint32_t color = 0xFF0000FFu) {
    NodeSpec spec;
    spec.id = id;
    spec.parent = parent ? OptionalNodeId{*parent} : OptionalNodeId{};
    spec.kind = kind;
    spec.local_bounds = bounds;
    spec.transform = transform;
    spec.color = color;
    spec.properties = properties;
    auto node = Node::create(spec);
    if (!node) vorlin_foundation::fatal("test node refused: " + node.error().debug_string());
    return *node;
}

inline node::NodeProperties hidden() {
    node::NodeProperties p;
    p.hidden = true;
    return p;
}

inline node::NodeProperties locked() {
    node::NodeProperties p;
    p.locked = true;
    return p;
}

inline node::NodeProperties mask(bool is_hidden = false) {
    node::NodeProperties p;
    p.mask.enabled = true;
    p.hidden = is_hidden;
    return p;
}

inline node::NodeProperties clipping() {
    node::NodeProperties p;
    p.clip_children = true;
    return p;
}

// The first table in which the two scenes differ, in the order a rebuild check compares them, or
// none when every table is equal (floats by ==; the index by one query over the whole page).
inline std::optional<std::string> table_difference(const Scene& a, const Scene& b) {
    if (a.node_count() != b.node_count()) return "node count";
    for (std::size_t p = 0; p < a.node_count(); ++p) {
        if (!(a.nodes()[p] == b.nodes()[p])) return fmt::format("node {}", p);
        if (!(a.world_transforms()[p] == b.world_transforms()[p])) return fmt::format("world {}", p);
        if (!(a.bounds_records()[p] == b.bounds_records()[p])) return fmt::format("bounds {}", p);
        if (a.flags()[p] != b.flags()[p]) return fmt::format("flags {}", p);
        if (!(a.masks()[p] == b.masks()[p])) return fmt::format("mask {}", p);
        if (a.statuses()[p] != b.statuses()[p]) return fmt::format("status {}", p);
    }
    if (!(a.id_lookup() == b.id_lookup())) return "id lookup";
    if (!(a.child_lists() == b.child_lists())) return "child lists";
    if (!std::ranges::equal(a.roots(), b.roots())) return "roots";
    if (!std::ranges::equal(a.styled(), b.styled())) return "styled list";
    if (a.next_id() != b.next_id()) return "next id";
    if (a.flow_member_count() != b.flow_member_count()) return "flow members";
    if (const auto page = a.bounds()) {
        const Rect grown{page->min_x - 1, page->min_y - 1, page->max_x + 1, page->max_y + 1};
        std::vector<std::size_t> x, y;
        std::vector<index::Slot> stack;
        a.index().query(grown, 0.0, x, stack);
        b.index().query(grown, 0.0, y, stack);
        if (x != y) return "index query";
    }
    return std::nullopt;
}

}  // namespace vorlin_scene::scene::testing

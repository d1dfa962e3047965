// The document order of a node list whose nodes name their parents: shared by the full build and
// the splice of an edited list, which must agree on it node for node.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "vorlin_scene/node.hpp"
#include "vorlin_scene/scene_tables.hpp"

namespace vorlin_scene::document_order {

inline constexpr std::uint32_t no_index = ~std::uint32_t{0};

enum class OrderFault {
    MissingParent,  // a parent id that is not in the list
    Childless,      // a parent whose kind holds no children
    Cycle,          // nodes that no root reaches
};

struct DocumentOrder {
    // The list index of each node's parent, or no_index for a root; indexed by list index.
    std::vector<std::uint32_t> parent;
    // List indices in document order: each node, then its children in list order, then its next
    // sibling; roots in list order.
    std::vector<std::uint32_t> order;
};

// `index_of` maps every id of `nodes` to its list index.
std::expected<DocumentOrder, OrderFault> order_nodes(std::span<const node::Node> nodes,
                                                     const scene::IdLookup& index_of);

}  // namespace vorlin_scene::document_order

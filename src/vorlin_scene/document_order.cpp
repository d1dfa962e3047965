#include "vorlin_scene/document_order.hpp"

namespace vorlin_scene::document_order {

std::expected<DocumentOrder, OrderFault> order_nodes(std::span<const node::Node> nodes,
                                                     const scene::IdLookup& index_of) {
    const std::size_t n = nodes.size();
    DocumentOrder out;
    out.parent.assign(n, no_index);
    // Each node linked to its parent's chain in list order; roots to the root chain.
    std::vector<std::uint32_t> first_child(n, no_index), last_child(n, no_index), next_sibling(n, no_index);
    std::uint32_t root_first = no_index;
    std::uint32_t root_last = no_index;
    for (std::size_t i = 0; i < n; ++i) {
        const auto i32 = static_cast<std::uint32_t>(i);
        if (const auto parent = nodes[i].parent()) {
            const std::uint32_t* p = index_of.find(*parent);
            if (p == nullptr) return std::unexpected(OrderFault::MissingParent);
            if (!nodes[*p].kind().can_have_children()) return std::unexpected(OrderFault::Childless);
            out.parent[i] = *p;
            if (last_child[*p] == no_index) first_child[*p] = i32;
            else next_sibling[last_child[*p]] = i32;
            last_child[*p] = i32;
        } else {
            if (root_last == no_index) root_first = i32;
            else next_sibling[root_last] = i32;
            root_last = i32;
        }
    }
    last_child = {};

    // Depth first from the root chain. Nodes on a cycle are never reached from a root.
    out.order.reserve(n);
    for (std::uint32_t cur = root_first; cur != no_index;) {
        if (out.order.size() == n) return std::unexpected(OrderFault::Cycle);
        out.order.push_back(cur);
        if (first_child[cur] != no_index) {
            cur = first_child[cur];
            continue;
        }
        while (cur != no_index && next_sibling[cur] == no_index) cur = out.parent[cur];
        if (cur != no_index) cur = next_sibling[cur];
    }
    if (out.order.size() != n) return std::unexpected(OrderFault::Cycle);
    return out;
}

}  // namespace vorlin_scene::document_order

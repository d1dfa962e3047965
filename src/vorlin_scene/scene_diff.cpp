// Node-list comparison: kept runs, deltas and changed ids.
#include "vorlin_scene/scene_diff.hpp"

#include <algorithm>
#include <set>

#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::scene {

std::vector<bool> kept_in_order(std::span<const std::size_t> matched) {
    std::vector<bool> kept(matched.size(), false);
    bool increasing = true;
    std::size_t last = 0;
    bool any = false;
    for (const std::size_t m : matched) {
        if (m == no_position) continue;
        if (any && m <= last) {
            increasing = false;
            break;
        }
        last = m;
        any = true;
    }
    if (increasing) {
        for (std::size_t i = 0; i < matched.size(); ++i) kept[i] = matched[i] != no_position;
        return kept;
    }
    // Longest strictly increasing subsequence by patience: tails[k] is the entry ending the best
    // run of length k + 1; each entry links to the tail before the one it replaces.
    std::vector<std::size_t> tails;
    std::vector<std::size_t> previous(matched.size(), no_position);
    for (std::size_t i = 0; i < matched.size(); ++i) {
        if (matched[i] == no_position) continue;
        const auto at = std::lower_bound(tails.begin(), tails.end(), matched[i],
                                         [&](std::size_t entry, std::size_t value) { return matched[entry] < value; });
        if (at != tails.begin()) previous[i] = *(at - 1);
        if (at == tails.end()) tails.push_back(i);
        else *at = i;
    }
    for (std::size_t i = tails.empty() ? no_position : tails.back(); i != no_position; i = previous[i]) kept[i] = true;
    return kept;
}

ListDiff diff_node_lists(std::span<const node::Node> before, const IdLookup& before_ids,
                         std::span<const node::Node> after) {
    std::vector<std::size_t> matched(after.size(), no_position);
    for (std::size_t q = 0; q < after.size(); ++q) {
        // The same position first: most nodes of an edited list stay where they were.
        if (q < before.size() && before[q].id() == after[q].id()) {
            if (before[q] == after[q]) matched[q] = q;
            continue;
        }
        if (const std::uint32_t* p = before_ids.find(after[q].id()); p != nullptr && before[*p] == after[q])
            matched[q] = *p;
    }
    const std::vector<bool> kept = kept_in_order(matched);
    ListDiff diff;
    std::vector<bool> old_kept(before.size(), false);
    for (std::size_t q = 0; q < after.size(); ++q) {
        if (kept[q]) old_kept[matched[q]] = true;
        else diff.inserted.push_back(q);
    }
    for (std::size_t p = 0; p < before.size(); ++p)
        if (!old_kept[p]) diff.removed.push_back(p);
    return diff;
}

history::SceneDelta delta_of(std::span<const node::Node> before, std::span<const node::Node> after,
                             const ListDiff& diff) {
    history::SceneDelta delta;
    delta.before.reserve(diff.removed.size());
    delta.after.reserve(diff.inserted.size());
    for (const std::size_t p : diff.removed) delta.before.push_back({before[p], p});
    for (const std::size_t q : diff.inserted) delta.after.push_back({after[q], q});
    const auto by_id = [](const history::PlacedNode& a, const history::PlacedNode& b) { return a.node.id() < b.node.id(); };
    std::stable_sort(delta.before.begin(), delta.before.end(), by_id);
    std::stable_sort(delta.after.begin(), delta.after.end(), by_id);
    return delta;
}

std::vector<std::uint64_t> changed_ids_of(const Scene& before, const Scene& after, const ListDiff& diff) {
    constexpr std::uint64_t top_level = ~std::uint64_t{0};
    std::vector<std::uint64_t> ids;
    ids.reserve(diff.removed.size() + diff.inserted.size());
    std::set<std::uint64_t> parents;
    const auto parent_key = [&](const node::Node& n) { return n.parent() ? *n.parent() : top_level; };
    for (const std::size_t p : diff.removed) {
        const node::Node& n = before.nodes()[p];
        ids.push_back(n.id());
        parents.insert(parent_key(n));
        parents.insert(n.id());
    }
    for (const std::size_t q : diff.inserted) {
        const node::Node& n = after.nodes()[q];
        ids.push_back(n.id());
        parents.insert(parent_key(n));
        parents.insert(n.id());
    }
    for (const std::uint64_t parent : parents) {
        const auto old_list = parent == top_level ? before.roots() : before.children(parent);
        const auto new_list = parent == top_level ? after.roots() : after.children(parent);
        if (!std::equal(old_list.begin(), old_list.end(), new_list.begin(), new_list.end())) ids.push_back(parent);
    }
    return ids;
}

}  // namespace vorlin_scene::scene

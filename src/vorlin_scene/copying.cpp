// Copy plans: roots, fresh ids, the copies, and the default or positioned node list.
#include "vorlin_scene/copying.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::copying {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_scene::node::NodeSpec;

// One root with its subtree's positions [start, end) and its copy's first index in copy order.
struct Root {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t first = 0;
    const CopyPlacement* placement = nullptr;

    std::size_t size() const { return end - start; }
};

}  // namespace

CopyInput CopyPlan::input(const scene::Scene& scene) const {
    CopyInput in;
    if (!positioned) {
        in.borrowed_ = nodes;
        return in;
    }
    const auto present = scene.nodes();
    in.built_ = true;
    in.list_.reserve(present.size() + nodes.size());
    std::size_t taken = 0;
    for (const auto& [position, index] : insert_at) {
        const std::size_t want = position > in.list_.size() ? position - in.list_.size() : 0;
        const std::size_t upto = std::min(present.size(), taken + want);
        in.list_.insert(in.list_.end(), present.begin() + static_cast<std::ptrdiff_t>(taken),
                        present.begin() + static_cast<std::ptrdiff_t>(upto));
        taken = upto;
        in.list_.push_back(nodes[index]);
    }
    in.list_.insert(in.list_.end(), present.begin() + static_cast<std::ptrdiff_t>(taken), present.end());
    return in;
}

Result<CopyPlan> prepare(const scene::Scene& scene, std::span<const CopyPlacement> placements, NodeId first_id,
                         bool positioned) {
    std::vector<Root> roots;
    roots.reserve(placements.size());
    for (const CopyPlacement& p : placements) {
        const auto at = scene.position_of(p.root);
        if (!at) return fail(ErrorKind::MissingId);
        roots.push_back({*at, 0, 0, &p});
    }
    std::ranges::sort(roots, {}, &Root::start);
    for (std::size_t i = 1; i < roots.size(); ++i)
        if (roots[i].start == roots[i - 1].start) return fail(ErrorKind::DuplicateId);

    // Copy order: roots in document order, each subtree in pre-order (its positions in order).
    std::size_t total = 0;
    for (Root& r : roots) {
        auto end = scene.subtree_end(scene.nodes()[r.start].id());
        if (!end) return fail(end.error());
        r.end = *end;
        r.first = total;
        total += r.size();
    }
    if (total > scene::max_nodes - std::min(scene::max_nodes, scene.node_count()) ||
        total > std::numeric_limits<NodeId>::max() - first_id)
        return fail(ErrorKind::Capacity);

    CopyPlan plan;
    plan.positioned = positioned;
    plan.copies.reserve(total);
    std::vector<Node> copies;
    copies.reserve(total);
    const auto nodes = scene.nodes();
    for (const Root& r : roots) {
        const NodeId base = first_id + r.first;
        for (std::size_t q = r.start; q < r.end; ++q) {
            const Node& source = nodes[q];
            NodeSpec spec = source.spec();
            spec.id = base + (q - r.start);
            if (q == r.start) {
                spec.transform = r.placement->transform;
            } else {
                // A node's parent lies earlier in the same subtree.
                const auto parent = scene.position_of(*source.parent());
                if (!parent || *parent < r.start || *parent >= q) vorlin_foundation::fatal("a parent inside the subtree");
                spec.parent = base + (*parent - r.start);
            }
            auto created = Node::create(spec);
            if (!created) return fail(created.error());
            copies.push_back(*created);
            plan.copies.push_back({source.id(), spec.id});
        }
        plan.roots.push_back({nodes[r.start].id(), base});
    }

    if (!positioned) {
        plan.nodes.reserve(nodes.size() + total);
        auto next_root = roots.begin();
        for (std::size_t q = 0; q < nodes.size(); ++q) {
            plan.nodes.push_back(nodes[q]);
            if (next_root != roots.end() && next_root->start == q) {
                plan.nodes.insert(plan.nodes.end(), copies.begin() + static_cast<std::ptrdiff_t>(next_root->first),
                                  copies.begin() + static_cast<std::ptrdiff_t>(next_root->first + next_root->size()));
                ++next_root;
            }
        }
        return plan;
    }

    // Each copy goes right after its source's subtree. Subtrees ending together are nested: the
    // inner copy goes first, so it stays inside the outer subtree, and the outer copy follows.
    std::vector<const Root*> by_end;
    by_end.reserve(roots.size());
    for (const Root& r : roots) by_end.push_back(&r);
    std::ranges::sort(by_end, [](const Root* a, const Root* b) {
        return a->end != b->end ? a->end < b->end : a->start > b->start;
    });
    plan.insert_at.reserve(total);
    std::size_t inserted = 0;
    for (const Root* r : by_end) {
        for (std::size_t k = 0; k < r->size(); ++k) plan.insert_at.emplace_back(r->end + inserted + k, r->first + k);
        inserted += r->size();
    }
    plan.nodes = std::move(copies);
    return plan;
}

}  // namespace vorlin_scene::copying

// Story threads: text boxes that continue one another, and relinking them after a copy.
#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::scene {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

std::vector<std::vector<NodeId>> Scene::text_threads() const {
    std::vector<std::vector<NodeId>> threads;
    if (!paints().any_continues()) return threads;

    // Links by position: next[a] is the box continuing a, before[b] the box b continues. Walking
    // in document order lets the first box that continues a given box keep the link.
    const std::size_t none = nodes_->size();
    std::unordered_map<std::size_t, std::size_t> next;
    std::unordered_map<std::size_t, std::size_t> before;
    for (std::size_t b = 0; b < nodes_->size(); ++b) {
        const Node& box = (*nodes_)[b];
        if (!box.kind().is_text() || !box.properties().paint) continue;
        const auto record = paint(*box.properties().paint);
        if (!record || !record->continues) continue;
        const std::uint32_t* a = ids_.find(*record->continues);
        if (a == nullptr || *a == b || !(*nodes_)[*a].kind().is_text()) continue;
        if (next.emplace(*a, b).second) before.emplace(b, *a);
    }

    std::vector<bool> taken(nodes_->size(), false);
    const auto follow = [&](std::size_t first) {
        std::vector<NodeId> thread;
        for (std::size_t p = first; p != none && !taken[p];) {
            taken[p] = true;
            thread.push_back((*nodes_)[p].id());
            const auto it = next.find(p);
            p = it == next.end() ? none : it->second;
        }
        return thread;
    };
    // Chains start at boxes that continue nothing; what is left of the links are loops, each
    // started at its box first in document order.
    std::vector<std::size_t> starts;
    for (const auto& [a, b] : next)
        if (!before.contains(a)) starts.push_back(a);
    std::ranges::sort(starts);
    std::map<std::size_t, std::vector<NodeId>> by_first;
    for (const std::size_t s : starts) by_first.emplace(s, follow(s));
    std::vector<std::size_t> rest;
    for (const auto& [a, b] : next)
        if (!taken[a]) rest.push_back(a);
    std::ranges::sort(rest);
    for (const std::size_t s : rest)
        if (!taken[s]) by_first.emplace(s, follow(s));
    for (auto& [first, thread] : by_first) threads.push_back(std::move(thread));
    return threads;
}

Result<void> Scene::relink_copied_threads(std::span<const NodeCopy> copies) {
    std::unordered_map<NodeId, NodeId> copy_of;
    std::unordered_set<NodeId> copy_ids;
    for (const NodeCopy& c : copies) {
        copy_of.emplace(c.copied, c.copy);
        copy_ids.insert(c.copy);
    }

    auto table = std::make_shared<PaintTable>(paints());
    std::vector<Node> relinked;
    for (const NodeCopy& c : copies) {
        const Node* copy = find(c.copy);
        if (copy == nullptr) return fail(ErrorKind::MissingId);
        if (!copy->kind().is_text() || !copy->properties().paint) continue;
        const auto record = paint(*copy->properties().paint);
        // A link to another copy is already relinked.
        if (!record || !record->continues || copy_ids.contains(*record->continues)) continue;
        const auto target = copy_of.find(*record->continues);
        const std::optional<NodeId> continues =
            target == copy_of.end() ? std::nullopt : std::optional<NodeId>(target->second);
        if (continues == record->continues) continue;
        // The copy still shares its source's record: it gets one of its own.
        PaintRecord own = *record;
        own.continues = continues;
        const PaintId id = table->next_id();
        if (id == ~PaintId{0}) return fail(ErrorKind::Capacity);
        table->insert(id, std::move(own));
        NodeSpec spec = copy->spec();
        spec.properties.paint = id;
        auto node = Node::create(spec);
        if (!node) return std::unexpected(node.error());
        relinked.push_back(*node);
    }
    if (relinked.empty()) return {};

    SceneTables old = tables_;
    tables_.paints = std::move(table);
    auto done = replace_in_place(relinked);
    if (!done) {
        tables_ = std::move(old);
        return std::unexpected(done.error());
    }
    return {};
}

}  // namespace vorlin_scene::scene

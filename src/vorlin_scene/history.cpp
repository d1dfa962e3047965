// Composition of scene deltas and the rebuild of a node list from before a change.
#include "vorlin_scene/history.hpp"

#include <algorithm>

namespace vorlin_scene::history {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

// One list of a delta, looked up by id (the first record of an id counts) and by position.
class Indexed {
public:
    explicit Indexed(const std::vector<PlacedNode>& list) {
        by_id_.reserve(list.size());
        indices_.reserve(list.size());
        for (const PlacedNode& record : list) {
            by_id_.push_back({record.node.id(), &record});
            indices_.push_back(record.index);
        }
        std::stable_sort(by_id_.begin(), by_id_.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
        by_id_.erase(std::unique(by_id_.begin(), by_id_.end(), [](const Entry& a, const Entry& b) { return a.id == b.id; }),
                     by_id_.end());
        std::sort(indices_.begin(), indices_.end());
    }

    const PlacedNode* find(NodeId id) const {
        const auto it = std::lower_bound(by_id_.begin(), by_id_.end(), id, [](const Entry& e, NodeId v) { return e.id < v; });
        return it != by_id_.end() && it->id == id ? it->record : nullptr;
    }
    // Ascending positions of the list's records.
    const std::vector<std::size_t>& indices() const { return indices_; }
    void append_ids(std::vector<NodeId>& out) const {
        for (const Entry& e : by_id_) out.push_back(e.id);
    }

private:
    struct Entry {
        NodeId id;
        const PlacedNode* record;
    };
    std::vector<Entry> by_id_;
    std::vector<std::size_t> indices_;
};

// The position of a node that a change did not touch, carried across it: `taken` are the
// positions the change took nodes out of (in the list the position is given in), `put` the
// positions it put nodes in (in the list the position is carried to).
std::size_t carry(std::size_t index, const std::vector<std::size_t>& taken, const std::vector<std::size_t>& put) {
    std::size_t value = index - static_cast<std::size_t>(std::lower_bound(taken.begin(), taken.end(), index) - taken.begin());
    for (const std::size_t p : put) {
        if (p > value) break;
        ++value;
    }
    return value;
}

}  // namespace

SceneDelta SceneDelta::then(const SceneDelta& next) const {
    if (empty()) return next;
    if (next.empty()) return *this;

    const Indexed a_before(before);
    const Indexed a_after(after);
    const Indexed b_before(next.before);
    const Indexed b_after(next.after);

    std::vector<NodeId> ids;
    ids.reserve(before.size() + after.size() + next.before.size() + next.after.size());
    for (const Indexed* list : {&a_before, &a_after, &b_before, &b_after}) list->append_ids(ids);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    SceneDelta out;
    for (const NodeId id : ids) {
        if (const PlacedNode* record = a_before.find(id)) {
            out.before.push_back(*record);
        } else if (a_after.find(id) == nullptr) {
            if (const PlacedNode* b = b_before.find(id)) {
                PlacedNode carried = *b;
                carried.index = carry(b->index, a_after.indices(), a_before.indices());
                out.before.push_back(carried);
            }
        }

        if (b_before.find(id) != nullptr) {
            if (const PlacedNode* record = b_after.find(id)) out.after.push_back(*record);
        } else if (const PlacedNode* record = b_after.find(id)) {
            out.after.push_back(*record);
        } else if (const PlacedNode* a = a_after.find(id)) {
            PlacedNode carried = *a;
            carried.index = carry(a->index, b_before.indices(), b_after.indices());
            out.after.push_back(carried);
        }
    }
    if (out.before == out.after) return SceneDelta{};
    return out;
}

vorlin_foundation::Result<std::vector<Node>> SceneDelta::revert(std::optional<std::span<const Node>> after_nodes) const {
    if (!after_nodes) return fail(ErrorKind::StaleRevision);
    const std::span<const Node> current = *after_nodes;

    std::vector<NodeId> touched;
    touched.reserve(before.size() + after.size());
    for (const auto* list : {&before, &after}) {
        for (const PlacedNode& record : *list) touched.push_back(record.node.id());
    }
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    const auto is_touched = [&touched](const Node& n) { return std::binary_search(touched.begin(), touched.end(), n.id()); };

    std::vector<const PlacedNode*> inserts;
    inserts.reserve(before.size());
    for (const PlacedNode& record : before) inserts.push_back(&record);
    std::stable_sort(inserts.begin(), inserts.end(),
                     [](const PlacedNode* a, const PlacedNode* b) { return a->index < b->index; });

    std::vector<Node> rebuilt;
    const bool strictly_ascending =
        std::adjacent_find(inserts.begin(), inserts.end(),
                           [](const PlacedNode* a, const PlacedNode* b) { return a->index == b->index; }) == inserts.end();
    if (!strictly_ascending) {
        // Two records at one position: insert one by one, as the later insertion shifts the earlier.
        for (const Node& n : current) {
            if (!is_touched(n)) rebuilt.push_back(n);
        }
        for (const PlacedNode* record : inserts) {
            if (record->index > rebuilt.size()) return fail(ErrorKind::StaleRevision);
            rebuilt.insert(rebuilt.begin() + static_cast<std::ptrdiff_t>(record->index), record->node);
        }
        return rebuilt;
    }

    // Each insertion lands on its final position, so one merge pass builds the list.
    const auto kept_count = static_cast<std::size_t>(std::count_if(current.begin(), current.end(), [&](const Node& n) { return !is_touched(n); }));
    rebuilt.reserve(kept_count + inserts.size());
    auto next_kept = current.begin();
    const auto take_kept = [&] {
        while (is_touched(*next_kept)) ++next_kept;
        rebuilt.push_back(*next_kept++);
    };
    for (std::size_t j = 0; j < inserts.size(); ++j) {
        const std::size_t index = inserts[j]->index;
        if (index > kept_count + j) return fail(ErrorKind::StaleRevision);
        while (rebuilt.size() < index) take_kept();
        rebuilt.push_back(inserts[j]->node);
    }
    while (rebuilt.size() < kept_count + inserts.size()) take_kept();
    return rebuilt;
}

}  // namespace vorlin_scene::history

// Splice masks and flags: the mask entries of the children of every parent an edit touched, and
// the hidden and locked flags inherited below every inserted node, each recomputed only as far as
// the edit reaches.
#include <fmt/core.h>

#include "vorlin_scene/scene_rules.hpp"
#include "vorlin_scene/splice_work.hpp"

namespace vorlin_scene::scene::splice {

namespace {

struct MaskOutputs {
    std::map<std::size_t, OptionalNodeId>& masks;
    std::set<std::size_t>& changed;
};

// The mask entries of children[from..] starting from `state`, recorded where they differ. From
// index `settled` on the children are old ones in their old order after the same siblings: once
// one of them keeps its entry, the walk's state is the old walk's again and nothing after it
// changes, so the walk stops there.
void evaluate_masks(const Work& work, std::span<const NodeId> children, std::size_t from, OptionalNodeId state,
                    MaskOutputs out, std::size_t settled) {
    for (std::size_t k = from; k < children.size(); ++k) {
        const std::size_t position = work.present_position(children[k]);
        const OptionalNodeId entry = rules::mask_step(work.node_at(position), state);
        OptionalNodeId old;
        if (const auto it = out.masks.find(position); it != out.masks.end()) old = it->second;
        else if (!work.record_at(position)) old = work.scene.masks()[work.map.to_old(position)];
        if (entry != old) {
            out.masks[position] = entry;
            out.changed.insert(position);
        } else if (k >= settled) {
            return;
        }
    }
}

std::string masks_text(const std::map<std::size_t, OptionalNodeId>& masks, const std::set<std::size_t>& changed) {
    std::string out = "{";
    bool first = true;
    for (const auto& [position, entry] : masks) {
        out += fmt::format("{}{}: {}", first ? "" : ", ", position, entry ? fmt::format("{}", *entry) : "none");
        first = false;
    }
    out += "} changed [";
    first = true;
    for (const std::size_t position : changed) {
        out += fmt::format("{}{}", first ? "" : ", ", position);
        first = false;
    }
    return out + "]";
}

// The index in a new child list of the child at new position `position` (the list is in
// document order).
std::size_t index_in(const Work& work, std::span<const NodeId> list, std::size_t position) {
    std::size_t lo = 0;
    std::size_t hi = list.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (work.present_position(list[mid]) < position) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// The state after the old child `id`, from the scene as it was.
OptionalNodeId old_state_after(const Work& work, NodeId id) {
    const std::uint32_t at = *work.scene.id_lookup().find(id);
    return rules::mask_state_after(work.scene.nodes()[at], work.scene.masks()[at]);
}

void compute_masks(Work& work) {
    const bool check = splice_check_on();
    for (const auto& [parent, list] : work.new_children) {
        const auto appended = work.appended_parents.find(parent);
        std::size_t from = 0;
        std::size_t settled = list.size();
        if (appended != work.appended_parents.end()) {
            // Only new children were appended: resume after the last old one, as it stands now.
            from = appended->second;
        } else {
            // The children before the first change and after the last one are the old ones in
            // their old order: start at the first change, and stop once the walk settles after
            // the last one.
            const std::span<const NodeId> stored =
                parent == top_level ? work.scene.roots() : work.scene.children(parent);
            while (from < list.size() && from < stored.size() && list[from] == stored[from]) ++from;
            // A child put back in its own place keeps its id there, but not necessarily its value.
            std::size_t last_added = 0;
            if (const auto added = work.added_children.find(parent); added != work.added_children.end()) {
                from = std::min(from, index_in(work, list, added->second.front().first));
                last_added = index_in(work, list, added->second.back().first) + 1;
            }
            std::size_t tail = 0;
            while (tail < list.size() - from && tail < stored.size() - from &&
                   list[list.size() - 1 - tail] == stored[stored.size() - 1 - tail])
                ++tail;
            settled = std::max(list.size() - tail, last_added);
        }
        if (from == 0 && settled == list.size()) {
            evaluate_masks(work, list, 0, {}, {work.new_masks, work.mask_changed}, settled);
            continue;
        }
        std::map<std::size_t, OptionalNodeId> whole_masks;
        std::set<std::size_t> whole_changed;
        if (check) {
            whole_masks = work.new_masks;
            whole_changed = work.mask_changed;
            evaluate_masks(work, list, 0, {}, {whole_masks, whole_changed}, list.size());
        }
        const OptionalNodeId state = from == 0 ? OptionalNodeId{} : old_state_after(work, list[from - 1]);
        evaluate_masks(work, list, from, state, {work.new_masks, work.mask_changed}, settled);
        if (check && (whole_masks != work.new_masks || whole_changed != work.mask_changed)) {
            stop_unequal(fmt::format("VORLIN_SPLICE_CHECK: mask relations of the children of {} from child {} "
                                     "differ from the whole list's",
                                     parent_text(parent), from),
                         masks_text(work.new_masks, work.mask_changed), masks_text(whole_masks, whole_changed));
        }
    }
}

void compute_flags(Work& work) {
    std::vector<std::pair<std::size_t, std::uint8_t>> stack;
    for (const PlacedNode& record : work.inserted) {
        if (work.new_flags.contains(record.index)) continue;  // reached below an earlier record
        std::uint8_t inherited = 0;
        if (record.node.parent()) inherited = work.flags_at(work.present_position(*record.node.parent()));
        stack.assign(1, {record.index, inherited});
        while (!stack.empty()) {
            const auto [position, above] = stack.back();
            stack.pop_back();
            const Node& node = work.node_at(position);
            const std::uint8_t flags = rules::flags_of(node, above);
            if (!work.record_at(position) && flags == work.flags_at(position)) continue;
            work.new_flags[position] = flags;
            for (const NodeId child : work.children_of_node(node.id()))
                stack.emplace_back(work.present_position(child), flags);
        }
    }
}

}  // namespace

void compute_masks_and_flags(Work& work) {
    compute_masks(work);
    compute_flags(work);
}

}  // namespace vorlin_scene::scene::splice

// The spatial index of a scene: build, query, refits and splices of the box tree.
#include "vorlin_scene/index.hpp"

#include <algorithm>
#include <bit>
#include <numeric>

#include "vorlin_foundation/error.hpp"

namespace vorlin_scene::index {

namespace {

using vorlin_foundation::fatal;
using vorlin_foundation::geometry::max_ignoring_nan;

// The largest position count whose tree (2n - 1 slots) still fits the slot numbers.
constexpr std::size_t max_positions = std::size_t{1} << 31;

// IEEE total order as signed integers: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
std::int64_t total_order_key(double d) {
    const auto bits = std::bit_cast<std::int64_t>(d);
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

// NaN-ignoring minimum and maximum, inlined for the build's passes over every run.
inline double lower(double a, double b) { return (b < a || a != a) ? b : a; }
inline double higher(double a, double b) { return (b > a || a != a) ? b : a; }

double area(const Rect& r) { return r.width() * r.height(); }

[[noreturn]] void out_of_range() { fatal("a position or slot beyond the spatial index"); }

}  // namespace

// Builds the tree top-down by median splits; slots are appended in pre-order.
class IndexBuilder {
public:
    // The centre keys are computed once: the selections compare them many times per level.
    struct Item {
        Rect box;
        std::int64_t key_x;
        std::int64_t key_y;
        std::uint32_t position;
    };

    static void build(SceneIndex& index, Boxes boxes) {
        const std::size_t count = boxes.size();
        if (count == 0) return;
        if (count >= max_positions) out_of_range();
        index.nodes_.reserve(2 * count);
        index.leaf_of_.assign(count, 0);
        std::vector<Item> items(count);
        for (std::size_t i = 0; i < count; ++i) {
            const Rect b = boxes[i];
            items[i] = Item{b, total_order_key(b.min_x + (b.max_x - b.min_x) * 0.5),
                            total_order_key(b.min_y + (b.max_y - b.min_y) * 0.5), static_cast<std::uint32_t>(i)};
        }
        run(index, items, 0, count, no_slot);
        index.root_ = 0;
    }

private:
    static void run(SceneIndex& index, std::vector<Item>& items, std::size_t lo, std::size_t hi, Slot parent) {
        auto& nodes = index.nodes_;
        Rect united = items[lo].box;
        for (std::size_t i = lo + 1; i < hi; ++i) {
            const Rect& b = items[i].box;
            united = Rect{lower(united.min_x, b.min_x), lower(united.min_y, b.min_y), higher(united.max_x, b.max_x),
                          higher(united.max_y, b.max_y)};
        }
        const auto slot = static_cast<Slot>(nodes.size());
        nodes.push_back(Node{united, united.width(), parent, items[lo].position, no_slot, 0});
        if (hi - lo == 1) {
            index.leaf_of_[items[lo].position] = slot;
            return;
        }
        const bool along_x = united.width() >= united.height();
        const std::size_t mid = (hi - lo) / 2;
        const auto first = items.begin() + static_cast<std::ptrdiff_t>(lo);
        const auto nth = first + static_cast<std::ptrdiff_t>(mid);
        const auto last = items.begin() + static_cast<std::ptrdiff_t>(hi);
        if (along_x) {
            std::nth_element(first, nth, last, [](const Item& a, const Item& b) {
                return a.key_x < b.key_x || (a.key_x == b.key_x && a.position < b.position);
            });
        } else {
            std::nth_element(first, nth, last, [](const Item& a, const Item& b) {
                return a.key_y < b.key_y || (a.key_y == b.key_y && a.position < b.position);
            });
        }
        const auto left = static_cast<Slot>(nodes.size());
        run(index, items, lo, lo + mid, slot);
        const auto right = static_cast<Slot>(nodes.size());
        run(index, items, lo + mid, hi, slot);
        Node& branch = nodes[slot];
        branch.item = left;
        branch.right = right;
        branch.max_width = max_ignoring_nan(nodes[left].max_width, nodes[right].max_width);
        branch.height = 1 + std::max(nodes[left].height, nodes[right].height);
    }
};

SceneIndex SceneIndex::build(Boxes boxes) {
    SceneIndex index;
    IndexBuilder::build(index, boxes);
    return index;
}

std::size_t SceneIndex::query(const Rect& rect, double min_width, std::vector<std::size_t>& out,
                              std::vector<Slot>& stack) const {
    out.clear();
    stack.clear();
    if (nodes_.empty()) return 0;
    if (min_width <= 0.0 && rect.contains(nodes_[root_].bounds)) {
        out.resize(leaf_of_.size());
        std::iota(out.begin(), out.end(), std::size_t{0});
        return 1;
    }
    std::size_t visited = 0;
    stack.push_back(root_);
    while (!stack.empty()) {
        const Slot slot = stack.back();
        stack.pop_back();
        ++visited;
        const Node& node = nodes_[slot];
        if (node.max_width < min_width || !node.bounds.intersects(rect)) continue;
        if (node.is_leaf()) {
            out.push_back(node.item);
        } else {
            stack.push_back(node.right);
            stack.push_back(node.left());
        }
    }
    if (out.size() <= 20) {
        for (std::size_t i = 1; i < out.size(); ++i) {
            const std::size_t v = out[i];
            std::size_t j = i;
            for (; j > 0 && out[j - 1] > v; --j) out[j] = out[j - 1];
            out[j] = v;
        }
    } else {
        std::sort(out.begin(), out.end());
    }
    return visited;
}

Slot SceneIndex::leaf_slot(std::size_t position) const {
    if (position >= leaf_of_.size()) out_of_range();
    return leaf_of_[position];
}

Node& SceneIndex::at(Slot slot) {
    if (slot >= nodes_.size()) out_of_range();
    return nodes_[slot];
}

// Bounds and width from the two children; the height stays (refits never change the shape).
void SceneIndex::refit(Slot slot) {
    Node& node = nodes_[slot];
    const Node& l = nodes_[node.left()];
    const Node& r = nodes_[node.right];
    node.bounds = l.bounds.united(r.bounds);
    node.max_width = max_ignoring_nan(l.max_width, r.max_width);
}

namespace {
void recompute(std::vector<Node>& nodes, Slot slot) {
    Node& node = nodes[slot];
    const Node& l = nodes[node.left()];
    const Node& r = nodes[node.right];
    node.bounds = l.bounds.united(r.bounds);
    node.max_width = max_ignoring_nan(l.max_width, r.max_width);
    node.height = 1 + std::max(l.height, r.height);
}
}  // namespace

void SceneIndex::set_bounds(std::size_t position, const Rect& rect) {
    Node& leaf = at(leaf_slot(position));
    leaf.bounds = rect;
    leaf.max_width = rect.width();
    for (Slot p = leaf.parent; p != no_slot; p = nodes_[p].parent) refit(p);
}

void SceneIndex::refit_moved(std::span<const MovedBox> batch) {
    const bool same_batch =
        batch.size() == refit_batch_.size() &&
        std::equal(batch.begin(), batch.end(), refit_batch_.begin(),
                   [](const MovedBox& moved, std::size_t position) { return moved.first == position; });
    if (!same_batch) {
        dirty_.resize(nodes_.size(), false);
        refit_order_.clear();
        refit_batch_.clear();
        for (const auto& moved : batch) refit_batch_.push_back(moved.first);
    }
    for (const auto& [position, rect] : batch) {
        Node& leaf = at(leaf_slot(position));
        leaf.bounds = rect;
        leaf.max_width = rect.width();
        if (same_batch) continue;
        for (Slot p = leaf.parent; p != no_slot && !dirty_[p]; p = nodes_[p].parent) dirty_[p] = true;
    }
    if (!same_batch) refit_order_from_dirty();
    for (const Slot slot : refit_order_) refit(slot);
}

// Lists the dirty branches children-first, left subtrees before right, clearing their flags.
void SceneIndex::refit_order_from_dirty() {
    if (nodes_.empty()) return;
    std::vector<std::pair<Slot, bool>> stack;
    stack.emplace_back(root_, false);
    while (!stack.empty()) {
        const auto [slot, children_done] = stack.back();
        stack.pop_back();
        if (!dirty_[slot]) continue;
        if (!children_done) {
            stack.emplace_back(slot, true);
            stack.emplace_back(nodes_[slot].right, false);
            stack.emplace_back(nodes_[slot].left(), false);
        } else {
            refit_order_.push_back(slot);
            dirty_[slot] = false;
        }
    }
}

Slot SceneIndex::take_slot() {
    if (!free_.empty()) {
        const Slot slot = free_.back();
        free_.pop_back();
        return slot;
    }
    nodes_.emplace_back();
    return static_cast<Slot>(nodes_.size() - 1);
}

void SceneIndex::free_slot(Slot slot) {
    nodes_[slot] = Node{};
    free_.push_back(slot);
}

void SceneIndex::replace_child(Slot parent, Slot old_child, Slot new_child) {
    Node& p = nodes_[parent];
    if (p.left() == old_child) {
        p.item = new_child;
    } else {
        p.right = new_child;
    }
}

void SceneIndex::remove_leaf(Slot leaf) {
    const Slot parent = at(leaf).parent;
    if (parent == no_slot) {
        nodes_.clear();
        free_.clear();
        root_ = 0;
        return;
    }
    const Node& p = at(parent);
    if (p.is_leaf()) fatal("a leaf's parent is a branch");
    const Slot sibling = p.left() == leaf ? p.right : p.left();
    const Slot grandparent = p.parent;
    at(sibling).parent = grandparent;
    if (grandparent != no_slot) {
        replace_child(grandparent, parent, sibling);
    } else {
        root_ = sibling;
    }
    free_slot(parent);
    free_slot(leaf);
    rebalance_from(grandparent);
}

void SceneIndex::insert_leaf(std::size_t position, const Rect& box) {
    if (position >= leaf_of_.size()) out_of_range();
    const bool was_empty = nodes_.empty();
    const Slot leaf = take_slot();
    nodes_[leaf] = Node{box, box.width(), no_slot, static_cast<std::uint32_t>(position), no_slot, 0};
    leaf_of_[position] = leaf;
    if (was_empty) {
        root_ = leaf;
        free_.clear();
        return;
    }
    // Descend towards the child whose area grows least; the left one on a tie.
    Slot target = root_;
    while (!nodes_[target].is_leaf()) {
        const Node& node = nodes_[target];
        const Rect& lb = nodes_[node.left()].bounds;
        const Rect& rb = nodes_[node.right].bounds;
        const double left_growth = area(lb.united(box)) - area(lb);
        const double right_growth = area(rb.united(box)) - area(rb);
        target = right_growth < left_growth ? node.right : node.left();
    }
    const Slot branch = take_slot();
    const Node& old = nodes_[target];
    const Slot grandparent = old.parent;
    nodes_[branch] = Node{old.bounds.united(box), max_ignoring_nan(old.max_width, box.width()), grandparent, target,
                          leaf, old.height + 1};
    if (grandparent != no_slot) {
        replace_child(grandparent, target, branch);
    } else {
        root_ = branch;
    }
    nodes_[target].parent = branch;
    nodes_[leaf].parent = branch;
    rebalance_from(grandparent);
}

void SceneIndex::rebalance_from(Slot slot) {
    while (slot != no_slot) {
        const Node& node = nodes_[slot];
        if (node.is_leaf()) {
            slot = node.parent;
            continue;
        }
        if (node.height >= 2) {
            const std::uint32_t hl = nodes_[node.left()].height;
            const std::uint32_t hr = nodes_[node.right].height;
            if (hr >= hl + 2) {
                slot = rotate(slot, true);
            } else if (hl >= hr + 2) {
                slot = rotate(slot, false);
            }
        }
        recompute(nodes_, slot);
        slot = nodes_[slot].parent;
    }
}

// Lifts A's taller child C into A's place; returns the slot now standing there.
Slot SceneIndex::rotate(Slot a, bool towards_right) {
    const Slot c = towards_right ? nodes_[a].right : nodes_[a].left();
    if (nodes_[c].is_leaf()) return a;
    const Slot above = nodes_[a].parent;
    const Slot c_left = nodes_[c].left();
    const Slot c_right = nodes_[c].right;
    const bool right_smaller = nodes_[c_right].height < nodes_[c_left].height;
    const Slot moved = right_smaller ? c_right : c_left;
    const Slot kept = right_smaller ? c_left : c_right;

    nodes_[c].parent = above;
    if (above != no_slot) {
        replace_child(above, a, c);
    } else {
        root_ = c;
    }
    nodes_[a].parent = c;
    if (towards_right) {
        nodes_[a].right = moved;
    } else {
        nodes_[a].item = moved;
    }
    nodes_[moved].parent = a;
    nodes_[c].item = a;
    nodes_[c].right = kept;
    recompute(nodes_, a);
    recompute(nodes_, c);
    return c;
}

void SceneIndex::splice(std::size_t first, std::span<const std::size_t> remap, std::span<const std::size_t> inserted,
                        Boxes boxes) {
    refit_order_.clear();
    refit_batch_.clear();
    const std::size_t old_count = leaf_of_.size();
    const std::size_t count = boxes.size();
    if (first > old_count || remap.size() > old_count - first || count >= max_positions) out_of_range();
    // A remap that stops short of the old end leaves the rest in place: only when the count stays.
    const bool whole_tail = remap.size() == old_count - first;
    if (!whole_tail && count != old_count) out_of_range();

    for (std::size_t k = 0; k < remap.size(); ++k) {
        if (remap[k] == removed) remove_leaf(leaf_slot(first + k));
    }
    for (std::size_t k = 0; k < remap.size(); ++k) {
        if (remap[k] != removed && remap[k] != first + k) at(leaf_of_[first + k]).item = static_cast<std::uint32_t>(remap[k]);
    }
    const auto window_begin = leaf_of_.begin() + static_cast<std::ptrdiff_t>(first);
    const std::vector<Slot> old_tail(window_begin, window_begin + static_cast<std::ptrdiff_t>(remap.size()));
    if (whole_tail) {
        leaf_of_.resize(first);
        leaf_of_.resize(count, 0);
    } else {
        std::fill(window_begin, window_begin + static_cast<std::ptrdiff_t>(remap.size()), Slot{0});
    }
    for (std::size_t k = 0; k < remap.size(); ++k) {
        if (remap[k] == removed) continue;
        if (remap[k] >= count) out_of_range();
        leaf_of_[remap[k]] = old_tail[k];
    }
    for (const std::size_t position : inserted) {
        if (position >= count) out_of_range();
        insert_leaf(position, boxes[position]);
    }
    if (free_.size() > nodes_.size() / 2 + 64) *this = build(boxes);
}

void SceneIndex::splice_retaining(std::size_t first, std::span<const std::size_t> remap,
                                  std::span<const std::size_t> inserted, Boxes boxes,
                                  std::span<const std::pair<std::size_t, std::size_t>> moves) {
    if (moves.empty()) {
        splice(first, remap, inserted, boxes);
        return;
    }
    std::vector<std::size_t> kept_remap(remap.begin(), remap.end());
    std::vector<bool> taken(inserted.size(), false);
    std::vector<MovedBox> kept;
    kept.reserve(moves.size());
    for (const auto& [old_position, new_position] : moves) {
        if (old_position < first || old_position - first >= kept_remap.size()) out_of_range();
        kept_remap[old_position - first] = new_position;
        const auto it = std::lower_bound(inserted.begin(), inserted.end(), new_position);
        if (it == inserted.end() || *it != new_position) fatal("retained insertion");
        taken[static_cast<std::size_t>(it - inserted.begin())] = true;
        if (new_position >= boxes.size()) out_of_range();
        kept.emplace_back(new_position, boxes[new_position]);
    }
    std::vector<std::size_t> rest;
    rest.reserve(inserted.size());
    for (std::size_t i = 0; i < inserted.size(); ++i) {
        if (!taken[i]) rest.push_back(inserted[i]);
    }
    splice(first, kept_remap, rest, boxes);
    refit_moved(kept);
}

}  // namespace vorlin_scene::index

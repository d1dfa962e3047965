// The spatial index of a scene: a balanced box tree over node positions, patched by splices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <concepts>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "vorlin_foundation/geometry.hpp"

namespace vorlin_scene::index {

using vorlin_foundation::geometry::Rect;

// Slot numbers of the tree's flat storage. Positions are stored in 32 bits as well: a scene
// holds at most 2,000,000 nodes, and a slot is kept at 56 bytes.
using Slot = std::uint32_t;
inline constexpr Slot no_slot = ~Slot{0};

// The mark of a removed old position in a splice's remap.
inline constexpr std::size_t removed = ~std::size_t{0};

// A read-only view of the box of every position, in node-list order. Each record begins with
// min x, min y, max x, max y as 64-bit floats; the scene hands its bounds records directly,
// so no copy of 2,000,000 rectangles is made for a build or splice.
class Boxes {
public:
    Boxes() = default;
    Boxes(std::span<const Rect> rects)  // NOLINT: implicit, a list of rectangles is a list of boxes
        : data_(reinterpret_cast<const std::byte*>(rects.data())), stride_(sizeof(Rect)), count_(rects.size()) {}
    Boxes(const std::vector<Rect>& rects) : Boxes(std::span<const Rect>(rects)) {}  // NOLINT

    // Records holding a `Rect rect` member, or the four members min_x, min_y, max_x, max_y.
    template <class Record>
    static Boxes of(std::span<const Record> records) {
        static_assert(std::is_standard_layout_v<Record>, "box records must be standard-layout");
        Boxes b;
        b.stride_ = sizeof(Record);
        b.count_ = records.size();
        const auto* base = reinterpret_cast<const std::byte*>(records.data());
        if constexpr (requires(const Record& r) { { r.rect } -> std::convertible_to<Rect>; }) {
            b.data_ = base + offsetof(Record, rect);
        } else {
            static_assert(offsetof(Record, min_y) == offsetof(Record, min_x) + 8 &&
                              offsetof(Record, max_x) == offsetof(Record, min_x) + 16 &&
                              offsetof(Record, max_y) == offsetof(Record, min_x) + 24,
                          "the four box coordinates must be consecutive doubles");
            b.data_ = base + offsetof(Record, min_x);
        }
        return b;
    }

    std::size_t size() const { return count_; }
    Rect operator[](std::size_t i) const {
        Rect r;
        std::memcpy(&r, data_ + i * stride_, sizeof(Rect));
        return r;
    }

private:
    static_assert(sizeof(Rect) == 4 * sizeof(double));
    const std::byte* data_ = nullptr;
    std::size_t stride_ = sizeof(Rect);
    std::size_t count_ = 0;
};

class IndexBuilder;

// One slot of the tree. A leaf stands for one position; a branch has exactly two children.
// A freed slot is a leaf with no item, no parent and height 0.
struct Node {
    Rect bounds;              // union of everything below (NaN-ignoring)
    double max_width = 0.0;   // largest item width below; a leaf's own width
    Slot parent = no_slot;    // no_slot for the root
    std::uint32_t item = no_slot;  // a leaf: its position; a branch: the slot of its left child
    Slot right = no_slot;     // a branch: its right child; no_slot marks a leaf
    std::uint32_t height = 0;  // 0 for a leaf; a branch: 1 + the larger child height

    bool is_leaf() const { return right == no_slot; }
    Slot left() const { return item; }
};

// One moved node of a drag or transform: its position and its new box.
using MovedBox = std::pair<std::size_t, Rect>;

// The bounding-box tree over a scene's node positions. Owned by its scene and used only by the
// thread that works on that scene; `query` changes nothing, so concurrent queries on an
// unchanging index are safe as long as each caller brings its own lists.
class SceneIndex {
public:
    SceneIndex() = default;

    // A fresh index over boxes.size() positions.
    static SceneIndex build(Boxes boxes);

    // Fills `out` with the positions whose boxes meet `rect` (touching counts), ascending,
    // skipping subtrees narrower than `min_width`; returns the number of slots visited.
    // Allocates nothing once the caller's lists have grown: both are cleared, then reused.
    std::size_t query(const Rect& rect, double min_width, std::vector<std::size_t>& out,
                      std::vector<Slot>& stack) const;

    // The node at `position` has a new box; refits the path to the root.
    void set_bounds(std::size_t position, const Rect& rect);

    // New boxes for moved nodes; refits every branch above them. A batch of the same
    // positions as the previous call reuses that call's list of branches.
    void refit_moved(std::span<const MovedBox> batch);

    // The node list was spliced. `remap` holds, for each old position from `first` to the old
    // end, its new position or `removed`; `inserted` is the ascending list of new positions
    // whose nodes were put in; `boxes` is the whole new list. When the count does not change,
    // `remap` may stop short of the old end: the positions after it stay where they are.
    void splice(std::size_t first, std::span<const std::size_t> remap, std::span<const std::size_t> inserted,
                Boxes boxes);

    // The same, keeping the leaves of nodes taken out and put back: `moves` lists
    // (old position, new position) pairs whose new positions are among `inserted`.
    void splice_retaining(std::size_t first, std::span<const std::size_t> remap,
                          std::span<const std::size_t> inserted, Boxes boxes,
                          std::span<const std::pair<std::size_t, std::size_t>> moves);

    // The number of positions.
    std::size_t size() const { return leaf_of_.size(); }
    bool empty() const { return nodes_.empty(); }

    // Read access to the structure, for checks and tests.
    const std::vector<Node>& nodes() const { return nodes_; }
    const std::vector<Slot>& leaf_of() const { return leaf_of_; }
    const std::vector<Slot>& free_slots() const { return free_; }
    const std::vector<Slot>& refit_order() const { return refit_order_; }
    Slot root() const { return root_; }

private:
    friend class IndexBuilder;
    Slot leaf_slot(std::size_t position) const;
    Node& at(Slot slot);
    Slot take_slot();
    void free_slot(Slot slot);
    void replace_child(Slot parent, Slot old_child, Slot new_child);
    void refit(Slot slot);
    void remove_leaf(Slot leaf);
    void insert_leaf(std::size_t position, const Rect& box);
    void rebalance_from(Slot slot);
    Slot rotate(Slot a, bool towards_right);
    void refit_order_from_dirty();

    std::vector<Node> nodes_;
    std::vector<Slot> leaf_of_;
    std::vector<Slot> free_;
    std::vector<bool> dirty_;
    std::vector<Slot> refit_order_;
    std::vector<std::size_t> refit_batch_;
    Slot root_ = 0;
};

}  // namespace vorlin_scene::index

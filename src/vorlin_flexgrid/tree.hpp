// The layout tree: nodes with styles and ordered children, kept between computations, and the
// computation of their boxes by the flexbox and grid algorithms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vorlin_flexgrid/style.hpp"
#include "vorlin_foundation/error.hpp"

namespace vorlin_flexgrid {

// A computation lays out nodes at most this many levels below its root. The flexbox and grid
// algorithms recurse once per level (about 1.3 KiB of stack per level, 4 KiB in a sanitized
// build), so a deeper tree is refused with Capacity before it can exhaust the stack.
inline constexpr std::size_t max_depth = 1000;

// A handle to a node of one LayoutTree. A removed node's handle goes stale: the slot may be reused,
// but with another generation, so a stale handle is never mistaken for the new node.
struct NodeId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(const NodeId&, const NodeId&) = default;
};

// The space a parent offers along one axis: a definite length, or a min-/max-content constraint.
struct AvailableSpace {
    enum class Kind : std::uint8_t { Definite, MinContent, MaxContent };
    Kind kind = Kind::MaxContent;
    float value = 0.0f;

    static constexpr AvailableSpace definite(float v) { return {Kind::Definite, v}; }
    static constexpr AvailableSpace min_content() { return {Kind::MinContent, 0.0f}; }
    static constexpr AvailableSpace max_content() { return {Kind::MaxContent, 0.0f}; }
    bool is_definite() const { return kind == Kind::Definite; }
    friend bool operator==(const AvailableSpace&, const AvailableSpace&) = default;
};

// A node's border box: position of its top-left corner relative to its parent's border box, and size.
struct Layout {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    friend bool operator==(const Layout&, const Layout&) = default;
};

// Measures a leaf's content (without padding and border). `known` holds the content sizes the parent
// has already fixed; `available` the content space on each axis.
using MeasureFunction = std::function<Size<float>(Size<std::optional<float>> known, Size<AvailableSpace> available)>;

namespace detail {
struct NodeRecord;
class Engine;
}  // namespace detail

// Owns every node it creates. Not thread-safe: one thread at a time uses a tree (it may move between
// threads). Measure callbacks run on the computing thread, during compute_layout, and must not change
// the tree.
class LayoutTree {
public:
    // `capacity`: nodes to reserve room for.
    explicit LayoutTree(std::size_t capacity = 16);
    ~LayoutTree();
    LayoutTree(LayoutTree&&) noexcept;
    LayoutTree& operator=(LayoutTree&&) noexcept;
    LayoutTree(const LayoutTree&) = delete;
    LayoutTree& operator=(const LayoutTree&) = delete;

    NodeId new_node(Style style);
    bool contains(NodeId id) const;
    std::size_t node_count() const { return live_count_; }

    // Replacing a style marks the node and its ancestors for layout (unless it is equal to the old one).
    vorlin_foundation::Result<void> set_style(NodeId id, Style style);
    // The node's style; nullptr for a stale handle.
    const Style* style(NodeId id) const;

    // Replaces the children, in order. A child attached elsewhere is detached from its old parent.
    // MissingId: a stale handle; DuplicateId: a child listed twice; HierarchyCycle: a child that is the
    // node or one of its ancestors. On error nothing changes.
    vorlin_foundation::Result<void> set_children(NodeId id, std::span<const NodeId> children);
    // Appends one child; the same errors as set_children.
    vorlin_foundation::Result<void> add_child(NodeId parent, NodeId child);
    std::span<const NodeId> children(NodeId id) const;
    std::optional<NodeId> parent(NodeId id) const;

    // Detaches the node from its parent and from its children (which become roots), then frees it.
    vorlin_foundation::Result<void> remove_node(NodeId id);

    // A measure callback makes a childless node measure its content through it; an empty one clears it.
    vorlin_foundation::Result<void> set_measure(NodeId id, MeasureFunction measure);
    // Marks the node and its ancestors for layout (for a leaf whose measured content changed).
    vorlin_foundation::Result<void> mark_dirty(NodeId id);
    // True when the node's cached sizes were dropped since its last layout.
    bool is_dirty(NodeId id) const;

    // Final boxes rounded to whole units (on by default).
    void set_rounding(bool on) { rounding_ = on; }
    bool rounding() const { return rounding_; }

    // Lays out the tree under `root` (any node: a node with a parent is laid out as a root, and its
    // ancestors are marked for layout). The root's width, when auto, fits its content into the width
    // space; its height, when auto, is its content's. MissingId for a stale root; InvalidRect for a
    // definite space that is negative or not finite; Capacity when a node to lay out stands more
    // than max_depth levels below the root (then every cached size of the tree is dropped and the
    // boxes are left unspecified).
    vorlin_foundation::Result<void> compute_layout(NodeId root, Size<AvailableSpace> available);

    // The node's box from the last computation of its tree: rounded when rounding is on.
    Layout layout(NodeId id) const;
    Layout unrounded_layout(NodeId id) const;
    // The node's first baseline from its top border edge, when it has one (last computation).
    std::optional<float> first_baseline(NodeId id) const;

    // Count of layouts of containers and measured leaves actually run (not answered from a cache) since
    // the tree was made. Empty leaves are sized from their style directly and are not counted.
    std::uint64_t layouts_run() const { return layouts_run_; }

private:
    friend class detail::Engine;
    bool valid(NodeId id) const;
    void mark_dirty_from(std::uint32_t index);
    void detach_from_parent(std::uint32_t index);

    std::vector<detail::NodeRecord> nodes_;
    std::vector<std::uint32_t> free_;
    std::size_t live_count_ = 0;
    bool rounding_ = true;
    std::uint64_t layouts_run_ = 0;
    std::uint64_t stamp_ = 0;
};

}  // namespace vorlin_flexgrid

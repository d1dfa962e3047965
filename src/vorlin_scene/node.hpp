// The node model of the scene graph: ids, node kinds, node properties, the node description
// (NodeSpec), the validated node record (Node) and the small records built around them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"
#include "vorlin_layout/auto_layout.hpp"
#include "vorlin_layout/constraints.hpp"
#include "vorlin_scene/image.hpp"
#include "vorlin_scene/style.hpp"

namespace vorlin_scene::node {

using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_layout::auto_layout::FlowItem;
using vorlin_layout::auto_layout::FlowLayout;
using vorlin_layout::constraints::Constraint;
using vorlin_layout::constraints::Constraints;
using vorlin_scene::image::ImageFill;
using vorlin_scene::image::ImageFillRef;
using vorlin_scene::style::NodeStyle;

using NodeId = std::uint64_t;
using TextId = std::uint64_t;   // key of the scene's text table; 0 is a valid key
using PathId = std::uint64_t;   // key of the scene's path table; 0 is a valid key
using PaintId = std::uint64_t;  // key of the scene's paint table

// 0 and 2^64 − 1 never name a node; a next-id counter at 2^64 − 1 has no id left.
inline constexpr NodeId no_id_left = ~NodeId{0};
constexpr bool is_valid_id(NodeId id) { return id != 0 && id != no_id_left; }

// An optional 64-bit id in eight bytes: `Absent` is the one value that stands for "none" and is
// never stored as an id. Reads like std::optional. Plain value, any thread.
template <std::uint64_t Absent>
class OptionalId {
public:
    static constexpr std::uint64_t absent_value = Absent;

    constexpr OptionalId() = default;
    constexpr OptionalId(std::nullopt_t) {}                   // NOLINT: optional-like
    constexpr OptionalId(std::uint64_t id) : value_(id) {}    // NOLINT: optional-like
    constexpr OptionalId(std::optional<std::uint64_t> id)     // NOLINT: optional-like
        : value_(id ? *id : Absent) {}

    constexpr bool has_value() const { return value_ != Absent; }
    constexpr explicit operator bool() const { return has_value(); }
    // Reading an absent id is a broken invariant of the caller: fatal.
    constexpr std::uint64_t value() const {
        if (value_ == Absent) vorlin_foundation::fatal("a present id");
        return value_;
    }
    constexpr std::uint64_t operator*() const { return value(); }
    constexpr std::uint64_t value_or(std::uint64_t fallback) const { return has_value() ? value_ : fallback; }
    constexpr std::optional<std::uint64_t> to_optional() const {
        return has_value() ? std::optional<std::uint64_t>(value_) : std::nullopt;
    }
    constexpr void reset() { value_ = Absent; }
    // The stored word (Absent when none), for codecs that write it as is.
    constexpr std::uint64_t raw() const { return value_; }

    friend constexpr bool operator==(OptionalId, OptionalId) = default;

private:
    std::uint64_t value_ = Absent;
};

// A parent: 0 never names a node, so it stands for "no parent" (the codecs store a root's parent
// as 0 too).
using OptionalNodeId = OptionalId<0>;
// A paint: paint ids may start at 0, so the word 2^64 − 1, which no paint counter reaches,
// stands for "no paint".
using OptionalPaintId = OptionalId<~std::uint64_t{0}>;

// The kind of a node with its payload. Use like an enumeration: `NodeKind::Rectangle`,
// `NodeKind::Text(id)`, `switch (kind.tag())`. Two kinds are equal when the tags match and, for
// Text and Path, the carried ids match. Plain value, any thread.
class NodeKind {
public:
    // The discriminants, stored by the codecs; keep the order.
    enum class Tag : std::uint8_t { Rectangle = 0, Group = 1, Frame = 2, Ellipse = 3, Text = 4, Path = 5 };

    static const NodeKind Rectangle;
    static const NodeKind Group;
    static const NodeKind Frame;
    static const NodeKind Ellipse;
    static constexpr NodeKind Text(TextId id) { return NodeKind(Tag::Text, id); }
    static constexpr NodeKind Path(PathId id) { return NodeKind(Tag::Path, id); }

    // A kind from its stored discriminant (0 to 5) and, for Text and Path, its id; none for a
    // discriminant out of range. The id is ignored for the other kinds.
    static constexpr std::optional<NodeKind> from_code(std::uint8_t code, std::uint64_t id) {
        if (code > 5) return std::nullopt;
        const auto tag = static_cast<Tag>(code);
        return NodeKind(tag, carries_id(tag) ? id : 0);
    }

    constexpr NodeKind() = default;  // Rectangle

    constexpr Tag tag() const { return tag_; }
    constexpr std::uint8_t code() const { return static_cast<std::uint8_t>(tag_); }
    constexpr bool is_text() const { return tag_ == Tag::Text; }
    constexpr bool is_path() const { return tag_ == Tag::Path; }
    constexpr std::optional<TextId> text_id() const { return is_text() ? std::optional<TextId>(id_) : std::nullopt; }
    constexpr std::optional<PathId> path_id() const { return is_path() ? std::optional<PathId>(id_) : std::nullopt; }
    // Only groups and frames hold children.
    constexpr bool can_have_children() const { return tag_ == Tag::Group || tag_ == Tag::Frame; }

    // "Rectangle", "Group", "Frame", "Ellipse", "Text", "Path": the debug names.
    std::string_view name() const;
    // The word for an unnamed layer: as `name`, but "Vector" for Path.
    std::string_view label() const;
    // "Rectangle", ..., "Text(7)", "Path(3)".
    std::string debug_string() const;

    friend constexpr bool operator==(NodeKind, NodeKind) = default;

private:
    static constexpr bool carries_id(Tag tag) { return tag == Tag::Text || tag == Tag::Path; }
    constexpr NodeKind(Tag tag, std::uint64_t id) : id_(id), tag_(tag) {}

    std::uint64_t id_ = 0;  // 0 for the kinds without payload, so equality can compare it
    Tag tag_ = Tag::Rectangle;
};

inline constexpr NodeKind NodeKind::Rectangle{NodeKind::Tag::Rectangle, 0};
inline constexpr NodeKind NodeKind::Group{NodeKind::Tag::Group, 0};
inline constexpr NodeKind NodeKind::Frame{NodeKind::Tag::Frame, 0};
inline constexpr NodeKind NodeKind::Ellipse{NodeKind::Tag::Ellipse, 0};

// Stored as one byte by the codecs; keep the numbers.
enum class MaskMode : std::uint8_t { Alpha = 0, Outline = 1, Luminance = 2 };

// "Alpha", "Outline", "Luminance"; "Invalid" for a byte outside 0 to 2.
std::string_view name(MaskMode mode);

struct MaskProperties {
    bool enabled = false;
    MaskMode mode = MaskMode::Alpha;

    friend bool operator==(const MaskProperties&, const MaskProperties&) = default;
};

// A group without a visible, unmasked, available child has no geometry.
enum class GeometryStatus : std::uint8_t { Available = 0, Unavailable = 1 };

// A node's properties. The default: visible, unlocked, not clipping, constraints Start both ways,
// mask disabled (Alpha), the default style, no flow, the default flow item, no image, no paint.
// Equality compares every member (optional members by presence and value; the flow item by its
// normalised equality). Plain value, any thread.
struct NodeProperties {
    bool hidden = false;
    bool locked = false;
    bool clip_children = false;
    Constraints constraints;
    MaskProperties mask;
    NodeStyle style;
    std::optional<FlowLayout> flow;
    FlowItem flow_item;
    ImageFillRef image;     // optional ImageFill: assign a fill or std::nullopt, read with * or ->
    OptionalPaintId paint;  // optional PaintId

    // Every member in order; deterministic.
    std::string debug_string() const;

    friend bool operator==(const NodeProperties&, const NodeProperties&) = default;
};

// The description of a node. Equality is field by field, floats by IEEE equality (0.0 == −0.0,
// NaN equal to nothing). Plain value, any thread.
struct NodeSpec {
    NodeId id = 0;
    OptionalNodeId parent;
    NodeKind kind = NodeKind::Rectangle;
    Rect local_bounds;    // min x, min y, max x, max y
    Affine transform;     // local to parent
    std::uint32_t color = 0;  // R | G<<8 | B<<16 | A<<24
    NodeProperties properties;

    // id, parent, kind, local_bounds, transform, color, properties, in this order; deterministic,
    // floats in their shortest round-trip form.
    std::string debug_string() const;

    friend bool operator==(const NodeSpec&, const NodeSpec&) = default;
};

// A validated node: a NodeSpec that passed `Node::create`. A plain fixed-size record without
// owned storage (texts, paths, paints and image fills are ids or handles), trivially copyable.
// Only `create` makes one; read it through the accessors, change it by validating a new spec.
// Plain value, any thread.
class Node {
public:
    // Checks, in this order, and answers the first failure:
    // 1. local bounds: a coordinate not finite (NonFinite), a maximum below its minimum
    //    (InvalidRect), a coordinate beyond 1e12 in magnitude (CoordinateRange);
    // 2. transform: a component not finite (NonFinite); a determinant of 0 or not finite
    //    (SingularTransform);
    // 3. ids: the id or the parent 0 or 2^64 − 1 (InvalidDocument); the node its own parent
    //    (HierarchyCycle);
    // 4. a constraint or mask mode byte out of range (InvalidRect);
    // 5. style (NodeStyle::validated);
    // 6. image fill: on a Group, Text or Path (UnsupportedBehavior), then ImageFill::validated;
    //    a Group that clips its children (UnsupportedBehavior);
    // 7. flow: FlowLayout::validated, then FlowItem::validated.
    // The node keeps the validated flow values (a wrap that cannot apply is cleared, an item with
    // an inset becomes absolute).
    static vorlin_foundation::Result<Node> create(const NodeSpec& spec);

    NodeId id() const { return spec_.id; }
    OptionalNodeId parent() const { return spec_.parent; }
    NodeKind kind() const { return spec_.kind; }
    const Rect& local_bounds() const { return spec_.local_bounds; }
    const Affine& transform() const { return spec_.transform; }
    std::uint32_t color() const { return spec_.color; }
    const NodeProperties& properties() const { return spec_.properties; }
    // The whole description, to copy, change and validate again.
    const NodeSpec& spec() const { return spec_; }

    // As NodeSpec::debug_string, under the name Node.
    std::string debug_string() const;

    friend bool operator==(const Node&, const Node&) = default;

private:
    explicit Node(const NodeSpec& spec) : spec_(spec) {}

    NodeSpec spec_;
};

// A node's local geometry: its local bounds, then its local transform.
struct LocalGeometry {
    Rect bounds;
    Affine transform;

    friend bool operator==(const LocalGeometry&, const LocalGeometry&) = default;
};

// One node's stored geometry: bounds, local transform and node id, in this order.
struct GeometryUpdate {
    Rect bounds;
    Affine transform;
    NodeId id = 0;

    LocalGeometry geometry() const { return {bounds, transform}; }

    friend bool operator==(const GeometryUpdate&, const GeometryUpdate&) = default;
};

// A copied node and its copy.
struct NodeCopy {
    NodeId copied = 0;
    NodeId copy = 0;

    friend bool operator==(const NodeCopy&, const NodeCopy&) = default;
};

// A node's bounds record: its world rectangle, its id (the shape id) and its colour.
struct Shape {
    Rect rect;
    NodeId id = 0;
    std::uint32_t color = 0;

    friend bool operator==(const Shape&, const Shape&) = default;
};

// Where a new node of a forest goes: the page's top level, under an existing node, or under the
// record at an earlier position of the same list.
class ForestParent {
public:
    enum class Kind : std::uint8_t { Top = 0, Existing = 1, Earlier = 2 };

    static constexpr ForestParent top() { return ForestParent(Kind::Top, 0); }
    static constexpr ForestParent existing(NodeId id) { return ForestParent(Kind::Existing, id); }
    static constexpr ForestParent earlier(std::size_t index) { return ForestParent(Kind::Earlier, index); }

    constexpr ForestParent() = default;  // top

    constexpr Kind kind() const { return kind_; }
    // The existing parent's id; fatal for another kind.
    NodeId id() const;
    // The earlier record's position; fatal for another kind.
    std::size_t index() const;

    friend constexpr bool operator==(ForestParent, ForestParent) = default;

private:
    constexpr ForestParent(Kind kind, std::uint64_t value) : value_(value), kind_(kind) {}

    std::uint64_t value_ = 0;
    Kind kind_ = Kind::Top;
};

// One new node of a forest inserted in one change. `id`, when given, is the id the node must get;
// `paint`, when given, is the node's paint and takes the place of `properties.paint`.
struct ForestNode {
    std::optional<NodeId> id;
    std::optional<PaintId> paint;
    NodeProperties properties;
    ForestParent parent;
    NodeKind kind = NodeKind::Rectangle;
    Rect local_bounds;
    Affine transform;
    std::uint32_t color = 0;

    friend bool operator==(const ForestNode&, const ForestNode&) = default;
};

// A scene holds up to 2,000,000 nodes: the record is kept small.
static_assert(sizeof(Node) <= 320, "a node record must stay within 320 bytes");
static_assert(std::is_trivially_copyable_v<Node>);

}  // namespace vorlin_scene::node

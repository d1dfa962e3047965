// Alignment snapping: the settings of the edit policy, snapshots of the target lines of a page or
// scope with the queries that answer a snap over them, the page's retained lines kept between
// gestures, and the guides that explain an answer.
//
// Snapshots and RetainedAlignment values are immutable once shared and held by reference count
// from any thread; a snapshot's merged lines are built once, under its own lock.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_snapping/axis.hpp"
#include "vorlin_snapping/index.hpp"
#include "vorlin_snapping/reduce.hpp"
#include "vorlin_snapping/scalar.hpp"
#include "vorlin_snapping/targets.hpp"

namespace vorlin_editing::alignment {

using vorlin_foundation::Result;
using vorlin_foundation::geometry::Point;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::node::NodeId;
using vorlin_scene::scene::Scene;
using vorlin_snapping::GuideId;
using vorlin_snapping::axis::AxisLine;
using vorlin_snapping::index::AxisIndex;

struct AlignmentSettings {
    double threshold = 5.0;       // screen units; finite and above 0
    bool whole_units = false;     // target coordinates rounded to whole units
    bool edge_midpoints = false;  // the moving frame offers its edge midpoints instead of its centre
    bool strict_sides = false;    // start anchors and start-kind lines must agree

    friend bool operator==(const AlignmentSettings&, const AlignmentSettings&) = default;
};

// One guide to draw: its marker points and the line from `from` to `to`, in world units.
struct GuidePlan {
    std::vector<Point> markers;
    Point from;
    Point to;

    friend bool operator==(const GuidePlan&, const GuidePlan&) = default;
};

// The page's target lines kept for the next gesture, valid for the scene state of `change_stamp`.
// Lines of nodes moved since `base` was measured live in `moved_lines` and the overlay index, and
// `replaced` marks their stale base lines.
struct RetainedAlignment {
    std::shared_ptr<const vorlin_snapping::index::AxisIndex> base;     // by node index
    std::shared_ptr<const vorlin_snapping::index::AxisIndex> overlay;  // lines of `moved_lines`
    std::shared_ptr<const std::vector<bool>> replaced;                 // by node index
    std::uint64_t change_stamp = 0;
    std::map<std::size_t, std::vector<vorlin_snapping::axis::AxisLine>> moved_lines;
    bool whole_units = false;

    // The page's lines by node index, with no overlay yet, at the scene's change stamp.
    static Result<RetainedAlignment> build(const Scene& scene, bool whole_units);
};

// Lines of a node's guide block: node index x 6 + 0 .. 5 (left, right, top, bottom, centre x,
// centre y).
inline constexpr GuideId guides_per_node = 6;

// The two centre lines of a block carry this kind, so that centre anchors snap to them.
inline constexpr std::uint32_t centre_line_kind = 2;

// The lines of one node's quad (its local bounds through its world transform) with guide ids
// base + 0 .. 5, the centre lines of centre kind. MissingId, NonFinite, CoordinateRange.
Result<vorlin_snapping::targets::RectangleTargets> node_lines(const Scene& scene, NodeId id, GuideId base,
                                                              bool edges_only, bool whole_units);

struct SnapshotRequest {
    std::optional<NodeId> scope;
    std::vector<NodeId> excluded;  // left out with their subtrees
    bool whole_units = false;
    bool edges_only = false;  // only the four edge lines of each node
};

// The lines to explain as guides: an answer's guide ids with its correction, the anchors before
// correction, and the threshold of each axis (x for vertical lines, y for horizontal ones).
struct GuideRequest {
    std::vector<GuideId> guide_ids;
    Point correction;
    std::vector<Point> anchors;
    double threshold_x = 0.0;
    double threshold_y = 0.0;
};

// Target lines a gesture snaps against. A plain snapshot has only `base`; one with an overlay
// replaces the lines of re-measured nodes and leaves out the nodes the gesture moves.
class AlignmentSnapshot {
public:
    struct Overlay {
        std::shared_ptr<const std::vector<bool>> excluded;  // by node index; beyond the end: false
        std::shared_ptr<const AxisIndex> lines;             // current lines of re-measured nodes
        std::shared_ptr<const std::vector<bool>> replaced;  // by node index; beyond the end: false
    };

    AlignmentSnapshot() = default;
    AlignmentSnapshot(std::shared_ptr<const AxisIndex> base, std::optional<Overlay> overlay);

    // Walks the scope (or the page's top level, where frames and other layers are not entered)
    // and measures every visible node that is not excluded. Blocks by node index, or in the order
    // of measuring. MissingId, NonFinite, CoordinateRange; the index's DuplicateId, InvalidPolicy.
    static Result<AlignmentSnapshot> build(const Scene& scene, const SnapshotRequest& request, bool by_node_index);

    const std::shared_ptr<const AxisIndex>& base() const { return base_; }
    const std::optional<Overlay>& overlay() const { return overlay_; }

    // The point and one-axis queries over the live lines; unusable input answers nothing.
    vorlin_snapping::PointAnswer query(const vorlin_snapping::index::PointQuery& query) const;
    vorlin_snapping::scalar::ScalarAnswer query_scalar(const vorlin_snapping::scalar::ScalarQuery& query) const;
    // One plan per guide id, in order. MissingId, NonFinite, CoordinateRange.
    Result<std::vector<GuidePlan>> guide_plan(const GuideRequest& request) const;

private:
    bool live(const AxisLine& line, bool from_overlay) const;
    // The live lines of base and overlay in one index, built on first use and kept.
    std::shared_ptr<const AxisIndex> merged() const;

    struct MergedCache {
        std::mutex mutex;
        std::shared_ptr<const AxisIndex> index;
    };

    std::shared_ptr<const AxisIndex> base_ = std::make_shared<const AxisIndex>();
    std::optional<Overlay> overlay_;
    std::shared_ptr<MergedCache> merged_ = std::make_shared<MergedCache>();
};


// The four corners (x0, y0), (x1, y0), (x1, y1), (x0, y1) of `bounds` through `transform`.
// NonFinite for an input or a result that is not finite; CoordinateRange beyond 1e12.
Result<std::array<Point, 4>> transformed_quad(const vorlin_foundation::affine::Affine& transform, const Rect& bounds);

// The node indices of the listed nodes and all their descendants. MissingId.
Result<std::set<std::size_t>> subtree_indices(const Scene& scene, std::span<const NodeId> ids);

// Which anchors a gesture's moving frame offers.
enum class SessionMode : std::uint8_t {
    Single = 0,   // a Move of exactly one layer
    Several = 1,  // a Move of another number of layers
    NoFrame = 2,  // a Resize, whose drag supplies its own anchors
};

struct SessionRequest {
    AlignmentSettings settings;
    vorlin_foundation::affine::Affine frame_transform;
    Rect frame_bounds;
    SessionMode mode = SessionMode::Single;
};

struct SessionAnchor {
    vorlin_snapping::scalar::AnchorClass x_class = vorlin_snapping::scalar::AnchorClass::Other;
    vorlin_snapping::scalar::AnchorClass y_class = vorlin_snapping::scalar::AnchorClass::Other;
    Point point;

    friend bool operator==(const SessionAnchor&, const SessionAnchor&) = default;
};

// What one gesture snaps with: the moving frame's anchors and the targets, in which the moved
// layers never answer. Read-only once made; shared by the gesture record.
struct AlignmentSession {
    std::vector<SessionAnchor> anchors;
    AlignmentSnapshot snapshot;
    double threshold = 5.0;
    bool whole_units = false;
    bool edge_midpoints = false;
    bool strict_sides = false;

    // The frame's corners, then its centre or its edge midpoints, classified per axis.
    // NonFinite, InvalidRect, CoordinateRange for the frame.
    static Result<AlignmentSession> create(const SessionRequest& request, AlignmentSnapshot snapshot);
};

}  // namespace vorlin_editing::alignment

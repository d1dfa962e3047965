// The values an editing step works with: one undo step (`Change`) and one redo step, what a
// gesture step reports, the edit policy, and the records a pointer gesture and a copy gesture
// keep from press to release.
//
// Plain values. A Change is immutable once pushed and shared by reference count between the
// history, redo entries, editor clones and weak links, from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <variant>
#include <vector>

#include "vorlin_editing/alignment.hpp"
#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/camera.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"
#include "vorlin_scene/history.hpp"
#include "vorlin_scene/node.hpp"
#include "vorlin_scene/resize.hpp"

namespace vorlin_editing::interaction {

using vorlin_foundation::Result;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Point;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::history::SceneDelta;
using vorlin_scene::node::GeometryUpdate;
using vorlin_scene::node::NodeId;

// One undo step: the node records before and after, and the selection and scope before it.
struct Change {
    std::optional<NodeId> scope_before;
    SceneDelta delta;
    std::vector<NodeId> selection_before;

    friend bool operator==(const Change&, const Change&) = default;
};

// One undone step, with the selection and scope to restore when it is redone.
struct RedoEntry {
    std::optional<NodeId> scope_after;
    std::vector<NodeId> selection_after;
    std::shared_ptr<const Change> change;
};

// What a gesture step, a cancel or a pointer operation reports besides an error.
class DragOutcome {
public:
    enum class Kind : std::uint8_t {
        Unchanged = 0,  // nothing visible changed
        Selected = 1,   // only the selection (or the marquee) changed
        Applied = 2,    // the scene changed
        Pan = 3,        // the view is to pan by the carried screen distance
    };

    static const DragOutcome Unchanged;
    static const DragOutcome Selected;
    static const DragOutcome Applied;
    static constexpr DragOutcome Pan(double dx, double dy) { return DragOutcome(Kind::Pan, {dx, dy}); }

    constexpr Kind kind() const { return kind_; }
    // The screen distance of a Pan; zero otherwise.
    constexpr Point pan() const { return pan_; }

    friend constexpr bool operator==(const DragOutcome&, const DragOutcome&) = default;

private:
    constexpr DragOutcome(Kind kind, Point pan) : kind_(kind), pan_(pan) {}

    Kind kind_;
    Point pan_;
};

inline constexpr DragOutcome DragOutcome::Unchanged{DragOutcome::Kind::Unchanged, {}};
inline constexpr DragOutcome DragOutcome::Selected{DragOutcome::Kind::Selected, {}};
inline constexpr DragOutcome DragOutcome::Applied{DragOutcome::Kind::Applied, {}};

// The eight handles of a rectangle, clockwise from the minimum corner.
enum class ResizeHandle : std::uint8_t {
    NorthWest = 0,
    North = 1,
    NorthEast = 2,
    East = 3,
    SouthEast = 4,
    South = 5,
    SouthWest = 6,
    West = 7,
};

// The handle's point on `rect` (y down). The rectangles handed in are validated bounds, so a point
// that is not finite or lies beyond 1e12 is a broken invariant.
Point point(ResizeHandle handle, const Rect& rect);
// The handle's direction (sx, sy), each in {-1, 0, 1}.
Point direction(ResizeHandle handle);

// A handle of the selection frame under a point: a resize handle, or the rotation handle.
struct Handle {
    enum class Kind : std::uint8_t { Resize = 0, Rotate = 1 };
    Kind kind = Kind::Resize;
    ResizeHandle handle = ResizeHandle::NorthWest;  // for Resize

    static constexpr Handle Resize(ResizeHandle h) { return {Kind::Resize, h}; }
    static constexpr Handle Rotate() { return {Kind::Rotate, ResizeHandle::NorthWest}; }
    friend bool operator==(const Handle&, const Handle&) = default;
};

// A pointer press as the editor receives it.
struct PointerPress {
    Point position;  // screen point
    vorlin_foundation::camera::Camera camera;
    std::uint32_t clicks = 1;
    std::uint8_t mode = 0;  // bit 0 extend, bit 1 deep
    bool pan = false;
};

// The modifier keys held at a press.
struct PointerModifiers {
    bool primary = false;    // Command
    bool shift = false;
    bool alternate = false;  // Option

    // Extend is Shift without Option; deep is Command.
    std::uint8_t mode() const {
        return static_cast<std::uint8_t>((shift && !alternate ? 1 : 0) | (primary ? 2 : 0));
    }
};

// One step of a drag.
struct PointerDrag {
    vorlin_foundation::camera::Camera camera;
    Point position;  // screen point
    bool aspect = false;              // keep the aspect ratio of a resize
    bool centered = false;            // resize about the frame's centre
    bool constrain = false;           // move along the dominant axis only
    bool snap_rotation = false;       // rotate in whole steps
    bool bypass_snapping = false;     // no grid, alignment or resize quantum
    bool ignore_constraints = false;  // frames resize without their children's constraints
};

// Relative pointer movement in screen units.
struct MotionDelta {
    double dx = 0.0;
    double dy = 0.0;
    double zoom = 1.0;
};

// Whether the pointer has left the circle a press must leave before a drag starts.
enum class SlopState : std::uint8_t { Armed = 0, Passed = 1, NotUsed = 2 };

// The selection's frame: a world transform and a rectangle in the transform's space.
struct SelectionFrame {
    Affine transform;
    Rect rect;

    // transform(rect minimum).
    Point origin() const { return transform.apply(rect.min()); }
    // The rect's extent scaled by the lengths of the transform's columns.
    Point world_size() const;

    friend bool operator==(const SelectionFrame&, const SelectionFrame&) = default;
};

// The editor's tuning. Lengths in screen units unless said otherwise.
struct EditPolicy {
    std::optional<double> grid_step;
    std::optional<double> resize_quantum = 1.0;
    std::optional<alignment::AlignmentSettings> alignment;
    Point initial_duplicate_offset{0.0, 0.0};  // world units
    double pick_tolerance = 4.0;
    double drag_slop = 5.0;
    double handle_size = 8.0;
    double handle_reach = 16.0;
    double rotation_handle_offset = 24.0;
    double rotation_step = std::numbers::pi / 12.0;  // radians
    double min_extent = 1e-6;                        // world units
    bool frame_background_selectable = false;
    bool frame_partial_box = false;
    bool prefer_selected = true;
    bool all_clips = false;
    std::uint8_t hit_mode = 0;  // 0: presses pick through the picking provider; 1, 2: the scene's hit test

    // InvalidPolicy unless every optional length is finite and above 0 when set (grid step,
    // resize quantum, alignment threshold), the duplicate offset is finite, and every other
    // length is finite and above 0.
    Result<void> validate() const;

    friend bool operator==(const EditPolicy&, const EditPolicy&) = default;
};

// What the last duplicate did, so that the next one can repeat it.
struct RepeatMemory {
    std::optional<NodeId> parent;  // the remembered copy's parent
    NodeId copy = 0;
    Affine placed;  // the copy's world transform as placed, each component at single precision
    Affine step;    // the placement step used for it
    float angle = 0.0f;  // the placement angle used for it, radians

    friend bool operator==(const RepeatMemory&, const RepeatMemory&) = default;
};

// One movable target as the edit started.
struct Snapshot {
    Rect bounds;       // local bounds
    Affine transform;  // local transform in its parent
    Affine world;      // world transform
    NodeId id = 0;

    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

using SnapshotList = std::vector<Snapshot>;

// For one targets list at one scene state: can a pure translation go through the scene's fast
// root translation?
struct TranslationRoots {
    std::vector<NodeId> ids;                       // the targets' ids, ascending, without repeats
    std::shared_ptr<const SnapshotList> targets;   // the list it was computed for (compared by identity)
    std::uint64_t scene_stamp = 0;                 // the scene's change stamp then
    bool roots_only = false;                       // no target lies inside another
    bool no_group_ancestor = false;                // no target lies inside a Group
};

// The shared cell holding the cached roots analysis of a gesture; locked only to read or replace.
class RootsSlot {
public:
    std::shared_ptr<const TranslationRoots> get() const {
        std::lock_guard lock(mutex_);
        return roots_;
    }
    void set(std::shared_ptr<const TranslationRoots> roots) {
        std::lock_guard lock(mutex_);
        roots_ = std::move(roots);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const TranslationRoots> roots_;
};

// One resize for the resize engine.
struct ResizeRequest {
    Affine transform;  // the world resize transform
    double old_x = 0.0;  // the old frame rect, in the frame's own axes
    double old_y = 0.0;
    double old_width = 0.0;
    double old_height = 0.0;
    double new_width = 0.0;
    double new_height = 0.0;
    Point anchor{0.0, 0.0};  // fractions of the frame rect that stay in place, each in [0, 1]
    bool skip_quantisation = false;
    bool ignore_constraints = false;
};

// A numeric edit of the selection as a whole.
struct PlacementEdit {
    struct Position {
        std::optional<double> x;  // the frame origin's new world position; absent keeps it
        std::optional<double> y;
    };
    struct Size {
        std::optional<double> width;  // the frame's new world size; absent keeps it
        std::optional<double> height;
    };
    struct Rotation {
        double angle = 0.0;  // radians, clockwise on screen
    };
    std::variant<Position, Size, Rotation> edit;
};

// The record a pointer gesture keeps from press to release, and the context one numeric edit
// builds for the geometry engines. `Editor::end` and `Editor::cancel` read what is declared here.
struct EditTargets {
    std::optional<NodeId> scope;    // as the press left it
    std::vector<NodeId> selection;  // as the press left it
    std::shared_ptr<const SnapshotList> targets;  // the movable targets
    // Resize snapshots of the targets that are groups or frames (resizes only).
    std::map<NodeId, std::shared_ptr<const vorlin_scene::resize::ResizeSnapshot>> resize_snapshots;
    SelectionFrame frame;
    std::shared_ptr<RootsSlot> roots = std::make_shared<RootsSlot>();
    std::shared_ptr<const alignment::AlignmentSession> alignment;  // none when the gesture does not snap
    // The stored geometry of every node the gesture may change, as the gesture began.
    std::shared_ptr<const std::vector<GeometryUpdate>> tracked;
    SceneDelta pending;  // the tracked nodes' changes since the gesture began
    bool dirty = false;  // the scene changed since `pending` was taken
    std::vector<NodeId> selection_at_press;  // the selection before the press changed it
    std::vector<NodeId> followers;  // nodes following the gesture through a flow arrangement
    // The selection a click makes, applied only when the pointer is released without dragging.
    std::optional<std::vector<NodeId>> deferred_selection;
    Point slop_centre;  // the press position in single precision
    double slop_radius = 0.0;
    SlopState slop_state = SlopState::NotUsed;
    Point grab_point;     // world: the press point, or the grabbed handle's point
    Point last_position;  // screen point of the last pointer event
    // Set only for a press that may still turn into a marquee.
    std::optional<std::uint8_t> press_modifiers;
};

// The record of a copy gesture in progress (Option held while moving).
struct CopyDrag {
    std::shared_ptr<const EditTargets> sources;  // the sources' gesture record as the copy began
    std::optional<NodeId> scope_before;          // the sources' scope and selection, as the press
    std::vector<NodeId> selection_before;        // left them: restored on cancel, recorded on end
    std::optional<RepeatMemory> repetition_before;
    // From the scene with the tracked nodes at their press geometry to the scene right after the
    // copies were placed; its records are kept current while the copies move.
    std::shared_ptr<const SceneDelta> copy_change;
    double copy_on_at = 0.0;
    bool copy_seen = false;
    bool immediate_release = false;
};

}  // namespace vorlin_editing::interaction

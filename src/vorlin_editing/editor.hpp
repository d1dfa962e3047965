// The editing state over the scene of one page: selection, entered scope, the gesture in progress,
// the undo and redo history, the edit policy, scratch buffers lent to picking, and the memo of
// selection summaries. The editor never owns or keeps the scene: every operation takes it.
//
// Every document edit follows one protocol: the staleness guard (StaleRevision when the scene was
// committed outside the editor), `end` to commit a gesture in progress, a scene mark with copies
// of the selection and scope, the scene edit, then `record_structure`, which captures everything
// changed since the mark as one undo step; a failed edit is taken back with
// `structure_edit::revert`.
//
// Owned by the thread that owns the page's model and used by one thread at a time. Summaries may
// read it through a shared reference from other threads and fill the memo, whose mutex is the
// editor's only lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "vorlin_editing/alignment.hpp"
#include "vorlin_editing/interaction.hpp"
#include "vorlin_editing/memo.hpp"
#include "vorlin_editing/structure_edit.hpp"
#include "vorlin_foundation/camera.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_picking/provider.hpp"
#include "vorlin_picking/region.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_editing::editor {

using interaction::Change;
using interaction::CopyDrag;
using interaction::DragOutcome;
using interaction::EditPolicy;
using interaction::EditTargets;
using interaction::RedoEntry;
using interaction::RepeatMemory;
using interaction::ResizeHandle;
using interaction::Handle;
using interaction::PlacementEdit;
using interaction::MotionDelta;
using interaction::PointerDrag;
using interaction::PointerModifiers;
using interaction::PointerPress;
using interaction::ResizeRequest;
using interaction::SelectionFrame;
using interaction::Snapshot;
using interaction::SnapshotList;
using structure_edit::ForestRequest;
using structure_edit::ShapeRequest;
using vorlin_foundation::Result;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::camera::Camera;
using vorlin_foundation::geometry::Point;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::history::SceneDelta;
using vorlin_scene::node::NodeId;
using vorlin_scene::node::NodeKind;
using vorlin_scene::scene::Scene;
using vorlin_scene::scene::SceneSnapshot;

// The next value of the process-wide selection stamp counter.
std::uint64_t next_selection_stamp();

// The history holds at most this many entries outside agent calls.
inline constexpr std::size_t history_limit = 256;

// The gesture in progress. Only Move, Resize and Rotate change the document.
class Gesture {
public:
    enum class Kind : std::uint8_t { Idle = 0, Pan = 1, Move = 2, Resize = 3, Rotate = 4, Marquee = 5 };

    static const Gesture Idle;
    static const Gesture Pan;
    static const Gesture Marquee;
    static constexpr Gesture Move(NodeId id) { return Gesture(Kind::Move, ResizeHandle::NorthWest, id); }
    static constexpr Gesture Resize(ResizeHandle handle, NodeId id) { return Gesture(Kind::Resize, handle, id); }
    static constexpr Gesture Rotate(NodeId id) { return Gesture(Kind::Rotate, ResizeHandle::NorthWest, id); }

    constexpr Kind kind() const { return kind_; }
    // The grabbed (Move) or last selected (Resize, Rotate) node; 0 for the other kinds.
    constexpr NodeId id() const { return id_; }
    // The dragged handle of a Resize.
    constexpr ResizeHandle handle() const { return handle_; }
    constexpr bool changes_document() const {
        return kind_ == Kind::Move || kind_ == Kind::Resize || kind_ == Kind::Rotate;
    }

    friend constexpr bool operator==(const Gesture&, const Gesture&) = default;

private:
    constexpr Gesture(Kind kind, ResizeHandle handle, NodeId id) : id_(id), kind_(kind), handle_(handle) {}

    NodeId id_;
    Kind kind_;
    ResizeHandle handle_;
};

inline constexpr Gesture Gesture::Idle{Gesture::Kind::Idle, ResizeHandle::NorthWest, 0};
inline constexpr Gesture Gesture::Pan{Gesture::Kind::Pan, ResizeHandle::NorthWest, 0};
inline constexpr Gesture Gesture::Marquee{Gesture::Kind::Marquee, ResizeHandle::NorthWest, 0};

// The alignment a gesture snapped against, with the scene change stamp it matches.
struct StampedAlignment {
    std::shared_ptr<const alignment::RetainedAlignment> alignment;
    std::uint64_t stamp = 0;
};

// Links the newest history entry to the alignment its gesture used, so that undo and redo of that
// entry bring the alignment back. Applied while `applied_at` is set, undone while `undone_at` is.
struct AlignmentHistory {
    std::optional<std::uint64_t> applied_at;  // the scene change stamp while the entry stands applied
    std::optional<std::uint64_t> undone_at;   // the change stamp after it was undone
    std::weak_ptr<const Change> entry;
    std::shared_ptr<const alignment::RetainedAlignment> alignment;

    // The weak link still resolves, to exactly this Change.
    bool matches(const Change& change) const;
};

// The selection's common placement in world units.
struct Placement {
    std::optional<double> rotation;  // radians; none when mixed or when nothing counts
    double x = 0.0;                  // the frame's origin
    double y = 0.0;
    double width = 0.0;  // the frame's world size
    double height = 0.0;

    friend bool operator==(const Placement&, const Placement&) = default;
};

// What the placement answer reads during a Move drag instead of the scene: the drag's running
// offset, and what the answer needs of the selection, each computed at most once per gesture on
// first use. The lazy parts are one-time cells, filled through shared references (summaries may
// be asked from other threads); copies of the editor made during the gesture share them, which
// is sound because the selection cannot change without ending the gesture.
struct LivePlacement {
    struct Lazy {
        std::once_flag usable_once;
        bool usable = false;  // every selected node exists and is unlocked
        std::once_flag rotation_once;
        Result<std::optional<double>> rotation;  // the selection's rotation
    };

    Point offset;  // world units, from the press
    std::shared_ptr<Lazy> lazy = std::make_shared<Lazy>();
};

// One shown handle: its view point and its byte (a ResizeHandle, or 255 for the rotation handle).
struct OutlineHandle {
    Point point;
    std::uint8_t handle = 0;

    friend bool operator==(const OutlineHandle&, const OutlineHandle&) = default;
};

inline constexpr std::uint8_t rotation_handle_byte = 255;

// The selection frame in view coordinates with its handles.
struct Outline {
    std::vector<OutlineHandle> handles;  // resize handles shown, then the rotation handle
    std::array<Point, 4> corners{};      // (min, min), (max, min), (max, max), (min, max) of the rect
    Point top_middle;
    Point rotation_handle;

    friend bool operator==(const Outline&, const Outline&) = default;
};

struct SelectionSummary {
    std::optional<Rect> bounds;  // world box of the frame's corners
    std::size_t selected = 0;
    std::size_t hidden = 0;  // ids the scene does not hold count as hidden and locked
    std::size_t locked = 0;

    friend bool operator==(const SelectionSummary&, const SelectionSummary&) = default;
};

// 255 stands for mixed or absent.
inline constexpr std::uint8_t mixed_constraint = 255;

struct ConstraintSummary {
    std::size_t count = 0;
    std::uint8_t horizontal = mixed_constraint;
    std::uint8_t vertical = mixed_constraint;

    friend bool operator==(const ConstraintSummary&, const ConstraintSummary&) = default;
};

// The nodes whose constraints a selection edits: groups give way to their children. Ascending,
// without repeats; MissingId for an id the scene does not hold.
Result<std::vector<NodeId>> constraint_targets(std::span<const NodeId> selected, const Scene& scene);

// Access to the private state, for tests that set up gesture records by hand; never defined by
// the library.
struct EditorAccess;

class Editor {
public:
    // Every optional none, every list empty, Idle, no steps, the default policy.
    Editor();
    // The same with `policy` when it passes its rules (a stored policy that does not gives way to
    // the default).
    explicit Editor(const EditPolicy& policy);

    // Copies are clones: the history's Change values are shared, not copied, and the memo of the
    // copy starts empty. A press runs on a clone that replaces the editor only on success.
    Editor clone() const { return *this; }

    // ---- Policy, reset and re-basing ----------------------------------------------------------

    const EditPolicy& policy() const { return policy_; }
    // Replaces the policy whole when it passes its rules, else InvalidPolicy and nothing changes.
    // A new duplicate offset forgets the last duplicate.
    Result<void> set_policy(const EditPolicy& policy);
    // Starts again as a new editor (a gesture in progress is dropped, not committed), keeping the
    // policy.
    void reset();
    // Forgets every undo and redo entry; the step count, selection, scope and policy stay.
    void drop_history();
    // Re-bases on a scene changed outside the editor: ends any gesture and pins the scene's
    // revision; the alignment of the gesture and the alignment link are dropped.
    void adopt_scene(const Scene& scene);

    // ---- The edit protocol ----------------------------------------------------------------------

    // StaleRevision when a revision is pinned and the scene is at another one.
    Result<void> check_revision(const Scene& scene) const;
    // Records everything the scene changed since `mark` as one history entry (none when nothing
    // changed) with the selection and scope from before; pins the scene's revision and ends the
    // gesture state. Never fails: a capture that the mark's own scene cannot give is a broken
    // invariant ("unrestricted change capture").
    void record_structure(const Scene& scene, const SceneSnapshot& mark, std::vector<NodeId> selection_before,
                          std::optional<NodeId> scope_before);
    // Ends the gesture in progress and commits it as one history entry. Never fails; a pending
    // delta that cannot be refreshed is recorded as last computed.
    void end(const Scene& scene);
    // Replaces the newest history entry (the model folds its follow-up step into it); the step
    // count stays. False when the history is empty.
    bool replace_newest(std::shared_ptr<const Change> change);

    // ---- Undo, redo and cancel ------------------------------------------------------------------

    // Takes the newest entry back, restoring its selection and scope; with a gesture in progress,
    // cancels it instead. False when there is nothing to take back.
    Result<bool> undo(Scene& scene);
    // Applies the newest undone entry again. False with a gesture in progress or nothing undone.
    Result<bool> redo(Scene& scene);
    // Abandons the gesture in progress, or without one leaves the entered container.
    Result<DragOutcome> cancel(Scene& scene);

    // ---- Selection, scope and deletion ---------------------------------------------------------

    // Installs a selection (sorted, without repeats); a new content takes a new selection stamp
    // and forgets the last duplicate. Validates nothing: callers pass ids they know.
    void replace_selection(std::vector<NodeId> ids);
    // Selects exactly the given nodes, normalised (no node with its ancestor); a scope that does
    // not hold every selected node is left. MissingId for an unknown id; nothing changes then.
    Result<void> select(const Scene& scene, std::span<const NodeId> ids);
    // Takes over another editor's press mode, scope and selection, as far as this scene holds them.
    void take_selection_from(const Scene& scene, const Editor& source);
    // Removes the selected nodes with their subtrees as one undo step; false when nothing is
    // selected. The scene's errors (MissingId for a selected id it no longer holds) leave the
    // selection and scope as they were.
    Result<bool> delete_selection(Scene& scene);

    // ---- Structure edits ------------------------------------------------------------------------

    // Inserts a Rectangle or an Ellipse covering the request's world rectangle, under the scope
    // when one is entered (axis-aligned in world space whatever the scope's transform), selected
    // alone. UnsupportedBehavior for another kind (before anything else); MissingId for an unknown
    // scope; SingularTransform, NonFinite, InvalidRect, CoordinateRange; the scene's errors.
    Result<NodeId> insert_kind(Scene& scene, const ShapeRequest& request, NodeKind kind);
    // Inserts a forest in one change and selects the requested positions (or its roots), scoping
    // into their common parent. InvalidPolicy for a position out of range or listed twice; the
    // scene's errors (MissingParent for an unknown parent).
    Result<std::vector<NodeId>> insert_forest(Scene& scene, const ForestRequest& request);
    // Wraps the selection into a new Group or Frame (a Frame clips its content) under the parent
    // of the first selected node; selects the wrapper. False for an empty selection. MissingId;
    // the scene's errors (UnsupportedBehavior for layers that do not share that parent).
    Result<bool> wrap_selection(Scene& scene, NodeKind kind);
    // Releases the selected groups and frames into their parents; selects the other selected
    // layers and the released children. False, with the editor untouched (a gesture in progress
    // keeps running), when no group or frame is selected; any failure leaves it untouched too.
    Result<bool> ungroup(Scene& scene);

    // ---- Selection geometry and summaries ------------------------------------------------------
    // Memoised under the selection stamp and the scene's change stamp, errors included.

    // One node: its world transform and local bounds; several: the identity over the union of
    // their world bounds. None for an empty selection; MissingId for an id the scene lacks.
    Result<std::optional<SelectionFrame>> selection_frame(const Scene& scene) const;
    // The common rotation of the selected nodes that have no selected ancestor; none when mixed
    // (beyond 1e-9 apart) or when nothing counts.
    Result<std::optional<double>> selection_rotation(const Scene& scene) const;
    // StaleRevision; the frame's errors; NonFinite, CoordinateRange for the origin. During a Move
    // drag of unlocked layers it answers from the press frame and the running offset, without
    // the scene or the memo.
    Result<std::optional<Placement>> selection_placement(const Scene& scene) const;
    // The frame in view coordinates; not memoised.
    Result<std::optional<Outline>> selection_outline(const Scene& scene, const Camera& camera) const;
    Result<SelectionSummary> selection_summary(const Scene& scene) const;
    Result<ConstraintSummary> constraint_summary(const Scene& scene) const;
    // Sets the given constraints (255: leave as is) on the constraint targets as one undo step;
    // false when nothing changes. StaleRevision, MissingId, the node's and the scene's errors.
    Result<bool> update_constraints(Scene& scene, std::uint8_t horizontal, std::uint8_t vertical);

    // ---- Placement edits -------------------------------------------------------------------------

    // Moves, sizes or turns the selection as a whole as one undo step; false when nothing changes.
    // StaleRevision; NonFinite, InvalidRect (a size not above 0) before anything else, leaving a
    // gesture in progress running; then the frame's, the engines' and the scene's errors.
    Result<bool> set_placement(Scene& scene, const PlacementEdit& edit);
    // The selected nodes that move: none with a selected ancestor, none locked. MissingId.
    Result<std::shared_ptr<const SnapshotList>> movable_targets(const Scene& scene) const;
    // Places every target at `transform` applied after its world transform as the targets were
    // taken. Unchanged or Applied; unrecorded.
    Result<DragOutcome> move_targets(Scene& scene, EditTargets& targets, const Affine& transform);
    // Resizes the targets to the request's frame, carrying groups and frames with their content
    // and keeping the anchor in place. Unchanged or Applied; unrecorded.
    Result<DragOutcome> resize_targets(Scene& scene, EditTargets& targets, const ResizeRequest& request);
    // Records what an engine applied as one history entry; false when nothing changed. On a
    // failure the tracked nodes get their geometry from before the edit back, so that no change
    // stands without its entry.
    Result<bool> record_geometry_change(Scene& scene, const EditTargets& targets, DragOutcome outcome);

    // ---- Pointer press -------------------------------------------------------------------------

    // The press: picks (or takes the target) and starts a Pan, Move, Resize, Rotate or Marquee
    // gesture with its record. Callers go through `start_target_gesture`, which runs it on a clone.
    Result<void> pointer_down(Scene& scene, const PointerPress& press, bool targeted, NodeId target);
    // The press with modifier keys, run on a clone that replaces the editor only on success.
    // StaleRevision; the errors of the press.
    Result<void> start_target_gesture(Scene& scene, const PointerPress& press, const PointerModifiers& modifiers,
                                      bool targeted, NodeId target);
    // A press aimed at a named layer: MissingId for an unknown one, UnsupportedBehavior for a
    // hidden or locked one.
    Result<void> begin_target_pointer(Scene& scene, NodeId target, const PointerPress& press,
                                      const PointerModifiers& modifiers);
    // The selection handle under a screen point, if any.
    Result<std::optional<Handle>> handle_at(const Scene& scene, const Camera& camera, Point position) const;

    // ---- Dragging ---------------------------------------------------------------------------------

    // One pointer step of the gesture in progress, recomputed whole from the press: a pan delta,
    // a marquee selection, or the targets moved, resized or turned in the scene. Nothing enters
    // the history until the release. An error ends only the step.
    Result<DragOutcome> drag(Scene& scene, const PointerDrag& step);
    // Relative movement: pans, or moves by the summed deltas without snapping to guides.
    Result<DragOutcome> motion(Scene& scene, const MotionDelta& delta);
    // Moves the record's targets by a world offset, constrained and snapped as the flags ask
    // (`offset` is adjusted in place); alignment only with a camera.
    Result<DragOutcome> move_gesture(Scene& scene, EditTargets& record, Point& offset, const PointerDrag& flags,
                                     const std::optional<Camera>& alignment_camera);

    // Applies the geometry a flow arrangement planned for the layers around the dragged one and
    // tracks them as followers of the gesture, so that cancel and undo restore them and the
    // release records them; followers left out return to their press geometry. True when the
    // scene was written. StaleRevision, DuplicateId, the scene's errors (nothing written then).
    Result<bool> follow_active(Scene& scene, std::span<const vorlin_scene::node::GeometryUpdate> updates);

    // ---- Alignment ------------------------------------------------------------------------------

    // Measures the page's alignment lines for the next gestures; nothing when alignment is off.
    // A failure keeps the lines held before.
    Result<void> prepare_alignment(const Scene& scene);
    // Prepares a Move or Resize gesture's snapping over the moving frame (its world transform and
    // local bounds): a Move at the page's top level brings the retained lines up to date,
    // re-measuring only the nodes moved since when the scene certifies pure moves; other gestures
    // measure their scope. None when alignment is off or the gesture is neither. The selection
    // never answers its own session. MissingId, NonFinite, InvalidRect, CoordinateRange.
    Result<std::shared_ptr<const alignment::AlignmentSession>> begin_alignment(const Scene& scene,
                                                                               const Affine& frame_transform,
                                                                               const Rect& frame_bounds);

    // ---- State ----------------------------------------------------------------------------------

    const std::vector<NodeId>& selection() const { return selection_; }
    std::uint64_t selection_stamp() const { return selection_stamp_; }
    std::optional<NodeId> scope() const { return scope_; }
    const Gesture& gesture() const { return gesture_; }
    std::uint8_t press_mode() const { return press_mode_; }
    std::optional<std::uint64_t> expected_revision() const { return expected_revision_; }
    const std::vector<std::shared_ptr<const Change>>& undo_stack() const { return undo_stack_; }
    const std::vector<RedoEntry>& redo_stack() const { return redo_stack_; }
    // History entries ever pushed; redo and replacing the newest entry leave it alone.
    std::uint64_t step_count() const { return step_count_; }
    // Set while an agent call runs: the history cap is not applied until the flag is cleared.
    bool unbounded_history() const { return unbounded_history_; }
    void set_unbounded_history(bool on) { unbounded_history_ = on; }
    const std::optional<EditTargets>& gesture_record() const { return gesture_record_; }
    const std::optional<CopyDrag>& copy_record() const { return copy_record_; }
    const std::optional<RepeatMemory>& repeat_memory() const { return repeat_memory_; }
    const std::shared_ptr<const alignment::RetainedAlignment>& retained_alignment() const {
        return retained_alignment_;
    }
    const std::optional<StampedAlignment>& gesture_alignment() const { return gesture_alignment_; }
    const std::optional<AlignmentHistory>& alignment_history() const { return alignment_history_; }
    const std::vector<alignment::GuidePlan>& guides() const { return guides_; }
    const std::optional<std::array<double, 4>>& marquee() const { return marquee_; }
    // The running offset of a Move drag, for the placement answer; none outside a Move drag.
    const std::optional<LivePlacement>& live_placement() const { return live_placement_; }
    Point motion_total() const { return motion_total_; }
    std::optional<double> last_drag_time() const { return last_drag_time_; }
    // The memo of selection summaries; filled through a shared reference.
    memo::Memo& memo() const { return memo_.get(); }

    // Scratch buffers lent to the scene's hit test and to picking.
    vorlin_scene::scene::HitScratch& hit_scratch() { return hit_scratch_; }
    vorlin_picking::provider::PickScratch& pick_scratch() { return pick_scratch_; }
    vorlin_picking::region::BoxPickScratch& box_pick_scratch() { return box_pick_scratch_; }

private:
    friend struct EditorAccess;

    // The memo's slot: a copy starts with an empty memo of its own.
    class FreshMemo {
    public:
        FreshMemo() : memo_(std::make_unique<memo::Memo>()) {}
        FreshMemo(const FreshMemo&) : FreshMemo() {}
        FreshMemo& operator=(const FreshMemo&) {
            memo_ = std::make_unique<memo::Memo>();
            return *this;
        }
        FreshMemo(FreshMemo&&) = default;
        FreshMemo& operator=(FreshMemo&&) = default;
        memo::Memo& get() const { return *memo_; }

    private:
        std::unique_ptr<memo::Memo> memo_;
    };

    // Appends an entry (cutting the oldest beyond the cap unless the history is unbounded),
    // empties the redo stack, counts the step and drops the alignment link.
    void push_change(std::shared_ptr<const Change> change);
    // After an engine applied: the gesture's alignment follows the new stamp when it matched the
    // old one, the revision is pinned, the gesture record is marked dirty and the copy gesture's
    // records are refreshed.
    void finish_applied(const Scene& scene, std::uint64_t stamp_before);
    Result<DragOutcome> rotate_targets(Scene& scene, const EditTargets& targets, double angle);
    Result<bool> degenerate_resize(Scene& scene, const EditTargets& targets, double width, double height);
    // Refreshes the gesture record's pending delta when it is marked dirty; the scene's error.
    Result<void> refresh_pending(const Scene& scene);
    // The ids of `ids` the scene holds, in order.
    static std::vector<NodeId> present(const Scene& scene, const std::vector<NodeId>& ids);
    static std::optional<NodeId> present(const Scene& scene, std::optional<NodeId> id);

    std::vector<NodeId> selection_;
    std::vector<std::shared_ptr<const Change>> undo_stack_;  // newest last
    std::vector<RedoEntry> redo_stack_;                      // newest last
    std::optional<EditTargets> gesture_record_;
    std::optional<CopyDrag> copy_record_;
    vorlin_scene::scene::HitScratch hit_scratch_;
    vorlin_picking::provider::PickScratch pick_scratch_;
    vorlin_picking::region::BoxPickScratch box_pick_scratch_;
    std::vector<alignment::GuidePlan> guides_;
    std::shared_ptr<const alignment::RetainedAlignment> retained_alignment_;
    std::optional<StampedAlignment> gesture_alignment_;
    std::optional<AlignmentHistory> alignment_history_;
    FreshMemo memo_;
    std::optional<LivePlacement> live_placement_;
    std::optional<NodeId> scope_;
    std::optional<double> last_drag_time_;
    EditPolicy policy_;
    std::optional<std::array<double, 4>> marquee_;  // x0, y0, x1, y1
    std::optional<std::uint64_t> expected_revision_;
    std::optional<RepeatMemory> repeat_memory_;
    Gesture gesture_ = Gesture::Idle;
    std::uint64_t step_count_ = 0;
    Point motion_total_{0.0, 0.0};
    std::uint64_t selection_stamp_ = 0;
    bool unbounded_history_ = false;
    std::uint8_t press_mode_ = 0;
};

}  // namespace vorlin_editing::editor

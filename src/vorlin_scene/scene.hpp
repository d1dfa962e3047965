// The scene of one page: its node list in document order with every table derived from it, the
// full build, the read queries, commits with change capture, and the scene's own edits.
//
// Ownership and threads: a Scene is a value owned by one thread at a time (the page's owner).
// While nobody changes it, any number of threads may read it at once: the two lazily filled
// caches (scene bounds, content bounds) are guarded by their own locks. Records shared with
// other holders (the node list, tables, journal entries, marks) are immutable or synchronised.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/camera.hpp"
#include "vorlin_foundation/cow.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"
#include "vorlin_scene/geometry.hpp"
#include "vorlin_scene/history.hpp"
#include "vorlin_scene/index.hpp"
#include "vorlin_scene/journal.hpp"
#include "vorlin_scene/node.hpp"
#include "vorlin_scene/paints.hpp"
#include "vorlin_scene/path.hpp"
#include "vorlin_scene/scene_tables.hpp"
#include "vorlin_scene/stamps.hpp"
#include "vorlin_scene/text_table.hpp"

namespace vorlin_scene::resize {
struct ResizeSnapshot;
struct TransformedResizeRequest;
}  // namespace vorlin_scene::resize

namespace vorlin_scene::scene {

using vorlin_foundation::Result;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Point;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::geometry::PublishedGeometry;
using vorlin_scene::history::PlacedNode;
using vorlin_scene::history::SceneDelta;
using vorlin_scene::node::ForestNode;
using vorlin_scene::node::GeometryStatus;
using vorlin_scene::node::GeometryUpdate;
using vorlin_scene::node::LocalGeometry;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeCopy;
using vorlin_scene::node::NodeId;
using vorlin_scene::node::NodeKind;
using vorlin_scene::node::NodeSpec;
using vorlin_scene::node::OptionalNodeId;
using vorlin_scene::node::PaintId;
using vorlin_scene::node::PathId;
using vorlin_scene::node::Shape;
using vorlin_scene::node::TextId;
using vorlin_scene::paints::PaintRecord;
using vorlin_scene::paints::PaintTable;
using vorlin_scene::path::PathTable;
using vorlin_scene::path::PathValue;
using vorlin_scene::text::TextTable;
using vorlin_scene::text::TextValue;

// A scene holds at most this many nodes (Capacity beyond).
inline constexpr std::size_t max_nodes = 2'000'000;

// Flags byte of a node: set when the node or an ancestor is hidden / locked.
inline constexpr std::uint8_t flag_hidden = 1;
inline constexpr std::uint8_t flag_locked = 2;

// A · B, B applied first; NonFinite when a component of the product is not finite.
Result<Affine> compose_affine(const Affine& a, const Affine& b);

// The four corners of `local_bounds` under `transform`, in the order min/min, max/min, max/max,
// min/max. NonFinite when a value is not finite; CoordinateRange when a bound or a corner
// coordinate exceeds 1e12 in magnitude.
Result<std::array<Point, 4>> place_rectangle(const Affine& transform, const Rect& local_bounds);

// The box of the four placed corners: the errors of `place_rectangle`, then an extent that is
// not finite (NonFinite) or negative (InvalidRect), a coordinate beyond 1e12 (CoordinateRange).
Result<Rect> placed_box(const Affine& transform, const Rect& local_bounds);

// A node's axis-aligned content box in single precision; the empty box is (+inf, +inf, -inf, -inf).
struct ContentBox {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;

    static ContentBox empty_box();
    bool empty() const { return !(min_x <= max_x && min_y <= max_y); }

    friend bool operator==(const ContentBox&, const ContentBox&) = default;
};

// One moved node of a transform-only commit: its id and its world translation.
struct MovedBy {
    NodeId id = 0;
    double dx = 0.0;
    double dy = 0.0;

    friend bool operator==(const MovedBy&, const MovedBy&) = default;
};

// One transform-only commit since the last structural change. The moved ids are either `ids`,
// all translated by `translation`, or `moves`, each with its own translation. A record certifies
// its moves when every node of the moved subtrees ended exactly at its old bounds shifted by its
// translation, so a reader may shift cached boxes instead of re-reading them.
struct Move {
    Generation generation_before;
    Generation generation_after;
    ChangeStamp stamp_before;
    ChangeStamp stamp_after;
    std::shared_ptr<const std::vector<NodeId>> ids;  // ascending; null in the per-node form
    Point translation;
    std::shared_ptr<const std::vector<MovedBy>> moves;  // ascending by id; null in the common form
    bool certifies = false;
};

// What a snapshot holds: a mark at the change stamp (while VORLIN_SCENE_PATCH is on) or a shared
// copy of the node list (when it is off). Any thread; the mark is released with the last copy.
struct SceneSnapshot {
    bool has_nodes = false;
    std::shared_ptr<const std::vector<Node>> nodes;  // document order; only with has_nodes
    std::shared_ptr<const journal::Mark> mark;       // only without has_nodes
    SceneRevision revision;
    ChangeStamp stamp;
    bool single_precision = false;
    // Nodes that the snapshot sees with other geometry than the scene stored (ascending id).
    std::shared_ptr<const std::vector<Node>> geometry;
};

// The read-only tables a scene names: texts (with the style library), paths and paints.
// A null table stands for an empty one.
struct SceneTables {
    std::shared_ptr<const TextTable> texts;
    std::shared_ptr<const PathTable> paths;
    std::shared_ptr<const PaintTable> paints;
};

// A wrap of sibling layers into a new container.
struct WrapRequest {
    std::optional<NodeId> parent;  // none: the page's top level
    NodeKind kind = NodeKind::Group;
    std::vector<NodeId> ids;
    bool clip_content = false;
};

// A subtree to copy and the local transform its copy's root gets.
struct CopyRequest {
    NodeId root = 0;
    Affine transform;
};

struct CopyResult {
    std::vector<NodeCopy> roots;  // (root, copy of the root), roots in document order
    std::vector<NodeCopy> nodes;  // (copied node, its copy) for every node copied, in copy order
};

// The direction in which a recorded change is applied again.
enum class HistoryDirection : std::uint8_t {
    Backwards = 0,  // undo, cancel, revert: the nodes as they were before
    Forwards = 1,   // redo: the nodes as they were after
};

// A box size for `replace_text`.
struct BoxSize {
    double width = 0.0;
    double height = 0.0;
};

// Refits a text layer's local bounds to its new text.
using TextFitter = std::function<Result<Rect>(const TextValue& text, const Rect& bounds)>;

// The lists a hit test reuses between calls; owned by one caller at a time.
struct HitScratch {
    std::vector<std::size_t> candidates;
    std::vector<index::Slot> stack;
};

struct DrawItem;
struct PlanReuse;
struct PlanScratch;
class PlacementPreparation;

// Access to the private tables, for tests that must make a scene differ from its rebuild in one
// place; never defined by the library.
struct SceneAccess;

class Scene {
public:
    // An empty scene (the build of no records).
    Scene();
    Scene(const Scene&);
    Scene(Scene&&) noexcept;
    Scene& operator=(const Scene&);
    Scene& operator=(Scene&&) noexcept;
    ~Scene();

    // ---- Construction -------------------------------------------------------------------------

    // The full build: every table computed from `nodes` (any order; the document order is rebuilt
    // from parent links, siblings in list order). Refuses, in this order: more than 2,000,000
    // nodes (Capacity); per node in list order an id of 0 or 2^64 - 1 (InvalidDocument), a
    // repeated id (DuplicateId), a text, path or paint id missing from its table
    // (InvalidDocument), a paint record refused by PaintRecord::validated for the node's kind
    // (a record it accepts is stored as it returns it, in a copy of the paint table);
    // then per node in list order a missing parent (MissingParent) or a parent that cannot hold
    // children (UnsupportedBehavior); then a cycle (HierarchyCycle); then the geometry errors of
    // the group re-fit, world transforms and bounds. Statuses carry over from `previous` by id
    // for nodes whose value is unchanged (a changed or new leaf starts Available); a group that
    // `previous` holds unchanged, over the same children with unchanged values, statuses and
    // masks, keeps its geometry and status (re-fitting a fitted group can move it by rounding);
    // with `keep_groups` groups keep their recorded geometry and only their status is computed.
    static Result<Scene> build(std::span<const Node> nodes, bool single_precision, const Scene* previous,
                               SceneTables tables, bool keep_groups);
    // The build with empty tables at full precision.
    static Result<Scene> from_nodes(std::span<const Node> nodes);
    // The same with each node's bounds and transform rounded to 32-bit floats first (and checked
    // again) when `single_precision` is set.
    static Result<Scene> from_nodes_with_storage(std::span<const Node> nodes, bool single_precision);
    // Top-level rectangles with identity transforms and default properties, in list order; each
    // shape's rectangle becomes the local bounds.
    static Result<Scene> from_shapes(std::span<const Shape> shapes);

    // ---- Read queries -------------------------------------------------------------------------

    // The live node of `id`, or null. Valid until the scene changes.
    const Node* find(NodeId id) const;
    // A copy of the live node, or none.
    std::optional<Node> node(NodeId id) const;
    // The position of `id` in the node list, or none.
    std::optional<std::size_t> position_of(NodeId id) const;
    // The bounds record (world rectangle, shape id, colour), or none.
    std::optional<Shape> get(NodeId id) const;
    // The ordered child ids; empty for a leaf or an unknown id.
    std::span<const NodeId> children(NodeId id) const;
    // The ordered ids of the top-level nodes.
    std::span<const NodeId> roots() const { return roots_; }
    // The stored world transform; MissingId for an unknown id.
    Result<Affine> world_transform(NodeId id) const;
    // The parent's world transform (the identity for a top-level node); MissingId.
    Result<Affine> parent_transform(NodeId id) const;

    std::shared_ptr<const TextValue> node_text(NodeId id) const;
    std::shared_ptr<const PathValue> node_path(NodeId id) const;
    std::shared_ptr<const PaintRecord> node_paint(NodeId id) const;
    std::shared_ptr<const TextValue> text(TextId id) const;
    std::shared_ptr<const PaintRecord> paint(PaintId id) const;
    // The node's path with the placement that stretches it onto the node's local bounds per axis
    // (scale = local size / path-bounds size, 1 for a path side of 0; the path bounds' minimum
    // corner lands on the local minimum corner); none without a path.
    std::optional<path::DrawPath> path_placement(NodeId id) const;

    // The union of the bounds records of nodes neither hidden nor Unavailable (NaN-ignoring), or
    // none. Cached under a lock until the scene changes.
    std::optional<Rect> bounds() const;
    // How far the node draws beyond its local bounds, in local units (>= 0); 0 for an unknown id.
    double visual_outset(NodeId id) const;
    double visual_outset_at(std::size_t position) const;
    // How far drawing may reach beyond `bounds()` in world units: the largest visual outset of
    // the styled nodes times the longer column of their world transforms.
    double visual_reach() const;
    // False for an unknown id or when the node or an ancestor is hidden.
    bool is_visible(NodeId id) const;
    // True when the node exists and neither it nor an ancestor is locked.
    bool is_unlocked(NodeId id) const;
    // The box of the node's subtree (itself, its children, masks and effects) in world units,
    // f32, from the per-node cache; the empty box when nothing of it is drawn. MissingId.
    Result<ContentBox> content_bounds(NodeId id) const;
    // Empties the content-bounds entry of each position, then of each ancestor in turn,
    // stopping at the first entry already empty.
    void reset_content_bounds(std::span<const std::size_t> positions);

    // The topmost node under the world point, or none. NonFinite or CoordinateRange (beyond 1e12)
    // for a bad point. Candidates come from the spatial index; from the top of the drawing order
    // down, a node is hit when:
    // - it is drawn: neither it nor an ancestor hidden, with geometry, not a Group (its children
    //   are hit instead); locked nodes are hit, the caller filters them;
    // - its own shape holds the point, borders included: Rectangle, Frame and Text by their local
    //   bounds, Ellipse by the inscribed ellipse, Path by the nonzero fill of its outline (its fill
    //   outline at 0.1 local units);
    // - every clipping ancestor's local bounds hold it (what a clip cuts away is not there);
    // - for every mask that masks it or an ancestor, the mask's shape holds it (masked content
    //   shows only inside its mask; a Group mask counts by its bounds). A mask node is hit by its
    //   own shape like any node, beneath what it masks.
    Result<std::optional<NodeId>> hit_test(HitScratch& scratch, Point point) const;
    // The node's filled outline as polygons in its local units, curves flattened to `tolerance`:
    // the rounded rectangle of a Rectangle or Frame (with its corner radii), the ellipse of an
    // Ellipse, one bridged polygon whose nonzero fill covers a Path's contours. None for an
    // unknown id, a Group, a Text (its glyphs are its fill) and an empty outline.
    std::optional<std::vector<std::vector<Point>>> fill_outline(NodeId id, double tolerance) const;

    // Empties `out` and fills it with one item per drawn node the camera shows, in drawing order
    // (items, the scratch and the reuse input are declared in plan.hpp):
    // the positions the spatial index finds in the cull rectangle (the visible rectangle grown by
    // the largest world outset), without hidden nodes, Groups and nodes without geometry, each
    // planned by `plan_item`. With `reuse`, an item of the previous plan is copied instead when
    // its node is not among the changed ids and everything the item is made of is unchanged (its
    // screen transform, node values, clip chain and the very records it shares), so a copy always
    // equals the item planned anew. The camera's errors and those of `plan_item` and of the clip
    // chains; `out` is empty then.
    Result<void> plan_reusing(const vorlin_foundation::camera::Camera& camera, PlanScratch& scratch,
                              std::vector<DrawItem>& out, const PlanReuse* reuse) const;

    // The story threads of the page: each the ids of text boxes that continue one another through
    // their paint records' `continues`, first box first, in the document order of their first
    // boxes. A link counts when both boxes are distinct live Text nodes. When several boxes
    // continue one box, the first of them in document order continues it and the others start
    // threads of their own; a loop of links starts at its box first in document order. Every box
    // is in at most one thread, and a thread has at least two boxes.
    std::vector<std::vector<NodeId>> text_threads() const;
    // After a copy, given its (source, copy) pairs: each copied text box whose source continues a
    // copied box now continues that box's copy; one whose source continues a box left behind no
    // longer continues anything (the original keeps its story). Each relinked copy gets a paint
    // record of its own under a new paint id (the record stays shared with its source otherwise).
    // One commit when anything changed. MissingId for a copy that is not in the scene.
    Result<void> relink_copied_threads(std::span<const NodeCopy> copies);

    // The storage walk: every node in document order (a node's position is its index).
    std::span<const Node> nodes() const { return *nodes_; }
    std::size_t node_count() const { return nodes_->size(); }
    std::size_t slot_count() const { return nodes_->size(); }  // no vacant slots are ever kept
    // Per-position tables.
    std::span<const Affine> world_transforms() const { return world_; }
    std::span<const Shape> bounds_records() const { return bounds_; }
    std::span<const std::uint8_t> flags() const { return flags_; }
    std::span<const GeometryStatus> statuses() const { return status_; }
    std::span<const OptionalNodeId> masks() const { return masks_; }
    // Ascending positions of the nodes whose visual outset is positive.
    std::span<const std::uint32_t> styled() const { return styled_; }
    const IdLookup& id_lookup() const { return ids_; }
    const ChildLists& child_lists() const { return children_; }
    const index::SceneIndex& index() const { return index_; }

    NodeId next_id() const { return next_id_; }
    // Raises the next id (never lowers it).
    void raise_next_id(NodeId id);
    std::size_t flow_member_count() const { return flow_members_; }
    bool single_precision() const { return single_precision_; }
    SceneRevision revision() const { return revision_; }
    Generation generation() const { return generation_; }
    ChangeStamp change_stamp() const { return change_stamp_; }
    // Tells scenes apart; kept by commits, new for a build or a clone.
    std::uint64_t identity() const { return identity_; }
    std::span<const Move> moves() const { return moves_; }
    const journal::Journal& journal() const { return journal_; }
    const std::shared_ptr<journal::Marks>& marks() const { return marks_; }
    const SceneTables& tables() const { return tables_; }
    const TextTable& texts() const;
    const PathTable& paths() const;
    const PaintTable& paints() const;
    // Bytes held by the scene's own tables (capacities), shared records counted once here.
    std::size_t memory_bytes() const;

    // ---- Commits and change capture -------------------------------------------------------------

    // Installs `edited` as this scene: revision + 1 (Capacity when it cannot grow), the first and
    // then the second stamp drawn from the process-wide counter, marks and journal carried over,
    // the move records emptied, the next id never lowered, then exactly one journal entry from
    // the previous change stamp with `changed_ids` and `delta`. Unchanged on error.
    Result<void> commit(Scene edited, std::vector<NodeId> changed_ids, std::optional<SceneDelta> delta);
    // The same with the changed ids and the delta found by comparing the two node lists.
    Result<void> commit(Scene edited);
    // Appends one journal entry from `previous` to the current change stamp.
    void record_change(ChangeStamp previous, std::vector<NodeId> changed_ids, std::optional<SceneDelta> delta);

    // A snapshot of the scene now. Never fails.
    SceneSnapshot snapshot() const;
    // A snapshot in which the listed nodes carry the listed geometry instead of the stored one.
    // MissingId, DuplicateId, and Node::create's errors for the changed nodes.
    Result<SceneSnapshot> snapshot_with_geometry(std::span<const GeometryUpdate> updates) const;
    // The ids changed since `stamp`, ascending without repeats; none when the journal cannot
    // answer (or the stamp is not this scene's). Never fails.
    std::optional<std::vector<NodeId>> changed_since(ChangeStamp stamp) const;
    // The ids whose parent changed since `stamp`; none when the journal cannot answer.
    std::optional<std::vector<NodeId>> reparented_since(ChangeStamp stamp) const;
    // The delta from the snapshot to now. StaleRevision when it cannot be answered.
    Result<SceneDelta> changes_since(const SceneSnapshot& snapshot) const;
    // The same, the listed nodes included even when nothing recorded changed them (empty: no
    // restriction). For a snapshot of this scene's lineage whose journal entries no longer reach
    // back to it, a broken invariant ("unrestricted change capture"); StaleRevision for another
    // scene's (a clone's, or its source's, included) and when a change since it was committed
    // without its delta.
    Result<SceneDelta> changes_since_including(const SceneSnapshot& snapshot, std::span<const NodeId> extra) const;

    // ---- Structural edits (each all or nothing, one commit) ------------------------------------

    // Replaces the record of an existing node (MissingId).
    Result<void> set_node(const Node& node);
    // Replaces the records of the nodes of the same ids in one change; answers whether the scene
    // changed. MissingId for an id not in the scene.
    Result<bool> apply_nodes(std::span<const Node> nodes);
    // Installs a complete edited node list (any order); nothing is committed when it equals the
    // scene.
    Result<void> apply_node_list(std::span<const Node> nodes);
    // A new node from `spec` (its id replaced by the next id) appended under its parent; answers
    // the id. Capacity at 2,000,000 nodes or with no id left; MissingParent; Node::create's errors.
    Result<NodeId> insert_node(const NodeSpec& spec);
    // New nodes in one change, ids consecutive from the next id in list order (or each record's
    // own id); a record without parent becomes a top-level node appended in list order. Capacity
    // beyond 2,000,000 nodes or when ids run out; MissingParent for a parent that is neither a
    // node nor an earlier record; DuplicateId for a given id already used.
    Result<std::vector<NodeId>> insert_forest(std::span<const ForestNode> forest);
    // Removes the nodes with their subtrees. MissingId.
    Result<void> remove_many(std::span<const NodeId> ids);
    // Moves the node to min(position, last index) among its siblings; answers whether the order
    // changed. MissingId.
    Result<bool> reorder(NodeId id, std::size_t position);
    // Sets the parent's child order (a permutation of its children); answers whether it changed.
    // MissingId for an unknown parent or id, DuplicateId for an id listed twice,
    // UnsupportedBehavior when `order` is not a permutation of the children.
    Result<bool> reorder_children(NodeId parent, std::span<const NodeId> order);
    // Moves the node under `new_parent` (none: top level) as its last child; with
    // `keep_placement` its local transform becomes (new parent world)^-1 · present world.
    // Answers whether the scene changed. MissingId, UnsupportedBehavior for a parent that cannot
    // hold children, HierarchyCycle for a parent inside the node's subtree, SingularTransform,
    // NonFinite, Node::create's errors.
    Result<bool> reparent(NodeId id, std::optional<NodeId> new_parent, bool keep_placement);
    // Puts validated nodes, each naming its new parent and local transform, under their parents
    // (at `index` among the new siblings, in list order, or at the end). MissingId, DuplicateId.
    Result<void> place_reparented_nodes(std::span<const Node> nodes, std::optional<std::size_t> index);
    // Wraps sibling layers into a new container with the next id, placed where the first of
    // them stood, with their joint bounds in the parent's coordinates; answers its id.
    // UnsupportedBehavior (kind, or a layer that is not a child of the parent), InvalidDocument
    // (empty list), MissingId, DuplicateId, Capacity, SingularTransform, CoordinateRange,
    // InvalidRect.
    Result<NodeId> wrap_at(const WrapRequest& request);
    // Moves each container's children to its parent in its place, keeping their page placement,
    // and removes the containers; answers the released children's ids. MissingId,
    // UnsupportedBehavior for a node that is neither Group nor Frame.
    Result<std::vector<NodeId>> ungroup_many(std::span<const NodeId> ids);
    // Copies each subtree with fresh ids right after its source's subtree, under the same
    // parent; the copy's root gets the given local transform. Sources may lie inside one another:
    // each request gets a copy of its own, an inner source's copy staying inside the outer
    // source. Planned by copying::prepare (a positioned plan when VORLIN_SPLICE_COPY is set,
    // patching is on and the scene is not single-precision). MissingId, DuplicateId (a root
    // requested twice), Capacity, Node::create's errors.
    Result<CopyResult> copy_subtrees(std::span<const CopyRequest> requests);

    // ---- Splice: structural edits patched in place ---------------------------------------------

    // Takes out the nodes at the `removed` positions (strictly ascending, each below the node
    // count) and puts in the `inserted` records (each `index` a position in the list after the
    // edit; strictly ascending, each below the new count), patching every table in place instead
    // of rebuilding. A move or a replacement is a removal and an insertion of the same id; the
    // caller keeps every subtree contiguous and after its parent. `keep_groups`: the records carry
    // their final group geometry (history replay), so groups only get their status refreshed.
    // Answers true when applied (revision + 1, both stamps renewed, one journal entry), false when
    // declined (nothing changed; the caller installs the whole edited list through the full
    // build, which gives the same scene), or an error (nothing changed): NonFinite, InvalidRect,
    // CoordinateRange and Node::create's errors of the geometry refresh, InvalidDocument for an
    // inserted id of 0 or 2^64 - 1, Capacity when the revision cannot grow. With
    // VORLIN_SCENE_PATCH_CHECK set, every applied splice is compared with a full build.
    Result<bool> splice_checked(std::span<const std::size_t> removed, std::span<const PlacedNode> inserted,
                                bool keep_groups);
    // The smallest splice that installs a complete edited node list (any order; siblings in list
    // order): nodes equal to the scene's and still in order stay. Answers true without a change
    // when the list equals the scene; false (declined) for lists the splice does not take (more
    // than 2,000,000 nodes, a repeated id, a missing parent or one that cannot hold children, a
    // cycle, a single-precision scene); Node::create's errors and those of `splice_checked`.
    Result<bool> splice_input(std::span<const Node> nodes);
    // Wraps one run of adjacent whole sibling subtrees into `wrapper` (already built, with its id,
    // parent and geometry), put at `position` (the first or the last of the wrapped positions);
    // each wrapped node's local transform becomes page_to_wrapper · its world transform. Declines
    // other requests (and while VORLIN_SCENE_PATCH is off, or in a single-precision scene).
    // MissingId for an id not in the scene; NonFinite; Node::create's errors; `splice_checked`'s.
    Result<bool> splice_wrap(const Node& wrapper, std::span<const NodeId> ids, const Affine& page_to_wrapper,
                             std::size_t position);
    // Puts each listed parent's subtree in a new order: per parent id, the parent itself followed
    // by all its descendants in the new document order (nodes may come in from elsewhere in the
    // page). Never declines: when the splice cannot take the request, the edited list is
    // installed whole. Answers true (also when nothing changed) or an error: MissingId for a
    // parent not in the scene, InvalidDocument for an empty list (nothing is changed), and the
    // errors of the splice or of the installation.
    Result<bool> splice_reordered(const std::map<NodeId, std::vector<Node>>& request);
    // The same with `tables` in the scene's place (a null one keeps the scene's): tables holding
    // every entry of the scene's under the same ids, plus new entries that the request's nodes
    // name, so that interned texts, paths and paints go in through the splice too. On an error,
    // or when nothing changes (the new entries then name nothing), the scene keeps its own.
    Result<bool> splice_reordered(const std::map<NodeId, std::vector<Node>>& request, SceneTables tables);
    // Replaces subtrees by root: the same request and answers as `splice_reordered`.
    Result<bool> splice_subtrees(const std::map<NodeId, std::vector<Node>>& subtrees);
    Result<bool> splice_subtrees(const std::map<NodeId, std::vector<Node>>& subtrees, SceneTables tables);
    // The position just after the last node of the subtree of `id`. MissingId.
    Result<std::size_t> subtree_end(NodeId id) const;
    // The number of nodes of the subtree rooted at `position`, itself included; 0 past the end.
    std::size_t subtree_len(std::size_t position) const;

    // ---- Resize and placement planning (resize.hpp, scene_placements.hpp) -----------------------

    // A snapshot of the subtree of the frame or group `id` for resize plans. MissingId (also for
    // a child the scene lacks), UnsupportedBehavior for another kind.
    Result<resize::ResizeSnapshot> prepare_resize(NodeId id) const;
    // New local geometry for a snapshot's group and every descendant (snapshot pre-order), each
    // carried by the request's world delta, after checking that the subtree still has the shape
    // the snapshot recorded. Changes nothing. InvalidPolicy (a bad minimum size, or a snapshot of
    // another precision), MissingId, StaleRevision (a node's parent, kind or children changed),
    // MissingParent, SingularTransform, NonFinite, InvalidRect, CoordinateRange.
    Result<std::vector<GeometryUpdate>> plan_transformed_resize(const resize::TransformedResizeRequest& request) const;
    // A preparation that re-plans, in budgeted steps, the draw items of the subtrees moved since
    // `kept_generation`, the generation at which the kept plan `kept` was made for `camera`.
    // None when the scene cannot tell what moved (a structural change, a move record that does
    // not certify its moves, a moved node gone) or a kept item's node is gone: the caller plans
    // whole. The camera's errors.
    Result<std::optional<PlacementPreparation>> prepare_moved_placements(const vorlin_foundation::camera::Camera& camera,
                                                                         Generation kept_generation,
                                                                         std::span<const DrawItem> kept) const;

    // ---- Geometry edits and moves ---------------------------------------------------------------

    // The local geometry the scene would store for the node (its precision rules applied) and
    // the world transform under its current parent. MissingId; geometry errors.
    Result<PublishedGeometry> preview_geometry(NodeId id, const Rect& bounds, const Affine& transform) const;
    // The same under a parent whose world transform is given.
    Result<PublishedGeometry> geometry_with(const Affine& parent_world, const Rect& bounds,
                                            const Affine& transform) const;
    // Stores one node's local geometry and commits. MissingId; geometry errors.
    Result<void> set_geometry(NodeId id, const LocalGeometry& geometry);
    // The same keeping the node's bounds.
    Result<void> set_geometry(NodeId id, const Affine& transform);
    // Stores every update in one commit, or none. MissingId, DuplicateId, geometry errors.
    Result<void> apply_geometries(std::span<const GeometryUpdate> updates);
    // Publishes one node's geometry: patched in place when no group re-fit is reached (its
    // subtree's world data follows), else built whole. Either way it counts as one change:
    // revision + 1, both stamps new, the move records emptied and one journal entry with the
    // node's before and after records, so every "since" query sees it. Nothing happens when the
    // geometry is the stored one. MissingId, Capacity; geometry errors.
    Result<void> publish_geometry(NodeId id, const LocalGeometry& geometry);
    // Moves the node by a world delta. MissingId; geometry errors.
    Result<void> move_by(NodeId id, Point delta);
    // Translates the subtrees of the given roots (ascending ids) by a world delta; commits once
    // when anything moved, recording a transform entry and a Move record.
    Result<void> translate_roots(std::span<const NodeId> roots, Point delta);
    // The nodes moved since `stamp` with their summed translations, ascending by id; none when
    // the move records cannot tell (a structural change, or a record that does not certify).
    std::optional<std::vector<MovedBy>> moves_since(ChangeStamp stamp) const;
    // True when `stamp` is current and `moves` empty, or when the move records since `stamp` all
    // certify and give exactly `moves`. Never fails.
    bool certifies_moves_since(ChangeStamp stamp, std::span<const MovedBy> moves) const;
    // The stored geometry of every node whose geometry depends on the listed ones (their subtrees
    // and their group ancestors), themselves included, in document order. MissingId.
    Result<std::vector<GeometryUpdate>> geometry_closure(std::span<const NodeId> ids) const;
    // The stored geometry of the listed nodes, in the same order. MissingId.
    Result<std::vector<GeometryUpdate>> geometry_state(std::span<const NodeId> ids) const;
    // The nodes of the updates carrying the new geometry (validated). MissingId.
    Result<std::vector<Node>> geometry_nodes(std::span<const GeometryUpdate> updates) const;
    // The delta of the tracked nodes from their tracked geometry to now (nodes whose value did
    // not change are left out). MissingId.
    Result<SceneDelta> geometry_changes_since(std::span<const GeometryUpdate> tracked) const;
    // Applies a recorded change again in `direction` and commits (groups keep the recorded
    // geometry). StaleRevision when the revision is not `expected`, or when the delta does not
    // fit the scene.
    Result<void> apply_history(const SceneDelta& delta, SceneRevision expected, HistoryDirection direction);
    // Reverts `change` into this state without a commit: the current list without the change's
    // nodes, its before records put back by position, then `closure` (when given) may edit the
    // list before the build.
    Result<void> apply_history_with(const SceneDelta& change,
                                    const std::function<Result<void>(std::vector<Node>&)>& closure = {});
    // The records refreshed from the scene (current value and position). MissingId.
    Result<std::vector<PlacedNode>> refresh_history(std::span<const PlacedNode> records) const;
    // Patches `state` in place for nodes whose geometry alone changed; answers false (state
    // untouched) when the change needs a rebuild instead. Geometry errors leave it untouched.
    static Result<bool> patch_checked(Scene& state, std::span<const Node> changed);
    // Rebuilds this state from a full node list without a commit (revision, stamps, journal and
    // marks kept). Unchanged on error.
    Result<void> rebuild(std::span<const Node> nodes);
    // A rebuilt state with the changed nodes replacing those of the same ids. MissingId.
    Result<Scene> rebuilt_with(std::span<const Node> changed) const;

private:
    friend struct SceneAccess;
    friend Scene clone_scene(const Scene& scene);
    friend Result<void> replace_text(Scene& scene, NodeId id, TextValue text, std::optional<BoxSize> box,
                                     const TextFitter& fitter);

    // Per-node content boxes, filled on demand under a lock; NaN min_x marks an empty entry.
    class ContentCache {
    public:
        ContentCache() = default;
        ContentCache(const ContentCache& other);
        ContentCache& operator=(const ContentCache& other);
        std::mutex mutex;
        std::vector<ContentBox> boxes;
    };
    class BoundsCache {
    public:
        BoundsCache() = default;
        // A copy starts empty: the cached union belongs to the tables it was computed from, and
        // an assignment replaces those tables.
        BoundsCache(const BoundsCache&) {}
        BoundsCache& operator=(const BoundsCache&) {
            std::lock_guard lock(mutex);
            valid = false;
            value.reset();
            return *this;
        }
        std::mutex mutex;
        bool valid = false;
        std::optional<Rect> value;
    };

    // The splice itself, without the comparison with a full build.
    Result<bool> splice(std::span<const std::size_t> removed, std::span<const PlacedNode> inserted, bool keep_groups);
    // An edited list installed through the splice while VORLIN_SCENE_PATCH is on, else (or on a
    // decline) through the full build; answers whether the scene changed.
    Result<bool> install_list(std::span<const Node> nodes);
    // A splice while VORLIN_SCENE_PATCH is on; on a decline (or with the switch off) the edited
    // list that `list` makes is installed through the full build. Answers whether it changed.
    Result<bool> splice_or_install(std::span<const std::size_t> removed, std::span<const PlacedNode> inserted,
                                   const std::function<std::vector<Node>()>& list, bool keep_groups = false);

    // The nodes replacing those of the same ids in one change: in place through the splice when
    // every parent stays, else as an edited list. Answers whether the scene changed. MissingId.
    Result<bool> replace_in_place(std::span<const Node> nodes);
    // A built state from a node list, with this scene as the previous one.
    Result<Scene> rebuilt(std::span<const Node> nodes, bool keep_groups) const;
    Result<Scene> rebuilt_with_tables(std::span<const Node> nodes, SceneTables tables, bool keep_groups) const;
    // Becomes `built` while keeping this scene's stamps, identity, marks and journal: a rebuild
    // that is not a commit.
    void adopt_rebuilt(Scene&& built);
    // Build, compare, commit: answers whether anything changed (nothing is committed then).
    Result<bool> install(std::span<const Node> nodes, bool keep_groups = false);
    Result<bool> install_with(std::span<const Node> nodes, SceneTables tables, bool keep_groups);
    // The edited list with each node replaced by its namesake from `replacements` (MissingId).
    Result<std::vector<Node>> replaced(std::span<const Node> replacements) const;
    // Change capture since a snapshot; `stop_when_lost` makes a lost capture of this lineage fatal.
    Result<SceneDelta> capture_since(const SceneSnapshot& snapshot, std::span<const NodeId> extra,
                                     bool stop_when_lost) const;
    void invalidate_caches();
    std::vector<Node>& mutable_nodes();
    // The position of a live id; fatal ("present node") for one that must be present.
    std::size_t position_or_fatal(NodeId id) const;
    std::size_t subtree_end_at(std::size_t position) const;
    Result<void> commit_state(Scene&& edited, std::vector<NodeId> changed_ids, std::optional<SceneDelta> delta,
                              bool keep_moves);
    ContentBox compute_content(std::size_t position) const;  // caller holds the content lock
    // An in-place change of node geometry, computed before anything is written.
    struct GeometryPatch;
    // None when the change needs a rebuild (a group re-fit, or more than geometry changed).
    Result<std::optional<GeometryPatch>> prepare_patch(std::span<const Node> changed) const;
    void apply_patch(GeometryPatch&& patch);
    // Revision + 1 and both stamps for a change already written in place; one journal entry.
    void stamp_in_place(std::vector<NodeId> changed_ids, std::optional<SceneDelta> delta);

    // Shared with clones and snapshots, which other threads may hold: written in place only when
    // this scene is its sole holder, with what the others read ordered before the write.
    using NodeList = vorlin_foundation::cow::Shared<std::vector<Node>>;
    NodeList nodes_;
    IdLookup ids_;
    ChildLists children_;
    std::vector<NodeId> roots_;
    std::vector<std::uint32_t> styled_;
    NodeId next_id_ = 1;
    std::size_t flow_members_ = 0;
    std::vector<Affine> world_;
    std::vector<Shape> bounds_;
    std::vector<std::uint8_t> flags_;
    std::vector<GeometryStatus> status_;
    std::vector<OptionalNodeId> masks_;
    mutable ContentCache content_;
    index::SceneIndex index_;
    std::vector<Move> moves_;
    SceneRevision revision_;
    Generation generation_;
    ChangeStamp change_stamp_;
    std::uint64_t identity_ = 0;
    std::shared_ptr<journal::Marks> marks_;
    journal::Journal journal_;
    SceneTables tables_;
    bool single_precision_ = false;
    mutable BoundsCache bounds_cache_;
};

// A copy whose edits never reach the source: the node list and the other shared records are
// shared (the node list is copied at the first write to either side), the per-node tables, id
// map, child lists and index are copied. The copy gets its own identity and its own table of
// marks: snapshots of the one are foreign to the other.
Scene clone_scene(const Scene& scene);

// Interns `text` in the scene's text table, points the Text layer at it, sets the box size when
// given and lets the fitter refit the bounds, then writes the node in one commit. MissingId;
// UnsupportedBehavior for a layer that is not Text; the fitter's and Node::create's errors.
Result<void> replace_text(Scene& scene, NodeId id, TextValue text, std::optional<BoxSize> box,
                          const TextFitter& fitter = {});

}  // namespace vorlin_scene::scene

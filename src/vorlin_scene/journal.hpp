// The change journal of a scene: one bounded entry per commit, marks of readers, and the walk
// that tells what changed since a stamp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ranges>
#include <set>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/history.hpp"
#include "vorlin_scene/node.hpp"
#include "vorlin_scene/stamps.hpp"

namespace vorlin_scene::journal {

using history::PlacedNode;
using history::SceneDelta;
using node::Node;
using node::NodeId;
using vorlin_foundation::affine::Affine;

// Bounds of the journal's memory.
inline constexpr std::size_t max_entries = 16'384;
inline constexpr std::size_t max_ids = 200'000;           // ids plus parent records of all entries
inline constexpr std::size_t max_stored_records = 32'768;  // node records of all stored deltas
inline constexpr std::size_t max_capture_ids = 200'000;

// A node's parent on one side of a change: absent (no such node on that side), root, or a parent.
class ParentLink {
public:
    enum class State : std::uint8_t { Absent = 0, Root = 1, Parent = 2 };

    static constexpr ParentLink absent() { return ParentLink(State::Absent, 0); }
    static constexpr ParentLink root() { return ParentLink(State::Root, 0); }
    static constexpr ParentLink parent(NodeId id) { return ParentLink(State::Parent, id); }
    static ParentLink of(const Node& n) { return n.parent() ? parent(*n.parent()) : root(); }

    constexpr ParentLink() = default;  // absent
    constexpr State state() const { return state_; }
    // The parent's id; 0 unless the state is Parent.
    constexpr NodeId parent_id() const { return id_; }

    friend constexpr bool operator==(ParentLink, ParentLink) = default;

private:
    constexpr ParentLink(State state, NodeId id) : id_(id), state_(state) {}
    NodeId id_ = 0;
    State state_ = State::Absent;
};

// The parent links of one touched node before and after a commit.
struct Parents {
    NodeId id = 0;
    ParentLink before;
    ParentLink after;

    friend bool operator==(const Parents&, const Parents&) = default;
};

// A pure move of n nodes, as the scene's transform edits record it. `nodes` (ascending id, with
// their positions) and `parents` may be shared by consecutive moves of the same nodes, so their
// transforms are not the ones of this move: node i went from transform before[i] to after[i],
// everything else about it unchanged.
struct MovedNodes {
    std::shared_ptr<const std::vector<PlacedNode>> nodes;
    std::shared_ptr<const std::vector<Parents>> parents;
    std::vector<Affine> before;
    std::vector<Affine> after;
};

// The full before and after records of one commit, kept while memory allows: the nodes form
// (a SceneDelta) or the moves form.
class StoredDelta {
public:
    StoredDelta(SceneDelta nodes) : form_(std::move(nodes)) {}   // NOLINT: implicit, a delta is the nodes form
    StoredDelta(MovedNodes moves) : form_(std::move(moves)) {}  // NOLINT: implicit

    const SceneDelta* nodes() const { return std::get_if<SceneDelta>(&form_); }
    const MovedNodes* moves() const { return std::get_if<MovedNodes>(&form_); }

    // Node records held: both lists of the nodes form, 2 × n for a move of n nodes.
    std::size_t size() const;

    // The commit as a SceneDelta. Records of the moves form are rebuilt with their transforms
    // through Node::create, whose error is passed on.
    vorlin_foundation::Result<SceneDelta> to_scene_delta() const;

private:
    std::variant<SceneDelta, MovedNodes> form_;
};

// One recorded commit.
struct Changed {
    std::shared_ptr<const std::vector<NodeId>> ids;  // as the committing code gave them
    ChangeStamp from;                                // the scene's change stamp before the commit
    ChangeStamp to;                                  // and after it
    std::shared_ptr<const std::vector<Parents>> parents;  // ascending by id; null when not known
    std::shared_ptr<const StoredDelta> delta;             // null when none was given or it was let go
};

// The live marks of one scene lineage: how many marks stand at each change stamp. Shared by
// every version of the scene and every Mark; any thread (one mutex, held only for a lookup or a
// count change).
class Marks {
public:
    // The oldest stamp with a live mark, or none.
    std::optional<ChangeStamp> oldest() const;
    // The number of live marks at `stamp`.
    std::size_t count(ChangeStamp stamp) const;

private:
    friend class Mark;
    void add(ChangeStamp stamp);
    void remove(ChangeStamp stamp);

    mutable std::mutex mutex_;
    std::map<std::uint64_t, std::size_t> counts_;  // never holds a zero count
};

// A reader's hold on a change stamp: while it lives, the journal keeps every entry after the
// stamp and its stored delta. Held behind a shared pointer by snapshots; released when the last
// holder lets go. Any thread.
class Mark {
    struct Private {};

public:
    // Registers a mark at `stamp` (its count raised by one, inserted as 1 when absent).
    static std::shared_ptr<const Mark> create(std::shared_ptr<Marks> marks, ChangeStamp stamp);

    Mark(Private, std::shared_ptr<Marks> marks, ChangeStamp stamp);
    ~Mark();  // the count lowered by one, the stamp removed at 0; an unknown stamp is ignored
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

    ChangeStamp stamp() const { return stamp_; }
    const std::shared_ptr<Marks>& marks() const { return marks_; }

private:
    std::shared_ptr<Marks> marks_;
    ChangeStamp stamp_;
};

// The ids changed by every commit since the capture began, valid at stamp `at`.
struct Capture {
    std::set<NodeId> ids;
    ChangeStamp at;
};

// The entries recorded since a stamp, oldest first: a view into the journal, valid until the next
// recording.
using Entries = std::ranges::subrange<std::deque<Changed>::const_iterator>;

// A scene's bounded record of its recent commits. Belongs to the scene and is changed only by the
// thread that commits; a commit moves it (and the shared Marks) into the committed state. The
// shared parts of entries may be held and read on any thread.
class Journal {
public:
    // Appends the entry of one commit from `from` to `to`, then trims by count and size and lets
    // go of stored deltas that no live mark needs. `delta`: none, the nodes form (parents are
    // derived from its lists) or the moves form (its own parents are shared). Never fails.
    void record(ChangeStamp from, ChangeStamp to, std::vector<NodeId> ids, std::optional<StoredDelta> delta,
                const Marks& marks);

    // The entry of a transform edit. `nodes` is the node list before the edit; `moved` pairs a
    // position in it with the node's new local transform. The entry's ids and nodes are in
    // ascending id order; a newest entry that moved the same nodes and ends at `from` lends its
    // shared node and parent lists.
    void record_transforms(ChangeStamp from, ChangeStamp to, std::span<const Node> nodes,
                           std::span<const std::pair<std::size_t, Affine>> moved, const Marks& marks);

    // The entries from `since` to `current`, oldest first: walking back from `current`, each
    // entry must end where the walk stands and the walk continues from its start. None when an
    // entry does not follow on or the entries run out; empty when `since` is `current`.
    std::optional<Entries> walk(ChangeStamp current, ChangeStamp since) const;

    // The ids changed since `since`, ascending without repeats; none when the walk fails.
    std::optional<std::vector<NodeId>> changed_since(ChangeStamp current, ChangeStamp since) const;

    // The ids whose parent link differs between the two sides of any entry since `since`
    // (insertions and removals included), ascending without repeats; none when the walk fails or
    // an entry has no parent records.
    std::optional<std::vector<NodeId>> reparented_since(ChangeStamp current, ChangeStamp since) const;

    // Every change since `since` as one delta (the stored deltas joined with `then`); none when
    // the walk fails or an entry's stored delta is gone or cannot be rebuilt.
    std::optional<SceneDelta> changes_since(ChangeStamp current, ChangeStamp since) const;

    // Starts collecting the ids of every commit recorded from stamp `at` on (replacing any
    // capture). Recording drops it when a commit does not start where it stands or it grows past
    // 200,000 ids.
    void start_capture(ChangeStamp at) { capture_ = Capture{{}, at}; }
    const std::optional<Capture>& capture() const { return capture_; }
    void end_capture() { capture_.reset(); }

    const std::deque<Changed>& entries() const { return entries_; }
    std::size_t id_total() const { return id_total_; }
    std::size_t stored_total() const { return stored_total_; }
    std::size_t released() const { return released_; }

private:
    std::optional<Capture> capture_;
    bool had_marks_ = false;
    std::uint64_t oldest_mark_ = 0;
    std::deque<Changed> entries_;
    std::size_t id_total_ = 0;
    std::size_t stored_total_ = 0;
    std::size_t released_ = 0;
};

}  // namespace vorlin_scene::journal

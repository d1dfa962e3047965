// The editor's life (creation, policy, reset, re-basing) and the edit protocol: the staleness
// guard, pushing history entries, recording a structural edit and committing a gesture.
#include "vorlin_editing/editor.hpp"

#include <algorithm>
#include <atomic>

namespace vorlin_editing::editor {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

namespace {

// Selection stamps of every editor of the process: never repeated across editors, clones or pages.
std::atomic<std::uint64_t> selection_stamps{0};

}  // namespace

std::uint64_t next_selection_stamp() { return selection_stamps.fetch_add(1) + 1; }

bool AlignmentHistory::matches(const Change& change) const {
    const auto linked = entry.lock();
    return linked && linked.get() == &change;
}

Editor::Editor() : selection_stamp_(next_selection_stamp()) {}

Editor::Editor(const EditPolicy& policy) : Editor() {
    if (policy.validate()) policy_ = policy;
}

Result<void> Editor::set_policy(const EditPolicy& policy) {
    if (auto ok = policy.validate(); !ok) return ok;
    if (!(policy.initial_duplicate_offset == policy_.initial_duplicate_offset)) repeat_memory_.reset();
    policy_ = policy;
    return {};
}

void Editor::reset() {
    const EditPolicy kept = policy_;
    *this = Editor();
    policy_ = kept;
}

void Editor::drop_history() {
    undo_stack_.clear();
    redo_stack_.clear();
    alignment_history_.reset();
}

void Editor::adopt_scene(const Scene& scene) {
    gesture_alignment_.reset();
    alignment_history_.reset();
    end(scene);
    expected_revision_ = scene.revision().value;
    gesture_ = Gesture::Idle;
    gesture_record_.reset();
    marquee_.reset();
}

Result<void> Editor::check_revision(const Scene& scene) const {
    if (expected_revision_ && *expected_revision_ != scene.revision().value) return fail(ErrorKind::StaleRevision);
    return {};
}

void Editor::push_change(std::shared_ptr<const Change> change) {
    alignment_history_.reset();
    if (!unbounded_history_ && undo_stack_.size() >= history_limit) {
        // A history that grew while the cap was off is cut back here, oldest first.
        undo_stack_.erase(undo_stack_.begin(),
                          undo_stack_.begin() + static_cast<std::ptrdiff_t>(undo_stack_.size() - (history_limit - 1)));
    }
    undo_stack_.push_back(std::move(change));
    redo_stack_.clear();
    ++step_count_;
}

bool Editor::replace_newest(std::shared_ptr<const Change> change) {
    if (undo_stack_.empty()) return false;
    undo_stack_.back() = std::move(change);
    return true;
}

void Editor::record_structure(const Scene& scene, const SceneSnapshot& mark, std::vector<NodeId> selection_before,
                              std::optional<NodeId> scope_before) {
    auto delta = scene.changes_since_including(mark, {});
    if (!delta) vorlin_foundation::fatal("unrestricted change capture");
    if (!delta->empty()) {
        push_change(std::make_shared<const Change>(
            Change{scope_before, std::move(*delta), std::move(selection_before)}));
    }
    expected_revision_ = scene.revision().value;
    gesture_record_.reset();
    gesture_ = Gesture::Idle;
    marquee_.reset();
}

Result<void> Editor::refresh_pending(const Scene& scene) {
    if (!gesture_record_ || !gesture_record_->dirty) return {};
    static const std::vector<vorlin_scene::node::GeometryUpdate> nothing;
    const auto& tracked = gesture_record_->tracked ? *gesture_record_->tracked : nothing;
    auto delta = scene.geometry_changes_since(tracked);
    if (!delta) return std::unexpected(delta.error());
    gesture_record_->pending = std::move(*delta);
    gesture_record_->dirty = false;
    return {};
}

void Editor::end(const Scene& scene) {
    // The gesture's alignment counts only for the scene state it was taken at.
    const std::uint64_t stamp = scene.change_stamp().value;
    std::shared_ptr<const alignment::RetainedAlignment> alignment;
    if (gesture_alignment_ && gesture_alignment_->stamp == stamp) alignment = gesture_alignment_->alignment;
    gesture_alignment_.reset();
    guides_.clear();

    if (!refresh_pending(scene)) alignment.reset();

    if (copy_record_) {
        const CopyDrag copy = std::move(*copy_record_);
        copy_record_.reset();
        // One step for the whole copy gesture: the copies' placement followed by their movement
        // since, so that undo removes them and puts the sources back where the press found them,
        // and redo puts the copies where the drag left them.
        SceneDelta whole = copy.copy_change ? *copy.copy_change : SceneDelta{};
        if (gesture_record_ && !gesture_record_->pending.empty()) whole = whole.then(gesture_record_->pending);
        if (!whole.empty()) {
            push_change(std::make_shared<const Change>(Change{copy.scope_before, std::move(whole), copy.selection_before}));
        }
        gesture_record_.reset();
    } else if (gesture_record_) {
        EditTargets record = std::move(*gesture_record_);
        gesture_record_.reset();
        if (gesture_.changes_document()) {
            if (record.deferred_selection) replace_selection(std::move(*record.deferred_selection));
            if (!record.pending.empty()) {
                auto change = std::make_shared<const Change>(Change{record.scope, record.pending, record.selection});
                const std::weak_ptr<const Change> link = change;
                push_change(std::move(change));
                if (alignment) alignment_history_ = AlignmentHistory{stamp, std::nullopt, link, alignment};
            }
        }
    }

    gesture_ = Gesture::Idle;
    live_placement_.reset();
    marquee_.reset();
    motion_total_ = {0.0, 0.0};
}

std::vector<NodeId> Editor::present(const Scene& scene, const std::vector<NodeId>& ids) {
    std::vector<NodeId> out;
    out.reserve(ids.size());
    for (const NodeId id : ids)
        if (scene.find(id) != nullptr) out.push_back(id);
    return out;
}

std::optional<NodeId> Editor::present(const Scene& scene, std::optional<NodeId> id) {
    if (id && scene.find(*id) != nullptr) return id;
    return std::nullopt;
}

}  // namespace vorlin_editing::editor

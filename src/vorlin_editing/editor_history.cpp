// Walking the history: undo, redo and cancel, with the selection and scope of each side of a step
// and the alignment link of a snapped gesture.
#include <memory>

#include "vorlin_editing/editor.hpp"

namespace vorlin_editing::editor {

using vorlin_scene::scene::HistoryDirection;

Result<bool> Editor::undo(Scene& scene) {
    if (gesture_record_) {
        auto outcome = cancel(scene);
        if (!outcome) return std::unexpected(outcome.error());
        return *outcome == DragOutcome::Selected || *outcome == DragOutcome::Applied;
    }
    if (undo_stack_.empty()) return false;
    const std::shared_ptr<const Change> entry = undo_stack_.back();
    std::vector<NodeId> selection_after = selection_;
    const std::optional<NodeId> scope_after = scope_;
    const bool linked = alignment_history_ && alignment_history_->applied_at &&
                        *alignment_history_->applied_at == scene.change_stamp().value &&
                        alignment_history_->matches(*entry);
    if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());
    if (auto applied = scene.apply_history(entry->delta, scene.revision(), HistoryDirection::Backwards); !applied)
        return std::unexpected(applied.error());

    replace_selection(present(scene, entry->selection_before));
    scope_ = present(scene, entry->scope_before);
    expected_revision_ = scene.revision().value;
    const std::uint64_t stamp = scene.change_stamp().value;
    if (linked) {
        // The next gesture finds the alignment its undone step used, valid for the scene as it is now.
        auto restamped = std::make_shared<alignment::RetainedAlignment>(*alignment_history_->alignment);
        restamped->change_stamp = stamp;
        retained_alignment_ = std::move(restamped);
        alignment_history_->applied_at.reset();
        alignment_history_->undone_at = stamp;
    } else {
        alignment_history_.reset();
    }
    if (undo_stack_.empty()) vorlin_foundation::fatal("history entry");
    undo_stack_.pop_back();
    redo_stack_.push_back(RedoEntry{scope_after, std::move(selection_after), entry});
    return true;
}

Result<bool> Editor::redo(Scene& scene) {
    if (gesture_record_ || redo_stack_.empty()) return false;
    const RedoEntry entry = redo_stack_.back();
    const bool linked = alignment_history_ && alignment_history_->matches(*entry.change) &&
                        alignment_history_->undone_at &&
                        *alignment_history_->undone_at == scene.change_stamp().value;
    if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());
    if (auto applied = scene.apply_history(entry.change->delta, scene.revision(), HistoryDirection::Forwards);
        !applied)
        return std::unexpected(applied.error());

    expected_revision_ = scene.revision().value;
    if (linked) {
        alignment_history_->applied_at = scene.change_stamp().value;
        alignment_history_->undone_at.reset();
    } else {
        alignment_history_.reset();
    }
    replace_selection(present(scene, entry.selection_after));
    scope_ = present(scene, entry.scope_after);
    if (redo_stack_.empty()) vorlin_foundation::fatal("history entry");
    redo_stack_.pop_back();
    // Straight back onto the history: no cap, the rest of the redo stack stays, no new step.
    undo_stack_.push_back(entry.change);
    return true;
}

Result<DragOutcome> Editor::cancel(Scene& scene) {
    gesture_alignment_.reset();
    guides_.clear();
    if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());

    if (copy_record_) {
        static const SceneDelta nothing;
        const SceneDelta& copies = copy_record_->copy_change ? *copy_record_->copy_change : nothing;
        if (auto applied = scene.apply_history(copies, scene.revision(), HistoryDirection::Backwards); !applied)
            return std::unexpected(applied.error());
        CopyDrag copy = std::move(*copy_record_);
        copy_record_.reset();
        replace_selection(std::move(copy.selection_before));
        scope_ = copy.scope_before;
        repeat_memory_ = std::move(copy.repetition_before);
        gesture_record_.reset();
        gesture_ = Gesture::Idle;
        live_placement_.reset();
        expected_revision_ = scene.revision().value;
        return DragOutcome::Applied;
    }

    if (gesture_record_) {
        if (auto refreshed = refresh_pending(scene); !refreshed) return std::unexpected(refreshed.error());
        DragOutcome outcome = DragOutcome::Unchanged;
        if (gesture_.changes_document() && !gesture_record_->pending.empty()) {
            if (auto applied = scene.apply_history(gesture_record_->pending, scene.revision(),
                                                   HistoryDirection::Backwards);
                !applied)
                return std::unexpected(applied.error());
            expected_revision_ = scene.revision().value;
            outcome = DragOutcome::Applied;
        } else if (gesture_.kind() == Gesture::Kind::Marquee) {
            replace_selection(gesture_record_->selection_at_press);
            outcome = DragOutcome::Selected;
        }
        gesture_record_.reset();
        gesture_ = Gesture::Idle;
        live_placement_.reset();
        marquee_.reset();
        motion_total_ = {0.0, 0.0};
        return outcome;
    }

    if (!scope_) return DragOutcome::Unchanged;
    // Leaving the entered container selects it and moves the scope one level up.
    const NodeId left = *scope_;
    replace_selection({left});
    const auto* node = scene.find(left);
    scope_ = node != nullptr && node->parent() ? std::optional<NodeId>(*node->parent()) : std::nullopt;
    return DragOutcome::Selected;
}

}  // namespace vorlin_editing::editor

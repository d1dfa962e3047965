// Selection and scope: installing a selection, explicit selection requests, taking over another
// editor's selection, and deleting the selected layers.
#include <algorithm>

#include "vorlin_editing/editor.hpp"
#include "vorlin_picking/selection_set.hpp"

namespace vorlin_editing::editor {

using vorlin_picking::selection_set::SelectionUpdate;
using vorlin_picking::selection_set::UpdateMode;

void Editor::replace_selection(std::vector<NodeId> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids == selection_) return;
    // A duplicate can be repeated only for the selection it made.
    repeat_memory_.reset();
    selection_ = std::move(ids);
    selection_stamp_ = next_selection_stamp();
}

Result<void> Editor::select(const Scene& scene, std::span<const NodeId> ids) {
    if (auto fresh = check_revision(scene); !fresh) return fresh;
    auto normalised =
        vorlin_picking::selection_set::update_selection(scene, SelectionUpdate{{}, {ids.begin(), ids.end()}, UpdateMode::Replace});
    if (!normalised) return std::unexpected(normalised.error());
    end(scene);
    expected_revision_ = scene.revision().value;

    // The scope stays only while it holds every selected node; selecting the scope itself leaves it.
    if (scope_ && !normalised->empty()) {
        for (const NodeId id : *normalised) {
            bool inside = false;
            const auto* node = scene.find(id);
            for (auto parent = node->parent(); parent.has_value();) {
                if (*parent == *scope_) {
                    inside = true;
                    break;
                }
                const auto* up = scene.find(*parent);
                if (up == nullptr) break;
                parent = up->parent();
            }
            if (!inside) {
                scope_.reset();
                break;
            }
        }
    }
    replace_selection(std::move(*normalised));
    gesture_ = Gesture::Idle;
    gesture_record_.reset();
    marquee_.reset();
    return {};
}

void Editor::take_selection_from(const Scene& scene, const Editor& source) {
    press_mode_ = source.press_mode_;
    scope_ = present(scene, source.scope_);
    replace_selection(present(scene, source.selection_));
}

Result<bool> Editor::delete_selection(Scene& scene) {
    if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());
    if (selection_.empty()) return false;
    end(scene);
    const SceneSnapshot mark = scene.snapshot();
    std::vector<NodeId> selection_before = selection_;
    const std::optional<NodeId> scope_before = scope_;
    if (auto removed = scene.remove_many(selection_); !removed) return std::unexpected(removed.error());
    replace_selection({});
    scope_ = present(scene, scope_);
    record_structure(scene, mark, std::move(selection_before), scope_before);
    return true;
}

}  // namespace vorlin_editing::editor

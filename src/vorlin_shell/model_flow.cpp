// Flow settling after an edit: flows arrange again, auto-height texts follow their new widths,
// texts beside layers they wrap around flow again and story threads pour again, all folded into
// the edit's own undo step so that one undo takes the edit back with its consequences.
#include <fmt/format.h>

#include <cmath>

#include "vorlin_autolayout/settle.hpp"
#include "vorlin_editing/structure_edit.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/switches.hpp"

namespace vorlin_shell::model {

using vorlin_editing::editor::Change;
using vorlin_editing::editor::Gesture;
using vorlin_foundation::ErrorKind;
using vorlin_scene::scene::SceneSnapshot;

namespace {

// Puts the scene back to `mark`, leaving the edit in its undo step and the error as status.
bool settle_failed(Model& m, const SceneSnapshot& mark, const Error& error) {
    if (auto reverted = vorlin_editing::structure_edit::revert(m.scene, mark); !reverted) {
        m.status = error_text(reverted.error());
        return false;
    }
    m.editor.adopt_scene(m.scene);
    m.status = error_text(error);
    return false;
}

// The boxes of the page whose story a later box continues.
bool any_continued_box(const Scene& scene) {
    if (!scene.paints().any_continues()) return false;
    return !scene.text_threads().empty();
}

}  // namespace

bool Model::settle_flows(std::span<const NodeId> touched, std::optional<std::vector<NodeId>> released) {
    const std::shared_ptr<flow::TextSteps> text = text_steps();

    const std::set<flow::ParentKey> affected = wrap_parents.settle(scene);
    const bool continued = any_continued_box(scene);
    if (affected.empty() && !continued && scene.flow_member_count() == 0) return false;

    if (editor.gesture().kind() != Gesture::Kind::Idle || editor.undo_stack().empty()) return false;
    if (editor.expected_revision() && *editor.expected_revision() != scene.revision().value) {
        status = error_text(Error{ErrorKind::StaleRevision});
        return false;
    }

    const std::shared_ptr<const Change> last = editor.undo_stack().back();
    const SceneSnapshot mark = scene.snapshot();
    const std::uint64_t revision = scene.revision().value;
    bool changed = false;

    // Flows.
    if (scene.flow_member_count() != 0) {
        vorlin_autolayout::order::NoBaselines none;
        vorlin_autolayout::settle::SettleRequest request(last->delta, text ? text->baselines() : none);
        request.reorder_ids.assign(touched.begin(), touched.end());
        request.roots = std::move(released);
        auto settled = vorlin_autolayout::settle::settle(scene, request);
        if (!settled) return settle_failed(*this, mark, settled.error());
        changed = *settled;
        if (*settled && text) {
            auto since = scene.changes_since(mark);
            if (!since) return settle_failed(*this, mark, since.error());
            std::map<NodeId, double> widths;
            for (const auto& placed : since->before) {
                const Node* now = scene.find(placed.node.id());
                if (!now || !flow::is_auto_height(scene, *now)) continue;
                const auto& b = placed.node.local_bounds();
                widths.emplace(placed.node.id(), b.max_x - b.min_x);
            }
            auto refit = text->refit_auto_heights(scene, widths);
            if (!refit) return settle_failed(*this, mark, refit.error());
            changed = changed || *refit;
        }
    }

    // Texts that flow around their wrapping siblings.
    if (text && !affected.empty()) {
        for (int pass = 0; pass < flow::wrap_passes; ++pass) {
            std::vector<Node> fitted;
            for (const flow::ParentKey& key : affected) {
                const auto children = key ? scene.children(*key) : scene.roots();
                for (NodeId child : children) {
                    const Node* n = scene.find(child);
                    if (!n || !flow::is_auto_height(scene, *n)) continue;
                    const auto bounds = text->fit_auto_height(scene, child);
                    if (!bounds) continue;
                    const auto& now = n->local_bounds();
                    const double before = now.max_y - now.min_y;
                    const double after = bounds->max_y - bounds->min_y;
                    if (!(std::abs(after - before) > flow::height_tolerance)) continue;
                    auto spec = n->spec();
                    spec.local_bounds = *bounds;
                    auto made = Node::create(spec);
                    if (!made) return settle_failed(*this, mark, made.error());
                    fitted.push_back(*made);
                }
            }
            if (fitted.empty()) break;
            auto applied = scene.apply_nodes(fitted);
            if (!applied) return settle_failed(*this, mark, applied.error());
            changed = true;
        }
    }

    // Story threads.
    if (text && continued) {
        const auto threads = scene.text_threads();
        const auto reached = threads_refit.touched(scene, threads);
        threads_refit.refit_count += reached.size();
        if (!reached.empty()) {
            threads_refit.last_heads.clear();
            for (const auto& t : reached) threads_refit.last_heads.push_back(t.front());
            auto refit = flow::refit_threads(scene, *text, reached);
            if (!refit) return settle_failed(*this, mark, refit.error());
            changed = changed || *refit;
        }
        if (switches::threads_check()) {
            Scene copy = vorlin_scene::scene::clone_scene(scene);
            auto again = flow::refit_threads(copy, *text, copy.text_threads());
            if (!again) return settle_failed(*this, mark, again.error());
            if (*again) {
                vorlin_foundation::fatal(
                    "VORLIN_THREADS_CHECK: refitting every thread changed what refitting the touched ones left");
            }
        }
        threads_refit.remember(scene, scene.text_threads());
    }

    // Fold the consequences into the edit's undo step.
    if (scene.revision().value != revision) {
        auto more = scene.changes_since_including(mark, {});
        if (!more) vorlin_foundation::fatal("unrestricted change capture");
        if (editor.undo_stack().empty()) vorlin_foundation::fatal("latest entry");
        editor.replace_newest(
            std::make_shared<Change>(Change{last->scope_before, last->delta.then(*more), last->selection_before}));
        std::vector<NodeId> keep;
        for (NodeId id : editor.selection()) {
            if (scene.find(id)) keep.push_back(id);
        }
        editor.replace_selection(std::move(keep));
        // Re-basing pins the revision; it also drops the alignment link, so the next gesture
        // measures its alignment afresh.
        editor.adopt_scene(scene);
    }
    return changed;
}

}  // namespace vorlin_shell::model

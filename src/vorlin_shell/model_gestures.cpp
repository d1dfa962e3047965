// Pointer gestures: the press (observed, aimed at a layer, or transactional), the drag step, the
// release with the drop of moved layers into a parent or onto the page folded into the move's
// undo entry, and the alignment prepared before the first gesture; each with its trace line.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <utility>

#include "vorlin_editing/structure_edit.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/switches.hpp"

namespace vorlin_shell::model {

using vorlin_foundation::Error;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::affine::Affine;
using vorlin_editing::editor::Gesture;
using vorlin_layout::auto_layout::Sizing;
using vorlin_scene::node::NodeSpec;

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void trace(const std::string& line) { std::fputs(line.c_str(), stderr); }

// The editor's press under the view camera. The selection mode travels as the modifiers that
// give it.
vorlin_editing::editor::PointerPress editor_press(const PointerPress& press, const Camera& camera) {
    return {press.position, camera, press.clicks, press.mode, press.pan};
}

vorlin_editing::editor::PointerModifiers modifiers_of(const PointerPress& press) {
    return {(press.mode & 2) != 0, (press.mode & 1) != 0, false};
}

}  // namespace

void Model::pointer_down_observed(const PointerPress& press) {
    const auto start = Clock::now();
    services.end_text_edit(*this);
    const auto ended = Clock::now();
    // The press runs on a clone that replaces the editor only on success, after its own
    // stale-revision guard.
    auto pressed = editor.start_target_gesture(scene, editor_press(press, camera), modifiers_of(press), false, 0);
    const auto pressed_at = Clock::now();
    finish_press(pressed ? Result<DragOutcome>(DragOutcome::Selected) : std::unexpected(pressed.error()));
    if (switches::edit_trace()) {
        trace(fmt::format("edit-trace down prepare {:.3f} editor {:.3f} apply {:.3f}\n", ms_between(start, ended),
                          ms_between(ended, pressed_at), ms_between(pressed_at, Clock::now())));
    }
}

Result<void> Model::pointer_target(NodeId id, const PointerPress& press) {
    services.end_text_edit(*this);
    auto pressed = editor.begin_target_pointer(scene, id, editor_press(press, camera), modifiers_of(press));
    if (!pressed) return pressed;
    finish_press(DragOutcome::Selected);
    return {};
}

Result<void> Model::pointer_motion(const PointerDrag& drag, bool release) {
    const auto start = Clock::now();
    vorlin_editing::editor::PointerDrag step;
    step.camera = camera;
    step.position = drag.position;
    step.aspect = drag.aspect;
    step.centered = drag.centered;
    step.constrain = drag.constrain;
    step.snap_rotation = drag.snap_rotation;
    step.bypass_snapping = drag.bypass_snapping;
    step.ignore_constraints = drag.ignore_constraints;
    auto dragged = editor.drag(scene, step);
    if (!dragged) return std::unexpected(dragged.error());
    const auto moved = Clock::now();
    apply_outcome(dragged);
    status = fmt::format("{} selected", editor.selection().size());
    const auto applied = Clock::now();
    services.arrange_dragged(*this, drag.position);
    arranging = true;
    const auto followed = Clock::now();
    if (release) up();
    if (switches::edit_trace()) {
        trace(fmt::format("edit-trace motion editor {:.3f} apply {:.3f} follow {:.3f} up {:.3f}\n",
                          ms_between(start, moved), ms_between(moved, applied), ms_between(applied, followed),
                          ms_between(followed, Clock::now())));
    }
    return {};
}

Result<void> Model::prepare_alignment() {
    const auto start = Clock::now();
    auto prepared = editor.prepare_alignment(scene);
    if (prepared && switches::edit_trace()) {
        trace(fmt::format("edit-trace alignment-prepare {:.3f}\n", ms_between(start, Clock::now())));
    }
    return prepared;
}

void Model::down(Point position, std::uint8_t modifiers) {
    if (auto fresh = editor.check_revision(scene); !fresh) {
        status = error_text(fresh.error());
        return;
    }
    Editor copy = editor;
    // Bound to the scene as it stands; a bound editor already is (checked above).
    if (!copy.expected_revision()) copy.adopt_scene(scene);
    const vorlin_editing::editor::PointerPress press{position, camera, 0, modifiers, false};
    if (auto pressed = copy.pointer_down(scene, press, false, 0); !pressed) {
        status = error_text(pressed.error());
        return;
    }
    editor = std::move(copy);
}

void Model::up() {
    const auto start = Clock::now();
    const bool moving = editor.gesture().kind() == Gesture::Kind::Move;
    const std::vector<NodeId> dragged = moving ? editor.selection() : std::vector<NodeId>{};
    std::optional<DropState> taken = std::exchange(drop, std::nullopt);
    if (!moving) taken.reset();
    end_follow();
    const std::uint64_t steps = editor.step_count();
    editor.end(scene);
    arranging = false;
    drag_point.reset();
    drop.reset();
    if (taken && editor.step_count() != steps && !taken->layers.empty()) drop_layers(*taken, dragged);
    scene_changed();
    if (switches::edit_trace()) trace(fmt::format("edit-trace up {:.3f}\n", ms_between(start, Clock::now())));
}

void Model::drop_layers(const DropState& target, const std::vector<NodeId>& dragged) {
    // A copy gesture still pending, or no entry to fold into: no layer moves, so no move is named.
    if (editor.copy_record() || editor.undo_stack().empty()) return;
    const auto mark = scene.snapshot();
    const std::uint64_t revision = scene.revision().value;
    const auto latest = editor.undo_stack().back();

    const auto placed = [&]() -> Result<void> {
        if (auto fresh = editor.check_revision(scene); !fresh) return fresh;
        Affine inverse = Affine::identity();
        bool arranges = false;
        if (target.parent) {
            const Node* parent = scene.find(*target.parent);
            if (!parent) return std::unexpected(ErrorKind::MissingId);
            auto world = scene.world_transform(*target.parent);
            if (!world) return std::unexpected(world.error());
            const double det = world->determinant();
            if (det == 0.0 || !std::isnormal(det)) return std::unexpected(ErrorKind::SingularTransform);
            auto inverted = world->inverse();
            if (!inverted) return std::unexpected(inverted.error());
            if (!inverted->is_finite()) return std::unexpected(ErrorKind::NonFinite);
            inverse = *inverted;
            arranges = parent->properties().flow.has_value();
        }
        std::vector<Node> nodes;
        for (NodeId id : dragged) {
            const Node* node = scene.find(id);
            if (!node) return std::unexpected(ErrorKind::MissingId);
            auto world = scene.world_transform(id);
            if (!world) return std::unexpected(world.error());
            const Affine local = inverse * *world;
            if (!local.is_finite()) return std::unexpected(ErrorKind::NonFinite);
            NodeSpec spec = node->spec();
            spec.parent = target.parent;
            spec.transform = local;
            if (!arranges) {
                auto& sizing = spec.properties.flow_item.sizing;
                if (sizing.width == Sizing::Fill) sizing.width = Sizing::Fixed;
                if (sizing.height == Sizing::Fill) sizing.height = Sizing::Fixed;
            }
            auto made = Node::create(spec);
            if (!made) return std::unexpected(made.error());
            nodes.push_back(*made);
        }
        return scene.place_reparented_nodes(nodes, target.index);
    }();

    if (!placed) {
        if (auto back = vorlin_editing::structure_edit::revert(scene, mark); !back) {
            status = error_text(back.error());
            return;
        }
        editor.adopt_scene(scene);
        status = error_text(placed.error());
        return;
    }
    if (scene.revision().value != revision) {
        auto changes = scene.changes_since(mark);
        if (!changes) vorlin_foundation::fatal("the changes of a drop since its own mark");
        auto folded = std::make_shared<const vorlin_editing::interaction::Change>(
            vorlin_editing::interaction::Change{latest->scope_before, latest->delta.then(*changes),
                                                latest->selection_before});
        editor.replace_newest(std::move(folded));
        std::vector<NodeId> kept;
        for (NodeId id : editor.selection()) {
            if (scene.find(id)) kept.push_back(id);
        }
        editor.replace_selection(std::move(kept));
    }
    editor.adopt_scene(scene);
    status = target.parent ? fmt::format("Moved into {}", display_name(*target.parent))
                           : std::string("Moved onto the page");
}

}  // namespace vorlin_shell::model

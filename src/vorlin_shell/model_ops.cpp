// The model's operations for what the user does in the view and the layers panel: presses and
// drags, selection, insertion, layer names, the camera, document extensions and the saved mark.
#include <fmt/format.h>

#include <cmath>

#include "vorlin_shell/model.hpp"

namespace vorlin_shell::model {

using vorlin_editing::editor::Gesture;
using vorlin_foundation::ErrorKind;

namespace {

// The most ids a name lookup follows through mirror links.
constexpr int name_lookup_limit = 64;

Result<DragOutcome> selected_or(const Result<void>& r) {
    if (!r) return std::unexpected(r.error());
    return DragOutcome::Selected;
}

}  // namespace

void Model::pointer_down(const PointerPress& press) { pointer_down_observed(press); }

void Model::finish_press(const Result<DragOutcome>& result) {
    arranging = false;
    drag_point.reset();
    drop.reset();
    apply_outcome(result);
    if (!result) return;
    switch (editor.gesture().kind()) {
        case Gesture::Kind::Resize: status = "Resizing · Shift preserves aspect · Alt scales from center"; break;
        case Gesture::Kind::Rotate: status = "Rotating · Shift snaps to 15°"; break;
        case Gesture::Kind::Marquee: status = "Box select · Shift toggles · Cmd/Ctrl reaches group contents"; break;
        default: status = fmt::format("{} selected", editor.selection().size()); break;
    }
}

void Model::pointer_drag(const PointerDrag& drag) {
    vorlin_editing::editor::PointerDrag step;
    step.camera = camera;
    step.position = drag.position;
    step.aspect = drag.aspect;
    step.centered = drag.centered;
    step.bypass_snapping = drag.bypass_snapping;
    apply_outcome(editor.drag(scene, step));
    services.arrange_dragged(*this, drag.position);
    arranging = true;
}

void Model::cancel_edit() {
    auto result = editor.cancel(scene);
    arranging = false;
    apply_outcome(result);
}

void Model::select_all() {
    std::vector<NodeId> ids;
    const auto nodes = scene.nodes();
    const auto flags = scene.flags();
    const auto scope = editor.scope();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Node& node = nodes[i];
        const bool wanted = scope ? (node.parent() && *node.parent() == *scope) : !node.parent();
        if (!wanted || flags[i] != 0 || !scene.find(node.id())) continue;
        ids.push_back(node.id());
    }
    apply_outcome(selected_or(editor.select(scene, ids)));
}

void Model::select_layer(NodeId id, bool toggle) {
    if (!scene.find(id)) {
        status = "Layer does not exist";
        return;
    }
    std::vector<NodeId> selection;
    if (!toggle) {
        selection.push_back(id);
    } else {
        selection = editor.selection();
        if (auto it = std::find(selection.begin(), selection.end(), id); it != selection.end()) {
            selection.erase(it);
        } else {
            selection.push_back(id);
        }
    }
    apply_outcome(selected_or(editor.select(scene, selection)));
}

void Model::add_ellipse() {
    const Point c = camera.center;
    const Point corners[2] = {{c.x - 60.0, c.y - 40.0}, {c.x + 60.0, c.y + 40.0}};
    for (const Point& p : corners) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            status = error_text(ErrorKind::NonFinite);
            return;
        }
        if (std::abs(p.x) > 1e12 || std::abs(p.y) > 1e12) {
            status = error_text(ErrorKind::CoordinateRange);
            return;
        }
    }
    vorlin_editing::editor::ShapeRequest request{corners[0].x, corners[0].y, corners[1].x, corners[1].y,
                                                 {0xD9, 0xD9, 0xD9, 0xFF}};
    if (auto inserted = editor.insert_kind(scene, request, NodeKind::Ellipse); !inserted) {
        status = error_text(inserted.error());
        return;
    }
    scene_changed();
}

Result<std::vector<NodeId>> Model::insert_forest(const vorlin_editing::editor::ForestRequest& request) {
    auto inserted = editor.insert_forest(scene, request);
    if (inserted && !inserted->empty()) scene_changed();
    return inserted;
}

std::optional<std::string_view> Model::layer_name(NodeId id) const {
    const auto index = components.index();
    NodeId at = id;
    for (int tried = 0; tried < name_lookup_limit; ++tried) {
        if (auto it = names.names.find(at); it != names.names.end()) return std::string_view(it->second);
        if (auto it = second_names.find(at); it != second_names.end()) return std::string_view(it->second);
        const auto claim = index->owner(at);
        if (!claim || claim->main_layer == at) return std::nullopt;
        at = claim->main_layer;
    }
    return std::nullopt;
}

std::expected<void, std::string> Model::rename_layer(NodeId id, std::string_view name) {
    if (auto begun = begin_edit(); !begun) return begun;
    if (!scene.find(id)) return std::unexpected(fmt::format("Unknown node {}", id));
    auto cleaned = layer_names::clean_name(name);
    if (!cleaned) return std::unexpected(cleaned.error());
    const auto current = names.names.find(id);
    const std::optional<std::string> before =
        current == names.names.end() ? std::nullopt : std::optional<std::string>(current->second);
    if (before == *cleaned) return {};
    timeline::Rename rename{editor.selection(), {}, before, *cleaned, id};
    names.write(id, *cleaned);
    timeline::push_rename_step(timeline, std::move(rename));
    timeline.page_redo.clear();
    placement_mark = false;
    status = "Layer renamed";
    return {};
}

void Model::adopt_layer_names(std::map<NodeId, std::string> map) {
    saved.revision = scene.revision().value;
    saved.text_styles = text_styles;
    saved.names = map;
    saved.stamp = next_saved_stamp();
    names.adopt(std::move(map));
}

void Model::animate_with(const Camera& target, vorlin_navigation::animation::Easing curve, bool restart, double start,
                         double duration) {
    auto resolved = Navigation::create(target, navigation.policy);
    if (!resolved) {
        status = error_text(resolved.error());
        return;
    }
    vorlin_navigation::animation::AnimationRequest request{camera, resolved->camera, start, duration, curve, restart,
                                                           false};
    if (auto set = animation.set_target(request); !set) {
        status = error_text(set.error());
        return;
    }
    redraw = replan = true;
}

void Model::camera_result(const Result<Camera>& result) {
    if (!result) {
        apply_navigation(std::unexpected(result.error()), true);
        return;
    }
    apply_navigation(Navigation::create(*result, navigation.policy), true);
}

std::optional<std::string_view> Model::extension(std::string_view key) const { return extensions.get(key); }

std::expected<void, std::string> Model::set_extension(std::string_view key, std::optional<std::string> value) {
    if (auto begun = begin_edit(); !begun) return begun;
    if (!extensions.set(key, std::move(value))) {
        // The only refusal is a key outside the rule.
        return std::unexpected(fmt::format("\"{}\" is not an extension name (letters, digits, - _ . up to 64)", key));
    }
    settle_connectors();
    return {};
}

void Model::mark_saved() {
    saved.names = names.names;
    saved.components = components;
    saved.export_settings = export_settings;
    saved.stamp = next_saved_stamp();
    saved.text_styles = text_styles;
    saved.revision = scene.revision().value;
    saved.variables = variables;
    saved.features = features;
    saved.extensions = extensions;
    saved.written = false;
    components_saved = components;
    variables_saved = variables;
    features_opened = features;
    metadata_opened = metadata;
    shelf.mark_saved();
}

}  // namespace vorlin_shell::model

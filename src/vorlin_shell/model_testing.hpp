// Test support for the model: a small page, and gesture services that press and drag the way the
// editor's gestures do (pick the topmost layer, select it, track it, move it). Used by tests only.
#pragma once

#include <vector>

#include "vorlin_editing/editor_testing.hpp"
#include "vorlin_shell/model.hpp"

namespace vorlin_shell::model::testing {

using vorlin_editing::editor::EditorAccess;
using vorlin_scene::scene::testing::make_node;

inline vorlin_foundation::geometry::Rect rect(double x0, double y0, double x1, double y1) {
    auto r = vorlin_foundation::geometry::Rect::from_origin_size(x0, y0, x1 - x0, y1 - y0);
    if (!r) vorlin_foundation::fatal("test rectangle refused");
    return *r;
}

// Rectangles 1, 2, 3 side by side (each 100 by 100, 200 apart), then any extra nodes.
inline Scene page(std::vector<Node> extra = {}) {
    std::vector<Node> nodes = {make_node(1, std::nullopt, NodeKind::Rectangle, rect(0, 0, 100, 100)),
                               make_node(2, std::nullopt, NodeKind::Rectangle, rect(200, 0, 300, 100)),
                               make_node(3, std::nullopt, NodeKind::Rectangle, rect(400, 0, 500, 100))};
    for (auto& n : extra) nodes.push_back(n);
    auto scene = Scene::from_nodes(nodes);
    if (!scene) vorlin_foundation::fatal("test page refused");
    return std::move(*scene);
}

// A press that picks the topmost layer under the point and starts moving it; empty space clears
// the selection and starts a marquee.
inline Services gestures(Services s = inert_services()) {
    s.pointer_down = [](Editor& e, Scene& scene, const PointerPress& press, const Camera& camera) -> Result<DragOutcome> {
        const Point world = camera.view_to_page(press.position);
        auto hit = scene.hit_test(e.hit_scratch(), world);
        if (!hit) return std::unexpected(hit.error());
        if (!*hit) {
            if (auto cleared = e.select(scene, {}); !cleared) return std::unexpected(cleared.error());
            EditorAccess::gesture(e) = vorlin_editing::editor::Gesture::Marquee;
            return DragOutcome::Selected;
        }
        const NodeId id = **hit;
        if (auto selected = e.select(scene, std::vector<NodeId>{id}); !selected) return std::unexpected(selected.error());
        vorlin_editing::editor::testing::begin_move(e, scene, {id});
        return DragOutcome::Selected;
    };
    s.drag = [](Editor& e, Scene& scene, const PointerDrag& drag, const Camera& camera) -> Result<DragOutcome> {
        if (e.gesture().kind() != vorlin_editing::editor::Gesture::Kind::Move) return DragOutcome::Unchanged;
        const NodeId id = e.gesture().id();
        const auto bounds = scene.get(id);
        const Point world = camera.view_to_page(drag.position);
        const Point delta{world.x - bounds->rect.min().x, world.y - bounds->rect.min().y};
        vorlin_editing::editor::testing::drag_by(e, scene, id, delta);
        return DragOutcome::Applied;
    };
    return s;
}

inline Camera view(double cx = 250, double cy = 50, double zoom = 1) {
    auto c = Camera::create(cx, cy, zoom, 1000, 600);
    if (!c) vorlin_foundation::fatal("test camera refused");
    return *c;
}

inline Model model(Scene scene = page(), Services services = gestures()) {
    ModelSettings settings;
    settings.services = std::move(services);
    auto m = Model::create(std::move(scene), view(), std::move(settings));
    if (!m) vorlin_foundation::fatal("test model refused");
    return std::move(*m);
}

// The view point of a world point under the model's camera.
inline Point at(const Model& m, double x, double y) { return m.camera.page_to_view({x, y}); }

}  // namespace vorlin_shell::model::testing

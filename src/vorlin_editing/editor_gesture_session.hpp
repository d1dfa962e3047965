// Random pointer gestures on nested frames and groups, shared by the gesture runs with and
// without the scene's self-checks: moves, resizes from every handle, rotations, marquees and
// followers, each ended by release, cancel or undo. A cancel, and an undo of the gesture's step,
// must give back the scene as the press found it, table by table. Used by tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "vorlin_editing/editor.hpp"
#include "vorlin_editing/editor_testing.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_editing::editor::gesture_session {

using testing::make_node;
using vorlin_scene::scene::testing::table_difference;
using vorlin_scene::node::GeometryUpdate;
using vorlin_scene::node::Node;

inline constexpr std::optional<NodeId> top = std::nullopt;
inline constexpr int gestures = 1000;
inline const Camera unit_view = *Camera::create(400.0, 300.0, 1.0, 800.0, 600.0);

// Frame 1 { 2, group 3 { 4, 5 }, frame 6 { 7 } }, 8 turned, group 9 { 10, 11 }; with frames in
// place of the groups when `groups` is false.
inline Scene page(bool groups) {
    const NodeKind container = groups ? NodeKind::Group : NodeKind::Frame;
    return *Scene::from_nodes(std::vector<Node>{
        make_node(1, top, NodeKind::Frame, Rect{0, 0, 300, 300}),
        make_node(2, 1, NodeKind::Rectangle, Rect{10, 10, 60, 60}),
        make_node(3, 1, container, groups ? Rect{} : Rect{70, 0, 200, 100}),
        make_node(4, 3, NodeKind::Rectangle, Rect{80, 10, 120, 50}),
        make_node(5, 3, NodeKind::Rectangle, Rect{130, 20, 180, 90}),
        make_node(6, 1, NodeKind::Frame, Rect{20, 150, 200, 280}),
        make_node(7, 6, NodeKind::Rectangle, Rect{40, 170, 90, 220}),
        make_node(8, top, NodeKind::Rectangle, Rect{350, 50, 450, 120}, Affine::rotate(0.3)),
        make_node(9, top, container, groups ? Rect{} : Rect{480, 280, 660, 420}),
        make_node(10, 9, NodeKind::Rectangle, Rect{500, 300, 560, 360}),
        make_node(11, 9, NodeKind::Rectangle, Rect{580, 320, 640, 400}),
    });
}

class Session {
public:
    explicit Session(std::uint64_t seed) : rng_(seed) {}

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
    bool chance(double p) { return uniform(0.0, 1.0) < p; }

    // Presses for one gesture; false when the press was refused (nothing to check then).
    bool press(Scene& scene, Editor& e) {
        const NodeId id = scene.nodes()[pick(scene.nodes().size())].id();
        PointerPress press{{0, 0}, unit_view, 1, 0, false};
        switch (pick(4)) {
            case 0: {  // a move aimed at a layer
                const Rect box = scene.get(id) ? scene.get(id)->rect : Rect{};
                press.position = box.center();
                return static_cast<bool>(e.begin_target_pointer(scene, id, press, {}));
            }
            case 1:
            case 2: {  // a handle of the layer selected alone
                if (!e.select(scene, std::vector<NodeId>{id})) return false;
                auto outline = e.selection_outline(scene, unit_view);
                if (!outline || !*outline) return false;
                press.position = (*outline)->handles[pick((*outline)->handles.size())].point;
                return static_cast<bool>(e.start_target_gesture(scene, press, {}, false, 0));
            }
            default:  // empty space: a marquee
                press.position = {uniform(700, 780), uniform(450, 590)};
                return static_cast<bool>(e.start_target_gesture(scene, press, {chance(0.3), chance(0.3), false},
                                                                false, 0));
        }
    }

    void drag(Scene& scene, Editor& e) {
        PointerDrag step{unit_view, {uniform(-50, 750), uniform(-50, 550)}};
        step.aspect = chance(0.3);
        step.centered = chance(0.3);
        step.constrain = chance(0.2);
        step.snap_rotation = chance(0.3);
        step.bypass_snapping = chance(0.3);
        step.ignore_constraints = chance(0.3);
        (void)e.drag(scene, step);  // a refused step writes nothing
        if (chance(0.2) && e.gesture().changes_document()) {
            const NodeId other = scene.nodes()[pick(scene.nodes().size())].id();
            const auto* node = scene.find(other);
            if (node != nullptr && !node->kind().can_have_children()) {
                Rect b = node->local_bounds();
                const double dx = uniform(-20, 20);
                b = Rect{b.min_x + dx, b.min_y, b.max_x + dx, b.max_y};
                std::vector<GeometryUpdate> follow{{b, node->transform(), other}};
                if (chance(0.3)) follow.clear();
                (void)e.follow_active(scene, follow);
            }
        }
    }

private:
    std::mt19937_64 rng_;
};

inline void run_gestures(bool groups) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({1, 20261217})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        Session session(seed.value);
        Scene scene = page(groups);
        EditPolicy policy;
        policy.alignment = alignment::AlignmentSettings{};
        Editor e(policy);
        for (int g = 0; g < gestures; ++g) {
            SCOPED_TRACE(::testing::Message() << "gesture " << g);
            const Scene at_press = scene;
            const std::uint64_t entries = e.step_count();
            if (!session.press(scene, e)) {
                ASSERT_EQ(table_difference(scene, at_press), std::nullopt);
                continue;
            }
            const std::size_t steps = 1 + session.pick(4);
            for (std::size_t s = 0; s < steps; ++s) session.drag(scene, e);
            switch (session.pick(3)) {
                case 0:
                    ASSERT_TRUE(e.cancel(scene));
                    ASSERT_EQ(table_difference(scene, at_press), std::nullopt);
                    break;
                case 1:
                    e.end(scene);
                    if (e.step_count() > entries) {
                        const auto undone = e.undo(scene);
                        ASSERT_TRUE(undone && *undone);
                        ASSERT_EQ(table_difference(scene, at_press), std::nullopt);
                    } else {
                        ASSERT_EQ(table_difference(scene, at_press), std::nullopt);
                    }
                    break;
                default:
                    e.end(scene);
                    break;
            }
            ASSERT_TRUE(e.check_revision(scene));
        }
    }
}

}  // namespace vorlin_editing::editor::gesture_session

// Test support for the editor: access to its private state, for tests that set up gesture
// records by hand, and small scene builders. Used by tests only.
#pragma once

#include <vector>

#include "vorlin_editing/editor.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_editing::editor {

struct EditorAccess {
    static std::optional<EditTargets>& gesture_record(Editor& e) { return e.gesture_record_; }
    static std::optional<CopyDrag>& copy_record(Editor& e) { return e.copy_record_; }
    static Gesture& gesture(Editor& e) { return e.gesture_; }
    static std::optional<StampedAlignment>& gesture_alignment(Editor& e) { return e.gesture_alignment_; }
    static std::optional<RepeatMemory>& repeat_memory(Editor& e) { return e.repeat_memory_; }
    static std::optional<NodeId>& scope(Editor& e) { return e.scope_; }
    static std::vector<alignment::GuidePlan>& guides(Editor& e) { return e.guides_; }
    static std::optional<std::array<double, 4>>& marquee(Editor& e) { return e.marquee_; }
    static Point& motion_total(Editor& e) { return e.motion_total_; }
    static std::optional<std::uint64_t>& expected_revision(Editor& e) { return e.expected_revision_; }
};

namespace testing {

using vorlin_scene::scene::testing::make_node;

// A Move gesture over `ids` as a press would leave it: the record tracks their geometry now.
inline void begin_move(Editor& e, const Scene& scene, std::vector<NodeId> ids) {
    auto tracked = scene.geometry_state(ids);
    if (!tracked) vorlin_foundation::fatal("test gesture over unknown ids");
    EditTargets record;
    record.scope = e.scope();
    record.selection = e.selection();
    record.selection_at_press = e.selection();
    record.tracked = std::make_shared<const std::vector<vorlin_scene::node::GeometryUpdate>>(std::move(*tracked));
    EditorAccess::gesture_record(e) = std::move(record);
    EditorAccess::gesture(e) = Gesture::Move(ids.front());
}

// A drag step as the gesture work makes one: the scene changes, the record is marked dirty, the
// revision is pinned, and the gesture's alignment follows the scene's new stamp.
inline void drag_by(Editor& e, Scene& scene, NodeId id, Point delta) {
    if (!scene.move_by(id, delta)) vorlin_foundation::fatal("test drag refused");
    EditorAccess::gesture_record(e)->dirty = true;
    if (auto& a = EditorAccess::gesture_alignment(e)) a->stamp = scene.change_stamp().value;
    EditorAccess::expected_revision(e) = scene.revision().value;
}

inline ShapeRequest rect(double x0, double y0, double x1, double y1) {
    return ShapeRequest{x0, y0, x1, y1, {0xF2, 0xAE, 0x44, 0xFF}};
}

}  // namespace testing
}  // namespace vorlin_editing::editor

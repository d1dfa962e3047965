// Snapping a gesture: the anchors of the moving frame, the retained page lines brought up to date
// by re-measuring only moved layers, rebuilt after other changes, and the moved layers never
// answering their own gesture.
#include <gtest/gtest.h>

#include <cmath>

#include "vorlin_editing/editor.hpp"
#include "vorlin_editing/editor_testing.hpp"

namespace vorlin_editing::editor {
namespace {

using alignment::AlignmentSession;
using alignment::AlignmentSettings;
using testing::make_node;
using vorlin_foundation::ErrorKind;
using vorlin_scene::node::Node;
using vorlin_snapping::scalar::AnchorClass;
using vorlin_snapping::scalar::ScalarQuery;

constexpr std::optional<NodeId> top = std::nullopt;
const Rect everywhere{-1e6, -1e6, 1e6, 1e6};

// Rectangles 1 at x 0..10, 2 at x 100..110, 3 at x 200..210, all y 0..10.
Scene page() {
    return *Scene::from_nodes(std::vector<Node>{
        make_node(1, top, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
        make_node(2, top, NodeKind::Rectangle, Rect{100, 0, 110, 10}),
        make_node(3, top, NodeKind::Rectangle, Rect{200, 0, 210, 10}),
    });
}

Editor aligning(bool edge_midpoints = false) {
    EditPolicy policy;
    policy.alignment = AlignmentSettings{5.0, false, edge_midpoints, false};
    return Editor(policy);
}

// A Move (or Resize) of `id` selected alone, with its session.
std::shared_ptr<const AlignmentSession> start(Editor& e, const Scene& scene, NodeId id, bool resize = false) {
    e.replace_selection({id});
    EditorAccess::gesture(e) = resize ? Gesture::Resize(ResizeHandle::East, id) : Gesture::Move(id);
    const Node* node = scene.find(id);
    auto session = e.begin_alignment(scene, *scene.world_transform(id), node->local_bounds());
    if (!session) vorlin_foundation::fatal("test session refused: " + session.error().debug_string());
    return *session;
}

// The guides answering a left-edge anchor at x.
std::vector<vorlin_snapping::GuideId> left_guides(const AlignmentSession& s, double x) {
    return s.snapshot.query_scalar(ScalarQuery{{{{x, 5}, AnchorClass::Start}}, {1, 0}, 3, everywhere}).guide_ids;
}

TEST(BeginAlignment, AnchorsOfTheMovingFrame) {
    struct Case {
        const char* name;
        bool edge_midpoints;
        bool resize;
        std::size_t anchors;
    };
    const Case cases[] = {
        {"a single Move", false, false, 5},
        {"with edge midpoints", true, false, 8},
        {"a Resize brings its own", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene = page();
        Editor e = aligning(c.edge_midpoints);
        const auto session = start(e, scene, 1, c.resize);
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->anchors.size(), c.anchors);
        if (c.anchors == 5) {
            EXPECT_EQ(session->anchors[0].point, (Point{0, 0}));
            EXPECT_EQ(session->anchors[0].x_class, AnchorClass::Start);
            EXPECT_EQ(session->anchors[2].x_class, AnchorClass::End);
            EXPECT_EQ(session->anchors[4].point, (Point{5, 5}));
            EXPECT_EQ(session->anchors[4].x_class, AnchorClass::Centre);
        }
    }
    // Alignment off: no session, whatever the gesture.
    const Scene scene = page();
    Editor off;
    EditorAccess::gesture(off) = Gesture::Move(1);
    EXPECT_EQ(*off.begin_alignment(scene, Affine::identity(), Rect{0, 0, 10, 10}), nullptr);
}

TEST(BeginAlignment, TheMovedLayerNeverAnswersItsOwnGesture) {
    const Scene scene = page();
    for (const bool resize : {false, true}) {
        SCOPED_TRACE(resize ? "resize" : "move");
        Editor e = aligning();
        const auto session = start(e, scene, 2, resize);
        EXPECT_TRUE(left_guides(*session, 101).empty());
        EXPECT_FALSE(left_guides(*session, 201).empty());
    }
}

TEST(BeginAlignment, FramesThatCannotBeMeasured) {
    const Scene scene = page();
    Editor e = aligning();
    e.replace_selection({1});
    EditorAccess::gesture(e) = Gesture::Move(1);
    Affine broken = Affine::identity();
    broken.tx = NAN;
    EXPECT_EQ(e.begin_alignment(scene, broken, Rect{0, 0, 10, 10}).error().kind(), ErrorKind::NonFinite);
    // A zero-size frame is accepted: every anchor is Other on a collapsed axis.
    const auto collapsed = e.begin_alignment(scene, Affine::identity(), Rect{4, 4, 4, 4});
    ASSERT_TRUE(collapsed);
    for (const auto& a : (*collapsed)->anchors) EXPECT_EQ(a.x_class, AnchorClass::Other);
}

TEST(BeginAlignment, OnlyMovedLayersAreMeasuredAgain) {
    Scene scene = page();
    Editor e = aligning();
    const auto first = start(e, scene, 1);
    const auto base = e.retained_alignment()->base;
    ASSERT_TRUE(e.gesture_alignment());
    e.end(scene);

    // Move 2 by 50, release, and start a gesture on 3.
    ASSERT_TRUE(scene.translate_roots(std::vector<NodeId>{2}, {50, 0}));
    const auto second = start(e, scene, 3);
    const auto& retained = *e.retained_alignment();
    EXPECT_EQ(retained.base, base);  // the page was not measured again
    ASSERT_EQ(retained.moved_lines.size(), 1u);
    EXPECT_EQ(retained.moved_lines.begin()->first, *scene.position_of(2));
    EXPECT_EQ(retained.change_stamp, scene.change_stamp().value);
    EXPECT_EQ(e.gesture_alignment()->stamp, scene.change_stamp().value);
    // Its new lines answer, its old ones no longer do.
    EXPECT_FALSE(left_guides(*second, 151).empty());
    EXPECT_TRUE(left_guides(*second, 101).empty());
    // The first gesture's session kept the state it took.
    EXPECT_FALSE(left_guides(*first, 101).empty());

    // A change that is not a pure move rebuilds the page's lines.
    ASSERT_TRUE(scene.apply_geometries(std::vector<vorlin_scene::node::GeometryUpdate>{
        {Rect{0, 0, 20, 10}, Affine::identity(), 1}}));
    const auto third = start(e, scene, 3);
    EXPECT_NE(e.retained_alignment()->base, base);
    EXPECT_TRUE(e.retained_alignment()->moved_lines.empty());
    EXPECT_FALSE(left_guides(*third, 151).empty());
}

}  // namespace
}  // namespace vorlin_editing::editor

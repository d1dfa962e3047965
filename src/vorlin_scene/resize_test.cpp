// Resize planning: snapshots, children following their constraints inside frames (through groups
// and nested frames), single-precision sizes, and groups carried by one world transform after a
// check that the subtree kept its shape.
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "vorlin_scene/resize.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_testing.hpp"
#include "vorlin_scene/text_table.hpp"

namespace vorlin_scene::resize {
namespace {

using scene::NodeKind;
using scene::NodeSpec;
using scene::Scene;
using scene::testing::make_node;
using vorlin_foundation::ErrorKind;
using vorlin_layout::constraints::Constraint;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

node::NodeProperties constrained(Constraint horizontal, Constraint vertical = Constraint::Start) {
    node::NodeProperties p;
    p.constraints = {horizontal, vertical};
    return p;
}

const GeometryUpdate& update_of(const std::vector<GeometryUpdate>& updates, NodeId id) {
    for (const GeometryUpdate& u : updates)
        if (u.id == id) return u;
    vorlin_foundation::fatal("an update for every node");
}

// Where an update puts its node in its parent's coordinates.
Rect placed(const GeometryUpdate& u) { return *scene::placed_box(u.transform, u.bounds); }

ResizeRequest to(Rect rect, double minimum_size = 0.0, ResizeMode mode = ResizeMode::FollowConstraints) {
    return {rect, Affine::identity(), minimum_size, mode};
}

TEST(ResizePlan, ChildrenFollowTheirConstraints) {
    // A frame `old_width` wide grown to 150; its child sits at offset 10 with length 20.
    struct Case {
        const char* name;
        Constraint constraint;
        double old_width;
        double min_x, max_x;
    };
    const Case cases[] = {
        {"start", Constraint::Start, 100, 10, 30},
        {"center", Constraint::Center, 100, 35, 55},
        {"end", Constraint::End, 100, 60, 80},
        {"stretch", Constraint::Stretch, 100, 10, 80},
        {"scale", Constraint::Scale, 100, 15, 45},
        // The old middle is half of 101 rounded away from zero: 51, so the child starts 41 before it.
        {"center of an odd width", Constraint::Center, 101, 34, 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene = *Scene::from_nodes(std::vector<Node>{
            make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, c.old_width, 100}),
            make_node(2, 1, NodeKind::Rectangle, Rect{0, 0, 20, 20}, Affine::translate(10, 10),
                      constrained(c.constraint))});
        auto snapshot = scene.prepare_resize(1);
        ASSERT_TRUE(snapshot);
        auto plan = snapshot->plan(to(Rect{0, 0, 150, 100}));
        ASSERT_TRUE(plan) << plan.error().debug_string();
        ASSERT_EQ(plan->size(), 2u);
        EXPECT_EQ(plan->front(), (GeometryUpdate{Rect{0, 0, 150, 100}, Affine::identity(), 1}));
        const Rect box = placed(update_of(*plan, 2));
        EXPECT_DOUBLE_EQ(box.min_x, c.min_x);
        EXPECT_DOUBLE_EQ(box.max_x, c.max_x);
        EXPECT_DOUBLE_EQ(box.min_y, 10);  // Start vertically, the height unchanged
        EXPECT_DOUBLE_EQ(box.max_y, 30);
    }
}

TEST(ResizePlan, MinimumSizesAndDegenerateBoxes) {
    const Scene scene = *Scene::from_nodes(std::vector<Node>{
        make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
        make_node(2, 1, NodeKind::Rectangle, Rect{10, 10, 30, 30}, Affine::identity(),
                  constrained(Constraint::Stretch, Constraint::Stretch)),
        // Thinner than 1/4096: it keeps its width and only moves.
        make_node(3, 1, NodeKind::Rectangle, Rect{50, 0, 50.0001, 10}, Affine::identity(),
                  constrained(Constraint::End))});
    auto snapshot = scene.prepare_resize(1);
    ASSERT_TRUE(snapshot);

    // Shrunk below the stretched child's margins (10 and 70): the child takes the minimum size.
    auto plan = snapshot->plan(to(Rect{0, 0, 50, 50}, 4.0));
    ASSERT_TRUE(plan);
    const Rect squeezed = placed(update_of(*plan, 2));
    EXPECT_DOUBLE_EQ(squeezed.width(), 4.0);
    EXPECT_DOUBLE_EQ(squeezed.height(), 4.0);
    EXPECT_DOUBLE_EQ(squeezed.min_x, 10.0);
    const Rect thin = placed(update_of(*plan, 3));
    EXPECT_DOUBLE_EQ(thin.min_x, 0.0);
    EXPECT_NEAR(thin.width(), 0.0001, 1e-12);

    // Without a minimum the new box has no width: no correction applies and the child keeps its
    // old geometry.
    plan = snapshot->plan(to(Rect{0, 0, 50, 50}));
    ASSERT_TRUE(plan);
    const GeometryUpdate& kept = update_of(*plan, 2);
    EXPECT_EQ(kept.bounds, (Rect{10, 10, 30, 30}));
    EXPECT_EQ(kept.transform, Affine::identity());

    struct Refusal {
        const char* name;
        double minimum_size;
        std::optional<ErrorKind> error;
    };
    const Refusal refusals[] = {
        {"negative", -1.0, ErrorKind::InvalidPolicy},
        {"not a number", nan, ErrorKind::InvalidPolicy},
        {"infinite", std::numeric_limits<double>::infinity(), ErrorKind::InvalidPolicy},
        {"negative zero", -0.0, std::nullopt},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        auto result = snapshot->plan(to(Rect{0, 0, 200, 200}, r.minimum_size));
        if (r.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), *r.error);
        } else {
            EXPECT_TRUE(result);
        }
    }
}

TEST(ResizePlan, GroupsAreTransparentAndNestedFramesLayOutTopDown) {
    // Frame 1 { group 2 at (20, 20) { rect 3 stretched }, frame 4 stretched { rect 5 at the end } }
    const Scene scene = *Scene::from_nodes(std::vector<Node>{
        make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
        make_node(2, 1, NodeKind::Group, Rect{0, 0, 10, 10}, Affine::translate(20, 20)),
        make_node(3, 2, NodeKind::Rectangle, Rect{0, 0, 10, 10}, Affine::identity(), constrained(Constraint::Stretch)),
        make_node(4, 1, NodeKind::Frame, Rect{0, 0, 60, 20}, Affine::translate(10, 50), constrained(Constraint::Stretch)),
        make_node(5, 4, NodeKind::Rectangle, Rect{0, 0, 10, 10}, Affine::translate(45, 5), constrained(Constraint::End))});
    auto snapshot = scene.prepare_resize(1);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->ids, (std::vector<NodeId>{1, 2, 3, 4, 5}));
    EXPECT_EQ(snapshot->children.at(1), (std::vector<NodeId>{2, 4}));
    EXPECT_TRUE(snapshot->children.at(3).empty());
    EXPECT_EQ(snapshot->world_transforms.at(5), Affine::translate(55, 55));

    auto plan = snapshot->plan(to(Rect{0, 0, 200, 100}));
    ASSERT_TRUE(plan) << plan.error().debug_string();
    ASSERT_EQ(plan->size(), 5u);
    // The group keeps its geometry; its child keeps both margins against frame 1 (20 and 70), in
    // the group's coordinates.
    EXPECT_EQ(update_of(*plan, 2), (GeometryUpdate{Rect{0, 0, 10, 10}, Affine::translate(20, 20), 2}));
    const Rect stretched = placed(update_of(*plan, 3));
    EXPECT_DOUBLE_EQ(stretched.min_x, 0);
    EXPECT_DOUBLE_EQ(stretched.max_x, 110);
    // Frame 4 grows by 100 and its End child follows its far edge.
    const GeometryUpdate& inner = update_of(*plan, 4);
    EXPECT_DOUBLE_EQ(placed(inner).width(), 160);
    const Rect end = placed(update_of(*plan, 5));
    EXPECT_DOUBLE_EQ(end.min_x, 145);
    EXPECT_DOUBLE_EQ(end.max_x, 155);

    // Ignoring constraints moves only the root.
    plan = snapshot->plan(to(Rect{0, 0, 200, 100}, 0.0, ResizeMode::IgnoreConstraints));
    ASSERT_TRUE(plan);
    for (std::size_t i = 1; i < plan->size(); ++i) {
        const Node& n = snapshot->nodes[i];
        EXPECT_EQ((*plan)[i], (GeometryUpdate{n.local_bounds(), n.transform(), n.id()}));
    }
}

TEST(ResizePlan, ARotatedChildKeepsItsRotationUnderAUniformResize) {
    const Affine turned = Affine::translate(40, 40) * Affine::rotate(std::numbers::pi / 6);
    const Scene scene = *Scene::from_nodes(std::vector<Node>{
        make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
        make_node(2, 1, NodeKind::Rectangle, Rect{0, 0, 20, 10}, turned,
                  constrained(Constraint::Scale, Constraint::Scale))});
    auto plan = scene.prepare_resize(1)->plan(to(Rect{0, 0, 200, 200}));
    ASSERT_TRUE(plan);
    const GeometryUpdate& u = update_of(*plan, 2);
    EXPECT_NEAR(u.bounds.width(), 40, 1e-9);
    EXPECT_NEAR(u.bounds.height(), 20, 1e-9);
    EXPECT_NEAR(u.transform.xx, turned.xx, 1e-12);
    EXPECT_NEAR(u.transform.xy, turned.xy, 1e-12);
    EXPECT_NEAR(u.transform.yx, turned.yx, 1e-12);
    EXPECT_NEAR(u.transform.yy, turned.yy, 1e-12);
}

TEST(ResizePlan, ANonUniformResizeSkewsARotatedChildAndItsBoxFollows) {
    const Affine turned = Affine::translate(40, 40) * Affine::rotate(std::numbers::pi / 6);
    const Scene scene = *Scene::from_nodes(std::vector<Node>{
        make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
        make_node(2, 1, NodeKind::Rectangle, Rect{0, 0, 20, 10}, turned,
                  constrained(Constraint::Scale, Constraint::Scale))});
    const Rect old_box = *scene::placed_box(turned, Rect{0, 0, 20, 10});
    auto plan = scene.prepare_resize(1)->plan(to(Rect{0, 0, 200, 100}));
    ASSERT_TRUE(plan);
    const GeometryUpdate& u = update_of(*plan, 2);
    // The placed box is the old one stretched twice across.
    const Rect box = placed(u);
    EXPECT_NEAR(box.min_x, 2 * old_box.min_x, 1e-9);
    EXPECT_NEAR(box.max_x, 2 * old_box.max_x, 1e-9);
    EXPECT_NEAR(box.min_y, old_box.min_y, 1e-9);
    EXPECT_NEAR(box.max_y, old_box.max_y, 1e-9);
    // The bounds took the stretch along the child's own axes, so its columns are unit length but
    // no longer at right angles.
    EXPECT_NEAR(std::hypot(u.transform.xx, u.transform.yx), 1.0, 1e-12);
    EXPECT_NEAR(std::hypot(u.transform.xy, u.transform.yy), 1.0, 1e-12);
    EXPECT_GT(std::fabs(u.transform.xx * u.transform.xy + u.transform.yx * u.transform.yy), 0.1);
    EXPECT_GT(u.bounds.width(), 20.0);
    EXPECT_EQ(u.bounds.min_x, 0.0);
    EXPECT_EQ(u.bounds.min_y, 0.0);
}

TEST(ResizePlan, IgnoringConstraintsChangesOnlyTheRoot) {
    const Scene scene = *Scene::from_nodes(std::vector<Node>{
        make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
        make_node(2, 1, NodeKind::Rectangle, Rect{0, 0, 20, 20}, Affine::translate(10, 10),
                  constrained(Constraint::Stretch, Constraint::Stretch)),
        make_node(3, 1, NodeKind::Frame, Rect{0, 0, 50, 50}, Affine::translate(40, 40),
                  constrained(Constraint::Scale, Constraint::End)),
        make_node(4, 3, NodeKind::Ellipse, Rect{0, 0, 5, 5}, Affine::translate(1, 1), constrained(Constraint::End))});
    auto snapshot = scene.prepare_resize(1);
    ASSERT_TRUE(snapshot);
    const Affine moved = Affine::translate(7, -3);
    auto plan = snapshot->plan({Rect{0, 0, 300, 40}, moved, 0.0, ResizeMode::IgnoreConstraints});
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->size(), snapshot->nodes.size());
    EXPECT_EQ(plan->front(), (GeometryUpdate{Rect{0, 0, 300, 40}, moved, 1}));
    for (std::size_t i = 1; i < plan->size(); ++i) {
        const Node& n = snapshot->nodes[i];
        EXPECT_EQ((*plan)[i], (GeometryUpdate{n.local_bounds(), n.transform(), n.id()}));
    }
}

TEST(ResizePlan, RefusalsOfSnapshotsAndRoots) {
    const Scene scene = *Scene::from_nodes(std::vector<Node>{
        make_node(1, std::nullopt, NodeKind::Group, Rect{0, 0, 10, 10}),
        make_node(2, 1, NodeKind::Rectangle, Rect{0, 0, 10, 10})});
    EXPECT_EQ(scene.prepare_resize(404).error(), ErrorKind::MissingId);
    EXPECT_EQ(scene.prepare_resize(2).error(), ErrorKind::UnsupportedBehavior);
    auto group = scene.prepare_resize(1);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->plan(to(Rect{0, 0, 20, 20})).error(), ErrorKind::UnsupportedBehavior);
    EXPECT_TRUE(group->plan(to(Rect{0, 0, 20, 20}, 0.0, ResizeMode::IgnoreConstraints)));

    // A snapshot is a plain value: one whose lists disagree is refused.
    ResizeSnapshot torn = *scene.prepare_resize(1);
    torn.nodes[0] = make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10});
    torn.children[1].push_back(404);
    EXPECT_EQ(torn.plan(to(Rect{0, 0, 20, 20})).error(), ErrorKind::MissingId);
    torn.ids.push_back(405);
    EXPECT_EQ(torn.plan(to(Rect{0, 0, 20, 20}, 0.0, ResizeMode::IgnoreConstraints)).error(), ErrorKind::MissingId);
    EXPECT_EQ(ResizeSnapshot{}.plan(to(Rect{0, 0, 20, 20})).error(), ErrorKind::MissingId);
}

TEST(ResizePlan, SingleSizesRoundToSinglePrecision) {
    const std::vector<Node> nodes{make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
                                  make_node(2, 1, NodeKind::Rectangle, Rect{0, 0, 10, 10}, Affine::identity(),
                                            constrained(Constraint::Scale))};
    const Scene scene = *Scene::from_nodes_with_storage(nodes, true);
    auto snapshot = scene.prepare_resize(1);
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->single_precision);
    struct Case {
        const char* name;
        Rect rect;
        std::optional<ErrorKind> error;
        double width;
    };
    const Case cases[] = {
        {"a tenth", Rect{0, 0, 0.1, 10}, std::nullopt, static_cast<double>(0.1f)},
        {"beyond single precision", Rect{0, 0, 1e39, 10}, ErrorKind::NonFinite, 0},
        {"negative", Rect{0, 0, -1, 10}, ErrorKind::InvalidRect, 0},
        {"a negative size that rounds to zero", Rect{0, 0, -0x1p-151, 10}, std::nullopt, 0},
        {"an origin that is not finite", Rect{nan, 0, 1, 10}, ErrorKind::NonFinite, 0},
        {"an origin beyond the limit", Rect{2e12, 0, 2e12 + 1, 10}, ErrorKind::CoordinateRange, 0},
        {"a far corner beyond the limit", Rect{1e12 - 1, 0, 1e12 + 1, 10}, ErrorKind::CoordinateRange, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto plan = snapshot->plan(to(c.rect, 0.0, ResizeMode::IgnoreConstraints));
        if (c.error) {
            ASSERT_FALSE(plan);
            EXPECT_EQ(plan.error(), *c.error);
            continue;
        }
        ASSERT_TRUE(plan) << plan.error().debug_string();
        EXPECT_EQ(plan->front().bounds.width(), c.width);
    }
    EXPECT_EQ(static_cast<double>(0.1f), 0.100000001490116119384765625);

    // Children placed by constraints are rounded the same way.
    auto plan = snapshot->plan(to(Rect{0, 0, 100.3, 100}));
    ASSERT_TRUE(plan);
    const double width = update_of(*plan, 2).bounds.width();
    EXPECT_EQ(width, static_cast<double>(static_cast<float>(width)));
}

// Group 1 at (100, 100) { rect 2, text 3, group 4 { rect 5 } }, beside frame 6.
class GroupResize : public ::testing::Test {
protected:
    static std::vector<Node> nodes() {
        return {make_node(1, std::nullopt, NodeKind::Group, Rect{0, 0, 50, 50}, Affine::translate(100, 100)),
                make_node(2, 1, NodeKind::Rectangle, Rect{0, 0, 10, 20}, Affine::translate(5, 5)),
                make_node(3, 1, NodeKind::Text(0), Rect{0, 0, 30, 12}, Affine::translate(10, 30)),
                make_node(4, 1, NodeKind::Group, Rect{0, 0, 8, 8}, Affine::translate(40, 40)),
                make_node(5, 4, NodeKind::Rectangle, Rect{0, 0, 8, 8}),
                make_node(6, std::nullopt, NodeKind::Frame, Rect{0, 0, 300, 300})};
    }
    static Scene build(bool single_precision = false) {
        auto texts = std::make_shared<text::TextTable>();
        for (const char* content : {"first", "second"}) {
            vorlin_text::style::TextStyle style;
            style.family = "Inter";
            if (!texts->intern(*text::TextValue::create(content, style, {}))) vorlin_foundation::fatal("test text");
        }
        auto built = Scene::build(nodes(), single_precision, nullptr, scene::SceneTables{texts, nullptr, nullptr}, true);
        if (!built) vorlin_foundation::fatal("test scene: " + built.error().debug_string());
        return std::move(*built);
    }
    void SetUp() override { snapshot = *scene.prepare_resize(1); }

    // The group doubled about its top-left corner in world space.
    Result<std::vector<GeometryUpdate>> doubled(double minimum_size = 0.0) const {
        const Affine delta = Affine::translate(100, 100) * Affine::scale(2, 2) * Affine::translate(-100, -100);
        return scene.plan_transformed_resize(
            {snapshot, Rect{0, 0, 100, 100}, Affine::translate(100, 100), delta, minimum_size});
    }

    Scene scene = build();
    ResizeSnapshot snapshot;
};

TEST_F(GroupResize, DescendantsFollowTheWorldDelta) {
    auto plan = doubled();
    ASSERT_TRUE(plan) << plan.error().debug_string();
    ASSERT_EQ(plan->size(), 5u);
    EXPECT_EQ(plan->front(), (GeometryUpdate{Rect{0, 0, 100, 100}, Affine::translate(100, 100), 1}));
    // Bounds take the stretch, transforms keep their unit columns.
    EXPECT_EQ(update_of(*plan, 2), (GeometryUpdate{Rect{0, 0, 20, 40}, Affine::translate(10, 10), 2}));
    EXPECT_EQ(update_of(*plan, 3), (GeometryUpdate{Rect{0, 0, 60, 24}, Affine::translate(20, 60), 3}));
    EXPECT_EQ(update_of(*plan, 5), (GeometryUpdate{Rect{0, 0, 16, 16}, Affine::identity(), 5}));

    // Only moved: every descendant keeps its local geometry.
    plan = scene.plan_transformed_resize(
        {snapshot, Rect{0, 0, 50, 50}, Affine::translate(130, 100), Affine::translate(30, 0), 0.0});
    ASSERT_TRUE(plan);
    for (std::size_t i = 1; i < plan->size(); ++i) {
        const Node& n = snapshot.nodes[i];
        EXPECT_EQ((*plan)[i], (GeometryUpdate{n.local_bounds(), n.transform(), n.id()}));
    }

    // Mirrored about the group's middle: the bounds stay positive, the mirroring goes into the
    // descendants' transforms.
    plan = scene.plan_transformed_resize(
        {snapshot, Rect{0, 0, 50, 50}, Affine::translate(100, 100), Affine{-1, 0, 250, 0, 1, 0}, 0.0});
    ASSERT_TRUE(plan) << plan.error().debug_string();
    for (const GeometryUpdate& u : *plan) {
        EXPECT_GE(u.bounds.width(), 0);
        EXPECT_GE(u.bounds.height(), 0);
    }
    EXPECT_EQ(update_of(*plan, 2), (GeometryUpdate{Rect{0, 0, 10, 20}, Affine{-1, 0, 45, 0, 1, 5}, 2}));
}

TEST_F(GroupResize, AThinDescendantTakesTheMinimumSizeAtItsCorner) {
    auto plan = scene.plan_transformed_resize(
        {snapshot, Rect{0, 0, 50, 5}, Affine::translate(100, 100),
         Affine::translate(100, 100) * Affine::scale(1, 0.1) * Affine::translate(-100, -100), 3.0});
    ASSERT_TRUE(plan) << plan.error().debug_string();
    const GeometryUpdate& u = update_of(*plan, 2);
    EXPECT_DOUBLE_EQ(u.bounds.min_y, 0);
    EXPECT_DOUBLE_EQ(u.bounds.height(), 3.0);  // 20 * 0.1 = 2, raised
    EXPECT_DOUBLE_EQ(u.bounds.width(), 10.0);
}

TEST_F(GroupResize, AChangedSubtreeOrSettingIsRefused) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> edit;
        ErrorKind error;
    };
    const std::vector<Case> cases = {
        {"a child reparented out", [](Scene& s) { ASSERT_TRUE(s.reparent(2, NodeId{6}, true)); },
         ErrorKind::StaleRevision},
        {"children reordered", [](Scene& s) { ASSERT_TRUE(s.reorder(3, 0)); }, ErrorKind::StaleRevision},
        {"a text turned into another",
         [](Scene& s) {
             NodeSpec spec = s.find(3)->spec();
             spec.kind = NodeKind::Text(1);
             ASSERT_TRUE(s.set_node(*Node::create(spec)));
         },
         ErrorKind::StaleRevision},
        {"a child removed", [](Scene& s) { ASSERT_TRUE(s.remove_many(std::vector<NodeId>{5})); },
         ErrorKind::StaleRevision},
        {"the group removed", [](Scene& s) { ASSERT_TRUE(s.remove_many(std::vector<NodeId>{1})); },
         ErrorKind::MissingId},
        {"the precision switched", [](Scene& s) { s = build(true); }, ErrorKind::InvalidPolicy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene = build();
        c.edit(scene);
        auto plan = doubled();
        ASSERT_FALSE(plan);
        EXPECT_EQ(plan.error(), c.error);
    }
    scene = build();
    EXPECT_EQ(doubled(-1.0).error(), ErrorKind::InvalidPolicy);
    EXPECT_TRUE(doubled(-0.0));
}

}  // namespace
}  // namespace vorlin_scene::resize

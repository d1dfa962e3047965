#include <gtest/gtest.h>

#include <numbers>

#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_scene::scene {
namespace {

using testing::make_node;
using vorlin_foundation::ErrorKind;

path::Contour square(double x0, double y0, double x1, double y1, bool reversed) {
    std::vector<Point> corners{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (reversed) std::ranges::reverse(corners);
    path::Contour c;
    c.closed = true;
    for (const Point& p : corners) c.points.push_back(path::PathPoint{p, p, p, false});
    return c;
}

// A page with one node of each kind of test, side by side (world units):
//  1 rectangle (0,0)-(100,100), with a hidden rectangle 7 and a locked rectangle 8 above it;
//  2 ellipse over (200,0)-(300,100);
//  3 rectangle 100 x 10 turned by 45 degrees about its origin at (400, 50);
//  4 square ring path over (0,200)-(100,300) with a hole (30,230)-(70,270);
//  5 clipping frame (200,200)-(250,250) holding rectangle 6 of 200 x 200;
// 10 group holding mask 11 (ellipse over (400,200)-(500,300)) and rectangle 12 it masks;
// 13 a hidden mask before rectangle 14 at (600,0)-(700,100): it masks nothing.
Scene page() {
    auto paths = std::make_shared<path::PathTable>();
    const std::vector<path::Contour> ring{square(0, 0, 100, 100, false), square(30, 30, 70, 70, true)};
    const auto path_id = *paths->intern(*path::PathValue::compound(ring));
    node::NodeProperties hidden;
    hidden.hidden = true;
    node::NodeProperties locked;
    locked.locked = true;
    node::NodeProperties clip;
    clip.clip_children = true;
    node::NodeProperties mask;
    mask.mask.enabled = true;
    node::NodeProperties hidden_mask = mask;
    hidden_mask.hidden = true;
    const Affine turned = Affine::translate(400, 50) * Affine::rotate(std::numbers::pi / 4);
    const std::vector<Node> nodes{
        make_node(1, std::nullopt, NodeKind::Rectangle, Rect{0, 0, 100, 100}),
        make_node(7, std::nullopt, NodeKind::Rectangle, Rect{0, 0, 100, 50}, Affine{}, hidden),
        make_node(8, std::nullopt, NodeKind::Rectangle, Rect{50, 50, 100, 100}, Affine{}, locked),
        make_node(2, std::nullopt, NodeKind::Ellipse, Rect{200, 0, 300, 100}),
        make_node(3, std::nullopt, NodeKind::Rectangle, Rect{0, 0, 100, 10}, turned),
        make_node(4, std::nullopt, NodeKind::Path(path_id), Rect{0, 200, 100, 300}),
        make_node(5, std::nullopt, NodeKind::Frame, Rect{0, 0, 50, 50}, Affine::translate(200, 200), clip),
        make_node(6, 5, NodeKind::Rectangle, Rect{0, 0, 200, 200}),
        make_node(10, std::nullopt, NodeKind::Group, Rect{0, 0, 1, 1}),
        make_node(11, 10, NodeKind::Ellipse, Rect{400, 200, 500, 300}, Affine{}, mask),
        make_node(12, 10, NodeKind::Rectangle, Rect{400, 200, 500, 300}),
        make_node(13, std::nullopt, NodeKind::Rectangle, Rect{600, 0, 700, 100}, Affine{}, hidden_mask),
        make_node(14, std::nullopt, NodeKind::Rectangle, Rect{600, 0, 700, 100}),
    };
    auto built = Scene::build(nodes, false, nullptr, SceneTables{nullptr, paths, nullptr}, false);
    if (!built) vorlin_foundation::fatal("test page refused: " + built.error().debug_string());
    return std::move(*built);
}

TEST(HitTest, ExactShapesClipsAndMasks) {
    const Scene scene = page();
    struct Case {
        const char* name;
        Point point;
        std::optional<NodeId> hit;
    };
    const Case cases[] = {
        {"under a hidden node", {10, 10}, 1},
        {"a locked node is hit", {75, 75}, 8},
        {"on a rectangle's border", {100, 20}, 1},
        {"outside everything", {150, 150}, std::nullopt},
        {"ellipse centre", {250, 50}, 2},
        {"ellipse bounds corner, outside the ellipse", {203, 3}, std::nullopt},
        {"along the turned rectangle", {400 + 50 * std::numbers::sqrt2 / 2, 50 + 50 * std::numbers::sqrt2 / 2 + 2}, 3},
        {"turned rectangle's box, off the rectangle", {440, 60}, std::nullopt},
        {"path ring", {10, 210}, 4},
        {"path hole", {50, 250}, std::nullopt},
        {"clipped child inside the clip", {220, 220}, 6},
        {"clipped child outside the clip", {300, 300}, std::nullopt},
        {"masked rectangle inside its mask", {450, 250}, 12},
        {"masked rectangle outside its mask: nothing shows", {403, 203}, std::nullopt},
        {"a hidden mask masks nothing", {601, 1}, 14},
    };
    HitScratch scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit = scene.hit_test(scratch, c.point);
        ASSERT_TRUE(hit) << hit.error().debug_string();
        EXPECT_EQ(*hit, c.hit);
    }
}

TEST(HitTest, MaskIsHitBelowWhatItMasks) {
    // The masked rectangle hides the mask where both are; with the rectangle hidden the mask's
    // own shape is hit.
    Scene scene = page();
    HitScratch scratch;
    EXPECT_EQ(*scene.hit_test(scratch, {450, 250}), 12u);
    Node rect = *scene.node(12);
    NodeSpec spec = rect.spec();
    spec.properties.hidden = true;
    ASSERT_TRUE(scene.set_node(*Node::create(spec)));
    EXPECT_EQ(*scene.hit_test(scratch, {450, 250}), 11u);
}

TEST(HitTest, RefusesBadPoints) {
    const Scene scene = page();
    HitScratch scratch;
    EXPECT_EQ(scene.hit_test(scratch, {std::nan(""), 0}).error(), ErrorKind::NonFinite);
    EXPECT_EQ(scene.hit_test(scratch, {0, INFINITY}).error(), ErrorKind::NonFinite);
    EXPECT_EQ(scene.hit_test(scratch, {2e12, 0}).error(), ErrorKind::CoordinateRange);
    EXPECT_EQ(*Scene{}.hit_test(scratch, {0, 0}), std::nullopt);
}

TEST(FillOutline, ShapesPerKind) {
    const Scene scene = page();
    const auto rect = scene.fill_outline(1, 0.1);
    ASSERT_TRUE(rect);
    ASSERT_EQ(rect->size(), 1u);
    EXPECT_EQ(rect->front(), (std::vector<Point>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    const auto ellipse = scene.fill_outline(2, 0.1);
    ASSERT_TRUE(ellipse);
    EXPECT_GT(ellipse->front().size(), 16u);
    for (const Point& p : ellipse->front()) {
        const double dx = (p.x - 250) / 50;
        const double dy = (p.y - 50) / 50;
        EXPECT_NEAR(dx * dx + dy * dy, 1.0, 1e-9);
    }
    const auto ring = scene.fill_outline(4, 0.1);
    ASSERT_TRUE(ring);
    EXPECT_GE(ring->front().size(), 8u);  // both contours, bridged into one polygon
    EXPECT_FALSE(scene.fill_outline(10, 0.1));   // a group
    EXPECT_FALSE(scene.fill_outline(404, 0.1));  // unknown
}

}  // namespace
}  // namespace vorlin_scene::scene

#include "vorlin_scene/plan.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_scene::scene {
namespace {

using testing::make_node;
using vorlin_foundation::ErrorKind;

node::NodeProperties with(std::function<void(node::NodeProperties&)> change) {
    node::NodeProperties p;
    change(p);
    return p;
}

// The camera maps page point p to 2p: centre (200, 150), zoom 2, viewport 800 x 600, so it shows
// the page rectangle (0, 0)-(400, 300).
Camera camera() { return *Camera::create(200, 150, 2, 800, 600); }

// 1 rectangle; 2 hidden; 3 group with child 4; 5 clipping frame holding 6 and clipping frame 7
// holding 8; 9 ellipse; 10 turned rectangle; 11 text; 12 far outside the view; 13 just outside
// the view with a shadow reaching into it; 14 hidden inside frame 5.
Scene page() {
    auto texts = std::make_shared<TextTable>();
    text::TextValue value;
    value.content = "hello";
    const TextId text_id = *texts->intern(value);
    const auto clip = with([](auto& p) { p.clip_children = true; });
    const auto hidden = with([](auto& p) { p.hidden = true; });
    const auto shadow = with([](auto& p) {
        p.style.effects.drop_shadow = style::DropShadow{{0, 0}, 20, 10, {0, 0, 0, 255}};
    });
    const std::vector<Node> nodes{
        make_node(1, std::nullopt, NodeKind::Rectangle, Rect{0, 0, 100, 50}, Affine::translate(10, 20)),
        make_node(2, std::nullopt, NodeKind::Rectangle, Rect{0, 0, 10, 10}, Affine{}, hidden),
        make_node(3, std::nullopt, NodeKind::Group, Rect{0, 0, 1, 1}),
        make_node(4, 3, NodeKind::Rectangle, Rect{0, 0, 10, 10}, Affine::translate(150, 10)),
        make_node(5, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}, Affine::translate(200, 0), clip),
        make_node(6, 5, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
        make_node(14, 5, NodeKind::Rectangle, Rect{0, 0, 10, 10}, Affine{}, hidden),
        make_node(7, 5, NodeKind::Frame, Rect{0, 0, 50, 50}, Affine::translate(20, 20), clip),
        make_node(8, 7, NodeKind::Rectangle, Rect{0, 0, 100, 100}),
        make_node(9, std::nullopt, NodeKind::Ellipse, Rect{0, 0, 60, 40}, Affine::translate(20, 150)),
        make_node(10, std::nullopt, NodeKind::Rectangle, Rect{0, 0, 40, 10},
                  Affine::translate(150, 150) * Affine::rotate(std::numbers::pi / 6)),
        make_node(11, std::nullopt, NodeKind::Text(text_id), Rect{5, 5, 85, 25}, Affine::translate(250, 200)),
        make_node(12, std::nullopt, NodeKind::Rectangle, Rect{0, 0, 10, 10}, Affine::translate(5000, 5000)),
        make_node(13, std::nullopt, NodeKind::Rectangle, Rect{0, 0, 10, 10}, Affine::translate(405, 100), shadow),
    };
    auto built = Scene::build(nodes, false, nullptr, SceneTables{texts, nullptr, nullptr}, false);
    if (!built) vorlin_foundation::fatal("test page refused: " + built.error().debug_string());
    return std::move(*built);
}

std::vector<NodeId> ids(const std::vector<DrawItem>& items) {
    std::vector<NodeId> out;
    for (const DrawItem& i : items) out.push_back(i.id);
    return out;
}

const DrawItem& item_of(const std::vector<DrawItem>& items, NodeId id) {
    for (const DrawItem& i : items)
        if (i.id == id) return i;
    vorlin_foundation::fatal("a planned item");
}

TEST(Plan, DrawsVisibleNodesInOrder) {
    const Scene scene = page();
    PlanScratch scratch;
    std::vector<DrawItem> items{DrawItem{}};  // emptied first
    ASSERT_TRUE(scene.plan_reusing(camera(), scratch, items, nullptr));
    // No hidden node, no group, nothing out of reach; the shadowed node just outside is drawn.
    EXPECT_EQ(ids(items), (std::vector<NodeId>{1, 4, 5, 6, 7, 8, 9, 10, 11, 13}));

    const DrawItem& rect = item_of(items, 1);
    EXPECT_EQ(rect.to_screen, (Affine{2, 0, 20, 0, 2, 40}));
    EXPECT_EQ(rect.min, (ScreenPoint{20, 40}));
    EXPECT_EQ(rect.max, (ScreenPoint{220, 140}));
    EXPECT_TRUE(rect.vertices.empty());
    EXPECT_EQ(rect.visual_min, rect.min);
    EXPECT_EQ(rect.visual_max, rect.max);
    EXPECT_EQ(rect.color, 0xFF0000FFu);
    EXPECT_TRUE(rect.clips.empty());
    EXPECT_FALSE(rect.text || rect.image || rect.path || rect.paint);

    const DrawItem& shadowed = item_of(items, 13);
    EXPECT_LT(shadowed.visual_min.x, shadowed.min.x);
    EXPECT_LT(shadowed.visual_min.x, 800.0f);  // the shadow reaches into the view

    const DrawItem& turned = item_of(items, 10);
    ASSERT_EQ(turned.vertices.size(), 4u);
    EXPECT_EQ(turned.vertices[0], (ScreenPoint{300, 300}));

    const DrawItem& ellipse = item_of(items, 9);
    ASSERT_GT(ellipse.vertices.size(), 16u);
    for (const ScreenPoint& p : ellipse.vertices) {
        // On the ellipse centred at (100, 340) with semi-axes 60 and 40 (screen), within the
        // flattening tolerance.
        const double dx = (p.x - 100.0) / 60.0;
        const double dy = (p.y - 340.0) / 40.0;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 1.0, 1e-3);
    }

    const DrawItem& text = item_of(items, 11);
    ASSERT_TRUE(text.text);
    EXPECT_EQ(text.text->value->content, "hello");
    EXPECT_EQ(text.text->box_width, 80.0);
    EXPECT_EQ(text.text->transform.apply({0, 0}), (Point{510, 410}));  // the box's minimum corner
    EXPECT_EQ(text.text->layout, nullptr);
}

TEST(Plan, ClipChainsNearestFirstAndShared) {
    const Scene scene = page();
    PlanScratch scratch;
    std::vector<DrawItem> items;
    ASSERT_TRUE(scene.plan_reusing(camera(), scratch, items, nullptr));
    const ClipQuad outer{{Point{400, 0}, Point{600, 0}, Point{600, 200}, Point{400, 200}}};
    const ClipQuad inner{{Point{440, 40}, Point{540, 40}, Point{540, 140}, Point{440, 140}}};
    EXPECT_TRUE(item_of(items, 5).clips.empty());  // a frame is not clipped by itself
    EXPECT_EQ(item_of(items, 6).clips, SharedList<ClipQuad>({outer}));
    EXPECT_EQ(item_of(items, 8).clips, SharedList<ClipQuad>({inner, outer}));
    EXPECT_TRUE(item_of(items, 6).clips.same_list(item_of(items, 7).clips));
    ASSERT_EQ(item_of(items, 8).rounded_clips.size(), 2u);
    const RoundedClip& nearest = item_of(items, 8).rounded_clips[0];
    EXPECT_EQ(nearest.rect, (Rect{0, 0, 50, 50}));
    EXPECT_EQ(nearest.placement.apply({440, 40}), (Point{0, 0}));  // screen to the frame's own space
    EXPECT_EQ(scratch.clips.size(), 2u);
}

TEST(Plan, RefusesBadCameras) {
    const Scene scene = page();
    PlanScratch scratch;
    std::vector<DrawItem> items{DrawItem{}};
    Camera bad = camera();
    bad.zoom = 0;
    EXPECT_EQ(scene.plan_reusing(bad, scratch, items, nullptr).error(), ErrorKind::InvalidZoom);
    EXPECT_TRUE(items.empty());
    bad = camera();
    bad.center.x = 2e12;
    EXPECT_EQ(scene.plan_reusing(bad, scratch, items, nullptr).error(), ErrorKind::CoordinateRange);
}

TEST(Plan, ReuseCopiesOnlyWhatIsStillCurrent) {
    Scene scene = page();
    PlanScratch scratch;
    std::vector<DrawItem> before;
    ASSERT_TRUE(scene.plan_reusing(camera(), scratch, before, nullptr));
    const ChangeStamp stamp = scene.change_stamp();

    // A recolour, and a move whose id the reuse is not told about: an item is copied only when
    // every input of the rule is unchanged, so a stale change list cannot make a stale plan.
    NodeSpec recoloured = scene.node(1)->spec();
    recoloured.color = 0xFF00FF00u;
    ASSERT_TRUE(scene.set_node(*Node::create(recoloured)));
    ASSERT_TRUE(scene.move_by(9, Point{3, 0}));
    const auto changed = scene.changed_since(stamp);
    ASSERT_TRUE(changed);

    for (const bool tell : {true, false}) {
        SCOPED_TRACE(tell ? "with the changed ids" : "with no changed ids");
        const std::vector<NodeId> none;
        const PlanReuse reuse{before, tell ? std::span<const NodeId>(*changed) : std::span<const NodeId>(none)};
        std::vector<DrawItem> reused;
        ASSERT_TRUE(scene.plan_reusing(camera(), scratch, reused, &reuse));
        std::vector<DrawItem> fresh;
        PlanScratch other;
        ASSERT_TRUE(scene.plan_reusing(camera(), other, fresh, nullptr));
        EXPECT_EQ(reused, fresh);
        EXPECT_EQ(item_of(reused, 1).color, 0xFF00FF00u);
        EXPECT_FALSE(item_of(reused, 9).vertices.same_list(item_of(before, 9).vertices));  // moved: planned anew
        EXPECT_TRUE(item_of(reused, 11).text.get() == item_of(before, 11).text.get());    // unchanged: copied
    }

    // A camera change makes every item new.
    const PlanReuse reuse{before, {}};
    std::vector<DrawItem> panned;
    ASSERT_TRUE(scene.plan_reusing(*camera().pan({10, 0}), scratch, panned, &reuse));
    EXPECT_NE(item_of(panned, 11).text.get(), item_of(before, 11).text.get());
}

}  // namespace
}  // namespace vorlin_scene::scene

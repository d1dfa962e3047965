// Layout roots, grown frames, full and scoped arrangement, and nested rotated flows.
#include "vorlin_autolayout/arrange.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "vorlin_autolayout/solve.hpp"
#include "vorlin_autolayout/test_support.hpp"

namespace vorlin_autolayout::arrange {
namespace {

using namespace testing;
using vorlin_foundation::ErrorKind;

// Every switch reads as unset, whatever the process environment holds.
const bool installed = SwitchValues::install({});

NodeSpec hugging(NodeSpec s) { return sized(s, Sizing::Hug, Sizing::Hug); }

TEST(IsLayoutRoot, FramesTheirParentDoesNotPlaceOrThatAreMoreThanTranslated) {
    auto hidden = flow_frame(6, 1, Rect{0, 0, 10, 10}, flow());
    hidden.properties.hidden = true;
    const Scene scene = scene_of({
        flow_frame(1, std::nullopt, Rect{0, 0, 500, 500}, flow()),
        flow_frame(2, 1, Rect{0, 0, 10, 10}, flow(), Affine::translate(5, 5)),
        flow_frame(3, 1, Rect{0, 0, 10, 10}, flow(), rotation_degrees(30)),
        flow_frame(4, 1, Rect{0, 0, 10, 10}, flow(), Affine::scale(2, 2)),
        hidden,
        spec(7, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
        flow_frame(8, 7, Rect{0, 0, 10, 10}, flow(), Affine::translate(5, 5)),
    });
    NoBaselines none;
    ArrangeContext context(scene, none);
    struct Case {
        const char* name;
        NodeId id;
        bool root;
    };
    const Case cases[] = {
        {"top level", 1, true},           {"translated in a flow", 2, false}, {"rotated in a flow", 3, true},
        {"scaled in a flow", 4, true},    {"hidden in a flow", 6, true},      {"in a plain frame", 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = is_layout_root(context, c.id);
        ASSERT_TRUE(root);
        EXPECT_EQ(*root, c.root);
    }
    // The arranged value decides: a frame the solver rotated is a root of its own.
    context.arranged.insert_or_assign(2, made(flow_frame(2, 1, Rect{0, 0, 10, 10}, flow(), rotation_degrees(5))));
    EXPECT_EQ(is_layout_root(context, 2).value_or(false), true);
}

TEST(GrownRoot, NamesTheNearestRootAboveAFrameWhoseSizeChanged) {
    const Scene scene = scene_of({
        flow_frame(1, std::nullopt, Rect{0, 0, 500, 500}, flow()),
        flow_frame(2, 1, Rect{0, 0, 100, 100}, flow()),
        flow_frame(3, 2, Rect{0, 0, 40, 20}, flow(), rotation_degrees(30)),
        flow_frame(4, 2, Rect{0, 0, 40, 20}, flow()),
    });
    NoBaselines none;
    ArrangeContext context(scene, none);
    const auto grown = [&](NodeId id) {
        auto r = grown_root(context, id);
        EXPECT_TRUE(r);
        return r ? *r : std::optional<NodeId>{404};
    };
    EXPECT_EQ(grown(3), std::nullopt);  // unchanged
    context.arranged.insert_or_assign(3, made(flow_frame(3, 2, Rect{0, 0, 60, 20}, flow(), rotation_degrees(30))));
    EXPECT_EQ(grown(3), NodeId{1});
    // Moved only: no change of size.
    context.arranged.insert_or_assign(4, made(flow_frame(4, 2, Rect{0, 0, 40, 20}, flow(), Affine::translate(9, 9))));
    EXPECT_EQ(grown(4), std::nullopt);
    // Not placed by its parent.
    context.arranged.insert_or_assign(1, made(flow_frame(1, std::nullopt, Rect{0, 0, 10, 10}, flow())));
    EXPECT_EQ(grown(1), std::nullopt);
}

TEST(Arrange, EveryFlowOfThePageInNodeOrder) {
    const Scene scene = scene_of({
        flow_frame(1, std::nullopt, Rect{0, 0, 200, 50}, flow(FlowDirection::Horizontal, 10)),
        rect(2, 1, 30, 10, 50, 50),
        rect(3, 1, 30, 10, 0, 0),
        flow_frame(4, std::nullopt, Rect{0, 100, 200, 150}, flow(FlowDirection::Vertical, 5)),
        rect(5, 4, 30, 10, 9, 9),
        rect(6, 4, 30, 10),
    });
    NoBaselines none;
    auto arranged = arrange(scene, none);
    ASSERT_TRUE(arranged);
    std::vector<NodeId> ids;
    for (const Node& n : *arranged) ids.push_back(n.id());
    EXPECT_EQ(ids, (std::vector<NodeId>{2, 3, 5, 6}));
    EXPECT_EQ((*arranged)[1].transform(), Affine::translate(40, 0));
    EXPECT_EQ((*arranged)[3].transform(), Affine::translate(0, 115));

    // Applied, the page is settled: a second arrangement finds nothing.
    Scene applied = scene;
    ASSERT_TRUE(applied.apply_nodes(*arranged));
    auto again = arrange(applied, none);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty());
}

// An outer row 1 that hugs, holding a fixed child 2 and a frame 3 that hugs and holds child 4.
Scene nested(Affine inner_transform, double child_width) {
    return scene_of({
        hugging(flow_frame(1, std::nullopt, Rect{0, 0, 10, 10}, flow())),
        rect(2, 1, 50, 20),
        hugging(flow_frame(3, 1, Rect{0, 0, 30, 20}, flow(), inner_transform)),
        rect(4, 3, child_width, 20),
    });
}

TEST(ArrangeAround, NestedFlowsSolveTheOuterRootOnly) {
    on_fresh_thread([] {
        const Scene scene = nested(Affine::translate(50, 0), 30);
        NoBaselines none;
        const auto before = solve::layout_computations();
        const NodeId changed[] = {4};
        auto arranged = arrange_around(scene, changed, none);
        ASSERT_TRUE(arranged);
        EXPECT_EQ(solve::layout_computations() - before, 1u);
        EXPECT_EQ(solve::kept_roots(), std::vector<NodeId>{1});
        ASSERT_EQ(arranged->size(), 1u);
        EXPECT_EQ((*arranged)[0].local_bounds(), (Rect{0, 0, 80, 20}));
    });
}

TEST(ArrangeAround, RotatedInnerFlowIsSolvedOnItsOwnAndReopensTheOuterRootWhenItGrows) {
    for (const double child_width : {30.0, 70.0}) {
        SCOPED_TRACE(child_width);
        on_fresh_thread([child_width] {
            const Scene scene = nested(rotation_degrees(30, 50, 0), child_width);
            NoBaselines none;
            const auto before = solve::layout_computations();
            const NodeId changed[] = {4};
            auto arranged = arrange_around(scene, changed, none);
            ASSERT_TRUE(arranged);
            // Outer, inner, and the outer once more only when the inner frame grew.
            EXPECT_EQ(solve::layout_computations() - before, child_width == 30.0 ? 2u : 3u);
            auto roots = solve::kept_roots();
            std::sort(roots.begin(), roots.end());
            EXPECT_EQ(roots, (std::vector<NodeId>{1, 3}));

            Scene applied = scene;
            ASSERT_TRUE(applied.apply_nodes(*arranged));
            EXPECT_EQ(applied.find(3)->local_bounds().width(), child_width);
            const Rect inner = box_in(applied, 3);
            EXPECT_NEAR(box_in(applied, 1).width(), std::ceil(50 + inner.width()), 1.0);
            auto again = arrange(applied, none);
            ASSERT_TRUE(again);
            EXPECT_TRUE(again->empty());
        });
    }
}

TEST(ArrangeAround, ContentOfARotatedFlowIsPlacedInItsOwnFrame) {
    // The inner frame centres its child along its own 100-wide row; inside the outer row its
    // rotated box is wider, which must not shift the child.
    auto inner = flow_frame(3, 1, Rect{0, 0, 100, 50}, flow(), rotation_degrees(30, 60, 0));
    inner.properties.flow->align = FlowAlign::Center;
    const Scene scene = scene_of({
        hugging(flow_frame(1, std::nullopt, Rect{0, 0, 10, 10}, flow())),
        rect(2, 1, 50, 20),
        inner,
        rect(4, 3, 20, 10),
    });
    NoBaselines none;
    auto arranged = arrange(scene, none);
    ASSERT_TRUE(arranged);
    Scene applied = scene;
    ASSERT_TRUE(applied.apply_nodes(*arranged));
    EXPECT_EQ(box_in(applied, 4).min_x, 40);
    auto again = arrange(applied, none);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty());
    const NodeId changed[] = {2};
    auto around = arrange_around(applied, changed, none);
    ASSERT_TRUE(around);
    EXPECT_TRUE(around->empty());
}

// One arrangement applied leaves nothing for the next one, also where the engine's rounding, a
// rotated filler or a rotated flow frame would otherwise need a second round.
TEST(Arrange, AppliedArrangementIsSettled) {
    const auto centred = [](NodeSpec s) {
        s.properties.flow->align = FlowAlign::Center;
        return s;
    };
    auto stretching = flow_frame(3, 1, Rect{0, 0, 40, 30}, flow(), rotation_degrees(10, 0, 0));
    stretching.properties.flow->cross_align = CrossAlign::Stretch;
    stretching.properties.flow->padding = {2, 2, 3, 4};
    stretching.properties.flow_item.sizing = {Sizing::Fill, Sizing::Fill};
    // A rotated row that fills the height of its line and hugs its content: once it has grown
    // to its content, the last child no longer fits the outer line, the line gets lower, and the
    // row's content is laid out again for the lower height.
    FlowLayout wrapping = flow();
    wrapping.wrap = true;
    auto tilted = sized(flow_frame(3, 1, Rect{0, 0, 10, 10}, flow(), rotation_degrees(10)), Sizing::Hug, Sizing::Fill);
    tilted.properties.flow->cross_align = CrossAlign::End;
    struct Case {
        const char* name;
        std::vector<NodeSpec> nodes;
        NodeId probe;
        Rect box;  // of the probe after the first arrangement
    };
    const std::vector<Case> cases = {
        {"a fixed child of fractional width takes whole units before its siblings are placed",
         {flow_frame(1, std::nullopt, Rect{0, 0, 300, 20}, flow()), rect(2, 1, 71.5, 10), rect(3, 1, 10, 10)},
         3,
         {72, 0, 82, 10}},
        {"a centred child overflowing by one unit keeps its size",
         {centred(flow_frame(1, std::nullopt, Rect{0, 0, 100, 20}, flow())), rect(2, 1, 101, 10)},
         2,
         {-1, 0, 100, 10}},
        {"a rotated filler's box is accounted for across",
         {flow_frame(1, std::nullopt, Rect{0, 0, 200, 300}, flow(FlowDirection::Vertical)),
          sized(spec(2, 1, NodeKind::Rectangle, Rect{0, 0, 10, 10}, rotation_degrees(20)), Sizing::Fill, Sizing::Fixed),
          rect(3, 1, 10, 10)},
         3,
         {0, 78, 10, 88}},
        {"a rotated flow frame filling its cell lays its content out in its own frame",
         {flow_frame(1, std::nullopt, Rect{0, 0, 200, 100}, grid({{TrackKind::Fixed, 120}, {TrackKind::Fixed, 80}})),
          rect(2, 1, 10, 60), stretching, sized(rect(4, 3, 20, 5), Sizing::Fixed, Sizing::Fill)},
         4,
         {2, 3, 22, 56}},
        {"a rotated flow frame resized by its parent after its own solve is solved again",
         {flow_frame(1, std::nullopt, Rect{0, 0, 100, 200}, wrapping), rect(2, 1, 60, 40), tilted, rect(4, 3, 30, 10),
          rect(5, 1, 20, 50)},
         4,
         {0, 30, 30, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene = scene_of(c.nodes);
        NoBaselines none;
        auto arranged = arrange(scene, none);
        ASSERT_TRUE(arranged);
        Scene applied = scene;
        ASSERT_TRUE(applied.apply_nodes(*arranged));
        const Rect box = box_in(applied, c.probe);
        EXPECT_NEAR(box.min_x, c.box.min_x, 1e-9);
        EXPECT_NEAR(box.min_y, c.box.min_y, 1e-9);
        EXPECT_NEAR(box.max_x, c.box.max_x, 1e-9);
        EXPECT_NEAR(box.max_y, c.box.max_y, 1e-9);
        auto again = arrange(applied, none);
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->empty()) << again->size() << " nodes moved again";
    }
}

TEST(ArrangeAround, SeedsFromEveryGivenNodeAndIgnoresUnknownOnes) {
    const Scene scene = scene_of({
        flow_frame(1, std::nullopt, Rect{0, 0, 200, 50}, flow()),
        rect(2, 1, 30, 10, 50, 50),
        flow_frame(3, std::nullopt, Rect{0, 100, 200, 150}, flow()),
        rect(4, 3, 30, 10, 9, 9),
    });
    NoBaselines none;
    const NodeId first_only[] = {2, 404};
    auto one = arrange_around(scene, first_only, none);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ((*one)[0].id(), 2u);
    const NodeId both[] = {4, 2};
    auto two = arrange_around(scene, both, none);
    ASSERT_TRUE(two);
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[0].id(), 2u);  // in node order
    EXPECT_EQ((*two)[1].id(), 4u);
}

// Flow frames nested in one layout tree are laid out down to the engine's depth; a deeper nesting,
// which a scene may hold, is refused with Capacity, never a crash.
TEST(Arrange, NestingPastTheEngineDepthIsRefused) {
    FlowLayout padded = flow();
    padded.padding = {1.0f, 1.0f, 1.0f, 1.0f};
    // A fixed root, `frames` hugging flow frames nested in it and a 5 x 5 square in the innermost,
    // which stands `frames + 1` levels below the root.
    const auto nested = [&](NodeId frames) {
        std::vector<NodeSpec> specs{flow_frame(1, std::nullopt, Rect{0, 0, 5000, 5000}, padded)};
        for (NodeId id = 2; id < 2 + frames; ++id) specs.push_back(hugging(flow_frame(id, id - 1, Rect{0, 0, 10, 10}, padded)));
        specs.push_back(rect(2 + frames, 1 + frames, 5, 5));
        return scene_of(specs);
    };
    const auto limit = static_cast<NodeId>(vorlin_flexgrid::max_depth);
    struct Case {
        NodeId frames;
        bool laid_out;
    };
    for (const Case c : {Case{limit - 1, true}, Case{limit, false}, Case{8000, false}}) {
        SCOPED_TRACE(c.frames);
        const Scene scene = nested(c.frames);
        NoBaselines none;
        const NodeId square[] = {2 + c.frames};
        for (const auto& arranged : {arrange(scene, none), arrange_around(scene, square, none)}) {
            if (!c.laid_out) {
                ASSERT_FALSE(arranged);
                EXPECT_EQ(arranged.error(), ErrorKind::Capacity);
                continue;
            }
            ASSERT_TRUE(arranged) << arranged.error().debug_string();
            // Every frame hugs the square and the frames inside it, padded by 1 on each side.
            const auto outer = std::find_if(arranged->begin(), arranged->end(), [](const Node& n) { return n.id() == 2; });
            ASSERT_NE(outer, arranged->end());
            const double size = 5.0 + 2.0 * c.frames;
            EXPECT_EQ(*order::transformed_box(outer->transform(), outer->local_bounds()), (Rect{1, 1, 1 + size, 1 + size}));
        }
    }
}

}  // namespace
}  // namespace vorlin_autolayout::arrange

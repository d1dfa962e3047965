// Solving layout roots end to end: flow settings turned into layouts (hug and fill, the second pass
// of hugging frames, padding, limits, grid tracks and spans, insets, rotation, baselines) and the
// kept trees of the thread.
#include "vorlin_autolayout/solve.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "vorlin_autolayout/test_support.hpp"

namespace vorlin_autolayout::solve {
namespace {

using namespace testing;
using vorlin_foundation::ErrorKind;

// Every switch reads as unset, whatever the process environment holds.
const bool installed = SwitchValues::install({});

struct BoxCase {
    const char* name;
    std::vector<NodeSpec> nodes;  // the first one is the root that is solved
    std::vector<std::pair<NodeId, Rect>> boxes;
};

void expect_boxes(const std::vector<BoxCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene = scene_of(c.nodes);
        NoBaselines none;
        ArrangeContext context(scene, none);
        auto solved = solve_layout(context, c.nodes.front().id);
        ASSERT_TRUE(solved) << solved.error().debug_string();
        for (const auto& [id, want] : c.boxes) {
            const Rect got = box_of(context, id);
            EXPECT_NEAR(got.min_x, want.min_x, 1e-9) << "node " << id;
            EXPECT_NEAR(got.min_y, want.min_y, 1e-9) << "node " << id;
            EXPECT_NEAR(got.max_x, want.max_x, 1e-9) << "node " << id;
            EXPECT_NEAR(got.max_y, want.max_y, 1e-9) << "node " << id;
        }
    }
}

NodeSpec with_padding(NodeSpec s, float top, float bottom) {
    s.properties.flow->padding.top = top;
    s.properties.flow->padding.bottom = bottom;
    return s;
}

NodeSpec with_max(NodeSpec s, std::optional<float> width, std::optional<float> height) {
    s.properties.flow_item.max.width = width;
    s.properties.flow_item.max.height = height;
    return s;
}

NodeSpec with_min(NodeSpec s, std::optional<float> width, std::optional<float> height) {
    s.properties.flow_item.min.width = width;
    s.properties.flow_item.min.height = height;
    return s;
}

NodeSpec with_cross_align(NodeSpec s, CrossAlign align) {
    s.properties.flow->cross_align = align;
    return s;
}

NodeSpec aligned(NodeSpec s, CrossAlign align) {
    s.properties.flow_item.align_self = align;
    return s;
}

NodeSpec absolute(NodeSpec s, Inset inset) {
    s.properties.flow_item.inset = inset;
    s.properties.flow_item.absolute = true;
    return s;
}

NodeSpec spanning(NodeSpec s, std::uint8_t span) {
    s.properties.flow_item.span = span;
    return s;
}

NodeSpec hidden(NodeSpec s) {
    s.properties.hidden = true;
    return s;
}

const auto H = FlowDirection::Horizontal;
const auto V = FlowDirection::Vertical;

// A row 200 wide that hugs its height, with a fixed child 30 x 40 and a child filling the height.
std::vector<NodeSpec> hugging_row(std::function<NodeSpec(NodeSpec)> change_frame) {
    return {
        change_frame(sized(flow_frame(1, std::nullopt, Rect{0, 0, 200, 10}, flow(H)), Sizing::Fixed, Sizing::Hug)),
        rect(2, 1, 30, 40),
        sized(rect(3, 1, 20, 5), Sizing::Fixed, Sizing::Fill),
    };
}

TEST(SolveLayout, HugAndFillAcrossWithPaddingAndMaximum) {
    const auto same = [](NodeSpec s) { return s; };
    expect_boxes({
        {"hug across takes the fixed child's height; the filler stretches to it",
         hugging_row(same),
         {{1, {0, 0, 200, 40}}, {2, {0, 0, 30, 40}}, {3, {30, 0, 50, 40}}}},
        {"padding 8 and 8",
         hugging_row([](NodeSpec s) { return with_padding(s, 8, 8); }),
         {{1, {0, 0, 200, 56}}, {2, {0, 8, 30, 48}}, {3, {30, 8, 50, 48}}}},
        {"held at its maximum height",
         hugging_row([](NodeSpec s) { return with_max(s, std::nullopt, 30.0f); }),
         {{1, {0, 0, 200, 30}}, {2, {0, 0, 30, 40}}, {3, {30, 0, 50, 30}}}},
        {"fill along the row takes the rest; grow weights share it",
         {flow_frame(1, std::nullopt, Rect{0, 0, 210, 50}, flow(H, 10)),
          rect(2, 1, 40, 10),
          sized(rect(3, 1, 5, 10), Sizing::Fill, Sizing::Fixed),
          [] {
              auto s = sized(rect(4, 1, 5, 10), Sizing::Fill, Sizing::Fixed);
              s.properties.flow_item.grow = 2;
              return s;
          }()},
         {{2, {0, 0, 40, 10}}, {3, {50, 0, 100, 10}}, {4, {110, 0, 210, 10}}}},
    });
}

TEST(SolveLayout, SecondPassOnlyForHuggingFramesWithMixedChildren) {
    struct Case {
        const char* name;
        std::vector<NodeSpec> nodes;
        std::uint64_t computations;
    };
    const auto frame = sized(flow_frame(1, std::nullopt, Rect{0, 0, 200, 10}, flow(H)), Sizing::Fixed, Sizing::Hug);
    const auto filler = [](NodeId id) { return sized(rect(id, 1, 20, 5), Sizing::Fixed, Sizing::Fill); };
    const Case cases[] = {
        {"one filling and one fixed child", {frame, rect(2, 1, 30, 40), filler(3)}, 2},
        {"every child fills", {frame, filler(2), filler(3)}, 1},
        {"no child fills", {frame, rect(2, 1, 30, 40), rect(3, 1, 30, 20)}, 1},
        {"held at its maximum", {with_max(frame, std::nullopt, 30.0f), rect(2, 1, 30, 40), filler(3)}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene = scene_of(c.nodes);
        NoBaselines none;
        ArrangeContext context(scene, none);
        const auto before = layout_computations();
        ASSERT_TRUE(solve_layout(context, 1));
        EXPECT_EQ(layout_computations() - before, c.computations);
    }
}

TEST(SolveLayout, SizingRulesOfChildrenAndRoots) {
    const auto text = [](NodeId id, NodeId parent, double w, double h) {
        return spec(id, parent, NodeKind::Text(text_id), Rect{0, 0, w, h});
    };
    const auto hugging_frame = [](NodeId id, NodeId parent, FlowDirection direction) {
        return sized(flow_frame(id, parent, Rect{0, 0, 5, 5}, flow(direction)), Sizing::Hug, Sizing::Hug);
    };
    expect_boxes({
        {"a text layer that hugs keeps its size",
         {flow_frame(1, std::nullopt, Rect{0, 0, 200, 100}, flow(H)), sized(text(2, 1, 57, 23), Sizing::Hug, Sizing::Hug)},
         {{2, {0, 0, 57, 23}}}},
        {"a frame hugging its width with a minimum shrinks to it in a row",
         {flow_frame(1, std::nullopt, Rect{0, 0, 100, 100}, flow(H)), rect(2, 1, 80, 10),
          with_min(hugging_frame(3, 1, H), 30.0f, std::nullopt), rect(4, 3, 60, 10)},
         {{3, {80, 0, 110, 10}}}},
        {"a frame hugging its height with a minimum does not shrink in a column",
         {flow_frame(1, std::nullopt, Rect{0, 0, 100, 100}, flow(V)), rect(2, 1, 10, 80),
          with_min(hugging_frame(3, 1, V), std::nullopt, 30.0f), rect(4, 3, 10, 60)},
         {{3, {0, 80, 10, 140}}}},
        {"the root's own minimum applies",
         {with_min(sized(flow_frame(1, std::nullopt, Rect{0, 0, 5, 20}, flow(H)), Sizing::Hug, Sizing::Fixed), 150.0f,
                   std::nullopt),
          rect(2, 1, 50, 10)},
         {{1, {0, 0, 150, 20}}}},
        {"the root's own maximum applies",
         {with_max(sized(flow_frame(1, std::nullopt, Rect{0, 0, 5, 20}, flow(H)), Sizing::Hug, Sizing::Fixed), 40.0f,
                   std::nullopt),
          rect(2, 1, 50, 10)},
         {{1, {0, 0, 40, 20}}}},
        {"a root hugging its width and fixed in height",
         {sized(flow_frame(1, std::nullopt, Rect{0, 0, 5, 50}, flow(H)), Sizing::Hug, Sizing::Fixed), rect(2, 1, 30, 10),
          sized(rect(3, 1, 40, 10), Sizing::Fixed, Sizing::Fill)},
         {{1, {0, 0, 70, 50}}, {3, {30, 0, 70, 50}}}},
        {"a root that fills is fixed",
         {sized(flow_frame(1, std::nullopt, Rect{0, 0, 100, 50}, flow(H)), Sizing::Fill, Sizing::Fill), rect(2, 1, 10, 10)},
         {{1, {0, 0, 100, 50}}}},
        {"a filling child of a frame without flow stays as it is",
         {spec(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 50}),
          sized(rect(2, 1, 10, 10, 7, 7), Sizing::Fill, Sizing::Fill)},
         {{2, {7, 7, 17, 17}}}},
        {"fill across with a maximum and its own alignment keeps both",
         {flow_frame(1, std::nullopt, Rect{0, 0, 100, 100}, flow(H)),
          aligned(with_max(sized(rect(2, 1, 10, 10), Sizing::Fixed, Sizing::Fill), std::nullopt, 40.0f), CrossAlign::Center),
          with_max(sized(rect(3, 1, 10, 10), Sizing::Fixed, Sizing::Fill), std::nullopt, 40.0f)},
         {{2, {0, 30, 10, 70}}, {3, {10, 0, 20, 40}}}},
        {"baseline alignment of a column aligns at the start",
         {with_cross_align(flow_frame(1, std::nullopt, Rect{0, 0, 100, 100}, flow(V)), CrossAlign::Baseline),
          rect(2, 1, 20, 10), rect(3, 1, 40, 10)},
         {{2, {0, 0, 20, 10}}, {3, {0, 10, 40, 20}}}},
        {"one non-zero margin sets all four",
         {flow_frame(1, std::nullopt, Rect{0, 0, 100, 100}, flow(H)),
          [] {
              auto s = rect(2, 1, 10, 10);
              s.properties.flow_item.margin.left = 5;
              return s;
          }(),
          rect(3, 1, 10, 10)},
         {{2, {5, 0, 15, 10}}, {3, {15, 0, 25, 10}}}},
    });
}

TEST(SolveLayout, InsetsHiddenAndFreeChildren) {
    auto frame = flow_frame(1, std::nullopt, Rect{0, 0, 200, 100}, flow(H));
    frame.properties.flow->padding = {8, 8, 8, 8};
    auto free_child = rect(5, 1, 10, 10, 150, 60);
    free_child.properties.flow_item.absolute = true;
    expect_boxes({
        {"insets count from the parent's edges; left and right decide the width",
         {frame, absolute(rect(2, 1, 30, 30), inset(5.0f, 10.0f, std::nullopt, 10.0f)),
          hidden(rect(3, 1, 50, 10)), rect(4, 1, 30, 10), free_child},
         {{2, {10, 5, 190, 35}}, {4, {8, 8, 38, 18}}, {5, {150, 60, 160, 70}}}},
    });
}

TEST(SolveLayout, GridTracksAndSpans) {
    auto tracks = grid({{TrackKind::Fixed, 100}, {TrackKind::Flex, 1}, {TrackKind::Flex, 2}, {TrackKind::Hug, 0}});
    std::vector<GridTrack> eight(8, GridTrack{TrackKind::Fixed, 10});
    const auto filler = [](NodeId id, double w) { return sized(rect(id, 1, w, 10), Sizing::Fill, Sizing::Fixed); };
    expect_boxes({
        {"fixed, one and two weights of the rest, and the widest content",
         {flow_frame(1, std::nullopt, Rect{0, 0, 400, 100}, tracks), filler(2, 5), filler(3, 5), filler(4, 5),
          rect(5, 1, 50, 10)},
         {{2, {0, 0, 100, 10}}, {3, {100, 0, 183, 10}}, {4, {183, 0, 350, 10}}, {5, {350, 0, 400, 10}}}},
        {"span 0 and 1 cover one column, 7 covers seven",
         {flow_frame(1, std::nullopt, Rect{0, 0, 80, 100}, grid(eight)), spanning(filler(2, 1), 0),
          spanning(filler(3, 1), 1), spanning(filler(4, 1), 7)},
         {{2, {0, 0, 10, 10}}, {3, {10, 0, 20, 10}}, {4, {0, 10, 70, 20}}}},
    });
}

TEST(SolveLayout, RotatedChildrenFillWithin45DegreesOnly) {
    struct Case {
        const char* name;
        Affine transform;
        double local_width;  // after the solve
    };
    const Case cases[] = {
        {"30 degrees fills", rotation_degrees(30), 200},
        {"60 degrees is fixed", rotation_degrees(60), 40},
        {"scaled is fixed", Affine::scale(2, 1), 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene = scene_of({
            flow_frame(1, std::nullopt, Rect{0, 0, 300, 100}, flow(H)),
            rect(2, 1, 100, 20),
            sized(spec(3, 1, NodeKind::Rectangle, Rect{0, 0, 40, 20}, c.transform), Sizing::Fill, Sizing::Fixed),
        });
        NoBaselines none;
        ArrangeContext context(scene, none);
        ASSERT_TRUE(solve_layout(context, 1));
        const Node& child = *context.current(3);
        EXPECT_NEAR(child.local_bounds().width(), c.local_width, 1e-9);
        // Placed after the fixed child either way.
        EXPECT_GE(box_of(context, 3).min_x, 100 - 1e-9);
    }
}

TEST(SolveLayout, BaselineAlignmentAsksTheProviderOnlyWhenNeeded) {
    const auto text = [](NodeId id, double h) { return spec(id, 1, NodeKind::Text(text_id), Rect{0, 0, 30, h}); };
    const Scene aligned_scene = scene_of({
        with_cross_align(flow_frame(1, std::nullopt, Rect{0, 0, 200, 100}, flow(H)), CrossAlign::Baseline),
        text(2, 40),
        text(3, 20),
    });
    ScriptedBaselines baselines;
    baselines.values = {{2, 30.0}, {3, 10.0}};
    ArrangeContext context(aligned_scene, baselines);
    ASSERT_TRUE(solve_layout(context, 1));
    EXPECT_EQ(box_of(context, 2).min_y, 0);
    EXPECT_EQ(box_of(context, 3).min_y, 20);  // baselines meet at 30
    EXPECT_EQ(baselines.asked, 2);

    // Without any baseline alignment in the tree nothing is measured.
    const Scene plain = scene_of({flow_frame(1, std::nullopt, Rect{0, 0, 200, 100}, flow(H)), text(2, 40), text(3, 20)});
    ScriptedBaselines unused;
    ArrangeContext plain_context(plain, unused);
    ASSERT_TRUE(solve_layout(plain_context, 1));
    EXPECT_EQ(unused.asked, 0);

    // One child aligning itself by baseline is enough to measure.
    const Scene one = scene_of({flow_frame(1, std::nullopt, Rect{0, 0, 200, 100}, flow(H)),
                                aligned(text(2, 40), CrossAlign::Baseline), text(3, 20)});
    ScriptedBaselines some;
    ArrangeContext one_context(one, some);
    ASSERT_TRUE(solve_layout(one_context, 1));
    EXPECT_EQ(some.asked, 2);
}

TEST(SolveLayout, UnchangedRootSolvedAgainTouchesNothing) {
    const Scene scene = scene_of({
        sized(flow_frame(1, std::nullopt, Rect{0, 0, 10, 10}, flow(H, 4)), Sizing::Hug, Sizing::Hug),
        rect(2, 1, 30, 40),
        sized(rect(3, 1, 20, 5), Sizing::Fixed, Sizing::Fill),
        rect(4, 1, 20, 5),
    });
    NoBaselines none;
    ArrangeContext context(scene, none);
    ASSERT_TRUE(solve_layout(context, 1));
    const auto arranged = context.arranged;
    const auto touched = context.touched.size();
    EXPECT_GT(touched, 0u);
    ASSERT_TRUE(solve_layout(context, 1));
    EXPECT_EQ(context.touched.size(), touched);
    EXPECT_EQ(context.arranged, arranged);
}

TEST(SolveLayout, ErrorsOfTheBuildDropTheKeptTree) {
    on_fresh_thread([] {
        const Scene scene = scene_of({
            flow_frame(1, std::nullopt, Rect{0, 0, 100, 100}, flow(H)),
            rect(2, 1, 10, 10),
        });
        NoBaselines none;
        ArrangeContext context(scene, none);
        ASSERT_TRUE(solve_layout(context, 1));
        EXPECT_EQ(kept_node_count(1), 2u);

        // An arranged value whose box reaches beyond 1e12 in the parent.
        auto far = scene.find(2)->spec();
        far.local_bounds = Rect{0, 0, 9e11, 10};
        far.transform = Affine::translate(5e11, 0);
        context.arranged.insert_or_assign(2, made(far));
        auto solved = solve_layout(context, 1);
        ASSERT_FALSE(solved);
        EXPECT_EQ(solved.error(), ErrorKind::CoordinateRange);
        EXPECT_FALSE(kept_node_count(1));

        auto missing = solve_layout(context, 77);
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error(), ErrorKind::MissingId);
        EXPECT_TRUE(kept_roots().empty());
    });
}

TEST(KeptTrees, RemovedChildLeavesTheEngineTreeAtTheNextSolve) {
    on_fresh_thread([] {
        const auto frame = flow_frame(1, std::nullopt, Rect{0, 0, 200, 100}, flow(H));
        const Scene full = scene_of({frame, rect(2, 1, 10, 10), rect(3, 1, 10, 10), rect(4, 1, 10, 10)});
        NoBaselines none;
        ArrangeContext first(full, none);
        ASSERT_TRUE(solve_layout(first, 1));
        EXPECT_EQ(kept_node_count(1), 4u);

        const Scene fewer = scene_of({frame, rect(2, 1, 10, 10), hidden(rect(3, 1, 10, 10))});
        ArrangeContext second(fewer, none);
        ASSERT_TRUE(solve_layout(second, 1));
        EXPECT_EQ(kept_node_count(1), 2u);
    });
}

TEST(KeptTrees, The65thRootDropsTheRootUsedLongestAgo) {
    on_fresh_thread([] {
        std::vector<NodeSpec> nodes;
        for (NodeId root = 1; root <= 65; ++root) {
            nodes.push_back(sized(flow_frame(root, std::nullopt, Rect{0, 0, 10, 10}, flow(H)), Sizing::Hug, Sizing::Hug));
            nodes.push_back(rect(1000 + root, root, static_cast<double>(root), 10));
        }
        const Scene scene = scene_of(nodes);
        NoBaselines none;
        ArrangeContext context(scene, none);
        for (NodeId root = 1; root <= 64; ++root) ASSERT_TRUE(solve_layout(context, root));
        EXPECT_EQ(kept_roots().size(), 64u);
        // Root 1 is used again, so root 2 is now the one used longest ago.
        ASSERT_TRUE(solve_layout(context, 1));
        ASSERT_TRUE(solve_layout(context, 65));
        auto roots = kept_roots();
        EXPECT_EQ(roots.size(), 64u);
        EXPECT_EQ(std::count(roots.begin(), roots.end(), NodeId{2}), 0);
        EXPECT_EQ(std::count(roots.begin(), roots.end(), NodeId{1}), 1);

        // Solving root 2 again rebuilds it from scratch with the same result.
        const auto touched = context.touched.size();
        ASSERT_TRUE(solve_layout(context, 2));
        EXPECT_EQ(context.touched.size(), touched);
        EXPECT_EQ(kept_node_count(2), 2u);
        EXPECT_EQ(box_of(context, 2), (Rect{0, 0, 2, 10}));
    });
}

TEST(KeptTrees, TwoRootsSolvedAlternatelyKeepTwoTrees) {
    on_fresh_thread([] {
        const Scene scene = scene_of({
            flow_frame(1, std::nullopt, Rect{0, 0, 100, 100}, flow(H)),
            rect(3, 1, 10, 10),
            flow_frame(2, std::nullopt, Rect{0, 0, 100, 100}, flow(V)),
            rect(4, 2, 10, 10),
        });
        NoBaselines none;
        ArrangeContext context(scene, none);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(solve_layout(context, 1));
            ASSERT_TRUE(solve_layout(context, 2));
        }
        EXPECT_EQ(kept_roots().size(), 2u);
        EXPECT_EQ(kept_node_count(1), 2u);
        EXPECT_EQ(kept_node_count(2), 2u);
    });
}

TEST(SolveLayoutDeathTest, SelfCheckAllowsDriftUpToAThousandth) {
    const std::vector<SolvedBox> kept = {{7, 8, 10, 10, 20, 20}, {std::nullopt, 7, 0, 0, 100, 50}};
    struct Case {
        const char* name;
        std::function<void(std::vector<SolvedBox>&)> change;
        bool stops;
    };
    const Case cases[] = {
        {"identical", [](auto&) {}, false},
        {"x off by 0.001", [](auto& b) { b[0].x += 0.001; }, false},
        {"height off by 0.0009", [](auto& b) { b[1].height -= 0.0009; }, false},
        {"width off by 0.0011", [](auto& b) { b[0].width += 0.0011; }, true},
        {"another id", [](auto& b) { b[0].id = 9; }, true},
        {"another parent", [](auto& b) { b[0].parent = std::nullopt; }, true},
        {"one box fewer", [](auto& b) { b.pop_back(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SolvedBox> fresh = kept;
        c.change(fresh);
        if (c.stops) {
            EXPECT_DEATH(check_against_fresh(7, kept, fresh), "a kept arrangement of 7 differs from a fresh one");
        } else {
            check_against_fresh(7, kept, fresh);
        }
    }
}

// A provider that lays out while it is asked: the solver must refuse to be entered again.
class SolvingBaselines final : public order::Baselines {
public:
    std::optional<double> first(const Scene& scene, NodeId) override {
        NoBaselines none;
        ArrangeContext inner(scene, none);
        (void)solve_layout(inner, 1);
        return std::nullopt;
    }
};

TEST(SolveLayoutDeathTest, ABaselineProviderThatSolvesStopsTheProcess) {
    const Scene scene = scene_of({
        with_cross_align(flow_frame(1, std::nullopt, Rect{0, 0, 100, 100}, flow(H)), CrossAlign::Baseline),
        spec(2, 1, NodeKind::Text(text_id), Rect{0, 0, 30, 10}),
    });
    EXPECT_DEATH(
        {
            SolvingBaselines solving;
            ArrangeContext context(scene, solving);
            (void)solve_layout(context, 1);
        },
        "the layout solver was entered again on its own thread");
}

}  // namespace
}  // namespace vorlin_autolayout::solve

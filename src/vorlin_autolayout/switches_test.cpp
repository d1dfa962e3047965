// The once-per-process switches at values that look like "off" but are not: VORLIN_REUSE_LAYOUT
// set to "0" turns solution reuse on, and VORLIN_ARRANGE_SCOPED set to "false" keeps settling
// scoped. Solution reuse and the bounds of the solution cache are tested here, with reuse on.
#include <gtest/gtest.h>

#include "vorlin_autolayout/settle.hpp"
#include "vorlin_autolayout/solve.hpp"
#include "vorlin_autolayout/test_support.hpp"

namespace vorlin_autolayout {
namespace {

using namespace testing;

const bool installed = SwitchValues::install({{"VORLIN_REUSE_LAYOUT", "0"}, {"VORLIN_ARRANGE_SCOPED", "false"}});

// A row that hugs its height, with a fixed child of the given height and a child filling across:
// a problem with a second pass.
Scene hugging_row(NodeId root, double fixed_height) {
    return scene_of({
        sized(flow_frame(root, std::nullopt, Rect{0, 0, 200, 10}, flow()), Sizing::Fixed, Sizing::Hug),
        rect(root + 1, root, 30, fixed_height),
        sized(rect(root + 2, root, 20, 5), Sizing::Fixed, Sizing::Fill),
    });
}

struct Outcome {
    std::uint64_t computations;
    double height;  // of the root
    double filler_height;
};

Outcome solve_once(const Scene& scene, NodeId root) {
    NoBaselines none;
    ArrangeContext context(scene, none);
    const auto before = solve::layout_computations();
    auto solved = solve::solve_layout(context, root);
    if (!solved) ADD_FAILURE() << solved.error().debug_string();
    return {solve::layout_computations() - before, box_of(context, root).height(), box_of(context, root + 2).height()};
}

TEST(SolutionReuse, ChangingAProblemAndBackReusesTheFirstSolution) {
    ASSERT_TRUE(installed);
    on_fresh_thread([] {
        const Outcome first = solve_once(hugging_row(1, 40), 1);
        EXPECT_EQ(first.computations, 2u);  // both passes
        EXPECT_EQ(first.height, 40);
        const Outcome changed = solve_once(hugging_row(1, 60), 1);
        EXPECT_EQ(changed.computations, 2u);
        EXPECT_EQ(changed.height, 60);
        const Outcome back = solve_once(hugging_row(1, 40), 1);
        EXPECT_EQ(back.computations, 0u);
        EXPECT_EQ(back.height, 40);
        EXPECT_EQ(back.filler_height, 40);
        EXPECT_EQ(solve::cached_solutions(), 2u);
        EXPECT_EQ(solve::cached_solution_nodes(), 6u);

        // Ids are not part of a problem: an equal one under another root is answered too.
        const Outcome elsewhere = solve_once(hugging_row(10, 60), 10);
        EXPECT_EQ(elsewhere.computations, 0u);
        EXPECT_EQ(elsewhere.filler_height, 60);
    });
}

TEST(SolutionReuse, TreesOfMoreThan8192NodesAreNeverCached) {
    for (const std::size_t children : {std::size_t{8191}, std::size_t{8192}}) {
        SCOPED_TRACE(children + 1);
        on_fresh_thread([children] {
            std::vector<NodeSpec> nodes{flow_frame(1, std::nullopt, Rect{0, 0, 100, 100}, flow())};
            for (std::size_t i = 0; i < children; ++i) nodes.push_back(rect(2 + i, 1, 1, 1));
            const Scene scene = scene_of(nodes);
            EXPECT_EQ(solve_once(scene, 1).computations, 1u);
            const bool cached = children + 1 <= solve::max_solution_nodes;
            EXPECT_EQ(solve::cached_solutions(), cached ? 1u : 0u);
            EXPECT_EQ(solve_once(scene, 1).computations, cached ? 0u : 1u);
        });
    }
}

TEST(SolutionReuse, CacheHoldsAtMost64SolutionsAnd8192Nodes) {
    on_fresh_thread([] {
        const auto solution = [](std::size_t nodes) {
            solve::Solution s;
            s.boxes.resize(nodes);
            s.key.nodes.resize(nodes);
            return s;
        };
        for (int i = 0; i < 70; ++i) solve::keep_solution(solution(2));
        EXPECT_EQ(solve::cached_solutions(), 64u);
        EXPECT_EQ(solve::cached_solution_nodes(), 128u);

        solve::keep_solution(solution(8100));  // the oldest go until the total fits
        EXPECT_EQ(solve::cached_solutions(), 47u);
        EXPECT_EQ(solve::cached_solution_nodes(), 8192u);
        solve::keep_solution(solution(8193));  // never kept
        EXPECT_EQ(solve::cached_solutions(), 47u);
        solve::keep_solution(solution(8192));
        EXPECT_EQ(solve::cached_solutions(), 1u);
        EXPECT_EQ(solve::cached_solution_nodes(), 8192u);
    });
}

TEST(ArrangeScoped, FalseKeepsSettlingScoped) {
    // Two independent rows; the second one's child is out of place, and the change is in the first.
    const Scene before = scene_of({
        flow_frame(1, std::nullopt, Rect{0, 0, 200, 50}, flow()),
        rect(2, 1, 30, 10),
        flow_frame(3, std::nullopt, Rect{0, 100, 200, 150}, flow()),
        rect(4, 3, 30, 10, 77, 7),
    });
    Scene scene = before;
    const Node old_child = *scene.find(2);
    const Node new_child = made(rect(2, 1, 60, 10));
    ASSERT_TRUE(scene.apply_nodes(std::vector<Node>{new_child}));
    NoBaselines none;
    settle::SettleRequest request({{{old_child, 1}}, {{new_child, 1}}}, none);
    auto changed = settle::settle(scene, request);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(*changed);  // the first row was already in place
    EXPECT_EQ(*scene.find(4), *before.find(4));
}

}  // namespace
}  // namespace vorlin_autolayout

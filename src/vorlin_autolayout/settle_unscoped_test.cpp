// VORLIN_ARRANGE_SCOPED set to "0": every settle arranges the whole page, with or without roots.
#include <gtest/gtest.h>

#include "vorlin_autolayout/settle.hpp"
#include "vorlin_autolayout/test_support.hpp"

namespace vorlin_autolayout::settle {
namespace {

using namespace testing;
using vorlin_scene::history::PlacedNode;

const bool installed = SwitchValues::install({{"VORLIN_ARRANGE_SCOPED", "0"}});

TEST(ArrangeScoped, ZeroArrangesTheWholePageOnEverySettle) {
    ASSERT_TRUE(installed);
    const auto rows = [] {
        return scene_of({
            flow_frame(1, std::nullopt, Rect{0, 0, 200, 50}, flow()),
            rect(2, 1, 30, 10),
            flow_frame(3, std::nullopt, Rect{0, 0, 200, 50}, flow(), Affine::translate(0, 100)),
            rect(4, 3, 30, 10, 77, 7),
        });
    };
    NoBaselines none;
    {
        // A change in the first row also settles the second.
        Scene scene = rows();
        const Node old_child = *scene.find(2);
        const Node new_child = made(rect(2, 1, 60, 10));
        ASSERT_TRUE(scene.apply_nodes(std::vector<Node>{new_child}));
        auto changed = settle(scene, SettleRequest({{{old_child, 1}}, {{new_child, 1}}}, none));
        ASSERT_TRUE(changed);
        EXPECT_TRUE(*changed);
        EXPECT_EQ(box_in(scene, 4), (Rect{0, 0, 30, 10}));
    }
    {
        // So do given roots.
        Scene scene = rows();
        SettleRequest request({}, none);
        request.roots = std::vector<NodeId>{1};
        ASSERT_TRUE(settle(scene, request));
        EXPECT_EQ(box_in(scene, 4), (Rect{0, 0, 30, 10}));
    }
}

}  // namespace
}  // namespace vorlin_autolayout::settle

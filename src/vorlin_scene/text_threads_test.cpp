#include <gtest/gtest.h>

#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_scene::scene {
namespace {

using testing::make_node;
using vorlin_foundation::ErrorKind;

using Threads = std::vector<std::vector<NodeId>>;

struct Box {
    NodeId id;
    std::optional<NodeId> parent;
    std::optional<NodeId> continues;  // none: no paint record
    NodeKind kind = NodeKind::Text(0);
};

// Text boxes (and other nodes) at the top level or in frames; each box with a link gets a paint
// record of its own naming the box it continues.
Scene story_page(const std::vector<Box>& boxes) {
    auto texts = std::make_shared<TextTable>();
    text::TextValue value;
    value.content = "a story";
    (void)texts->intern(value);
    auto paints = std::make_shared<PaintTable>();
    std::vector<Node> nodes;
    for (const Box& b : boxes) {
        node::NodeProperties props;
        if (b.continues) {
            paints::PaintRecord record;
            record.continues = b.continues;
            props.paint = paints->next_id();
            paints->insert(paints->next_id(), record);
        }
        nodes.push_back(make_node(b.id, b.parent, b.kind, Rect{0, 0, 10, 10}, Affine{}, props));
    }
    auto built = Scene::build(nodes, false, nullptr, SceneTables{texts, nullptr, paints}, false);
    if (!built) vorlin_foundation::fatal("test page refused: " + built.error().debug_string());
    return std::move(*built);
}

TEST(TextThreads, LinksMakeThreads) {
    const auto frame = NodeKind::Frame;
    const auto rect = NodeKind::Rectangle;
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        Threads threads;
    };
    const std::vector<Case> cases = {
        {"no links", {{1, {}, {}}, {2, {}, {}}}, {}},
        {"a chain, boxes in any order on the page", {{3, {}, 2}, {1, {}, {}}, {2, {}, 1}}, {{1, 2, 3}}},
        {"boxes in frames", {{9, {}, {}, frame}, {1, 9, {}}, {2, {}, 1}}, {{1, 2}}},
        {"two boxes continue one: the first keeps the link",
         {{5, {}, {}}, {6, {}, 5}, {7, {}, 5}, {8, {}, 7}},
         {{5, 6}, {7, 8}}},
        {"a loop starts at its first box", {{10, {}, 9}, {9, {}, 11}, {11, {}, 10}}, {{10, 11, 9}}},
        {"links to a missing node, to itself, to a rectangle are ignored",
         {{12, {}, 404}, {13, {}, 13}, {14, {}, 15}, {15, {}, {}, rect}},
         {}},
        {"threads ordered by their first boxes", {{20, {}, {}}, {21, {}, {}}, {22, {}, 21}, {23, {}, 20}},
         {{20, 23}, {21, 22}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(story_page(c.boxes).text_threads(), c.threads);
    }
}

TEST(TextThreads, CopiesOfAFrameGetTheirOwnThread) {
    // Story 1 -> 21 -> 22, where 21 and 22 sit in frame 20 and 1 outside it.
    Scene scene = story_page({{1, {}, {}}, {20, {}, {}, NodeKind::Frame}, {21, 20, 1}, {22, 20, 21}});
    ASSERT_EQ(scene.text_threads(), (Threads{{1, 21, 22}}));
    const CopyRequest request{20, Affine::translate(100, 0)};
    auto copied = scene.copy_subtrees(std::span<const CopyRequest>(&request, 1));
    ASSERT_TRUE(copied);
    NodeId copy_of_21 = 0;
    NodeId copy_of_22 = 0;
    for (const NodeCopy& c : copied->nodes) {
        if (c.copied == 21) copy_of_21 = c.copy;
        if (c.copied == 22) copy_of_22 = c.copy;
    }
    // Before relinking the copies continue the originals, whose own boxes keep the links.
    EXPECT_EQ(scene.text_threads(), (Threads{{1, 21, 22}}));

    const auto revision = scene.revision();
    ASSERT_TRUE(scene.relink_copied_threads(copied->nodes));
    EXPECT_EQ(scene.revision().value, revision.value + 1);
    EXPECT_EQ(scene.text_threads(), (Threads{{1, 21, 22}, {copy_of_21, copy_of_22}}));
    // The copy of the box that continued a box outside the frame continues nothing; the
    // originals' records are untouched.
    EXPECT_EQ(scene.node_paint(copy_of_21)->continues, std::nullopt);
    EXPECT_EQ(scene.node_paint(copy_of_22)->continues, copy_of_21);
    EXPECT_EQ(scene.node_paint(21)->continues, 1u);
    EXPECT_EQ(scene.node_paint(22)->continues, 21u);
    EXPECT_NE(scene.node(copy_of_22)->properties().paint, scene.node(22)->properties().paint);

    // Relinking again changes nothing and commits nothing.
    ASSERT_TRUE(scene.relink_copied_threads(copied->nodes));
    EXPECT_EQ(scene.revision().value, revision.value + 1);

    const NodeCopy unknown{21, 404};
    EXPECT_EQ(scene.relink_copied_threads(std::span<const NodeCopy>(&unknown, 1)).error(), ErrorKind::MissingId);
}

}  // namespace
}  // namespace vorlin_scene::scene

// A scene's node list and a draw item's parts shared with copies on other threads: a copy keeps
// what it saw while the owner edits, and what a copy has let go is written in place only once its
// reads are ordered before the write. Also run under ThreadSanitizer.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "vorlin_scene/draw_item.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_scene::scene {
namespace {

using testing::make_node;

Scene page() {
    std::vector<Node> nodes{make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 500, 500})};
    for (NodeId id = 2; id < 40; ++id)
        nodes.push_back(make_node(id, 1, NodeKind::Rectangle, Rect{0, 0, 10, 10}, Affine::translate(double(id), 0)));
    return *Scene::from_nodes(nodes);
}

TEST(SceneSharing, ACopyOnAnotherThreadKeepsItsListAndWhatItLetGoIsWrittenSafely) {
    Scene owner = page();
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        const std::vector<Node> seen(owner.nodes().begin(), owner.nodes().end());
        std::atomic<bool> released{false};
        std::atomic<bool> kept_view{true};
        std::thread reader([copy = Scene(owner), &released, &kept_view, &seen]() mutable {
            for (int i = 0; i < 20; ++i)
                if (!std::ranges::equal(copy.nodes(), seen)) kept_view.store(false, std::memory_order_relaxed);
            copy = Scene();
            // Deliberately relaxed: only the shared count orders the reader's last reads before
            // the owner's writes below.
            released.store(true, std::memory_order_relaxed);
        });
        // While the reader may hold the list, a write copies it first.
        ASSERT_TRUE(owner.move_by(2 + round % 30, {1, 0}));
        while (!released.load(std::memory_order_relaxed)) std::this_thread::yield();
        // The reader has let go: the owner writes its list in place, by a move and by a splice.
        ASSERT_TRUE(owner.move_by(3 + round % 30, {0, 1}));
        ASSERT_TRUE(owner.remove_many(std::vector<NodeId>{owner.nodes().back().id()}));
        ASSERT_TRUE(owner.insert_node(make_node(owner.next_id(), 1, NodeKind::Ellipse, Rect{0, 0, 5, 5}).spec()));
        reader.join();
        EXPECT_TRUE(kept_view.load());
    }
}

TEST(SceneSharing, AnItemPartLetGoOnAnotherThreadIsWrittenSafely) {
    DrawItem owner;
    owner.id = 1;
    text::TextValue value;
    value.content = "shared";
    owner.text = DrawText{0, std::make_shared<const text::TextValue>(value), 10, {}, std::nullopt, nullptr};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const double width = owner.text->box_width;
        std::atomic<bool> released{false};
        std::atomic<bool> kept_view{true};
        std::thread reader([copy = owner, &released, &kept_view, width]() mutable {
            for (int i = 0; i < 20; ++i)
                if (copy.text->box_width != width) kept_view.store(false, std::memory_order_relaxed);
            copy = DrawItem();
            released.store(true, std::memory_order_relaxed);
        });
        while (!released.load(std::memory_order_relaxed)) std::this_thread::yield();
        owner.text.edit().box_width = width + 1;
        reader.join();
        EXPECT_TRUE(kept_view.load());
    }
}

}  // namespace
}  // namespace vorlin_scene::scene

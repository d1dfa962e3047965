// Draw items and image pixels shared across threads: eight threads copy the items of a plan,
// change their own copies and read the image's bytes while another thread keeps releasing and
// reloading them. Runs under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "vorlin_scene/draw_item.hpp"

namespace vorlin_scene::scene {
namespace {

using vorlin_foundation::pixels::Bytes;
using vorlin_foundation::pixels::ImagePixels;

constexpr std::uint32_t side = 16;

TEST(DrawItemThreads, CopiesAndPixelReadsRaceReleases) {
    // Each load gives bytes all of one value, a new value each time: a reader seeing mixed bytes
    // would have read a block while it was replaced.
    std::atomic<std::uint8_t> load_value{1};
    auto pixels = ImagePixels::unread(side, side, [&] {
        return std::make_shared<const std::vector<std::uint8_t>>(std::size_t{side} * side * 4,
                                                                 load_value.fetch_add(1));
    });
    ASSERT_TRUE(pixels);

    std::vector<DrawItem> plan(16);
    for (std::size_t i = 0; i < plan.size(); ++i) {
        DrawItem& item = plan[i];
        item.id = i + 1;
        item.vertices = SharedList<ScreenPoint>({{0, 0}, {1, 0}, {1, 1}});
        item.clips = SharedList<ClipQuad>({ClipQuad{}});
        item.paint = std::make_shared<const paints::PaintRecord>();
        text::TextValue value;
        value.content = "shared";
        item.text = DrawText{0, std::make_shared<const text::TextValue>(value), 10, {}, std::nullopt, nullptr};
        item.image = DrawImage{*pixels, image::ImageFill{}};
    }
    const std::vector<DrawItem>& shared_plan = plan;

    std::atomic<bool> stop{false};
    std::atomic<int> bad_reads{0};
    std::thread releaser([&] {
        for (int i = 0; i < 200; ++i) {
            (*pixels)->release();
            (void)(*pixels)->rgba();
        }
        stop = true;
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&, t] {
            std::vector<DrawItem> mine;
            int rounds = 0;
            while (!stop || rounds < 50) {
                ++rounds;
                for (const DrawItem& item : shared_plan) {
                    DrawItem copy = item;
                    copy.text.edit().box_width = t;  // a change of this copy only
                    const Bytes bytes = copy.image->pixels->rgba();
                    if (bytes->size() != std::size_t{side} * side * 4 ||
                        std::ranges::any_of(*bytes, [&](std::uint8_t b) { return b != bytes->front(); })) {
                        ++bad_reads;
                    }
                    mine.push_back(std::move(copy));
                }
                if (mine.size() > 256) mine.clear();  // copies dropped on this thread
            }
        });
    }
    releaser.join();
    for (auto& r : readers) r.join();
    EXPECT_EQ(bad_reads.load(), 0);
    for (const DrawItem& item : plan) EXPECT_EQ(item.text->box_width, 10.0);  // the originals never changed
}

}  // namespace
}  // namespace vorlin_scene::scene

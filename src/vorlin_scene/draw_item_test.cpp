#include "vorlin_scene/draw_item.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace vorlin_scene::scene {
namespace {

std::shared_ptr<const text::TextValue> text_value(const char* content) {
    text::TextValue v;
    v.content = content;
    return std::make_shared<const text::TextValue>(v);
}

DrawItem full_item() {
    DrawItem item;
    item.id = 7;
    item.min = {1.5f, 2.0f};
    item.max = {30.0f, 40.0f};
    item.color = 0xFF00'80FFu;
    item.vertices = SharedList<ScreenPoint>({{1.5f, 2.0f}, {30.0f, 2.0f}, {30.0f, 40.0f}});
    item.kind = node::NodeKind::Text(3);
    item.style.corner_radius = 4.0f;
    item.local_bounds = Rect{0, 0, 10, 20};
    item.to_screen = Affine{2, 0, 1.5, 0, 2, 2};
    item.clips = SharedList<ClipQuad>({ClipQuad{{Point{0, 0}, Point{9, 0}, Point{9, 9}, Point{0, 9}}}});
    item.rounded_clips = SharedList<RoundedClip>({RoundedClip{Rect{0, 0, 9, 9}, {1, 2, 3, 4}, Affine{}}});
    item.visual_min = {0.5f, 1.0f};
    item.visual_max = {31.0f, 41.0f};
    item.text = DrawText{3, text_value("story"), 10.0, Affine{2, 0, 1.5, 0, 2, 2}, std::nullopt, nullptr};
    image::ImageFill fill;
    fill.size = {16, 8};
    item.image = DrawImage{nullptr, fill};
    paints::PaintRecord record;
    record.background_blur = 3.0f;
    item.paint = std::make_shared<const paints::PaintRecord>(record);
    path::PathValue value;
    value.points = {path::PathPoint{{0, 0}, {0, 0}, {0, 0}, false}, path::PathPoint{{5, 5}, {5, 5}, {5, 5}, false}};
    item.path = path::DrawPath{std::make_shared<const path::PathValue>(value), {1, 1}, {0, 0}};
    return item;
}

// Every field, changed alone, makes the item unequal and its debug text different: equality and
// the text cover all of them.
TEST(DrawItem, EqualityAndDebugTextCoverEveryField) {
    struct Change {
        const char* field;
        std::function<void(DrawItem&)> apply;
    };
    const std::vector<Change> changes = {
        {"id", [](DrawItem& i) { i.id = 8; }},
        {"min", [](DrawItem& i) { i.min.y = 2.5f; }},
        {"max", [](DrawItem& i) { i.max.x = 31.0f; }},
        {"color", [](DrawItem& i) { i.color = 0xFF00'80FEu; }},
        {"vertices", [](DrawItem& i) { i.vertices = SharedList<ScreenPoint>({{1.5f, 2.0f}}); }},
        {"kind", [](DrawItem& i) { i.kind = node::NodeKind::Text(4); }},
        {"style", [](DrawItem& i) { i.style.corner_radius = 5.0f; }},
        {"local_bounds", [](DrawItem& i) { i.local_bounds.max_y = 21; }},
        {"to_screen", [](DrawItem& i) { i.to_screen.ty = 3; }},
        {"clips", [](DrawItem& i) { i.clips = {}; }},
        {"rounded_clips",
         [](DrawItem& i) { i.rounded_clips = SharedList<RoundedClip>({RoundedClip{Rect{0, 0, 9, 9}, {1, 2, 3, 5}, Affine{}}}); }},
        {"visual_min", [](DrawItem& i) { i.visual_min.x = 0.25f; }},
        {"visual_max", [](DrawItem& i) { i.visual_max.y = 42.0f; }},
        {"text value", [](DrawItem& i) { i.text.edit().value = text_value("other"); }},
        {"text box width", [](DrawItem& i) { i.text.edit().box_width = 11.0; }},
        {"text clip", [](DrawItem& i) { i.text.edit().clip = ScreenRect{0, 0, 5, 5}; }},
        {"text layout", [](DrawItem& i) { i.text.edit().layout = std::make_shared<const vorlin_text::layout::TextLayout>(); }},
        {"no text", [](DrawItem& i) { i.text.reset(); }},
        {"image pixels", [](DrawItem& i) {
             i.image.edit().pixels = *vorlin_foundation::pixels::ImagePixels::from_rgba(1, 1, std::vector<std::uint8_t>(4));
         }},
        {"image fill", [](DrawItem& i) { i.image.edit().fill.opacity = 0.5f; }},
        {"paint", [](DrawItem& i) { i.paint = std::make_shared<const paints::PaintRecord>(); }},
        {"path placement", [](DrawItem& i) { i.path.edit().offset = {1, 0}; }},
        {"no path", [](DrawItem& i) { i.path.reset(); }},
    };
    const DrawItem base = full_item();
    const std::string base_text = base.debug_string();
    EXPECT_EQ(full_item(), base);  // equal content in other records is equal
    EXPECT_EQ(full_item().debug_string(), base_text);
    for (const Change& c : changes) {
        SCOPED_TRACE(c.field);
        DrawItem changed = base;
        c.apply(changed);
        EXPECT_NE(changed, base);
        EXPECT_NE(changed.debug_string(), base_text);
    }
}

TEST(DrawItem, CopiesShareRecordsAndChangeOnlyTheirOwn) {
    const DrawItem original = full_item();
    DrawItem copy = original;
    EXPECT_TRUE(copy.vertices.same_list(original.vertices));
    EXPECT_EQ(copy.text.get(), original.text.get());
    copy.text.edit().layout = std::make_shared<const vorlin_text::layout::TextLayout>();
    EXPECT_NE(copy.text.get(), original.text.get());
    EXPECT_EQ(original.text->layout, nullptr);  // the original keeps its part
    EXPECT_EQ(copy.text->value, original.text->value);
}

TEST(DrawItem, TextClipHasThreeStates) {
    DrawItem item = full_item();
    EXPECT_EQ(item.text_clip(), TextClip(Unclipped{}));
    EXPECT_EQ(item.text_color(), item.color);
    item.text.edit().clip = ScreenRect{1, 2, 3, 4};
    EXPECT_EQ(item.text_clip(), TextClip(ScreenRect{1, 2, 3, 4}));
    item.text.reset();
    EXPECT_EQ(item.text_clip(), TextClip(NoText{}));
    EXPECT_EQ(item.text_color(), std::nullopt);
}

}  // namespace
}  // namespace vorlin_scene::scene

#include "vorlin_shell/text.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "vorlin_shell/text_testing.hpp"

namespace vorlin_shell::model::text {
namespace {

using namespace testing;
using vorlin_scene::image::ImageFill;
using vorlin_scene::image::ImageKey;
using vorlin_scene::image::ImageScale;
using vorlin_scene::paints::WrapAround;

// A text at the page's top level beside two rectangles that carry a wrap setting.
Page wrapped_page(Affine text_transform = Affine::translate(0, 0)) {
    Page p;
    p.text(10, std::nullopt, value("Hello world", TextSizing::Fixed), rect(0, 0, 200, 100), text_transform);
    p.shape(11, std::nullopt, NodeKind::Rectangle, rect(50, 20, 80, 60), Affine::identity(), p.painted(wrapping(5)));
    return p;
}

TEST(KeptLayouts, SameTextBoxAndExclusionsGiveTheSameSharedLayout) {
    auto shaper = std::make_shared<TestShaper>();
    Model m = text_model(wrapped_page(), shaper);
    auto first = m.lay_out_text(10);
    ASSERT_TRUE(first) << first.error();
    const auto shaped = shaper->requests().size();
    auto second = m.lay_out_text(10);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->second.get(), second->second.get());
    EXPECT_EQ(shaper->requests().size(), shaped);
}

TEST(KeptLayouts, AnotherValueUnderTheSameKeyIsLaidOutAnew) {
    auto shaper = std::make_shared<TestShaper>();
    Kept kept;
    const TextServices services{"Sans", shaper, nullptr};
    const auto a = std::make_shared<const TextValue>(value("same"));
    const auto b = std::make_shared<const TextValue>(value("same"));  // equal content, another instance
    auto first = cached_layout(kept, &services, 1, 7, a, 100, 20, Shown::AsPlaced, {});
    ASSERT_TRUE(first);
    auto again = cached_layout(kept, &services, 1, 7, a, 100, 20, Shown::AsPlaced, {});
    EXPECT_EQ(first->second.get(), again->second.get());
    auto replaced = cached_layout(kept, &services, 1, 7, b, 100, 20, Shown::AsPlaced, {});
    ASSERT_TRUE(replaced);
    EXPECT_NE(first->second.get(), replaced->second.get());
    EXPECT_EQ(kept.layouts.size(), 1u);
    // Two texts of equal content under other ids are kept apart.
    auto other = cached_layout(kept, &services, 1, 8, b, 100, 20, Shown::AsPlaced, {});
    ASSERT_TRUE(other);
    EXPECT_EQ(kept.layouts.size(), 2u);
}

TEST(KeptLayouts, EmptyWholesaleAtTheirBound) {
    struct Case {
        std::size_t records;
        std::size_t bound;
    };
    const Case cases[] = {{0, 4096}, {100, 4096}, {3000, 6000}};
    const auto v = std::make_shared<const TextValue>(value("x"));
    const auto layout = std::make_shared<const vorlin_text::layout::TextLayout>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        Kept kept;
        for (std::size_t i = 0; i < c.bound; ++i) {
            keep_layout(kept, c.records, LayoutKey{i, 0, 0, Shown::AsPlaced, 0}, v, TextSizing::Fixed, layout);
        }
        EXPECT_EQ(kept.layouts.size(), c.bound);
        // Storing again under a kept key at the bound empties too: no partial eviction.
        keep_layout(kept, c.records, LayoutKey{c.bound, 0, 0, Shown::AsPlaced, 0}, v, TextSizing::Fixed, layout);
        EXPECT_EQ(kept.layouts.size(), 1u);
    }
}

TEST(KeptLayouts, MemoEmptiesAtItsBound) {
    struct Case {
        std::size_t records;
        std::size_t bound;
    };
    const Case cases[] = {{0, 4096}, {5000, 5000}};
    auto shaper = std::make_shared<TestShaper>();
    const TextServices services{"Sans", shaper, nullptr};
    const auto v = std::make_shared<const TextValue>(value("x"));
    const auto layout = std::make_shared<const vorlin_text::layout::TextLayout>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        Kept kept;
        for (std::size_t i = 0; i + 1 < c.bound; ++i) remember_measure(*kept.memo, i + 100000, v, {}, layout);
        ASSERT_TRUE(cached_layout(kept, &services, c.records, 1, v, 50, 20, Shown::AsPlaced, {}));
        EXPECT_EQ(kept.memo->entries.size(), c.bound);  // one below the bound, then this text
        ASSERT_TRUE(cached_layout(kept, &services, c.records, 2, v, 50, 20, Shown::AsPlaced, {}));
        EXPECT_EQ(kept.memo->entries.size(), 1u);
    }
}

TEST(KeptLayouts, MemoKeepsTwoAnswersNewestFirstForOneValue) {
    MeasureMemo memo;
    const auto v = std::make_shared<const TextValue>(value("x"));
    const auto w = std::make_shared<const TextValue>(value("x"));
    const auto layout = std::make_shared<const vorlin_text::layout::TextLayout>();
    const MeasureRequest r1{1, 0, 0, 0}, r2{2, 0, 0, 0}, r3{3, 0, 0, 0};
    remember_measure(memo, 1, v, r1, layout);
    remember_measure(memo, 1, v, r2, layout);
    remember_measure(memo, 1, v, r1, layout);
    ASSERT_EQ(memo.entries[1].layouts.size(), 2u);
    EXPECT_EQ(memo.entries[1].layouts[0].first, r1);
    EXPECT_EQ(memo.entries[1].layouts[1].first, r2);
    remember_measure(memo, 1, v, r3, layout);
    EXPECT_EQ(memo.entries[1].layouts[1].first, r1);
    remember_measure(memo, 1, w, r2, layout);  // another instance starts afresh
    ASSERT_EQ(memo.entries[1].layouts.size(), 1u);
    EXPECT_EQ(memo.entries[1].value, w);
}

TEST(KeptLayouts, Messages) {
    Page p = wrapped_page();
    p.shape(20, std::nullopt, NodeKind::Rectangle, rect(0, 300, 10, 310));
    Model with = text_model(p);
    Model without = text_model(p, nullptr);
    struct Case {
        const char* name;
        const Model* model;
        NodeId id;
        const char* message;
    };
    const Case cases[] = {
        {"no services", &without, 10, "Text layout is unavailable in this host"},
        {"missing node", &with, 99, "Unknown node"},
        {"rectangle", &with, 20, "Not a text layer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto laid = c.model->lay_out_text(c.id);
        ASSERT_FALSE(laid);
        EXPECT_EQ(laid.error(), c.message);
    }
    // Asked of a node that does not exist, every_line_layout answers as for a layer without text.
    EXPECT_EQ(with.every_line_layout(99).error(), "Not a text layer");
    EXPECT_EQ(with.every_line_layout(20).error(), "Not a text layer");
    EXPECT_EQ(without.every_line_layout(10).error(), "Text layout is unavailable in this host");
    EXPECT_TRUE(with.every_line_layout(10));
}

TEST(KeptLayouts, ContinuationBoxReportsFixed) {
    Page p;
    p.text(1, std::nullopt, value("First box of a story that goes on", TextSizing::AutoWidth), rect(0, 0, 40, 24));
    p.text(2, std::nullopt, value("rest", TextSizing::AutoWidth), rect(0, 100, 40, 124), Affine::identity(),
           p.painted(continuing(1)));
    Model m = text_model(p);
    auto first = m.lay_out_text(1);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->first, TextSizing::Fixed);
    // The last box is laid out as placed: its AutoWidth box does not match its text, so Fixed too,
    // but through the ordinary path; a box of the right size keeps AutoWidth.
    auto stories = m.story_layouts(1);
    ASSERT_EQ(stories.size(), 2u);
    EXPECT_EQ(stories[0].box, 1u);
    EXPECT_EQ(stories[0].start, 0u);
    EXPECT_EQ(stories[1].box, 2u);
    EXPECT_EQ(stories[1].start, std::string("First box of a story that goes on").size() - 4);
}

TEST(KeptLayouts, EmptyExclusionsFingerprintToZero) {
    EXPECT_EQ(exclusions_fingerprint({}), 0u);
    const Exclusion a{{0, 0, 10, 10}, nullptr, vorlin_text::layout::ExclusionSide::Auto};
    const Exclusion b{{0, 0, 10, 11}, nullptr, vorlin_text::layout::ExclusionSide::Auto};
    EXPECT_NE(exclusions_fingerprint(std::span(&a, 1)), 0u);
    EXPECT_NE(exclusions_fingerprint(std::span(&a, 1)), exclusions_fingerprint(std::span(&b, 1)));
    EXPECT_EQ(exclusions_fingerprint(std::span(&a, 1)), exclusions_fingerprint(std::span(&a, 1)));
}

TEST(KeptLayouts, EditedLayerIsLaidOutUnderItsOwnSizing) {
    Page p;
    // An AutoWidth text whose stored box is too narrow: as placed it wraps (Fixed); while edited
    // its box follows the text on one line.
    p.text(1, std::nullopt, value("one two three four", TextSizing::AutoWidth), rect(0, 0, 30, 12));
    Model m = text_model(p);
    auto placed = m.lay_out_text(1);
    ASSERT_TRUE(placed);
    EXPECT_GT(placed->second->lines.size(), 1u);
    ASSERT_TRUE(m.begin_text_edit(1, std::nullopt));
    auto edited = m.lay_out_text(1);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->first, TextSizing::AutoWidth);
    EXPECT_EQ(edited->second->lines.size(), 1u);
}

// A shaper that asks the model for another layout while it shapes: the re-entry that would wait
// for itself under the kept-layouts lock.
class ReenteringShaper final : public vorlin_text::shaping::TextShaper {
public:
    const Model* model = nullptr;
    vorlin_text::shaping::TextResult<vorlin_text::shaping::ShapedText> shape(
        const vorlin_text::shaping::ShapeRequest& request) const override {
        if (model) (void)model->lay_out_text(2);
        return TestShaper().shape(request);
    }
};

TEST(KeptLayoutsDeathTest, AskingAgainWhileLayingOutStopsInsteadOfWaiting) {
    Page p;
    p.text(1, std::nullopt, value("one"), rect(0, 0, 15, 10));
    p.text(2, std::nullopt, value("two"), rect(0, 50, 15, 60));
    EXPECT_DEATH(
        {
            auto shaper = std::make_shared<ReenteringShaper>();
            Model m = text_model(p, nullptr);
            m.set_text_services(TextServices{"Sans", shaper, nullptr});
            shaper->model = &m;
            (void)m.lay_out_text(1);
        },
        "the kept text layouts were asked again while laying out");
}

// ---- Exclusions ------------------------------------------------------------------------------------

TEST(Exclusions, BoxOfAWrappingSiblingGrownByItsOffsetInTheTextsFrame) {
    Model m = text_model(wrapped_page(Affine::translate(10, 5)));
    const auto list = m.text_exclusions(10);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].rect, (vorlin_text::layout::ExclusionRect{50 - 5 - 10, 20 - 5 - 5, 80 + 5 - 10, 60 + 5 - 5}));
    EXPECT_EQ(list[0].shape, nullptr);
    EXPECT_TRUE(m.text_exclusions(999).empty());
}

TEST(Exclusions, TransformsOfTheText) {
    struct Case {
        const char* name;
        Affine transform;
        bool gets;
    };
    const Case cases[] = {
        {"upright", Affine::translate(0, 0), true},
        {"rotated", Affine::rotate(0.3), false},
        {"skewed", Affine{1, 0.2, 0, 0, 1, 0}, false},
        {"mirrored horizontally", Affine{-1, 0, 200, 0, 1, 0}, false},
        {"flipped vertically", Affine{1, 0, 0, 0, -1, 100}, true},
        {"scaled", Affine::scale(2, 3), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model m = text_model(wrapped_page(c.transform));
        EXPECT_EQ(m.text_exclusions(10).size(), c.gets ? 1u : 0u);
    }
}

TEST(Exclusions, OnlySiblingsThatWrapImposeAnything) {
    Page p = wrapped_page();
    p.shape(12, std::nullopt, NodeKind::Rectangle, rect(100, 0, 120, 10), Affine::identity(),
            p.painted(wrapping(), vorlin_scene::scene::testing::hidden()));
    p.shape(13, std::nullopt, NodeKind::Rectangle, rect(100, 20, 120, 30));              // no paint record
    p.shape(14, std::nullopt, NodeKind::Rectangle, rect(100, 40, 120, 50), Affine::identity(),
            p.painted(PaintRecord{}));                                                   // record without wrap
    p.shape(15, std::nullopt, NodeKind::Frame, rect(300, 0, 400, 100));
    p.shape(16, 15, NodeKind::Rectangle, rect(0, 0, 10, 10), Affine::identity(), p.painted(wrapping()));
    p.text(17, 15, value("inside"), rect(20, 0, 90, 20));
    Model m = text_model(p);
    // The top-level text flows only around the top-level rectangle 11; the text in the frame only
    // around the frame's child 16.
    const auto top = m.text_exclusions(10);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].rect.left, 50 - 5);
    const auto inner = m.text_exclusions(17);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].rect, (vorlin_text::layout::ExclusionRect{-20, 0, -10, 10}));
}

TEST(Exclusions, ManyQuestionsBuildTheParentsIndexAndAnswerAlike) {
    Page p = wrapped_page();
    p.shape(30, std::nullopt, NodeKind::Frame, rect(300, 0, 400, 100));
    for (NodeId id = 31; id < 40; ++id) p.text(id, 30, value("t"), rect(0, 0, 20, 20));
    Model m = text_model(p);
    for (int round = 0; round < 4; ++round) {
        EXPECT_EQ(m.text_exclusions(10).size(), 1u);
        for (NodeId id = 31; id < 40; ++id) EXPECT_TRUE(m.text_exclusions(id).empty());
    }
    ASSERT_NE(m.text_state.kept->wrap_parents, nullptr);
    EXPECT_TRUE(m.text_state.kept->wrap_parents->contains(std::nullopt));
    EXPECT_FALSE(m.text_state.kept->wrap_parents->contains(NodeId{30}));
}

TEST(Exclusions, OutlinesOfPicturesAndShapes) {
    const ImageKey key{};
    // A 10 x 10 picture whose left half is opaque.
    std::vector<std::uint8_t> rgba(10 * 10 * 4, 0);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 5; ++x) rgba[(y * 10 + x) * 4 + 3] = 255;
    }
    auto pixels = vorlin_foundation::pixels::ImagePixels::from_rgba(10, 10, rgba);
    ASSERT_TRUE(pixels);
    auto services = inert_services();
    services.picture_pixels = [pixels = *pixels](const ImageKey&) { return std::optional(pixels); };
    struct Case {
        const char* name;
        ImageScale scale;
        double right;  // of the exclusion, in the text's frame
    };
    const Case cases[] = {
        {"stretched picture: its opaque half", ImageScale::Crop, 150 + 50 + 2},
        {"tiled picture: the fill outline", ImageScale::Tile, 250 + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page p;
        p.text(1, std::nullopt, value("text", TextSizing::Fixed), rect(0, 0, 100, 100));
        auto props = p.painted(wrapping(2, WrapAround::Outline));
        ImageFill fill;
        fill.image = key;
        fill.size = {10, 10};
        fill.scale = c.scale;
        props.image = fill;
        p.shape(2, std::nullopt, NodeKind::Rectangle, rect(100, 0, 200, 100), Affine::translate(50, 0), props);
        Model m = text_model(p, std::make_shared<TestShaper>(), services);
        const auto list = m.text_exclusions(1);
        ASSERT_EQ(list.size(), 1u);
        ASSERT_NE(list[0].shape, nullptr);
        EXPECT_NEAR(list[0].rect.right, c.right, 1e-9);
        EXPECT_NEAR(list[0].rect.left, 150 - 2, 1e-9);
    }
}

TEST(Exclusions, EllipseOutlineGivesAShape) {
    Page p;
    p.text(1, std::nullopt, value("text", TextSizing::Fixed), rect(0, 0, 100, 100));
    p.shape(2, std::nullopt, NodeKind::Ellipse, rect(0, 0, 40, 40), Affine::translate(20, 20),
            p.painted(wrapping(0, WrapAround::Outline)));
    Model m = text_model(p);
    const auto list = m.text_exclusions(1);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_NE(list[0].shape, nullptr);
    EXPECT_NEAR(list[0].rect.left, 20, 0.5);
    EXPECT_NEAR(list[0].rect.right, 60, 0.5);
    // The text flows around it: its layout is kept under the exclusions' fingerprint.
    auto laid = m.lay_out_text(1);
    ASSERT_TRUE(laid) << laid.error();
}

// ---- Writing whole values -----------------------------------------------------------------------------

TEST(ReplaceTextValues, OneStepForEveryChangedLayerOrNothing) {
    Page p;
    p.text(1, std::nullopt, value("one"), rect(0, 0, 15, 10));
    p.text(2, std::nullopt, value("two"), rect(0, 50, 15, 60));
    p.shape(3, std::nullopt, NodeKind::Rectangle, rect(0, 100, 10, 110));
    Model m = text_model(p);
    const auto steps = m.editor.undo_stack().size();
    const TextReplacement same[] = {{1, value("one"), {}}};
    EXPECT_EQ(m.replace_text_values(same), false);
    EXPECT_EQ(m.editor.undo_stack().size(), steps);
    // A missing layer fails the whole edit before anything is written.
    const TextReplacement missing[] = {{1, value("new"), {}}, {99, value("new"), {}}};
    EXPECT_EQ(m.replace_text_values(missing).error(),
              vorlin_foundation::Error(vorlin_foundation::ErrorKind::MissingId).to_string());
    EXPECT_EQ(m.scene.node_text(1)->content, "one");
    // Two layers take the value, each fitted to it; a layer without text is passed over.
    const TextReplacement both[] = {{1, value("longer text"), {}}, {3, value("x"), {}}, {2, value("longer text"), {}}};
    EXPECT_EQ(m.replace_text_values(both), true);
    EXPECT_EQ(m.editor.undo_stack().size(), steps + 1);
    EXPECT_EQ(m.scene.node_text(1)->content, "longer text");
    EXPECT_EQ(m.scene.node_text(2)->content, "longer text");
    EXPECT_EQ(m.scene.find(1)->local_bounds().width(), 55.0);
    EXPECT_EQ(m.scene.find(2)->local_bounds().min_y, 50.0);
    m.undo_move();
    EXPECT_EQ(m.scene.node_text(1)->content, "one");
    EXPECT_EQ(m.scene.node_text(2)->content, "two");
}

TEST(Delete, TheSelectionAsOneStep) {
    Page p;
    p.shape(3, std::nullopt, NodeKind::Rectangle, rect(0, 100, 10, 110));
    Model m = text_model(p);
    ASSERT_TRUE(m.delete_());  // nothing selected: nothing happens
    ASSERT_TRUE(m.editor.select(m.scene, std::vector<NodeId>{3}));
    ASSERT_TRUE(m.delete_());
    EXPECT_EQ(m.scene.find(3), nullptr);
    EXPECT_EQ(m.editor.undo_stack().size(), 1u);
}

// ---- Helpers that keep nothing ------------------------------------------------------------------------

TEST(TransformedBounds, CornersAndErrors) {
    auto corners = transformed_bounds(Affine::translate(10, 20), rect(0, 0, 5, 6));
    ASSERT_TRUE(corners);
    EXPECT_EQ((*corners)[0], (Point{10, 20}));
    EXPECT_EQ((*corners)[1], (Point{15, 20}));
    EXPECT_EQ((*corners)[2], (Point{15, 26}));
    EXPECT_EQ((*corners)[3], (Point{10, 26}));
    EXPECT_EQ(transformed_bounds(Affine{NAN, 0, 0, 0, 1, 0}, rect(0, 0, 1, 1)).error().kind(),
              vorlin_foundation::ErrorKind::NonFinite);
    EXPECT_EQ(transformed_bounds(Affine::scale(1e7, 1), rect(0, 0, 1e6, 1)).error().kind(),
              vorlin_foundation::ErrorKind::CoordinateRange);
}

TEST(FitTextBox, BySizing) {
    TestShaper shaper;
    shaper.default_unit = 0.602;  // ten characters at size 10 measure 60.2
    struct Case {
        const char* name;
        TextSizing sizing;
        vorlin_text::style::TextAlign align;
        bool fractional;
        Rect from;
        Rect to;
    };
    using vorlin_text::style::TextAlign;
    const Case cases[] = {
        {"auto width, centred", TextSizing::AutoWidth, TextAlign::Center, false, rect(0, 0, 100, 5), rect(19.5, 0, 80.5, 10)},
        {"auto width, left", TextSizing::AutoWidth, TextAlign::Left, false, rect(0, 0, 100, 5), rect(0, 0, 61, 10)},
        {"auto width, right", TextSizing::AutoWidth, TextAlign::Right, false, rect(0, 0, 100, 5), rect(39, 0, 100, 10)},
        {"exact sizes", TextSizing::AutoWidth, TextAlign::Left, true, rect(0, 0, 100, 5), rect(0, 0, 60.2, 10)},
        {"auto height keeps x and y", TextSizing::AutoHeight, TextAlign::Left, false, rect(3, 4, 103, 5), rect(3, 4, 103, 14)},
        {"fixed keeps the box", TextSizing::Fixed, TextAlign::Left, false, rect(3, 4, 103, 5), rect(3, 4, 103, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextValue v = value("abcdefghij", c.sizing);
        v.style.align = c.align;
        v.style.fractional = c.fractional;
        auto fitted = fit_text_box(v, c.sizing, c.from, {}, shaper);
        ASSERT_TRUE(fitted) << fitted.error();
        EXPECT_NEAR(fitted->min_x, c.to.min_x, 1e-9);
        EXPECT_NEAR(fitted->min_y, c.to.min_y, 1e-9);
        EXPECT_NEAR(fitted->max_x, c.to.max_x, 1e-9);
        EXPECT_NEAR(fitted->max_y, c.to.max_y, 1e-9);
    }
    auto far = fit_text_box(value("a"), TextSizing::AutoWidth, Rect{0, 2e12, 10, 2e12}, {}, shaper);
    ASSERT_FALSE(far);
    EXPECT_EQ(far.error(), vorlin_foundation::Error(vorlin_foundation::ErrorKind::CoordinateRange).to_string());
}

TEST(Measurer, FirstBaselineWithAndWithoutMemo) {
    Page p;
    p.text(1, std::nullopt, value("baseline", TextSizing::AutoWidth), rect(0, 0, 40, 10));
    p.shape(2, std::nullopt, NodeKind::Rectangle, rect(0, 0, 10, 10));
    const Scene scene = p.build();
    auto shaper = std::make_shared<TestShaper>();
    auto memo = std::make_shared<MeasureMemo>();
    Measurer plain(shaper);
    Measurer memoised(shaper, memo);
    const auto a = plain.first(scene, 1);
    const auto b = memoised.first(scene, 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(memo->entries.size(), 1u);
    const auto asked = shaper->requests().size();
    EXPECT_EQ(memoised.first(scene, 1), b);
    EXPECT_EQ(shaper->requests().size(), asked);  // answered from the memo
    EXPECT_FALSE(plain.first(scene, 2));
    EXPECT_FALSE(plain.first(scene, 99));
}

TEST(LayOutValue, SearchFollowsTheSizing) {
    TestShaper shaper;
    auto unwrapped = lay_out_value(shaper, value("one two three"), 10, 10, true, {});
    ASSERT_TRUE(unwrapped);
    EXPECT_EQ(unwrapped->first, TextSizing::AutoWidth);
    EXPECT_EQ(unwrapped->second->lines.size(), 1u);
    auto placed = lay_out_value(shaper, value("one two three"), 10, 10, false, {});
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->first, TextSizing::Fixed);
    TextStyle failing;
    failing.family = "Failing";
    auto broken = lay_out_value(shaper, *TextValue::create("x", failing, {}), 10, 10, true, {});
    EXPECT_FALSE(broken);
}

}  // namespace
}  // namespace vorlin_shell::model::text

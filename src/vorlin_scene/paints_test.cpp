#include "vorlin_scene/paints.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

namespace vorlin_scene::paints {
namespace {

using vorlin_foundation::ErrorKind;
using vorlin_paint::gradient::GradientStop;

constexpr float nanf = std::numeric_limits<float>::quiet_NaN();
constexpr float inff = std::numeric_limits<float>::infinity();

template <class T>
std::optional<ErrorKind> error_of(const Result<T>& r) {
    if (r) return std::nullopt;
    return r.error().kind();
}

Gradient two_stop_gradient() {
    Gradient g;
    g.kind = vorlin_paint::gradient::GradientKind::Radial;
    g.stops = {GradientStop{0.8f, {255, 0, 0, 255}}, GradientStop{0.2f, {0, 0, 255, 128}}};
    return g;
}

Paint gradient_paint() {
    Paint p;
    p.kind = two_stop_gradient();
    return p;
}

Paint image_paint() {
    ImageFill fill;
    fill.image.bytes[0] = 7;
    fill.size = {640, 480};
    fill.opacity = 0.25f;
    Paint p;
    p.kind = fill;
    p.opacity = 0.25f;
    return p;
}

DropShadow shadow(float x, float y, float blur = 0, float spread = 0) {
    DropShadow s;
    s.offset = {x, y};
    s.blur = blur;
    s.spread = spread;
    return s;
}

TEST(StrokeNames, ParseIsExactCaseSensitiveAndUntrimmed) {
    struct CapCase {
        const char* text;
        std::optional<StrokeCap> cap;
    };
    const CapCase caps[] = {
        {"none", StrokeCap::None}, {"round", StrokeCap::Round}, {"square", StrokeCap::Square},
        {"None", std::nullopt},    {" round", std::nullopt},    {"square ", std::nullopt},
        {"butt", std::nullopt},    {"", std::nullopt},
    };
    for (const auto& c : caps) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrokeCap::parse(c.text), c.cap);
        if (c.cap) {
            EXPECT_EQ(c.cap->name(), c.text);
        }
    }
    struct JoinCase {
        const char* text;
        std::optional<StrokeJoin> join;
    };
    const JoinCase joins[] = {
        {"miter", StrokeJoin::Miter}, {"bevel", StrokeJoin::Bevel}, {"round", StrokeJoin::Round},
        {"Miter", std::nullopt},      {"mitre", std::nullopt},      {"round\n", std::nullopt},
    };
    for (const auto& c : joins) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrokeJoin::parse(c.text), c.join);
        if (c.join) {
            EXPECT_EQ(c.join->name(), c.text);
        }
    }
    EXPECT_EQ(StrokeCap(StrokeCap::Square).code(), 2);
    EXPECT_EQ(StrokeJoin(StrokeJoin::Round).code(), 2);
    EXPECT_EQ(StrokeCap::from_code(3), std::nullopt);
    EXPECT_EQ(StrokeJoin::from_code(1), StrokeJoin::Bevel);
}

TEST(LayerBlendNames, ParseNormalisesThenMatchesPassThroughOrAMode) {
    struct Case {
        const char* text;
        std::optional<LayerBlend> blend;
    };
    const Case cases[] = {
        {"pass-through", LayerBlend::PassThrough},
        {"Pass Through", LayerBlend::PassThrough},
        {"  PASS_THROUGH\t", LayerBlend::PassThrough},
        {"\u00A0pass-through\u3000", LayerBlend::PassThrough},
        {"normal", LayerBlend(BlendMode::Normal)},
        {" Linear_Burn ", LayerBlend(BlendMode::LinearBurn)},
        {"color dodge", LayerBlend(BlendMode::ColorDodge)},
        {"LUMINOSITY", LayerBlend(BlendMode::Luminosity)},
        {"passthrough", std::nullopt},
        {"pass--through", std::nullopt},
        {"", std::nullopt},
        {"\xff", std::nullopt},
        // Overlong forms of a space and a tab are malformed, not white space to trim.
        {"\xC0\xA0normal", std::nullopt},
        {"normal\xE0\x80\x89", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LayerBlend::parse(c.text), c.blend);
    }
    EXPECT_TRUE(LayerBlend().is_pass_through());
    EXPECT_EQ(LayerBlend().byte(), 255);
    EXPECT_EQ(LayerBlend::PassThrough.mode(), std::nullopt);
    EXPECT_EQ(LayerBlend(BlendMode::Screen).mode(), BlendMode::Screen);
    EXPECT_EQ(LayerBlend::from_byte(255), LayerBlend::PassThrough);
    EXPECT_EQ(LayerBlend::from_byte(17), LayerBlend(BlendMode::Luminosity));
    EXPECT_EQ(LayerBlend::from_byte(18), std::nullopt);
    EXPECT_EQ(LayerBlend::from_byte(254), std::nullopt);
    EXPECT_EQ(LayerBlend::PassThrough.name(), "pass-through");
    EXPECT_EQ(LayerBlend(BlendMode::HardLight).debug_string(), "HardLight");
}

TEST(PaintRecordIdentity, EveryMemberCountsInEqualityDefaultnessAndDebugText) {
    struct Case {
        const char* name;
        std::function<void(PaintRecord&)> change;
    };
    const std::vector<Case> cases = {
        {"fill", [](PaintRecord& r) { r.fills.push_back(Paint::solid(1, 2, 3)); }},
        {"fill visibility", [](PaintRecord& r) { r.fills = {Paint::solid(1, 2, 3)}; r.fills[0].visible = false; }},
        {"stroke", [](PaintRecord& r) { r.strokes.push_back(gradient_paint()); }},
        {"dash", [](PaintRecord& r) { r.stroke.dash = StrokeDash{4, 2}; }},
        {"sides", [](PaintRecord& r) { r.stroke.sides = StrokeSides{1, 2, 3, 4}; }},
        {"cap", [](PaintRecord& r) { r.stroke.cap = StrokeCap::Round; }},
        {"join", [](PaintRecord& r) { r.stroke.join = StrokeJoin::Bevel; }},
        {"layer opacity", [](PaintRecord& r) { r.layer.opacity = 0.5f; }},
        {"layer blend normal", [](PaintRecord& r) { r.layer.blend = BlendMode::Normal; }},
        {"inner shadow", [](PaintRecord& r) { r.inner_shadow = shadow(1, 1); }},
        {"background blur", [](PaintRecord& r) { r.background_blur = 0.0f; }},
        {"corners", [](PaintRecord& r) { r.corners = CornerRadii{}; }},
        {"drop shadows", [](PaintRecord& r) { r.drop_shadows.push_back(shadow(0, 2)); }},
        {"inner shadows", [](PaintRecord& r) { r.inner_shadows.push_back(shadow(0, 2)); }},
        {"wrap", [](PaintRecord& r) { r.wrap = TextWrap{}; }},
        {"continues", [](PaintRecord& r) { r.continues = 12; }},
    };
    const PaintRecord base;
    EXPECT_TRUE(base.is_default());
    EXPECT_EQ(base.layer.opacity, 1.0f);
    EXPECT_TRUE(base.layer.blend.is_pass_through());
    const std::string text = base.debug_string();
    std::vector<std::string> texts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaintRecord changed;
        c.change(changed);
        EXPECT_FALSE(changed.is_default());
        EXPECT_NE(changed, base);
        EXPECT_EQ(changed, PaintRecord(changed));  // a copy is equal and prints alike
        EXPECT_EQ(changed.debug_string(), PaintRecord(changed).debug_string());
        texts.push_back(changed.debug_string());
    }
    // Every change prints differently from the default and from every other change.
    texts.push_back(text);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end());
}

TEST(PaintRecordIdentity, SharedRecordsCompareByIdentityFirst) {
    PaintRecord odd;
    odd.layer.opacity = nanf;  // unequal to itself by value
    auto a = std::make_shared<const PaintRecord>(odd);
    EXPECT_TRUE(equal_records(a, a));
    EXPECT_FALSE(equal_records(a, std::make_shared<const PaintRecord>(odd)));
    EXPECT_TRUE(equal_records(nullptr, nullptr));
    EXPECT_FALSE(equal_records(a, nullptr));
    EXPECT_TRUE(equal_records(std::make_shared<const PaintRecord>(), std::make_shared<const PaintRecord>()));
}

TEST(PaintRecordValidated, RefusesTheFirstBadMemberInOrder) {
    struct Case {
        const char* name;
        std::function<void(PaintRecord&)> change;
        ErrorKind error;
        NodeKind kind = NodeKind::Rectangle;
    };
    const std::vector<Case> cases = {
        {"image fill", [](PaintRecord& r) { r.fills = {Paint::solid(0, 0, 0), image_paint()}; },
         ErrorKind::UnsupportedBehavior},
        {"image stroke", [](PaintRecord& r) { r.strokes = {image_paint()}; }, ErrorKind::UnsupportedBehavior},
        {"NaN opacity", [](PaintRecord& r) { r.strokes = {Paint::solid(0, 0, 0, nanf)}; }, ErrorKind::NonFinite},
        {"opacity above 1", [](PaintRecord& r) { r.fills = {Paint::solid(0, 0, 0, 1.5f)}; }, ErrorKind::InvalidRect},
        {"blend byte", [](PaintRecord& r) { r.fills = {Paint::solid(0, 0, 0)}; r.fills[0].blend = BlendMode(static_cast<BlendMode::Value>(18)); },
         ErrorKind::InvalidRect},
        {"one-stop gradient",
         [](PaintRecord& r) {
             r.fills = {gradient_paint()};
             std::get<Gradient>(r.fills[0].kind).stops.pop_back();
         },
         ErrorKind::UnsupportedBehavior},
        {"negative dash", [](PaintRecord& r) { r.stroke.dash = StrokeDash{-1, 2}; }, ErrorKind::InvalidRect},
        {"zero dash pattern", [](PaintRecord& r) { r.stroke.dash = StrokeDash{0, 0}; }, ErrorKind::InvalidRect},
        {"infinite gap", [](PaintRecord& r) { r.stroke.dash = StrokeDash{1, inff}; }, ErrorKind::NonFinite},
        {"infinite side", [](PaintRecord& r) { r.stroke.sides = StrokeSides{1, inff, 1, 1}; }, ErrorKind::NonFinite},
        {"negative side", [](PaintRecord& r) { r.stroke.sides = StrokeSides{1, 1, -1, 1}; }, ErrorKind::InvalidRect},
        {"cap byte", [](PaintRecord& r) { r.stroke.cap = static_cast<StrokeCap::Value>(3); }, ErrorKind::InvalidRect},
        {"join byte", [](PaintRecord& r) { r.stroke.join = static_cast<StrokeJoin::Value>(9); }, ErrorKind::InvalidRect},
        {"layer opacity", [](PaintRecord& r) { r.layer.opacity = -0.1f; }, ErrorKind::InvalidRect},
        {"inner shadow blur", [](PaintRecord& r) { r.inner_shadow = shadow(0, 0, nanf); }, ErrorKind::NonFinite},
        {"inner shadow offset", [](PaintRecord& r) { r.inner_shadow = shadow(2e6f, 0); }, ErrorKind::InvalidRect},
        {"background blur", [](PaintRecord& r) { r.background_blur = -1.0f; }, ErrorKind::InvalidRect},
        {"corner", [](PaintRecord& r) { r.corners = CornerRadii{0, 0, 20000, 0}; }, ErrorKind::InvalidRect},
        {"16 drop shadows", [](PaintRecord& r) { r.drop_shadows.assign(16, shadow(0, 1)); }, ErrorKind::Capacity},
        {"16 inner shadows", [](PaintRecord& r) { r.inner_shadows.assign(16, shadow(0, 1)); }, ErrorKind::Capacity},
        {"drop shadow spread", [](PaintRecord& r) { r.drop_shadows = {shadow(0, 1, 0, inff)}; }, ErrorKind::NonFinite},
        {"wrap offset", [](PaintRecord& r) { r.wrap = TextWrap{inff}; }, ErrorKind::NonFinite},
        {"wrap side", [](PaintRecord& r) { r.wrap = TextWrap{0, static_cast<WrapSide>(6)}; }, ErrorKind::InvalidRect},
        {"continues on a rectangle", [](PaintRecord& r) { r.continues = 5; }, ErrorKind::UnsupportedBehavior},
        {"continues no node", [](PaintRecord& r) { r.continues = 0; }, ErrorKind::InvalidDocument, NodeKind::Text(1)},
        {"fills before shadows",
         [](PaintRecord& r) {
             r.drop_shadows.assign(16, shadow(0, 1));
             r.fills = {Paint::solid(0, 0, 0, 2.0f)};
         },
         ErrorKind::InvalidRect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaintRecord r;
        c.change(r);
        EXPECT_EQ(error_of(PaintRecord::validated(r, c.kind)), c.error);
    }
}

TEST(PaintRecordValidated, KeepsAGoodRecordWithItsGradientsNormalised) {
    PaintRecord r;
    r.fills = {Paint::solid(9, 8, 7, 0.5f), gradient_paint()};
    r.strokes = {Paint::solid(1, 1, 1)};
    r.stroke = {StrokeDash{0, 3}, StrokeSides{0, 1, 2, 3}, StrokeCap::Square, StrokeJoin::Round};
    r.layer = {0.0f, BlendMode::Multiply};
    r.inner_shadow = shadow(-3, 3, 2, -1);
    r.background_blur = 8.0f;
    r.corners = CornerRadii{1, 2, 3, 4};
    r.drop_shadows.assign(15, shadow(1, 1));
    r.inner_shadows.assign(15, shadow(-1, -1));
    r.wrap = TextWrap{-12, WrapSide::Neither, WrapAround::Outline};
    r.continues = 44;
    auto valid = PaintRecord::validated(r, NodeKind::Text(3));
    ASSERT_TRUE(valid);
    const auto& stops = std::get<Gradient>(valid->fills[1].kind).stops;
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0].position, 0.2f);  // sorted by position
    PaintRecord expected = r;
    expected.fills[1].kind = *two_stop_gradient().validated();
    EXPECT_EQ(*valid, expected);

    r.continues.reset();
    EXPECT_TRUE(PaintRecord::validated(r, NodeKind::Path(1)));
    EXPECT_EQ(PaintRecord::validated(PaintRecord{}, NodeKind::Group), PaintRecord{});
}

TEST(PaintRecordOutset, CoversStrokesShadowsAndBlursOfRecordAndStyle) {
    auto with_stroke = [](float weight, style::StrokeAlign align) {
        NodeStyle s;
        s.stroke = Stroke{0xFF000000u, weight, align};
        return s;
    };
    const double bg10 = style::blur_reach(10);
    struct Case {
        const char* name;
        PaintRecord record;
        NodeStyle style;
        NodeKind kind;
        double outset;
    };
    std::vector<Case> cases;
    cases.push_back({"nothing", {}, {}, NodeKind::Rectangle, 0});
    {
        PaintRecord r;
        r.strokes = {Paint::solid(0, 0, 0)};
        cases.push_back({"record strokes without a style stroke", r, {}, NodeKind::Rectangle, 1});
        r.stroke.sides = StrokeSides{0, 6, 0, 2};
        cases.push_back({"record strokes with sides", r, {}, NodeKind::Ellipse, 6});
    }
    {
        PaintRecord r;
        r.stroke.sides = StrokeSides{10, 0, 0, 0};
        cases.push_back({"sides widen a centred stroke", r, with_stroke(2, style::StrokeAlign::Center),
                         NodeKind::Rectangle, 5});
        cases.push_back({"sides inside stay inside", r, with_stroke(2, style::StrokeAlign::Inside),
                         NodeKind::Frame, 0});
        cases.push_back({"sides of a path reach a mitre", r, with_stroke(2, style::StrokeAlign::Center),
                         NodeKind::Path(1), 20});
        cases.push_back({"sides without any stroke draw nothing", r, {}, NodeKind::Rectangle, 0});
    }
    {
        PaintRecord r;
        r.drop_shadows = {shadow(3, -7, 0, 2), shadow(1, 1)};
        cases.push_back({"record shadows", r, {}, NodeKind::Rectangle, 9});
        cases.push_back({"shadow cast by the stroked shape", r, with_stroke(4, style::StrokeAlign::Outside),
                         NodeKind::Rectangle, 13});
        NodeStyle big_style;
        big_style.effects.drop_shadow = shadow(0, 30);
        cases.push_back({"the style's own shadow still counts", r, big_style, NodeKind::Rectangle, 30});
    }
    {
        PaintRecord r;
        r.inner_shadows = {shadow(50, 50, 10, 10)};
        r.inner_shadow = shadow(50, 50, 10, 10);
        r.fills = {gradient_paint()};
        r.corners = CornerRadii{9, 9, 9, 9};
        cases.push_back({"inner shadows and fills stay inside", r, {}, NodeKind::Rectangle, 0});
    }
    {
        PaintRecord r;
        r.background_blur = 10.0f;
        cases.push_back({"background blur", r, {}, NodeKind::Rectangle, bg10});
        NodeStyle blurred;
        blurred.effects.layer_blur = style::LayerBlur{10};
        cases.push_back({"background blur under a layer blur", r, blurred, NodeKind::Rectangle, 2 * bg10});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double outset = PaintRecord::visual_outset(c.record, c.style, c.kind);
        EXPECT_NEAR(outset, c.outset, 1e-9);
        EXPECT_GE(outset, NodeStyle::visual_outset_of(c.style, c.kind));
    }
    PaintRecord broken;
    broken.drop_shadows = {shadow(nanf, nanf, nanf, nanf)};
    broken.background_blur = nanf;
    const double outset = PaintRecord::visual_outset(broken, {}, NodeKind::Rectangle);
    EXPECT_FALSE(std::isnan(outset));
    EXPECT_GE(outset, 0.0);
}

TEST(PaintTable, StoresRecordsAndKeepsTheCounterAndContinuations) {
    PaintTable table;
    EXPECT_EQ(table.next_id(), 0u);
    EXPECT_FALSE(table.any_continues());
    EXPECT_EQ(table.wrap_count(), 0u);

    PaintRecord linked;
    linked.continues = 9;
    table.insert(4, linked);
    EXPECT_EQ(table.next_id(), 5u);  // raised past the id
    EXPECT_TRUE(table.any_continues());
    table.insert(1, PaintRecord{});
    EXPECT_EQ(table.next_id(), 5u);  // never lowered
    table.set_next_id(7);
    EXPECT_EQ(table.next_id(), 7u);

    auto shared = std::make_shared<const PaintRecord>(linked);
    table.insert(2, shared);
    EXPECT_EQ(table.get(2), shared);
    EXPECT_EQ(table.get(3), nullptr);
    EXPECT_EQ(table.size(), 3u);
    std::vector<PaintId> ids;
    for (const auto& [id, record] : table) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<PaintId>{1, 2, 4}));

    // Replacing the linked records with plain ones clears the answer, one at a time.
    table.insert(4, PaintRecord{});
    EXPECT_TRUE(table.any_continues());
    table.insert(2, PaintRecord{});
    EXPECT_FALSE(table.any_continues());
    EXPECT_TRUE(table.get(4)->is_default());

    // Text-wrap settings are counted the same way: a replacement takes its old record's share back.
    PaintRecord wrapping;
    wrapping.wrap = TextWrap{};
    table.insert(1, wrapping);
    table.insert(3, wrapping);
    EXPECT_EQ(table.wrap_count(), 2u);
    table.insert(3, wrapping);
    EXPECT_EQ(table.wrap_count(), 2u);
    table.insert(1, PaintRecord{});
    table.insert(3, PaintRecord{});
    EXPECT_EQ(table.wrap_count(), 0u);

    PaintTable copy = table;
    EXPECT_EQ(copy, table);
    copy.insert(1, linked);
    EXPECT_NE(copy, table);

    PaintTable top;
    top.insert(std::numeric_limits<PaintId>::max(), PaintRecord{});
    EXPECT_EQ(top.next_id(), std::numeric_limits<PaintId>::max());
}

TEST(FillAndStrokeLists, MergeTheNodesOwnPaintsWithTheRecord) {
    PaintRecord record;
    record.fills = {gradient_paint(), Paint::solid(5, 6, 7, 0.5f)};
    record.strokes = {Paint::solid(1, 2, 3)};
    ImageFill image = *image_paint().as_image();

    const auto full = fill_list(0x80302010u, &image, &record);
    ASSERT_EQ(full.size(), 4u);
    EXPECT_EQ(full[0], Paint::solid(0x10, 0x20, 0x30, 128.0f / 255.0f));
    EXPECT_EQ(*full[1].as_image(), image);
    EXPECT_EQ(full[1].opacity, 0.25f);
    EXPECT_TRUE(full[1].visible);
    EXPECT_EQ(full[1].blend, BlendMode::Normal);
    EXPECT_EQ(full[2], record.fills[0]);
    EXPECT_EQ(full[3], record.fills[1]);
    EXPECT_EQ(fill_list(0x00FFFFFFu, nullptr, &record), record.fills);  // alpha 0: no colour fill
    EXPECT_TRUE(fill_list(0x00FFFFFFu, nullptr, nullptr).empty());

    struct Case {
        const char* name;
        std::optional<Stroke> stroke;
        const PaintRecord* record;
        std::vector<Paint> expected;
    };
    const PaintRecord no_strokes;
    const std::vector<Case> cases = {
        {"nothing", std::nullopt, nullptr, {}},
        {"nothing with a record", std::nullopt, &no_strokes, {}},
        {"only record strokes", std::nullopt, &record, record.strokes},
        {"visible stroke first", Stroke{0xFF0000FFu, 2}, &record, {Paint::solid(255, 0, 0), record.strokes[0]}},
        {"clear stroke left out before record strokes", Stroke{0x000000FFu, 2}, &record, record.strokes},
        {"clear stroke kept alone", Stroke{0x000000FFu, 2}, &no_strokes, {Paint::solid(255, 0, 0, 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stroke_list(c.stroke, c.record), c.expected);
    }
}

TEST(SplitLists, UndoFillAndStrokeListsWithoutDroppingPaints) {
    PaintRecord record;
    record.fills = {gradient_paint(), Paint::solid(5, 6, 7, 0.5f)};
    ImageFill image = *image_paint().as_image();

    // Every alpha survives the trip through an opacity.
    for (std::uint32_t alpha = 1; alpha <= 255; ++alpha) {
        const std::uint32_t color = 0x00102030u | (alpha << 24);
        const auto split = split_fills(fill_list(color, &image, &record), NodeKind::Rectangle);
        ASSERT_EQ(split.color, color) << alpha;
        ASSERT_EQ(split.image, image);
        ASSERT_EQ(split.fills, record.fills);
    }
    const auto without_color = split_fills(fill_list(0, &image, &record), NodeKind::Frame);
    EXPECT_EQ(without_color.color, 0u);
    EXPECT_EQ(without_color.image, image);
    EXPECT_EQ(without_color.fills, record.fills);

    struct Case {
        const char* name;
        std::vector<Paint> fills;
        NodeKind kind;
        SplitFills expected;
    };
    Paint hidden = Paint::solid(1, 2, 3);
    hidden.visible = false;
    Paint multiply = Paint::solid(1, 2, 3);
    multiply.blend = BlendMode::Multiply;
    const Paint faint = Paint::solid(1, 2, 3, 0.001f);  // rounds to alpha 0
    Paint hidden_image = image_paint();
    hidden_image.visible = false;
    ImageFill hidden_fill = image;
    hidden_fill.opacity = 0.0f;
    const std::vector<Case> cases = {
        {"hidden solid stays a paint", {hidden}, NodeKind::Rectangle, {0, std::nullopt, {hidden}}},
        {"blended solid stays a paint", {multiply}, NodeKind::Rectangle, {0, std::nullopt, {multiply}}},
        {"faint solid stays a paint", {faint}, NodeKind::Rectangle, {0, std::nullopt, {faint}}},
        {"text takes no image", {image_paint()}, NodeKind::Text(1), {0, std::nullopt, {image_paint()}}},
        {"hidden image", {hidden_image}, NodeKind::Ellipse, {0, hidden_fill, {}}},
        {"a second image stays", {image_paint(), image_paint()}, NodeKind::Rectangle, {0, image, {image_paint()}}},
        {"empty", {}, NodeKind::Rectangle, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split_fills(c.fills, c.kind), c.expected);
    }

    PaintRecord strokes;
    strokes.strokes = {Paint::solid(1, 2, 3), gradient_paint()};
    const PaintRecord none;
    struct StrokeCase {
        const char* name;
        std::optional<Stroke> stroke;
        const PaintRecord* record;
        SplitStrokes expected;
    };
    const std::vector<StrokeCase> stroke_cases = {
        {"no stroke", std::nullopt, nullptr, {std::nullopt, {}}},
        {"stroke and record", Stroke{0xC0302010u}, &strokes, {0xC0302010u, strokes.strokes}},
        {"clear stroke alone", Stroke{0x00302010u}, &none, {0x00302010u, {}}},
        // The clear stroke was dropped by stroke_list, so the record's first solid is not taken for it.
        {"clear stroke before record strokes", Stroke{0x00302010u}, &strokes, {0xFF030201u, {gradient_paint()}}},
        {"record strokes only", std::nullopt, &strokes, {0xFF030201u, {gradient_paint()}}},
    };
    for (const auto& c : stroke_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split_strokes(stroke_list(c.stroke, c.record)), c.expected);
    }
    // A faint solid before other strokes would vanish as a colour: it stays a paint.
    const std::vector<Paint> faint_first = {faint, gradient_paint()};
    EXPECT_EQ(split_strokes(faint_first), (SplitStrokes{0u, faint_first}));
}

TEST(ShadowAndCornerHelpers, CombineStyleAndRecord) {
    PaintRecord record;
    record.drop_shadows = {shadow(1, 1), shadow(2, 2)};
    record.inner_shadows = {shadow(3, 3)};
    record.inner_shadow = shadow(9, 9);
    record.corners = CornerRadii{1, 2, 3, 4};
    NodeStyle style;
    style.corner_radius = 6;
    EXPECT_EQ(drop_shadows(style, &record), record.drop_shadows);
    style.effects.drop_shadow = shadow(0, 5);
    EXPECT_EQ(drop_shadows(style, &record), (std::vector<DropShadow>{shadow(0, 5), shadow(1, 1), shadow(2, 2)}));
    EXPECT_EQ(drop_shadows(style.effects, nullptr), (std::vector<DropShadow>{shadow(0, 5)}));
    EXPECT_TRUE(drop_shadows(NodeStyle{}, nullptr).empty());
    EXPECT_EQ(inner_shadows(&record), record.inner_shadows);
    EXPECT_TRUE(inner_shadows(nullptr).empty());

    using R = std::array<double, 4>;
    EXPECT_EQ(corner_radii(NodeKind::Rectangle, style, &record), (R{1, 2, 3, 4}));
    EXPECT_EQ(corner_radii(NodeKind::Frame, style, nullptr), (R{6, 6, 6, 6}));
    const PaintRecord plain;
    EXPECT_EQ(corner_radii(NodeKind::Frame, style, &plain), (R{6, 6, 6, 6}));
    EXPECT_EQ(corner_radii(NodeKind::Ellipse, style, &record), (R{0, 0, 0, 0}));
    EXPECT_EQ(corner_radii(NodeKind::Text(2), style, &record), (R{0, 0, 0, 0}));
}

}  // namespace
}  // namespace vorlin_scene::paints

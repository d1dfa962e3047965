// Component records and the state around them: override merging and counting, instance
// equality, copy-on-write, and the whole-state queries.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "vorlin_scene/components/components.hpp"

namespace vorlin_scene::components {
namespace {

std::shared_ptr<const TextValue> text_of(const std::string& content) {
    vorlin_text::style::TextStyle style;
    style.family = "Inter";
    auto value = TextValue::create(content, style, {});
    if (!value) vorlin_foundation::fatal("test text refused");
    return std::make_shared<TextValue>(*value);
}

TEST(ComponentRecords, MergedTakesSetPartsOfOverIncludingNoValues) {
    Override base;
    base.stroke = style::Stroke{};
    base.color = 0xFF0000FFu;
    Override over;
    over.stroke = std::optional<style::Stroke>{};  // the no-stroke value
    over.hidden = true;
    const Override merged = Override::merged(base, over);
    ASSERT_TRUE(merged.stroke);
    EXPECT_FALSE(merged.stroke->has_value());
    EXPECT_EQ(merged.color, 0xFF0000FFu);
    EXPECT_EQ(merged.hidden, true);
    // With stroke absent in `over`, the base's stroke stays.
    EXPECT_EQ(Override::merged(base, Override{}).stroke, base.stroke);
}

TEST(ComponentRecords, OverrideEmptinessAndCounts) {
    Override no_paint;
    no_paint.paint = std::optional<PaintId>{};
    EXPECT_FALSE(no_paint.is_empty());
    EXPECT_TRUE(Override{}.is_empty());

    Instance record = Instance::create(1, 10);
    EXPECT_EQ(record.override_count(), 0u);
    Override two;
    two.color = 1;
    two.hidden = true;
    record.overrides[2] = two;
    EXPECT_EQ(record.override_count(), 2u);
    record.nested_values[3] = {{1, PropertyValue::text("a")}, {2, PropertyValue::boolean(false)}};
    EXPECT_EQ(record.override_count(), 4u);
    record.size = Size{10, 20};
    EXPECT_EQ(record.override_count(), 5u);
    record.swaps[4] = 50;
    record.values[9] = PropertyValue::boolean(true);  // own values are not overrides
    record.derived_swaps[5] = 60;
    EXPECT_EQ(record.override_count(), 6u);
}

TEST(ComponentRecords, InstanceEqualityLeavesDerivedSwapsAsideAndComparesTextsByContent) {
    Instance a = Instance::create(1, 10);
    Override o;
    o.text = OverrideText{text_of("Hello"), {40, 12}};
    a.overrides[2] = o;
    Instance b = a;
    b.overrides[2].text->text = text_of("Hello");  // another record, same content
    b.derived_swaps[3] = 4;
    EXPECT_EQ(a, b);
    b.overrides[2].text->box.width = 41;
    EXPECT_FALSE(a == b);

    Instance scaled = a;
    scaled.scale = std::numeric_limits<double>::quiet_NaN();
    Instance same_nan = scaled;
    EXPECT_EQ(scaled, same_nan);  // the scale compares bit for bit
    Instance zero = a;
    zero.size = Size{0.0, 1.0};
    Instance negative_zero = a;
    negative_zero.size = Size{-0.0, 1.0};
    EXPECT_EQ(zero, negative_zero);  // sizes compare as numbers
}

TEST(ComponentRecords, ClonesShareMapsUntilTheFirstWrite) {
    Components state = Components::from_parts({{1, MainComponent{}}}, {}, {{10, Instance::create(1, 10)}});
    Components clone = state;
    EXPECT_EQ(&clone.mains(), &state.mains());
    EXPECT_EQ(clone.instance(10), state.instance(10));
    clone.mains_mut()[2] = MainComponent{};
    clone.instance_mut(10)->scale = 2.0;
    EXPECT_EQ(state.mains().size(), 1u);
    EXPECT_EQ(state.instance(10)->scale, 1.0);
    EXPECT_NE(clone.instance(10), state.instance(10));
}

TEST(ComponentRecords, HasPropertiesAndReferencedIds) {
    Instance record = Instance::create(1, 10);
    EXPECT_FALSE(Components::from_parts({}, {}, {{10, record}}).has_properties());
    record.nested_values[11] = {{1, PropertyValue::swap(77)}};
    record.layers[5] = 15;
    record.swaps[6] = 88;
    const Components with_nested = Components::from_parts({{1, {}}}, {}, {{10, record}});
    EXPECT_TRUE(with_nested.has_properties());

    PropertyDefinition swap_default{3, "Icon", PropertyValue::swap(99), {}};
    const Components defined = Components::with_properties(with_nested, {{1, {swap_default}}}, {});
    const auto ids = defined.referenced_ids();
    EXPECT_EQ(ids, (std::set<NodeId>{1, 5, 6, 10, 11, 15, 77, 88, 99}));
}

TEST(ComponentRecords, RemapPaintsKeepsNoPaintAndDropsUnmapped) {
    Instance record = Instance::create(1, 10);
    Override mapped, unmapped, none;
    mapped.paint = std::optional<PaintId>{4};
    unmapped.paint = std::optional<PaintId>{5};
    none.paint = std::optional<PaintId>{};
    record.overrides = {{2, mapped}, {3, unmapped}, {4, none}};
    Components state = Components::from_parts({}, {}, {{10, record}});
    state.remap_paints({{4, 40}});
    const auto& o = state.instance(10)->overrides;
    EXPECT_EQ(o.at(2).paint, std::optional<std::optional<PaintId>>(40));
    EXPECT_FALSE(o.at(3).paint);
    ASSERT_TRUE(o.at(4).paint);
    EXPECT_FALSE(o.at(4).paint->has_value());

    state.remap_paints({});
    EXPECT_FALSE(state.instance(10)->overrides.at(2).paint);
    EXPECT_TRUE(state.instance(10)->overrides.at(4).paint);
}

}  // namespace
}  // namespace vorlin_scene::components

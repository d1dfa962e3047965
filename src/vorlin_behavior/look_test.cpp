// Tests of looks: component and instances of mapped views, the order in which texts and variants
// are set, and design settings last.
#include "vorlin_behavior/look.hpp"

#include <gtest/gtest.h>

namespace vorlin_behavior::look {
namespace {

using json::Json;

binding::StateBinding binding_of(std::string_view text) {
    auto b = binding::StateBinding::from_json(*Json::parse(text));
    if (!b) ADD_FAILURE() << b.error().to_string();
    return b.value_or(binding::StateBinding{});
}

std::vector<design::DesignAxis> axes_of(std::string_view text) {
    std::vector<design::DesignAxis> out;
    const Json list = *Json::parse(text);
    for (const Json& a : *list.as_array()) {
        auto axis = design::DesignAxis::from_json(a);
        if (!axis) ADD_FAILURE() << axis.error().to_string();
        out.push_back(axis.value_or(design::DesignAxis{}));
    }
    return out;
}

const binding::StateBinding card = binding_of(R"({"component":"Card","views":{
    "Open":{"variant":{"State":"Open"},"text":{"title":"Opened"},"instances":{"icon":{"Glyph":"Up"},"label":{"Tone":"Loud"}}},
    "Elsewhere":{"component":"Sheet","instances":{"grip":{"Kind":"Bar"}}}}})");

TEST(Look, ViewOfTheBindingsComponent) {
    const Look l = look(card, {}, "Open", {{"count", "2"}, {"title", "From state"}}, {{"icon", {{"Glyph", "Down"}}}, {"extra", {{"On", "yes"}}}}, {});
    EXPECT_EQ(l.view, "Open");
    EXPECT_EQ(l.component, "Card");
    EXPECT_EQ(l.variant, (TextPairs{{"State", "Open"}}));
    // The view's own text wins over the state's; a part replaces the view's instance in place.
    EXPECT_EQ(l.text, (TextPairs{{"count", "2"}, {"title", "Opened"}}));
    EXPECT_EQ(l.instances, (InstancePairs{{"icon", {{"Glyph", "Down"}}}, {"label", {{"Tone", "Loud"}}}, {"extra", {{"On", "yes"}}}}));
    EXPECT_TRUE(l.modes.empty());
}

TEST(Look, ViewOfAnotherComponentTakesNoPartVariants) {
    const Look l = look(card, {}, "Elsewhere", {}, {{"icon", {{"Glyph", "Down"}}}}, {});
    EXPECT_EQ(l.component, "Sheet");
    EXPECT_EQ(l.variant, (TextPairs{{"State", "Elsewhere"}}));
    EXPECT_EQ(l.instances, (InstancePairs{{"grip", {{"Kind", "Bar"}}}}));

    const Look unmapped = look(card, {}, "idle", {}, {}, {});
    EXPECT_EQ(unmapped.component, "Card");
    EXPECT_EQ(unmapped.variant, (TextPairs{{"State", "idle"}}));
    EXPECT_TRUE(unmapped.instances.empty());
}

TEST(Look, DesignSettingsComeLast) {
    const auto axes = axes_of(R"([
        {"name":"theme","values":{"light":[],"dark":[{"mode":{"collection":"Colors","mode":"Dark"}},{"variant":{"State":"Night"}}]}},
        {"name":"density","values":{"regular":[],"compact":[{"text":{"title":"Short"}}]}}])");
    const Look l = look(card, axes, "Open", {{"title", "From state"}}, {}, {{"theme", "dark"}, {"density", "compact"}});
    EXPECT_EQ(l.variant, (TextPairs{{"State", "Night"}}));
    EXPECT_EQ(l.text, (TextPairs{{"title", "Short"}}));
    EXPECT_EQ(l.modes, (TextPairs{{"Colors", "Dark"}}));
}

}  // namespace
}  // namespace vorlin_behavior::look

// Tests of state bindings: reading with its messages and order, writing, and the variant of a view.
#include "vorlin_behavior/binding.hpp"

#include <gtest/gtest.h>

namespace vorlin_behavior::binding {
namespace {

using json::Json;

Result<StateBinding> read(std::string_view text) {
    const auto value = Json::parse(text);
    EXPECT_TRUE(value) << text;
    return StateBinding::from_json(*value);
}

TEST(BindingRead, FaultsInOrder) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"[]", "a binding needs a component name"},
        {"{}", "a binding needs a component name"},
        {R"({"component":3})", "a binding needs a component name"},
        {R"({"component":" \n "})", "a binding needs a component name"},
        {R"({"component":"B","property":" "})", "binding.property must be a name"},
        {R"({"component":"B","property":1})", "binding.property must be a name"},
        {R"({"component":"B","views":[]})", "binding.views must be an object"},
        {R"({"component":"B","views":{"v":1}})", "views.v must be a value or an object"},
        {R"({"component":"B","views":{"v":{"instances":[]}}})", "views.v.instances must be an object"},
        {R"({"component":"B","views":{"v":{"instances":{"icon":1}}}})", "views.v.instances.icon must be an object"},
        {R"({"component":"B","views":{"v":{"instances":{"icon":{"Size":null}}}}})", "views.v.instances.icon.Size must be text"},
        {R"({"component":"B","views":{"v":{"variant":"x"}}})", "views.v.variant must be an object"},
        {R"({"component":"B","views":{"v":{"variant":{"State":[]}}}})", "views.v.variant.State must be text"},
        {R"({"component":"B","views":{"v":{"text":{"label":{}}}}})", "views.v.text.label must be text"},
        {R"({"component":"B","targets":[]})", "binding.targets must be an object"},
        {R"({"component":"B","keys":{"go":null}})", "binding.keys.go must be text"},
        {R"({"component":"B","parts":1})", "binding.parts must be an object"},
        {R"({"component":"B","transitions":[]})", "binding.transitions must be an object"},
        {R"({"component":"B","transitions":{"default":{"duration":-1}}})", "transitions.default.duration must be milliseconds"},
        {R"({"component":"B","transitions":{"open":{"easing":"x"}}})",
         "transitions.open.easing \"x\" is not linear, ease-in, ease-out, ease-in-out, ease-in-back, ease-out-back, "
         "gentle, quick, bouncy or slow"},
        {R"({"component":"B","typing":[]})", "binding.typing must be an object"},
        {R"({"component":"B","typing":{"type":{"layer":"field"}}})", "typing.type needs a layer and a text"},
        {R"({"component":"B","typing":{"type":"x"}})", "typing.type needs a layer and a text"},
        {R"({"component":"B","typing":{"type":{"layer":"f","text":1}}})", "typing.type needs a layer and a text"},
        // Reading stops at the first fault in the order of the members' steps, not of the text.
        {R"({"component":"B","typing":1,"views":1})", "binding.views must be an object"},
        {R"({"component":"B","transitions":1,"parts":1,"keys":1,"targets":1})", "binding.targets must be an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto b = read(c.json);
        ASSERT_FALSE(b);
        EXPECT_EQ(b.error().kind(), BehaviorError::Kind::Invalid);
        EXPECT_EQ(b.error().to_string(), c.message);
    }
}

TEST(BindingRead, ValuesAndDefaults) {
    const auto plain = read(R"({"component":"  Button  "})");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->component, "Button");
    EXPECT_EQ(plain->property, "State");
    EXPECT_EQ(plain->to_json().compact(), R"({"component":"Button","property":"State"})");

    const auto views = read(R"({"component":"B","views":{"pressed":"Pressed","two":{"variant":{"Size":2,"On":true}},
        "label":{"text":{"title":"Hi"},"component":7},"other":{"component":" Card "},"empty":{}}})");
    ASSERT_TRUE(views);
    EXPECT_EQ(views->variant("pressed"), (TextPairs{{"State", "Pressed"}}));
    EXPECT_EQ(views->variant("two"), (TextPairs{{"Size", "2"}, {"On", "true"}}));
    EXPECT_EQ(views->variant("label"), (TextPairs{{"State", "label"}}));
    EXPECT_EQ(views->variant("idle"), (TextPairs{{"State", "idle"}}));
    EXPECT_FALSE(views->views[2].second.component);
    EXPECT_EQ(views->views[3].second.component, "Card");
    const auto mode = read(R"({"component":"B","property":" Mode ","views":{"pressed":" Pressed"}})");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->variant("pressed"), (TextPairs{{"Mode", " Pressed"}}));

    const auto inherit = read(R"({"component":"B","transitions":{"open":{"easing":"linear"},"default":{"duration":500}}})");
    ASSERT_TRUE(inherit);
    ASSERT_EQ(inherit->transitions.size(), 2u);
    EXPECT_EQ(inherit->transitions[0].first, "open");
    EXPECT_EQ(inherit->transitions[0].second.duration, 500);
    EXPECT_EQ(inherit->transitions[0].second.easing, transition::Easing::Linear);
    EXPECT_EQ(inherit->transitions[1].first, "default");
    EXPECT_EQ(inherit->transitions[1].second.duration, 500);
    EXPECT_EQ(inherit->transitions[1].second.easing, transition::Easing::EaseOut);
    const auto no_default = read(R"({"component":"B","transitions":{"open":{"direction":"up"}}})");
    ASSERT_TRUE(no_default);
    EXPECT_EQ(no_default->transitions[0].second,
              (transition::Transition{300, transition::Easing::EaseOut, transition::Animation::SmartAnimate,
                                      transition::Direction::Up}));
    const auto empty_typing = read(R"({"component":"B","typing":{}})");
    ASSERT_TRUE(empty_typing);
    EXPECT_TRUE(empty_typing->typing.empty());
}

TEST(BindingWrite, FormAndRoundTrip) {
    const auto b = read(R"({"transitions":{"default":{"easing":"quick"}},"parts":{"menu":"Menu"},"keys":{"go":"cmd+g"},
        "typing":{"type":{"text":"abc","layer":"field","x":1}},"targets":{"go":"Button"},
        "views":{"a":"A","b":{"text":{"t":"x"},"variant":{"V":1},"instances":{"i":{"P":"q"}},"component":"C"},"c":{}},
        "property":"Mode","component":"Comp","ignored":1})");
    ASSERT_TRUE(b) << b.error().to_string();
    const std::string written = b->to_json().compact();
    EXPECT_EQ(written,
              R"({"component":"Comp","property":"Mode","views":{"a":{"variant":{"Mode":"A"}},)"
              R"("b":{"component":"C","instances":{"i":{"P":"q"}},"variant":{"V":"1"},"text":{"t":"x"}},"c":{}},)"
              R"("targets":{"go":"Button"},"typing":{"type":{"layer":"field","text":"abc"}},"keys":{"go":"cmd+g"},)"
              R"("parts":{"menu":"Menu"},"transitions":{"default":{"animation":"smart-animate","direction":"left",)"
              R"("easing":"quick","duration":300}}})");
    const auto again = read(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *b);
}

}  // namespace
}  // namespace vorlin_behavior::binding

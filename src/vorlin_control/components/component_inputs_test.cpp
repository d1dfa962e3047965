// The words of the component and arrangement operations: their forms, exact messages and schema
// definitions, and the clash of the two direction words in one schema document.
#include "vorlin_control/components/component_inputs.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vorlin_control/flow/flow_inputs.hpp"
#include "vorlin_control/manipulation/manipulation_inputs.hpp"
#include "vorlin_control/testing/record_test_support.hpp"
#include "vorlin_json/schema/schema.hpp"

namespace vorlin_control {
namespace {

using namespace components;
using manipulation::AxisInput;
using manipulation::EdgeInput;

using test_support::compact;
using test_support::decode_as;
using test_support::encode;
using test_support::failure_of;

TEST(Words, ExactFailures) {
    struct Row {
        std::string (*decode)(std::string_view);
        const char* input;
        const char* message;
    };
    const Row rows[] = {
        {failure_of<EdgeInput>, R"({"left":1})", "invalid type: integer `1`, expected unit"},
        {failure_of<EdgeInput>, R"({"left":null,"right":null})", "invalid value: map, expected map with a single key"},
        {failure_of<EdgeInput>, "{}", "invalid value: map, expected map with a single key"},
        {failure_of<EdgeInput>, R"("center")", "unknown variant `center`, expected one of `left`, `horizontal_center`, `right`, `top`, `vertical_center`, `bottom`"},
        {failure_of<AxisInput>, R"("Horizontal")", "unknown variant `Horizontal`, expected `horizontal` or `vertical`"},
        {failure_of<manipulation::DirectionInput>, "2", "invalid type: integer `2`, expected string or map"},
        {failure_of<manipulation::DirectionInput>, R"("north")", "unknown variant `north`, expected one of `left`, `right`, `up`, `down`"},
        {failure_of<FieldInput>, R"("fill")", "unknown variant `fill`, expected one of `text`, `visible`, `swap`"},
        {failure_of<VariantPropertyAction>, R"("delete")", "unknown variant `delete`, expected one of `add`, `rename`, `remove`"},
        {failure_of<PropertyAction>, R"({"Default":null})", "unknown variant `Default`, expected one of `add`, `rename`, `remove`, `default`"},
        {failure_of<PropertyKindInput>, R"("bool")", "unknown variant `bool`, expected one of `text`, `boolean`, `instance_swap`"},
        {failure_of<OverrideInput>, R"("fills")", "unknown variant `fills`, expected one of `fill`, `stroke`, `visible`, `text`, `size`, `swap`, `property`"},
        {failure_of<OverrideInput>, "null", "invalid type: null, expected string or map"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(r.decode(r.input), r.message);
    }
}

TEST(Words, Decode) {
    for (const char* text : {R"("horizontal_center")", R"({"horizontal_center":null})", R"({"horizontal_center":{}})"}) {
        EdgeInput edge = EdgeInput::Left;
        ASSERT_EQ(decode_as(text, edge), "") << text;
        EXPECT_EQ(edge, EdgeInput::HorizontalCenter) << text;
    }
    OverrideInput o{};
    ASSERT_EQ(decode_as(R"("fill")", o), "");
    EXPECT_EQ(o, OverrideInput::Fill);
    ASSERT_EQ(decode_as(R"("property")", o), "");
    EXPECT_EQ(o, OverrideInput::Property);
    PropertyKindInput kind{};
    ASSERT_EQ(decode_as(R"({"instance_swap":{}})", kind), "");
    EXPECT_EQ(kind, PropertyKindInput::InstanceSwap);
    EXPECT_EQ(encode(PropertyAction::Default), R"("default")");
    EXPECT_EQ(encode(EdgeInput::VerticalCenter), R"("vertical_center")");
}

TEST(Words, SchemaDefinitions) {
    vorlin_json::schema::SchemaContext context;
    // The auto-layout direction is met first and keeps the plain name.
    context.reference(describe(std::type_identity<flow::DirectionInput>{}));
    for (const auto* type : {&describe(std::type_identity<VariantPropertyAction>{}), &describe(std::type_identity<PropertyAction>{}),
                             &describe(std::type_identity<PropertyKindInput>{}), &describe(std::type_identity<FieldInput>{}),
                             &describe(std::type_identity<OverrideInput>{}), &describe(std::type_identity<EdgeInput>{}),
                             &describe(std::type_identity<AxisInput>{}),
                             &describe(std::type_identity<manipulation::DirectionInput>{})}) {
        context.reference(*type);
    }
    const auto& defs = context.definitions();
    auto def = [&](std::string_view name) {
        const auto* d = defs.find(name);
        EXPECT_NE(d, nullptr) << name;
        return d ? compact(*d) : std::string();
    };
    EXPECT_EQ(def("VariantPropertyAction"), R"({"type":"string","enum":["add","rename","remove"],"description":"What `variant_property` does."})");
    EXPECT_EQ(def("PropertyAction"),
              R"({"type":"string","enum":["add","rename","remove","default"],"description":"What `component_property` does."})");
    EXPECT_EQ(def("PropertyKindInput"), R"({"type":"string","enum":["text","boolean","instance_swap"],"description":"A component property kind."})");
    EXPECT_EQ(def("FieldInput"), R"({"type":"string","enum":["text","visible","swap"],"description":"The layer field a property drives."})");
    EXPECT_EQ(def("OverrideInput"),
              R"({"type":"string","enum":["fill","stroke","visible","text","size","swap","property"],"description":"One overridable part, for `reset_override`."})");
    EXPECT_EQ(def("EdgeInput"),
              R"({"oneOf":[{"type":"string","enum":["left","right","top","bottom"]},)"
              R"({"type":"string","const":"horizontal_center","description":"Horizontal centers."},)"
              R"({"type":"string","const":"vertical_center","description":"Vertical centers."}],"description":"An align command's edge."})");
    EXPECT_EQ(def("AxisInput"), R"({"type":"string","enum":["horizontal","vertical"],"description":"A distribute command's axis."})");
    EXPECT_EQ(def("DirectionInput2"), R"({"type":"string","enum":["left","right","up","down"],"description":"An arrow key."})");
    EXPECT_NE(def("DirectionInput"), def("DirectionInput2"));
}

}  // namespace
}  // namespace vorlin_control

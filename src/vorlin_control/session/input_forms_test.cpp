// The JSON forms in which operations carry style, effect, layout and export inputs, byte for byte
// as compact text: members in declaration order, null for an absent member that is always
// written, absent members left out where the form says so, and null for a number that is not
// finite. Written through the operation table, as the operation encoders write them.
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "vorlin_control/session/op_table.hpp"
#include "vorlin_json/reader.hpp"
#include "vorlin_json/record/decode.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_control::session {
namespace {

// An operation's fields as the encoder writes them, after the op name.
template <class V>
std::string fields_of(const V& v) {
    return vorlin_json::writer::to_compact(vorlin_json::record::write_value(op_type(V::op), &v));
}

// One member of a written object, as `"key":value`.
std::string member(const std::string& object, std::string_view key) {
    const vorlin_json::value::Value v = *vorlin_json::reader::parse(object);
    return "\"" + std::string(key) + "\":" + vorlin_json::writer::to_compact(*v.find(key));
}

const std::string empty_style =
    R"({"family":null,"weight":null,"italic":null,"size":null,"line_height":null,"letter_spacing":null,)"
    R"("decoration":null,"case":null,"fill":null,"align":null,"sizing":null,"paragraph_spacing":null,"truncate":null,)"
    R"("max_lines":null,"fractional":null,"columns":null,"column_gap":null,"drop_cap":null,"paragraph_indent":null,)"
    R"("list":null,"hyphenate":null,"vertical_align":null,"language":null,"features":null,"baseline_shift":null,)"
    R"("link":null,"decoration_line":null,"background":null})";

TEST(InputForms, Effects) {
    EXPECT_EQ(fields_of(Command::Effects{.shadow = properties::ShadowInput{.x = 2.0, .color = "#000000"},
                                         .background_blur = properties::BlurInput{.enabled = false}}),
              R"({"shadow":{"enabled":null,"x":2.0,"y":null,"blur":null,"spread":null,"color":"#000000","opacity":null},)"
              R"("blur":null,"inner_shadow":null,"background_blur":{"enabled":false,"radius":null}})");
    EXPECT_EQ(fields_of(Command::Shadows{.drop = std::vector<properties::ShadowInput>{}}), R"({"drop":[],"inner":null})");
    EXPECT_EQ(fields_of(Command::Shadows{.inner = std::vector<properties::ShadowInput>{{.opacity = std::numeric_limits<double>::quiet_NaN()}}}),
              R"({"drop":null,"inner":[{"enabled":null,"x":null,"y":null,"blur":null,"spread":null,"color":null,"opacity":null}]})");
}

TEST(InputForms, PaddingSidesAndInsets) {
    auto padding = [](flow::PaddingInput p) {
        return member(fields_of(Command::AutoLayoutProps{.padding = std::move(p)}), "padding");
    };
    EXPECT_EQ(padding(flow::PaddingInput{8.0}), R"("padding":8.0)");
    EXPECT_EQ(padding(flow::PaddingInput{flow::PaddingSides{.left = 4.0, .vertical = 2.0}}), R"("padding":{"left":4.0,"vertical":2.0})");
    EXPECT_EQ(padding(flow::PaddingInput{flow::PaddingSides{}}), R"("padding":{})");

    auto sides = [](paints::SidesInput s) {
        return member(fields_of(Command::StrokeDetail{.sides = std::move(s)}), "sides");
    };
    EXPECT_EQ(sides(paints::SidesInput{std::string("none")}), R"("sides":"none")");
    EXPECT_EQ(sides(paints::SidesInput{paints::Sides{1, 0, 1, 0}}), R"("sides":{"top":1.0,"right":0.0,"bottom":1.0,"left":0.0})");

    EXPECT_EQ(fields_of(Command::Inset{.sides = std::array<std::optional<double>, 4>{10.0, std::nullopt, std::nullopt, 0.0}}),
              R"({"sides":[10.0,null,null,0.0]})");
    EXPECT_EQ(fields_of(Command::Inset{}), R"({"sides":null})");
}

TEST(InputForms, ExportSettings) {
    EXPECT_EQ(fields_of(Command::ExportSettings{.settings = std::vector<exports::ExportSettingInput>{{.format = "svg"}}}),
              R"({"settings":[{"format":"svg","size":null,"suffix":null,"text":null}],"add":false,"remove":null})");
    EXPECT_EQ(fields_of(Command::ExportSettings{.settings = std::vector<exports::ExportSettingInput>{}}),
              R"({"settings":[],"add":false,"remove":null})");
}

TEST(InputForms, TextStyleAndSegments) {
    EXPECT_EQ(fields_of(Command::AddText{.position = {1, 2},
                                         .segments = std::vector<text::TextSegmentInput>{{"Hi", {.italic = true}}}}),
              R"({"position":[1.0,2.0],"content":"","style":)" + empty_style +
                  R"(,"color":null,"width":null,"parent":null,"segments":[{"text":"Hi","style":{"family":null,"weight":null,"italic":true,)" +
                  empty_style.substr(std::string_view(R"({"family":null,"weight":null,"italic":null,)").size()) +
                  R"(}],"text_style":null})");
    // The operation text_style carries the same 28 members after its id and range, written by the
    // same policies.
    const std::string style_members = fields_of(Command::TextStyle{.size = 24.0});
    EXPECT_EQ(style_members, R"({"id":null,"range":null,"family":null,"weight":null,"italic":null,"size":24.0,)" +
                                 empty_style.substr(std::string_view(R"({"family":null,"weight":null,"italic":null,"size":null,)").size()));
    EXPECT_EQ(style_members.substr(std::string_view(R"({"id":null,"range":null,)").size()),
              vorlin_json::writer::to_compact(text::to_value(text::TextStyleInput{.size = 24.0})).substr(1));
}

}  // namespace
}  // namespace vorlin_control::session

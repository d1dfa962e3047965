// Text layer, component and export operations on both roads, text and value: their fields, the
// input values they carry (text styles and segments, component and arrangement words, export
// settings, input steps with their phase sets) and the exact messages.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "vorlin_control/session/decode.hpp"
#include "vorlin_json/reader.hpp"

namespace vorlin_control::session {
namespace {

using vorlin_navigation::phases::GesturePhases;
using vorlin_navigation::phases::PhaseSet;

std::string text_road(std::string_view text) {
    Decoded<Command> c = decode_command_text(text);
    return c ? std::string("decodes") : c.error().to_string();
}

std::string value_road(std::string_view text) {
    auto v = vorlin_json::reader::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    if (!v) return "unparsed";
    Decoded<Command> c = decode_command(std::move(*v));
    return c ? std::string("decodes") : c.error().to_string();
}

struct Failure {
    std::string text;
    std::string message;
};

// Errors of an operation's fields carry no position on either road.
void expect_failures(std::initializer_list<Failure> rows) {
    for (const Failure& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(text_road(r.text), r.message);
        EXPECT_EQ(value_road(r.text), r.message);
    }
}

struct Success {
    std::string text;
    Command expected;
};

void expect_decodes(std::initializer_list<Success> rows) {
    for (const Success& r : rows) {
        SCOPED_TRACE(r.text);
        Decoded<Command> from_text = decode_command_text(r.text);
        ASSERT_TRUE(from_text.has_value()) << from_text.error().to_string();
        EXPECT_TRUE(*from_text == r.expected);
        auto v = vorlin_json::reader::parse(r.text);
        ASSERT_TRUE(v.has_value());
        Decoded<Command> from_value = decode_command(std::move(*v));
        ASSERT_TRUE(from_value.has_value()) << from_value.error().to_string();
        EXPECT_TRUE(*from_value == r.expected);
    }
}

const std::string style_keys =
    "one of `family`, `weight`, `italic`, `size`, `line_height`, `letter_spacing`, `decoration`, `case`, `fill`, "
    "`align`, `sizing`, `paragraph_spacing`, `truncate`, `max_lines`, `fractional`, `columns`, `column_gap`, "
    "`drop_cap`, `paragraph_indent`, `list`, `hyphenate`, `vertical_align`, `language`, `features`, "
    "`baseline_shift`, `link`, `decoration_line`, `background`";

TEST(TextOps, Decode) {
    using text::TextSegmentInput;
    using text::TextStyleInput;
    expect_decodes({
        {R"({"op":"add_text","position":[100,40]})", Command::AddText{.position = {100, 40}}},
        {R"(["add_text",[100,40]])", Command::AddText{.position = {100, 40}}},
        {R"({"op":"add_text","position":[1.5,-2]})", Command::AddText{.position = {1.5, -2}}},
        {R"({"op":"add_text","position":[0,0],"color":null,"width":null,"parent":null,"segments":null,"text_style":null})",
         Command::AddText{.position = {0, 0}}},
        {R"({"op":"add_text","position":[0,0],"width":240})", Command::AddText{.position = {0, 0}, .width = 240.0}},
        {R"({"op":"add_text","position":[0,0],"segments":[]})",
         Command::AddText{.position = {0, 0}, .segments = std::vector<TextSegmentInput>{}}},
        // Content and segments together decode; the text handler refuses them.
        {R"({"op":"add_text","position":[0,0],"content":"a","segments":[["b"],{"text":"c","style":{"italic":true}}]})",
         Command::AddText{.position = {0, 0},
                          .content = "a",
                          .segments = std::vector<TextSegmentInput>{{"b", {}}, {"c", {.italic = true}}}}},
        {R"({"op":"add_text","position":[0,0],"style":{"size":24,"weight":700},"text_style":"Body"})",
         Command::AddText{.position = {0, 0}, .style = {.weight = std::uint16_t{700}, .size = 24.0}, .text_style = "Body"}},
        {R"(["add_text",[0,0],"hi",["Inter",400],"#000000",120,7,null,null])",
         Command::AddText{.position = {0, 0},
                          .content = "hi",
                          .style = {.family = "Inter", .weight = std::uint16_t{400}},
                          .color = "#000000",
                          .width = 120.0,
                          .parent = 7u}},
        {R"({"op":"text_content","content":"hi"})", Command::TextContent{.content = "hi"}},
        {R"(["text_content",null,"hi"])", Command::TextContent{.content = "hi"}},
        {R"({"op":"text_edit"})", Command::TextEdit{}},
        {R"(["text_edit"])", Command::TextEdit{}},
        {R"({"op":"text_edit","select":null})", Command::TextEdit{}},
        {R"({"op":"text_edit","select":[3,3]})", Command::TextEdit{.select = std::array<std::size_t, 2>{3, 3}}},
        {R"({"op":"text_edit","select":[7,2],"end":true})", Command::TextEdit{.select = std::array<std::size_t, 2>{7, 2}, .end = true}},
        {R"({"op":"text_type","text":""})", Command::TextType{.text = ""}},
        {R"({"op":"text_compose","text":"か","commit":true})", Command::TextCompose{.text = "か", .commit = true}},
        {R"(["text_compose","か",[0,1]])", Command::TextCompose{.text = "か", .selected = std::array<std::size_t, 2>{0, 1}}},
        {R"({"op":"text_toggle","property":"bold"})", Command::TextToggle{.property = text::TextToggleInput::Bold}},
        {R"({"op":"text_toggle","property":{"bold":null}})", Command::TextToggle{.property = text::TextToggleInput::Bold}},
        {R"({"op":"text_toggle","property":{"bold":{}}})", Command::TextToggle{.property = text::TextToggleInput::Bold}},
        {R"(["text_toggle","strikethrough"])", Command::TextToggle{.property = text::TextToggleInput::Strikethrough}},
    });
}

TEST(TextOps, Failures) {
    expect_failures({
        {R"({"op":"add_text"})", "missing field `position`"},
        {R"(["add_text"])", "invalid length 0, expected struct variant Command::AddText with 8 elements"},
        {R"({"op":"add_text","position":[1]})", "invalid length 1, expected an array of length 2"},
        {R"({"op":"add_text","position":[1,2,3]})", "invalid length 3, expected 2 elements in sequence"},
        {R"({"op":"add_text","position":{"x":1,"y":2}})", "invalid type: map, expected an array of length 2"},
        {R"({"op":"add_text","position":"1,2"})", "invalid type: string \"1,2\", expected an array of length 2"},
        {R"({"op":"add_text","position":[0,0],"content":null})", "invalid type: null, expected a string"},
        {R"({"op":"add_text","position":[0,0],"style":null})", "invalid type: null, expected struct TextStyleInput"},
        {R"({"op":"add_text","position":[0,0],"width":"240"})", "invalid type: string \"240\", expected f64"},
        {R"({"op":"add_text","position":[0,0],"parent":-1})", "invalid value: integer `-1`, expected u64"},
        {R"({"op":"add_text","position":[0,0],"segments":{}})", "invalid type: map, expected a sequence"},
        {R"({"op":"add_text","position":[0,0],"segments":[{"style":{}}]})", "missing field `text`"},
        {R"({"op":"add_text","position":[0,0],"segments":[{"text":"a","style":null}]})",
         "invalid type: null, expected struct TextStyleInput"},
        {R"({"op":"add_text","position":[0,0],"segments":[{"text":"a","color":"#000000"}]})",
         "unknown field `color`, expected `text` or `style`"},
        {R"({"op":"add_text","position":[0,0],"segments":[[]]})", "invalid length 0, expected struct TextSegmentInput with 2 elements"},
        {R"({"op":"add_text","position":[0,0],"style":{"size":1,"size":2}})", "duplicate field `size`"},
        {R"({"op":"add_text","position":[0,0],"style":{"italic":null,"italic":true}})", "duplicate field `italic`"},
        {R"({"op":"add_text","position":[0,0],"style":{"weight":700.0}})", "invalid type: floating point `700.0`, expected u16"},
        {R"({"op":"add_text","position":[0,0],"style":{"columns":300}})", "invalid value: integer `300`, expected u8"},
        {R"({"op":"add_text","position":[0,0],"style":{"text_style":"Body"}})", "unknown field `text_style`, expected " + style_keys},
        {R"({"op":"add_text","position":[0,0],"style":[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]})",
         "invalid length 29, expected 28 elements in sequence"},
        {R"({"op":"text_content"})", "missing field `content`"},
        {R"(["text_content"])", "invalid length 1, expected struct variant Command::TextContent with 2 elements"},
        {R"(["text_content",7])", "invalid length 1, expected struct variant Command::TextContent with 2 elements"},
        // The single element is read as `id`.
        {R"(["text_content","hi"])", "invalid type: string \"hi\", expected u64"},
        {R"({"op":"text_edit","end":null})", "invalid type: null, expected a boolean"},
        {R"({"op":"text_edit","select":[-1,2]})", "invalid value: integer `-1`, expected usize"},
        {R"({"op":"text_edit","select":[1.0,2]})", "invalid type: floating point `1.0`, expected usize"},
        {R"({"op":"text_edit","select":[1,2,3]})", "invalid length 3, expected 2 elements in sequence"},
        {R"({"op":"text_type","text":5})", "invalid type: integer `5`, expected a string"},
        {R"({"op":"text_type"})", "missing field `text`"},
        {R"({"op":"text_toggle","property":"Bold"})", "unknown variant `Bold`, expected one of `bold`, `italic`, `underline`, `strikethrough`"},
        {R"({"op":"text_toggle","property":{}})", "invalid value: map, expected map with a single key"},
        {R"({"op":"text_toggle","property":{"bold":null,"italic":null}})", "invalid value: map, expected map with a single key"},
        {R"({"op":"text_toggle","property":{"bold":true}})", "invalid type: boolean `true`, expected unit"},
        {R"({"op":"text_toggle","property":{"Bold":true}})",
         "unknown variant `Bold`, expected one of `bold`, `italic`, `underline`, `strikethrough`"},
        {R"({"op":"text_toggle","property":null})", "invalid type: null, expected string or map"},
        {R"({"op":"text_toggle","property":1})", "invalid type: integer `1`, expected string or map"},
        {R"({"op":"text_toggle","property":"bold","id":1})", "unknown field `id`, expected `property`"},
    });
}

TEST(ComponentOps, Decode) {
    using components::FieldInput;
    using components::OverrideInput;
    using components::VariantPropertyAction;
    expect_decodes({
        {R"({"op":"create_instance","main":12})", Command::CreateInstance{.main = 12}},
        {R"({"op":"create_instance","main":12,"position":null,"parent":null})", Command::CreateInstance{.main = 12}},
        {R"(["create_instance",12])", Command::CreateInstance{.main = 12}},
        {R"({"op":"create_instance","main":12,"position":[10,20.5]})",
         Command::CreateInstance{.main = 12, .position = std::array<double, 2>{10, 20.5}}},
        {R"({"op":"set_variant","property":"State","value":"On"})", Command::SetVariant{.property = "State", .value = "On"}},
        {R"({"op":"set_variant","id":null,"property":"State","value":"On"})", Command::SetVariant{.property = "State", .value = "On"}},
        {R"(["set_variant",null,"State","On"])", Command::SetVariant{.property = "State", .value = "On"}},
        {R"({"op":"reset_overrides"})", Command::ResetOverrides{}},
        {R"(["reset_overrides"])", Command::ResetOverrides{}},
        {R"(["reset_overrides",null])", Command::ResetOverrides{}},
        {R"(["detach_instance"])", Command::DetachInstance{}},
        {R"(["go_to_main_component",null])", Command::GoToMainComponent{}},
        {R"({"op":"variant_property","set":1,"action":"add","name":"Size"})",
         Command::VariantProperty{.set = 1, .action = VariantPropertyAction::Add, .name = "Size"}},
        {R"({"op":"variant_property","set":1,"action":{"add":null},"name":"Size"})",
         Command::VariantProperty{.set = 1, .action = VariantPropertyAction::Add, .name = "Size"}},
        {R"({"op":"variant_property","set":1,"action":{"add":{}},"name":"Size"})",
         Command::VariantProperty{.set = 1, .action = VariantPropertyAction::Add, .name = "Size"}},
        // Rename without `to` decodes; the component handler refuses it.
        {R"({"op":"variant_property","set":1,"action":"rename","name":"Size"})",
         Command::VariantProperty{.set = 1, .action = VariantPropertyAction::Rename, .name = "Size"}},
        {R"({"op":"variant_matrix","set":1,"property":"Size","values":[]})", Command::VariantMatrix{.set = 1, .property = "Size"}},
        {R"({"op":"variant_matrix","set":1,"property":"Size","values":["S","M"]})",
         Command::VariantMatrix{.set = 1, .property = "Size", .values = {"S", "M"}}},
        {R"({"op":"reset_override","field":"fill"})", Command::ResetOverride{.field = OverrideInput::Fill}},
        {R"({"op":"reset_override","field":"property","name":"Label"})",
         Command::ResetOverride{.field = OverrideInput::Property, .name = "Label"}},
        {R"({"op":"bind_property","field":"visible","name":"Show"})", Command::BindProperty{.field = FieldInput::Visible, .name = "Show"}},
        {R"({"op":"component_property","component":4,"action":"add","name":"Label","kind":"text","layer":9,"field":"text"})",
         Command::ComponentProperty{.component = 4,
                                    .action = components::PropertyAction::Add,
                                    .name = "Label",
                                    .kind = components::PropertyKindInput::Text,
                                    .layer = 9u,
                                    .field = FieldInput::Text}},
        {R"({"op":"align","edge":"horizontal_center"})", Command::Align{.edge = manipulation::EdgeInput::HorizontalCenter}},
        {R"({"op":"align","edge":{"vertical_center":{}}})", Command::Align{.edge = manipulation::EdgeInput::VerticalCenter}},
        {R"({"op":"distribute","axis":"vertical"})", Command::Distribute{.axis = manipulation::AxisInput::Vertical}},
        {R"({"op":"nudge","direction":"up"})", Command::Nudge{.direction = manipulation::DirectionInput::Up}},
        {R"({"op":"nudge","direction":null})", Command::Nudge{}},
    });
}

TEST(ComponentOps, Failures) {
    expect_failures({
        {R"({"op":"create_instance","main":12,"position":[10]})", "invalid length 1, expected an array of length 2"},
        {R"({"op":"create_instance","main":12,"position":[10,20,30]})", "invalid length 3, expected 2 elements in sequence"},
        {R"({"op":"create_instance","main":12,"position":"10,20"})", "invalid type: string \"10,20\", expected an array of length 2"},
        {R"({"op":"create_instance","main":12,"id":1})", "unknown field `id`, expected one of `main`, `position`, `parent`"},
        {R"({"op":"swap_instance","main":12,"parent":1})", "unknown field `parent`, expected `id` or `main`"},
        {R"({"op":"reset_overrides","main":1})", "unknown field `main`, expected `id`"},
        {R"(["set_variant","State","On"])", "invalid type: string \"State\", expected u64"},
        {R"(["set_variant"])", "invalid length 1, expected struct variant Command::SetVariant with 3 elements"},
        {R"({"op":"set_variant","property":"State","value":true})", "invalid type: boolean `true`, expected a string"},
        {R"({"op":"variant_value","id":1,"property":"State","value":true})", "invalid type: boolean `true`, expected a string"},
        {R"({"op":"variant_value","property":"State","value":"On"})", "missing field `id`"},
        {R"({"op":"variant_value","id":null,"property":"State","value":"On"})", "invalid type: null, expected u64"},
        {R"(["reset_overrides",1,2])", "invalid length 2, expected 1 element in sequence"},
        {R"(["detach_instance",1,2])", "invalid length 2, expected 1 element in sequence"},
        {R"(["go_to_main_component",1,2])", "invalid length 2, expected 1 element in sequence"},
        {R"({"op":"variant_property","set":1,"action":{"add":1},"name":"n"})", "invalid type: integer `1`, expected unit"},
        {R"({"op":"variant_property","set":1,"action":{},"name":"n"})", "invalid value: map, expected map with a single key"},
        {R"({"op":"variant_property","set":1,"action":{"add":null,"remove":null},"name":"n"})",
         "invalid value: map, expected map with a single key"},
        {R"({"op":"variant_property","set":1,"action":"Add","name":"n"})", "unknown variant `Add`, expected one of `add`, `rename`, `remove`"},
        {R"({"op":"variant_property","set":1,"action":0,"name":"n"})", "invalid type: integer `0`, expected string or map"},
        {R"({"op":"variant_matrix","set":1,"property":"p","values":"S"})", "invalid type: string \"S\", expected a sequence"},
        {R"({"op":"variant_matrix","set":1,"property":"p","values":null})", "invalid type: null, expected a sequence"},
        {R"({"op":"variant_matrix","set":1,"property":"p","values":["S",2]})", "invalid type: integer `2`, expected a string"},
        {R"({"op":"variant_matrix","set":1,"property":"p"})", "missing field `values`"},
        {R"({"op":"bind_property","field":"fill"})", "unknown variant `fill`, expected one of `text`, `visible`, `swap`"},
        {R"({"op":"component_property","component":4,"action":"set","name":"n"})",
         "unknown variant `set`, expected one of `add`, `rename`, `remove`, `default`"},
        {R"({"op":"component_property","component":4,"action":"add","name":"n","kind":"bool"})",
         "unknown variant `bool`, expected one of `text`, `boolean`, `instance_swap`"},
        {R"({"op":"reset_override","field":"fills"})",
         "unknown variant `fills`, expected one of `fill`, `stroke`, `visible`, `text`, `size`, `swap`, `property`"},
        {R"({"op":"distribute","axis":"diagonal"})", "unknown variant `diagonal`, expected `horizontal` or `vertical`"},
        {R"({"op":"distribute","axis":"Horizontal"})", "unknown variant `Horizontal`, expected `horizontal` or `vertical`"},
        {R"({"op":"align","edge":"center"})",
         "unknown variant `center`, expected one of `left`, `horizontal_center`, `right`, `top`, `vertical_center`, `bottom`"},
        {R"({"op":"align","edge":{}})", "invalid value: map, expected map with a single key"},
        {R"({"op":"align","edge":{"left":null,"right":null}})", "invalid value: map, expected map with a single key"},
        {R"({"op":"align","edge":{"left":1}})", "invalid type: integer `1`, expected unit"},
        {R"({"op":"nudge","direction":2})", "invalid type: integer `2`, expected string or map"},
        {R"({"op":"nudge","direction":"Up"})", "unknown variant `Up`, expected one of `left`, `right`, `up`, `down`"},
    });
}

TEST(ExportOps, Decode) {
    using exports::ExportSettingInput;
    using Settings = std::vector<ExportSettingInput>;
    expect_decodes({
        {R"({"op":"export_settings"})", Command::ExportSettings{}},
        {R"(["export_settings"])", Command::ExportSettings{}},
        {R"({"op":"export_settings","remove":null,"settings":null})", Command::ExportSettings{}},
        {R"({"op":"export_settings","settings":[]})", Command::ExportSettings{.settings = Settings{}}},
        {R"({"op":"export_settings","settings":[{},["svg"]],"add":true,"remove":0})",
         Command::ExportSettings{.settings = Settings{{}, {.format = "svg"}}, .add = true, .remove = 0u}},
        {R"(["export","out"])", Command::Export{.directory = "out"}},
        {R"({"op":"export","directory":"out","scope":"everything"})", Command::Export{.directory = "out", .scope = "everything"}},
        {R"({"op":"export","directory":"out","scope":null})", Command::Export{.directory = "out"}},
        {R"({"op":"export","directory":"out","settings":[{"format":"png","size":"2x"}]})",
         Command::Export{.directory = "out", .settings = Settings{{.format = "png", .size = "2x"}}}},
        {R"({"op":"export","directory":"out","ids":[3,4],"wait":true,"page":"Cover"})",
         Command::Export{.directory = "out", .ids = std::vector<std::uint64_t>{3, 4}, .wait = true, .page = "Cover"}},
        // The texts are judged when the job runs.
        {R"({"op":"export","directory":"../x","settings":[{"suffix":"../y","size":"3000w","format":"pdf"}]})",
         Command::Export{.directory = "../x", .settings = Settings{{.format = "pdf", .size = "3000w", .suffix = "../y"}}}},
        {R"({"op":"export_pdf","path":"a.pdf","dpi":300})", Command::ExportPdf{.path = "a.pdf", .dpi = 300.0}},
        {R"({"op":"export_pdf","path":"a.pdf","dpi":null,"paper":"A4","text":"vector"})",
         Command::ExportPdf{.path = "a.pdf", .text = "vector", .paper = "A4"}},
        {R"(["export_pdf","out.pdf",true])", Command::ExportPdf{.path = "out.pdf", .wait = true}},
        {R"({"op":"export_status","jobId":3})", Command::ExportStatus{.job_id = 3}},
        {R"({"op":"export_status","job_id":3})", Command::ExportStatus{.job_id = 3}},
        {R"({"op":"export_status"})", Command::ExportStatus{}},
        {R"({"op":"export_cancel","jobId":3})", Command::ExportCancel{.job_id = 3}},
        {R"(["export_cancel",3])", Command::ExportCancel{.job_id = 3}},
        {R"({"op":"export_tokens"})", Command::ExportTokens{}},
        {R"({"op":"import_tokens","text":"{}","path":"t.json"})", Command::ImportTokens{.text = "{}", .path = "t.json"}},
    });
}

TEST(ExportOps, Failures) {
    expect_failures({
        {R"({"op":"export_settings","add":null})", "invalid type: null, expected a boolean"},
        {R"({"op":"export_settings","remove":-1})", "invalid value: integer `-1`, expected usize"},
        {R"({"op":"export_settings","settings":{"format":"png"}})", "invalid type: map, expected a sequence"},
        {R"({"op":"export_settings","settings":[null]})", "invalid type: null, expected struct ExportSettingInput"},
        {R"({"op":"export"})", "missing field `directory`"},
        {R"(["export"])", "invalid length 0, expected struct variant Command::Export with 6 elements"},
        {R"({"op":"export","directory":null})", "invalid type: null, expected a string"},
        {R"({"op":"export_pdf","path":null})", "invalid type: null, expected a string"},
        {R"({"op":"export","directory":"out","settings":[{"scale":2}]})",
         "unknown field `scale`, expected one of `format`, `size`, `suffix`, `text`"},
        {R"({"op":"export","directory":"out","settings":[["png","2x","@2x","text","x"]]})", "invalid length 5, expected 4 elements in sequence"},
        {R"({"op":"export","directory":"out","ids":"3"})", "invalid type: string \"3\", expected a sequence"},
        {R"({"op":"export","directory":"out","ids":[3.5]})", "invalid type: floating point `3.5`, expected u64"},
        {R"({"op":"export_pdf","path":"a.pdf","dpi":"300"})", "invalid type: string \"300\", expected f64"},
        {R"({"op":"export_status","job_id":3,"jobId":3})", "duplicate field `job_id`"},
        {R"({"op":"export_status","jobId":3,"job_id":3})", "duplicate field `job_id`"},
        {R"({"op":"export_status","job":3})", "unknown field `job`, expected `jobId` or `job_id`"},
        {R"({"op":"export_status","jobId":"3"})", "invalid type: string \"3\", expected u64"},
        {R"({"op":"export_cancel","job":3})", "unknown field `job`, expected `jobId` or `job_id`"},
        {R"({"op":"export_cancel","jobId":"3"})", "invalid type: string \"3\", expected u64"},
        {R"({"op":"export_tokens","mode":1})", "invalid type: integer `1`, expected a string"},
    });
}

// Steps inside `play_input`, with their phase sets, and the effect changes of `effects` and
// `shadows`.
TEST(NestedInputs, StepsAndEffects) {
    using input_steps::InputStep;
    using input_steps::StepPhase;
    expect_decodes({
        {R"({"op":"play_input","events":[{}, {"phase":"began","native_phases":{"contact":{"state":"unknown","bits":[1]},"momentum":["known",1,0]}}]})",
         Command::PlayInput{.events = {InputStep{},
                                       InputStep{.native_phases = GesturePhases{PhaseSet::unknown(), PhaseSet::known(1, 0)},
                                                 .phase = StepPhase::Began}}}},
        {R"({"op":"effects","shadow":{"x":2,"color":"#000000"},"background_blur":{"enabled":false}})",
         Command::Effects{.shadow = properties::ShadowInput{.x = 2.0, .color = "#000000"},
                          .background_blur = properties::BlurInput{.enabled = false}}},
        {R"({"op":"shadows","drop":[]})", Command::Shadows{.drop = std::vector<properties::ShadowInput>{}}},
    });
    expect_failures({
        {R"({"op":"play_input","events":[{"native_phases":{"contact":["unknown",1],"momentum":["unknown"]}}]})",
         "invalid length 1, expected 0 elements in sequence"},
        {R"({"op":"play_input","events":[{"phase":null}]})", "invalid type: null, expected string or map"},
        {R"({"op":"play_input","events":null})", "invalid type: null, expected a sequence"},
        {R"({"op":"effects","blur":"4"})", "invalid type: string \"4\", expected struct BlurInput"},
        {R"({"op":"effects","shadow":{"offset":1}})",
         "unknown field `offset`, expected one of `enabled`, `x`, `y`, `blur`, `spread`, `color`, `opacity`"},
        {R"({"op":"shadows","drop":[null]})", "invalid type: null, expected struct ShadowInput"},
    });
}

}  // namespace
}  // namespace vorlin_control::session

// Requests on both roads, text and value, against the exact texts: the frame, unit operations,
// presences and the array form, value forms, and the order of checks. The two roads differ only
// in the position suffix of frame and syntax errors.
#include "vorlin_control/session/decode.hpp"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vorlin_control/session/op_table.hpp"
#include "vorlin_json/reader.hpp"

namespace vorlin_control::session {
namespace {

using vorlin_json::value::Value;

// The op list of the unknown-op message: all 186 names in table order.
const std::string all_ops =
    "one of `input_trace`, `smoothness`, `play_input`, `record_input`, `oracle`, `memory`, `inspect`"
    ", `renderer`, `agent_session`, `demo_open`, `demo_step`, `demo_reset`, `demo_close`, `whats_new`"
    ", `try`, `select`, `select_all`, `select_many`, `pointer_down`, `pointer_target`, `pointer_drag`"
    ", `pointer_up`, `pointer_motion`, `cancel`, `deselect`, `drag_handle`, `undo`, `redo`"
    ", `duplicate`, `frame_selection`, `resize_quantization`, `duplicate_placement`, `group`, `frame`"
    ", `ungroup`, `add_rectangle`, `add_ellipse`, `insert_forest`, `delete`, `mask`, `fill_alpha`"
    ", `position`, `size`, `rotation`, `fill`, `stroke`, `corner_radius`, `effects`, `fills`"
    ", `strokes`, `stroke_detail`, `corner_radii`, `shadows`, `gradient_edit`, `gradient_handle`"
    ", `layer`, `text_wrap`, `text_continue`, `clip`, `add_auto_layout`, `auto_layout_props`"
    ", `child_sizing`, `grid_columns`, `grid_span`, `grow_weight`, `self_align`, `margin`, `inset`"
    ", `add_text`, `add_path`, `path_points`, `text_content`, `text_style`, `text_edit`, `text_type`"
    ", `text_compose`, `text_toggle`, `text_styles`, `create_text_style`, `apply_text_style`"
    ", `detach_text_style`, `update_text_style`, `delete_text_style`, `history`, `name_version`"
    ", `restore_version`, `export_version`, `diff_versions`, `add_page`, `rename_page`, `move_page`"
    ", `delete_page`, `switch_page`, `place_image`, `image_fill`, `layer_visibility`, `layer_lock`"
    ", `rename`, `agent_mark`, `constraints`, `export_settings`, `export`, `export_pdf`"
    ", `export_status`, `export_cancel`, `alignment`, `grid`, `pan`, `zoom`, `magnify`, `fit`"
    ", `activate`, `origin`, `save`, `stop`, `reopen`, `create_component`, `combine_as_variants`"
    ", `create_instance`, `set_variant`, `swap_instance`, `reset_overrides`, `detach_instance`"
    ", `go_to_main_component`, `variant_property`, `variant_matrix`, `variant_value`, `components`"
    ", `variables`, `create_collection`, `rename_collection`, `delete_collection`, `add_mode`"
    ", `rename_mode`, `delete_mode`, `create_variable`, `set_variable`, `rename_variable`"
    ", `delete_variable`, `bind_variable`, `unbind_variable`, `set_mode`, `create_style`"
    ", `update_style`, `rename_style`, `delete_style`, `apply_style`, `detach_style`, `chart_put`"
    ", `chart_remove`, `charts`, `chart`, `bind_states`, `design_axes`, `states`, `plays`, `play_run`"
    ", `state_apply`, `state_shot`, `lattice`, `replay`, `replay_end`, `scenarios`, `scenario_play`"
    ", `play_put`, `play_remove`, `export_tokens`, `import_tokens`, `component_property`"
    ", `bind_property`, `alias_property`, `expose_instance`, `set_property`, `reset_override`"
    ", `push_overrides`, `scale_instance`, `move_to_page`, `align`, `distribute`, `nudge`"
    ", `drag_layer`, `copy`, `cut`, `paste`, `measure`, `agent`";

std::string unknown_op(std::string_view name) { return "unknown variant `" + std::string(name) + "`, expected " + all_ops; }

std::string text_road(std::string_view text) {
    Decoded<Command> c = decode_command_text(text);
    return c ? std::string("decodes") : c.error().to_string();
}

// The value road, for texts the reader reads; nothing otherwise.
std::optional<std::string> value_road(std::string_view text) {
    auto v = vorlin_json::reader::parse(text);
    if (!v) return std::nullopt;
    Decoded<Command> c = decode_command(std::move(*v));
    return c ? std::string("decodes") : c.error().to_string();
}

struct Failure {
    const char* name;
    std::string_view text;
    std::string message;
    // Frame and syntax errors: where reading stood on the text road (line 1 unless given).
    std::size_t column = 0;
    std::size_t line = 1;
};

void expect_failures(std::initializer_list<Failure> rows) {
    for (const Failure& r : rows) {
        SCOPED_TRACE(r.name);
        SCOPED_TRACE(r.text);
        const std::string positioned =
            r.column == 0 ? r.message : r.message + " at line " + std::to_string(r.line) + " column " + std::to_string(r.column);
        EXPECT_EQ(text_road(r.text), positioned);
        if (std::optional<std::string> v = value_road(r.text)) {
            EXPECT_EQ(*v, r.message);
        }
    }
}

struct Success {
    std::string_view text;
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

TEST(Frame, OpNamesAndShapes) {
    expect_failures({
        {"case differs", R"({"op":"Fit"})", unknown_op("Fit"), 11},
        {"leading space", R"({"op":" fit"})", unknown_op(" fit"), 12},
        {"prefix", R"(["fi"])", unknown_op("fi"), 5},
        {"empty object", "{}", "missing field `op`", 2},
        {"empty array", "[]", "missing field `op`", 2},
        {"only fields", R"({"limit":1})", "missing field `op`", 11},
        {"null op", R"({"op":null})", "invalid type: null, expected variant identifier", 10},
        {"position as op", "[110]", "invalid type: integer `110`, expected variant identifier", 4},
        {"op as number", R"({"op":110})", "invalid type: integer `110`, expected variant identifier", 9},
        {"a text", R"("fit")", "invalid type: string \"fit\", expected internally tagged enum Command", 5},
        {"null", "null", "invalid type: null, expected internally tagged enum Command", 4},
        {"number", " 7 ", "invalid type: integer `7`, expected internally tagged enum Command", 2},
        {"second op", R"({"op":"fit","op":"fit"})", "duplicate field `op`", 16},
        {"second op after fields", R"({"limit":3,"op":"input_trace","op":1})", "duplicate field `op`", 34},
        {"on its own line", "{\n  \"op\": \"Fit\"\n}", unknown_op("Fit"), 13, 2},
        // Body faults are looked for only once the op matched.
        {"unknown op first", R"({"limit":"x","op":"nope"})", unknown_op("nope"), 24},
        {"known op", R"({"limit":"x","op":"input_trace"})", "invalid type: string \"x\", expected usize"},
        // The unknown op is reported before the rest of the text is read.
        {"malformed rest", R"({"op":"nope", ])", unknown_op("nope"), 12},
        {"malformed rest, array form", R"(["nope",,)", unknown_op("nope"), 7},
    });
}

TEST(Frame, TextParticulars) {
    expect_failures({
        {"trailing token", R"({"op":"fit"} x)", "trailing characters", 14},
        // The decoder's error comes before what follows the request.
        {"trailing after a fault", R"({"op":"fit","x":1} x)", "unknown field `x`, there are no fields"},
        {"syntax error in a field", R"({"op":"input_trace","limit":1,})", "trailing comma", 31},
        {"whitespace only", " \n\t ", "EOF while parsing a value", 2, 2},
        {"invalid UTF-8", "{\"op\":\"fit\",\"x\":\"\xC3\x28\"}", "invalid unicode code point", 19},
        {"lone surrogate", R"({"op":"fit","x":"\ud800"})", "unexpected end of hex escape", 24},
        {"repeated field", R"({"op":"input_trace","limit":1,"limit":2})", "duplicate field `limit`"},
        // A repeat is refused before its value is read, whatever the value.
        {"repeat of another kind", R"({"op":"select","id":7,"id":"x"})", "duplicate field `id`"},
    });
    EXPECT_EQ(text_road(""), "EOF while parsing a value at line 1 column 0");
    expect_decodes({
        {"{\"op\":\"fit\"}\n", Command::Fit{}},
        {" \r\n[ \"fit\" ] \t", Command::Fit{}},
    });
}

TEST(UnitOperations, TakeNoFieldsInEitherForm) {
    for (std::string_view op : {"text_styles", "detach_text_style", "fit", "activate", "origin", "reopen", "create_component",
                                "combine_as_variants", "components", "variables", "scenarios", "copy", "memory", "demo_step",
                                "demo_reset", "demo_close", "whats_new", "select_all", "pointer_up", "cancel", "deselect",
                                "undo", "redo", "duplicate", "group", "frame", "ungroup", "add_rectangle", "add_ellipse",
                                "delete", "add_auto_layout", "charts", "replay_end", "cut"}) {
        SCOPED_TRACE(op);
        const std::string name(op);
        Decoded<Command> map_form = decode_command_text(R"({"op":")" + name + R"("})");
        Decoded<Command> array_form = decode_command_text(R"([")" + name + R"("])");
        ASSERT_TRUE(map_form && array_form);
        EXPECT_EQ(op_name(map_form->op()), op);
        EXPECT_TRUE(*map_form == *array_form);
        EXPECT_EQ(text_road(R"({"op":")" + name + R"(","x":null})"), "unknown field `x`, there are no fields");
        EXPECT_EQ(text_road(R"({"x":1,"op":")" + name + R"("})"), "unknown field `x`, there are no fields");
        EXPECT_EQ(text_road(R"([")" + name + R"(",1])"), "invalid length 1, expected 0 elements in sequence");
        EXPECT_EQ(value_road(R"([")" + name + R"(",1,2])"), "invalid length 2, expected 0 elements in sequence");
    }
}

TEST(Presence, MapAndArrayForms) {
    expect_decodes({
        {R"(["input_trace"])", Command::InputTrace{.enabled = std::nullopt, .clear = false, .limit = 64}},
        {R"(["input_trace",null,false,10])", Command::InputTrace{.enabled = std::nullopt, .clear = false, .limit = 10}},
        {R"({"limit":10,"op":"input_trace"})", Command::InputTrace{.limit = 10}},
        {R"({"op":"input_trace","limit":10,"enabled":true})", Command::InputTrace{.enabled = true, .limit = 10}},
        {R"({"op":"grid"})", Command::Grid{}},
        {R"(["grid",null])", Command::Grid{}},
        {R"({"op":"grid","step":-4})", Command::Grid{.step = -4.0}},
        {R"({"op":"stop"})", Command::Stop{.save = true}},
        {R"(["stop"])", Command::Stop{.save = true}},
        {R"(["export","out"])", Command::Export{.directory = "out"}},
        {R"({"op":"export","directory":"out","scope":"everything"})", Command::Export{.directory = "out", .scope = "everything"}},
        {R"(["text_style"])", Command::TextStyle{}},
        {R"(["text_style",null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
         Command::TextStyle{}},
        {R"({"op":"text_style","weight":700,"columns":200,"italic":true})",
         Command::TextStyle{.weight = 700, .italic = true, .columns = 200}},
        {R"({"op":"text_content","content":"hi"})", Command::TextContent{.content = "hi"}},
        {R"(["text_content",null,"hi"])", Command::TextContent{.content = "hi"}},
        {R"({"op":"margin"})", Command::Margin{}},
        {R"({"op":"inset","sides":[0,null,0,null]})",
         Command::Inset{.sides = std::array<std::optional<double>, 4>{0.0, std::nullopt, 0.0, std::nullopt}}},
        {R"({"op":"drag_layer","id":3})", Command::DragLayer{.id = 3, .steps = 8, .hold = false}},
        {R"({"op":"drag_layer","id":3,"steps":0,"to":[1,2]})",
         Command::DragLayer{.id = 3, .to = std::array<double, 2>{1, 2}, .steps = 0}},
        {R"({"op":"zoom","anchor":[0,0],"factor":-1})", Command::Zoom{.anchor = {0, 0}, .factor = -1}},
        {R"({"op":"inspect"})", Command::Inspect{.offset = 0, .limit = 256}},
        {R"({"op":"inspect","limit":0})", Command::Inspect{.limit = 0}},
        {R"({"op":"paste"})", Command::Paste{}},
        {R"(["paste"])", Command::Paste{}},
        {R"({"op":"paste","into":12,"in_place":true})", Command::Paste{.in_place = true, .into = 12}},
        {R"({"op":"oracle","action":"arm","stride":null})", Command::Oracle{.action = "arm"}},
        {R"(["resize_quantization",null])", Command::ResizeQuantization{}},
        {R"({"op":"resize_quantization"})", Command::ResizeQuantization{}},
        {R"({"op":"add_text","position":[1,2],"width":240})", Command::AddText{.position = {1, 2}, .width = 240.0}},
        {R"({"op":"agent_mark","ids":[1,2],"state":"BUILDING"})", Command::AgentMark{.ids = {1, 2}, .state = "BUILDING"}},
        {R"({"op":"move_to_page","page":3})", Command::MoveToPage{.page = 3}},
        {R"({"op":"export_pdf","path":"a.pdf","paper":"A4"})", Command::ExportPdf{.path = "a.pdf", .paper = "A4"}},
        {R"({"op":"history","limit":0})", Command::History{.limit = 0}},
    });
    expect_failures({
        {"input_trace too long", R"(["input_trace",null,false,10,1])", "invalid length 4, expected 3 elements in sequence"},
        {"leading defaulted field", R"(["text_content"])", "invalid length 1, expected struct variant Command::TextContent with 2 elements"},
        {"text_content id only", R"(["text_content",7])", "invalid length 1, expected struct variant Command::TextContent with 2 elements"},
        {"text read as id", R"(["text_content","hi"])", "invalid type: string \"hi\", expected u64"},
        {"short body number", R"(["path_points"])", "invalid length 1, expected struct variant Command::PathPoints with 2 elements"},
        {"strict optional", R"(["grid"])", "invalid length 0, expected struct variant Command::Grid with 1 element"},
        {"stop save null", R"({"op":"stop","save":null})", "invalid type: null, expected a boolean"},
        {"export empty", R"(["export"])", "invalid length 0, expected struct variant Command::Export with 6 elements"},
        {"text_style too long",
         R"(["text_style",null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
         "invalid length 31, expected 30 elements in sequence"},
        {"create_variable short", R"(["create_variable","Brand","x"])",
         "invalid length 2, expected struct variant Command::CreateVariable with 5 elements"},
        {"reset_overrides long", R"(["reset_overrides",1,2])", "invalid length 2, expected 1 element in sequence"},
        {"quantum", R"(["resize_quantization"])", "invalid length 0, expected struct variant Command::ResizeQuantization with 1 element"},
        {"pointer_target", R"(["pointer_target",5])", "invalid length 1, expected struct variant Command::PointerTarget with 4 elements"},
        {"state_shot", R"(["state_shot",1,null,"v",{},{}])",
         "invalid length 5, expected struct variant Command::StateShot with 9 elements"},
        {"undo", R"(["undo",1])", "invalid length 1, expected 0 elements in sequence"},
        {"agent", R"(["agent"])", "invalid length 0, expected struct variant Command::Agent with 2 elements"},
        {"move_to_page reads ids first", R"(["move_to_page",3])", "invalid type: integer `3`, expected a sequence"},
        {"set_variant", R"(["set_variant","State","On"])", "invalid type: string \"State\", expected u64"},
    });
}

TEST(Fields, KeysAndTheOrderOfChecks) {
    expect_failures({
        {"unit op key", R"({"op":"cut","x":null})", "unknown field `x`, there are no fields"},
        {"two keys", R"({"op":"select","ID":7})", "unknown field `ID`, expected `id` or `toggle`"},
        {"one key", R"({"op":"measure","Id":7})", "unknown field `Id`, expected `id`"},
        {"four keys", R"({"op":"paste","bogus":1})", "unknown field `bogus`, expected one of `in_place`, `into`, `onto_page`, `position`"},
        {"trailing space", R"({"op":"inspect","limit ":1})", "unknown field `limit `, expected `offset` or `limit`"},
        {"path_points", R"({"op":"path_points","points":[]})", "unknown field `points`, expected `id` or `path`"},
        {"equal repeat", R"({"op":"select","id":7,"id":7})", "duplicate field `id`"},
        {"unknown before bad value", R"({"op":"paste","bogus":1,"into":"x"})",
         "unknown field `bogus`, expected one of `in_place`, `into`, `onto_page`, `position`"},
        {"bad value before unknown", R"({"op":"paste","into":"x","bogus":1})", "invalid type: string \"x\", expected u64"},
        {"duplicate before unknown", R"({"op":"select","id":1,"id":2,"x":1})", "duplicate field `id`"},
        {"missing", R"({"op":"pointer_motion","position":[1,2]})", "missing field `time`"},
        {"missing flag", R"({"op":"mask"})", "missing field `enabled`"},
        {"missing in declared order", R"({"op":"export_version"})", "missing field `reference`"},
        {"zoom", R"({"op":"zoom"})", "missing field `anchor`"},
        {"play_put", R"({"op":"play_put","feature":"f"})", "missing field `name`"},
        {"rename", R"({"op":"rename"})", "missing field `id`"},
        {"agent_session", R"({"op":"agent_session","name":"n"})", "missing field `active`"},
        {"alias listed", R"({"op":"export_status","job":3})", "unknown field `job`, expected `jobId` or `job_id`"},
        {"alias and key", R"({"op":"export_status","job_id":3,"jobId":3})", "duplicate field `job_id`"},
        {"key and alias", R"({"op":"export_cancel","jobId":3,"job_id":3})", "duplicate field `job_id`"},
    });
    expect_decodes({
        {R"({"op":"export_status","jobId":3})", Command::ExportStatus{.job_id = 3}},
        {R"({"op":"export_status","job_id":3})", Command::ExportStatus{.job_id = 3}},
    });
}

TEST(ValueForms, ExpectedTextsAndFoundValues) {
    expect_failures({
        {"usize -1", R"({"op":"input_trace","limit":-1})", "invalid value: integer `-1`, expected usize"},
        {"usize 1.5", R"({"op":"input_trace","limit":1.5})", "invalid type: floating point `1.5`, expected usize"},
        {"usize 1.0", R"({"op":"input_trace","limit":1.0})", "invalid type: floating point `1.0`, expected usize"},
        {"usize -0", R"({"op":"input_trace","limit":-0})", "invalid type: floating point `-0.0`, expected usize"},
        {"usize text", R"({"op":"input_trace","limit":"x"})", "invalid type: string \"x\", expected usize"},
        {"usize null", R"({"op":"inspect","limit":null})", "invalid type: null, expected usize"},
        {"u16", R"({"op":"text_style","weight":70000})", "invalid value: integer `70000`, expected u16"},
        {"u8", R"({"op":"text_style","columns":300})", "invalid value: integer `300`, expected u8"},
        {"u8 fill_alpha", R"({"op":"fill_alpha","value":256})", "invalid value: integer `256`, expected u8"},
        {"u32", R"({"op":"play_input","loops":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {"u32 clicks", R"({"op":"pointer_down","position":[0,0],"clicks":-1})", "invalid value: integer `-1`, expected u32"},
        {"u64 float", R"({"op":"select","id":7.0})", "invalid type: floating point `7.0`, expected u64"},
        {"u64 text", R"({"op":"select","id":"7"})", "invalid type: string \"7\", expected u64"},
        {"u64 too big", R"({"op":"select","id":18446744073709551616})",
         "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
        {"page number", R"({"op":"move_to_page","page":"3"})", "invalid type: string \"3\", expected u64"},
        {"pair short", R"({"op":"add_text","position":[1]})", "invalid length 1, expected an array of length 2"},
        {"pair long", R"({"op":"add_text","position":[1,2,3]})", "invalid length 3, expected 2 elements in sequence"},
        {"pair text", R"({"op":"add_text","position":"10,20"})", "invalid type: string \"10,20\", expected an array of length 2"},
        {"pair map", R"({"op":"pointer_drag","position":{"x":1,"y":2}})", "invalid type: map, expected an array of length 2"},
        {"pair element", R"({"op":"pan","delta":["1",2]})", "invalid type: string \"1\", expected f64"},
        {"sides short", R"({"op":"inset","sides":[0,null,0]})", "invalid length 3, expected an array of length 4"},
        {"sides long", R"({"op":"inset","sides":[0,null,0,null,1]})", "invalid length 5, expected 4 elements in sequence"},
        {"text null", R"({"op":"add_text","position":[0,0],"content":null})", "invalid type: null, expected a string"},
        {"path string", R"({"op":"export_version","reference":"current","path":5})", "invalid type: integer `5`, expected path string"},
        {"escapes", R"({"op":"select","id":"a\"b\\c"})", R"(invalid type: string "a\"b\\c", expected u64)"},
        {"flag null", R"({"op":"smoothness","reset":null})", "invalid type: null, expected a boolean"},
        {"flag number", R"({"op":"agent_session","active":1})", "invalid type: integer `1`, expected a boolean"},
        {"sequence", R"({"op":"oracle","action":"arm","ignore":null})", "invalid type: null, expected a sequence"},
        {"rectangle", R"({"op":"oracle","action":"arm","ignore":[[0,0,10]]})", "invalid length 3, expected an array of length 4"},
        {"text map", R"({"op":"lattice","feature":"f","view":"v","scenario":{"size":1}})", "invalid type: integer `1`, expected a string"},
        {"text map null", R"({"op":"lattice","feature":"f","view":"v","scenario":null})", "invalid type: null, expected a map"},
        {"reference", R"({"op":"rename_collection","collection":-1,"name":"n"})",
         "data did not match any variant of untagged enum Reference"},
        {"reference float", R"({"op":"delete_variable","variable":5.0})", "data did not match any variant of untagged enum Reference"},
    });
    expect_decodes({
        {R"({"op":"fill_alpha","value":200})", Command::FillAlpha{.value = 200}},
        {R"({"op":"rename_collection","collection":"5","name":""})",
         Command::RenameCollection{.collection = {std::string("5")}, .name = ""}},
        {R"({"op":"rename_collection","collection":5,"name":"n"})",
         Command::RenameCollection{.collection = {std::uint64_t{5}}, .name = "n"}},
        {R"({"op":"select","id":18446744073709551615})", Command::Select{.id = 18446744073709551615u}},
        {R"({"op":"set_property","name":"n","value":null})", Command::SetProperty{.name = "n", .value = nullptr}},
        // A map's repeated key keeps its later value; JSON null stays a value inside it.
        {R"({"op":"create_variable","collection":"c","name":"n","type":"colour","values":{"Dark":1,"Light":null,"Dark":2}})",
         Command::CreateVariable{.collection = {std::string("c")},
                                 .name = "n",
                                 .type = "colour",
                                 .values = vorlin_json::record::SortedMap<Value>{{"Dark", 2}, {"Light", nullptr}}}},
        // An optional JSON value takes null as none.
        {R"({"op":"create_variable","collection":1,"name":"n","type":"number","value":null})",
         Command::CreateVariable{.collection = {std::uint64_t{1}}, .name = "n", .type = "number"}},
    });
}

// The input values operations carry, inside whole requests on both roads.
TEST(InputValues, InsideRequests) {
    constexpr std::string_view node = R"("kind":"rectangle","local_bounds":[0,0,100,50],"color":[255,0,0,255])";
    const std::string with_options = std::string(R"({"op":"insert_forest","nodes":[{)") + std::string(node) +
                                     R"(,"options":{"hidden":false,"hidden":true}}]})";
    const std::string with_name = std::string(R"({"op":"insert_forest","nodes":[{)") + std::string(node) + R"(,"name":"x"}]})";
    expect_failures({
        {"repeated key in text", with_options, "duplicate field `hidden`"},
        {"node name", with_name,
         "unknown field `name`, expected one of `parent`, `kind`, `local_bounds`, `local_transform`, `color`, `options`, `path`"},
        {"nodes not a list", R"({"op":"insert_forest","nodes":{}})", "invalid type: map, expected a sequence"},
        {"short node", R"({"op":"insert_forest","nodes":[[{"kind":"root"},"frame",[0,0,1,1],{}]]})",
         "invalid length 4, expected struct NewNode with 7 elements"},
        {"parent tag", R"({"op":"insert_forest","nodes":[{"parent":[3,null]}]})",
         "invalid value: integer `3`, expected variant index 0 <= i < 3"},
        {"parent key", R"({"op":"insert_forest","nodes":[{"parent":{"kind":"root","id":1}}]})",
         "invalid value: string \"id\", expected \"kind\" or \"value\""},
        {"constraint", R"({"op":"constraints","horizontal":"middle"})",
         "unknown variant `middle`, expected one of `start`, `center`, `end`, `stretch`, `scale`"},
        {"fills not a list", R"({"op":"fills","fills":{"type":"solid"}})", "invalid type: map, expected a sequence"},
        {"paint empty", R"({"op":"fills","fills":[[]]})", "invalid length 0, expected struct PaintInput with 9 elements"},
        {"dash", R"({"op":"stroke_detail","dash":[4]})", "data did not match any variant of untagged enum DashInput"},
        {"sides", R"({"op":"stroke_detail","sides":{"top":1}})", "data did not match any variant of untagged enum SidesInput"},
        {"padding", R"({"op":"auto_layout_props","padding":"12"})", "data did not match any variant of untagged enum PaddingInput"},
        {"limit", R"({"op":"child_sizing","max_width":{"none":{}}})", "data did not match any variant of untagged enum LimitInput"},
        {"track", R"({"op":"grid_columns","columns":[true]})", "data did not match any variant of untagged enum TrackInput"},
        {"toggle", R"({"op":"text_toggle","property":"strike"})",
         "unknown variant `strike`, expected one of `bold`, `italic`, `underline`, `strikethrough`"},
        {"style ref", R"({"op":"apply_text_style","style":7.0})", "data did not match any variant of untagged enum TextStyleRef"},
    });
    Decoded<Command> forest = decode_command_text(std::string(R"({"op":"insert_forest","nodes":[{)") + std::string(node) +
                                                  R"(},[["inserted",0],"path",[0,0,1,1],[],[0,0,0,0],[],{"points":[]}]]})");
    ASSERT_TRUE(forest) << forest.error().to_string();
    const Command::InsertForest* insert = forest->get_if<Command::InsertForest>();
    ASSERT_NE(insert, nullptr);
    const auto& nodes = insert->nodes;
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[1].parent, node_input::ParentReference::inserted(0));
    EXPECT_TRUE(nodes[1].path.has_value());
    Decoded<Command> columns = decode_command_text(R"({"op":"grid_columns","columns":[80,"1fr","fill","hug"]})");
    ASSERT_TRUE(columns) << columns.error().to_string();
}

TEST(Roads, TheCollapsingRoadTakesTheLastOfRepeatedKeys) {
    auto cli = [](std::string_view text) {
        return decode_command(*vorlin_json::reader::parse(text), vorlin_json::record::cli_value);
    };
    auto redo = cli(R"({"op":"undo","op":"redo"})");
    ASSERT_TRUE(redo);
    EXPECT_EQ(redo->op(), Op::Redo);
    auto limit = cli(R"({"op":"input_trace","limit":"x","limit":5})");
    ASSERT_TRUE(limit);
    EXPECT_TRUE(*limit == Command(Command::InputTrace{.limit = 5}));
    // A key and its alias are two keys: still a repeat of the field.
    auto both = cli(R"({"op":"export_status","job_id":1,"jobId":2})");
    ASSERT_FALSE(both);
    EXPECT_EQ(both.error().to_string(), "duplicate field `job_id`");
    // The host's value road refuses the repeated op like the text road, without a position.
    auto host = decode_command(*vorlin_json::reader::parse(R"({"op":"undo","op":"redo"})"));
    ASSERT_FALSE(host);
    EXPECT_EQ(host.error().to_string(), "duplicate field `op`");
}

}  // namespace
}  // namespace vorlin_control::session

// Encoding operations: the golden request lines, the two encoders agreeing on every operation,
// round trips of random operations through both roads, the one failure, and the exceptions to
// the round trip.
#include "vorlin_control/session/encode.hpp"

#include <cmath>
#include <cstring>
#include <random>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vorlin_control/session/decode.hpp"
#include "vorlin_control/session/input_encoders.hpp"
#include "vorlin_control/session/op_table.hpp"
#include "vorlin_control/testing/random_command.hpp"
#include "vorlin_control/transport/encode_text.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_json/reader.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_control::session {
namespace {

using vorlin_json::value::Value;
using testing::RandomCommands;
using vorlin_navigation::phases::PhaseSet;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

std::string text_of(const Command& c) {
    std::string out;
    auto s = transport::encode_command_text(c, out);
    EXPECT_TRUE(s.has_value()) << s.error();
    return out;
}

std::string value_text_of(const Command& c) {
    auto v = encode_command_value(c);
    EXPECT_TRUE(v.has_value()) << v.error();
    return v ? vorlin_json::writer::to_compact(*v) : std::string();
}

Command pointer_down_with(PointerModifiers m) {
    Command::PointerDown down;
    down.position = {3, 4};
    down.modifiers = m;
    return down;
}

TEST(Encode, GoldenLines) {
    Command::Save save_as;
    save_as.to = "/tmp/copy";
    Command::Size size;
    size.width = 10;
    Command::MovePage move_page;
    move_page.id = 7;
    move_page.index = 3;
    Command::Pan pan;
    pan.delta = {1e16, -0.0};
    Command::Position position;
    position.x = 0.00001;
    position.y = 0.000001;
    Command::Rotation rotation;
    rotation.degrees = nan;
    Command::Rename rename;
    rename.id = 1;
    rename.name = "a\"b\\c\td\x01/\xC3\xA9";
    Command::ChartPut chart;
    chart.chart = "{\"b\": 1}";
    Command::Agent agent;
    agent.tool = "find";
    agent.args = "{\"id\":3}";
    Command::Inset inset;
    inset.sides = std::array<std::optional<double>, 4>{10.0, std::nullopt, std::nullopt, 0.0};
    Command::StateApply state;
    state.node = 2;
    state.view = "v";
    state.scenario = vorlin_json::record::SortedMap<std::string>({{"z", "1"}, {"a", "2"}});
    Command::SetVariable set_variable;
    set_variable.variable.value = std::string("x");
    set_variable.value = vorlin_json::value::Object{{"b", 1}, {"a", 2.5}};
    Command::GridColumns grid;
    grid.columns.resize(3);
    grid.columns[0].value = 80.0;
    grid.columns[1].value = std::string("1fr");
    grid.columns[2].value = std::string("hug");
    Command::StrokeDetail dash;
    dash.dash.emplace().value = std::array<double, 2>{4, 2};
    Command::PointerMotion motion;
    motion.position = {nan, 12};
    motion.time = inf;
    Command::Effects effects;
    effects.shadow.emplace().x = 2;
    effects.shadow->color = "#000000";
    effects.background_blur.emplace().enabled = false;
    Command::PlayInput play;
    play.events.resize(2);
    play.events[0].native_phases.emplace().contact = PhaseSet::known(3, 1ull << 40);
    play.events[0].scroll = std::array<double, 2>{0, -4.5};
    play.events[0].held = true;
    play.events[1].mouse = input_steps::MouseAction::Down;
    play.events[1].text_edit.emplace();

    const struct {
        Command command;
        std::string_view text;
    } cases[] = {
        {Command::Undo{}, R"({"op":"undo"})"},
        {Command::Renderer{.backend = "gpu"}, R"({"op":"renderer","backend":"gpu"})"},
        {Command::Save{}, R"({"op":"save"})"},
        {save_as, R"({"op":"save","to":"/tmp/copy"})"},
        {Command::Fill{}, R"({"op":"fill","color":null,"opacity":null})"},
        {size, R"({"op":"size","width":10.0,"height":null})"},
        {move_page, R"({"op":"move_page","id":7,"index":3})"},
        {pan, R"({"op":"pan","delta":[1e+16,-0.0]})"},
        {position, R"({"op":"position","x":0.00001,"y":1e-6})"},
        {rotation, R"({"op":"rotation","degrees":null})"},
        {rename, "{\"op\":\"rename\",\"id\":1,\"name\":\"a\\\"b\\\\c\\td\\u0001/\xC3\xA9\"}"},
        {chart, R"({"op":"chart_put","chart":"{\"b\": 1}"})"},
        {agent, R"({"op":"agent","tool":"find","args":"{\"id\":3}"})"},
        {Command::SelectMany{}, R"({"op":"select_many","ids":[]})"},
        {Command::Shadows{}, R"({"op":"shadows","drop":null,"inner":null})"},
        {inset, R"({"op":"inset","sides":[10.0,null,null,0.0]})"},
        {state, R"({"op":"state_apply","node":2,"feature":null,"view":"v","scenario":{"a":"2","z":"1"},"design":{}})"},
        {set_variable, R"({"op":"set_variable","variable":"x","mode":null,"value":{"b":1,"a":2.5}})"},
        {grid, R"({"op":"grid_columns","columns":[80.0,"1fr","hug"]})"},
        {dash, R"({"op":"stroke_detail","dash":[4.0,2.0],"sides":null,"cap":null,"join":null})"},
        {Command::Oracle{}, R"({"op":"oracle","action":"","stride":null,"max_frames":null,"threshold":null,)"
                            R"("evidence":null,"label":null,"reference":null,"ignore":[]})"},
        {motion, R"({"op":"pointer_motion","position":[null,12.0],"time":null,"copy":false,"release":false,)"
                 R"("immediate_copy_release":false,"aspect":false,"centered":false,"ignore_constraints":false,)"
                 R"("bypass_snapping":false})"},
        {pointer_down_with({true, false, true}),
         R"({"op":"pointer_down","position":[3.0,4.0],"pan":false,"clicks":1,)"
         R"("modifiers":{"primary":true,"shift":false,"alternate":true}})"},
        {effects, R"({"op":"effects","shadow":{"enabled":null,"x":2.0,"y":null,"blur":null,"spread":null,)"
                  R"("color":"#000000","opacity":null},"blur":null,"inner_shadow":null,)"
                  R"("background_blur":{"enabled":false,"radius":null}})"},
        {play, R"({"op":"play_input","contract":null,"events":[{"native_phases":{"contact":{"state":"known",)"
               R"("bits":3,"unknown_bits":1099511627776},"momentum":{"state":"unknown"}},"position":[0.0,0.0],)"
               R"("scroll":[0.0,-4.5],"magnify":null,"phase":"changed","held":true},{"position":[0.0,0.0],)"
               R"("scroll":null,"magnify":null,"phase":"changed","mouse":"down","text_edit":{}}],)"
               R"("interval_ms":null,"file":null,"speed":null,"loops":null})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text_of(c.command), c.text);
        EXPECT_EQ(value_text_of(c.command), c.text);
    }
    EXPECT_EQ(text_of(Command::Undo{}).size(), 13u);
}

TEST(Encode, AppendsToTheCallersBuffer) {
    std::string out = "x";
    ASSERT_TRUE(transport::encode_command_text(Command::Undo{}, out));
    ASSERT_TRUE(transport::encode_command_text(Command::Redo{}, out));
    EXPECT_EQ(out, R"(x{"op":"undo"}{"op":"redo"})");
}

// The one failure, from both encoders; only the path of "export_version" is checked.
TEST(Encode, PathThatIsNotUtf8Fails) {
    Command::ExportVersion bad;
    bad.reference = "current";
    bad.path = "/tmp/\xFF\xFEname";
    auto value = encode_command_value(bad);
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error(), "path contains invalid UTF-8 characters");
    std::string out;
    auto text = transport::encode_command_text(bad, out);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "path contains invalid UTF-8 characters");
    // What was written before the path stays in the buffer, for the caller to discard.
    EXPECT_EQ(out, R"({"op":"export_version","reference":"current","path":)");

    Command::ExportVersion good = bad;
    good.path = "/tmp/\xC3\xA9";
    EXPECT_EQ(text_of(good), "{\"op\":\"export_version\",\"reference\":\"current\",\"path\":\"/tmp/\xC3\xA9\"}");
}

// Every operation, optionals all absent, all present and mixed: the value written compactly is the
// text, "op" comes first, and exactly the 34 operations without fields give a one-entry object.
TEST(Encode, ValueAndTextAgreeForEveryOperation) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({1, 77})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        for (auto optionals : {RandomCommands::Optionals::all_absent, RandomCommands::Optionals::all_present,
                               RandomCommands::Optionals::random}) {
            RandomCommands random(seed.value, optionals);
            std::size_t one_entry = 0;
            for (std::size_t i = 0; i < op_count; ++i) {
                const Op op = static_cast<Op>(i);
                const Command c = random.make(op);
                auto value = encode_command_value(c);
                ASSERT_TRUE(value) << op_name(op);
                const vorlin_json::value::Object* object = value->as_object();
                ASSERT_NE(object, nullptr);
                ASSERT_GE(object->size(), 1u);
                EXPECT_EQ((*object)[0].key, "op");
                EXPECT_EQ(*(*object)[0].value.as_string(), op_name(op));
                one_entry += object->size() == 1 ? 1 : 0;
                EXPECT_EQ(vorlin_json::writer::to_compact(*value), text_of(c)) << op_name(op);
            }
            if (optionals == RandomCommands::Optionals::all_present) EXPECT_EQ(one_entry, 34u);
            if (optionals == RandomCommands::Optionals::all_absent) EXPECT_EQ(one_entry, 35u);  // and "save"
        }
    }
}

TEST(Encode, RandomOperationsComeBackEqual) {
    std::vector<Op> ops;
    for (std::size_t i = 0; i < op_count; ++i) ops.push_back(static_cast<Op>(i));
    for (const auto seed : vorlin_foundation::test_seed::seeds({1, 2, 3, 20261217})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        for (auto optionals : {RandomCommands::Optionals::all_absent, RandomCommands::Optionals::all_present,
                               RandomCommands::Optionals::random}) {
            RandomCommands random(seed.value, optionals);
            for (int round = 0; round < 4; ++round) {
                for (Op op : ops) {
                    const Command c = random.make(op);
                    const std::string text = text_of(c);
                    auto from_text = decode_command_text(text);
                    ASSERT_TRUE(from_text) << text << "\n" << from_text.error().to_string();
                    EXPECT_TRUE(*from_text == c) << text;
                    auto value = encode_command_value(c);
                    ASSERT_TRUE(value);
                    auto from_value = decode_command(std::move(*value));
                    ASSERT_TRUE(from_value) << text << "\n" << from_value.error().to_string();
                    EXPECT_TRUE(*from_value == c) << text;
                }
            }
        }
    }
}

// The known exceptions to the round trip, each as it arrives.
TEST(Encode, RoundTripExceptions) {
    // A number that is not finite becomes null: absent where optional, refused where required.
    Command::Position position;
    position.x = nan;
    position.y = 2;
    auto back = decode_command_text(text_of(position));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->get_if<Command::Position>()->x.has_value());

    Command::Rotation rotation;
    rotation.degrees = -inf;
    EXPECT_EQ(decode_command_text(text_of(rotation)).error().message, "invalid type: null, expected f64");

    // Inside an optional value whose reader requires numbers, the whole request fails.
    Command::Paste paste;
    paste.position = std::array<double, 2>{nan, 1};
    EXPECT_EQ(decode_command_text(text_of(paste)).error().message, "invalid type: null, expected f64");
    Command::StrokeDetail dash;
    dash.dash.emplace().value = std::array<double, 2>{nan, 2};
    EXPECT_EQ(decode_command_text(text_of(dash)).error().message,
              "data did not match any variant of untagged enum DashInput");
    Command::GridColumns grid;
    grid.columns.resize(1);
    grid.columns[0].value = inf;
    EXPECT_EQ(decode_command_text(text_of(grid)).error().message,
              "data did not match any variant of untagged enum TrackInput");
    Command::Oracle oracle;
    oracle.action = "verify";
    oracle.ignore.push_back({0, 0, nan, 1});
    EXPECT_EQ(decode_command_text(text_of(oracle)).error().message, "invalid type: null, expected f64");

    // CR and LF in agent arguments arrive as spaces.
    Command::Agent agent;
    agent.tool = "build";
    agent.args = "{\"a\":\r\n1,\n\"b\":\"x\ny\"}";
    back = decode_command_text(text_of(agent));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_if<Command::Agent>()->args, "{\"a\":  1, \"b\":\"x y\"}");

    // An optional JSON value holding null is written null and reads back as none.
    Command::CreateVariable create;
    create.name = "n";
    create.type = "number";
    create.collection.value = std::uint64_t{1};
    create.value = Value(nullptr);
    back = decode_command_text(text_of(create));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->get_if<Command::CreateVariable>()->value.has_value());
    Command::UpdateStyle update;
    update.style.value = std::string("s");
    update.variable = Value(nullptr);
    back = decode_command_text(text_of(update));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->get_if<Command::UpdateStyle>()->variable.has_value());
}

TEST(Encode, InputValuesThroughTheNamedEntries) {
    EXPECT_EQ(vorlin_json::writer::to_compact(PointerModifiers{}.to_value()),
              R"({"primary":false,"shift":false,"alternate":false})");
    Command::InsertForest forest;
    forest.nodes.resize(2);
    forest.nodes[0].local_bounds = {0, 0, 10, 10};
    forest.nodes[1].parent = node_input::ParentReference::inserted(0);
    forest.nodes[1].kind = node_input::NodeType::Path;
    forest.nodes[1].path.emplace().points.resize(1);
    const std::string text = text_of(forest);
    EXPECT_EQ(text,
              R"({"op":"insert_forest","nodes":[{"parent":{"kind":"root"},"kind":"rectangle",)"
              R"("local_bounds":[0.0,0.0,10.0,10.0],"local_transform":{"xx":1.0,"xy":0.0,"tx":0.0,"yx":0.0,)"
              R"("yy":1.0,"ty":0.0},"color":[0,0,0,0],"options":{"hidden":false,"locked":false,)"
              R"("clip_children":false,"horizontal_constraint":"start","vertical_constraint":"start"}},)"
              R"({"parent":{"kind":"inserted","value":0},"kind":"path","local_bounds":[0.0,0.0,0.0,0.0],)"
              R"("local_transform":{"xx":1.0,"xy":0.0,"tx":0.0,"yx":0.0,"yy":1.0,"ty":0.0},)"
              R"("color":[0,0,0,0],"options":{"hidden":false,"locked":false,"clip_children":false,)"
              R"("horizontal_constraint":"start","vertical_constraint":"start"},)"
              R"("path":{"points":[{"anchor":[0.0,0.0],"mirrored":false}],"closed":false}}],"selection":null})");
    EXPECT_EQ(value_text_of(forest), text);
}

std::string number_text(double v) {
    std::string out;
    EXPECT_TRUE(transport::encode_kind_text(vorlin_json::record::kinds::f64::kind, &v, out));
    return out;
}

TEST(Encode, NumberTexts) {
    const struct {
        double v;
        std::string_view text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {100.0, "100.0"},
        {10.0, "10.0"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {0.00001, "0.00001"},
        {1234567890123456.0, "1234567890123456.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {1e-6, "1e-6"},
        {2.5e-7, "2.5e-7"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {1e300, "1e+300"},
        {-1.25, "-1.25"},
        {nan, "null"},
        {inf, "null"},
        {-inf, "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text(c.v), c.text) << c.text;
    // Integers keep their kind: unsigned fields as integers, free JSON integers as integers.
    const std::uint64_t big = UINT64_MAX;
    std::string out;
    ASSERT_TRUE(transport::encode_kind_text(vorlin_json::record::kinds::u64::kind, &big, out));
    EXPECT_EQ(out, "18446744073709551615");
}

// A million doubles of every bit pattern, written as one list per thousand and read back.
TEST(Encode, NumbersReadBackWithTheirBits) {
    using numbers = vorlin_json::record::kinds::list<vorlin_json::record::kinds::f64>;
    for (const auto seed : vorlin_foundation::test_seed::seeds({1})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        std::vector<double> batch(1000);
        for (int round = 0; round < 1000; ++round) {
            for (double& v : batch) {
                do {
                    const std::uint64_t bits = rng();
                    std::memcpy(&v, &bits, sizeof v);
                } while (!std::isfinite(v));
            }
            std::string text;
            ASSERT_TRUE(transport::encode_kind_text(numbers::kind, &batch, text));
            auto back = vorlin_json::reader::parse(text);
            ASSERT_TRUE(back) << back.error().to_string();
            const auto& elements = *back->as_array();
            ASSERT_EQ(elements.size(), batch.size());
            for (std::size_t i = 0; i < batch.size(); ++i) {
                const double r = *elements[i].as_f64();
                ASSERT_EQ(std::memcmp(&r, &batch[i], sizeof r), 0) << number_text(batch[i]);
            }
        }
    }
}

}  // namespace
}  // namespace vorlin_control::session

namespace vorlin_control {
namespace {

using vorlin_json::writer::to_compact;
using vorlin_navigation::phases::PhaseSet;

TEST(NamedEncoders, Forms) {
    paints::PaintInput solid;
    solid.type = "solid";
    solid.color = "#336699";
    paints::PaintInput linear;
    linear.type = "linear";
    linear.stops.emplace().push_back(paints::StopInput{0.5, "#fff", std::nullopt});
    linear.visible = false;
    const std::vector<paints::PaintInput> list{solid, linear};
    const std::string expected =
        R"([{"type":"solid","color":"#336699"},{"type":"linear","stops":[{"position":0.5,"color":"#fff"}],"visible":false}])";
    EXPECT_EQ(to_compact(paints::paints_to_value(list)), expected);
    std::string text;
    paints::write_paints_text(list, text);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(to_compact(paints::paints_to_value({})), "[]");

    flow::PaddingInput uniform;
    uniform.value = 8.0;
    flow::PaddingInput sides;
    flow::PaddingSides given;
    given.left = 4;
    given.vertical = 2;
    sides.value = given;
    EXPECT_EQ(to_compact(flow::padding_to_value(uniform)), "8.0");
    EXPECT_EQ(to_compact(flow::padding_to_value(sides)), R"({"left":4.0,"vertical":2.0})");
    EXPECT_EQ(to_compact(flow::padding_to_value(std::nullopt)), "null");

    paints::SidesInput word;
    word.value = std::string("none");
    paints::SidesInput weights;
    weights.value = paints::Sides{1, 2, 3, 4};
    EXPECT_EQ(to_compact(paints::sides_input_to_value(word)), R"("none")");
    EXPECT_EQ(to_compact(paints::sides_input_to_value(weights)), R"({"top":1.0,"right":2.0,"bottom":3.0,"left":4.0})");
    EXPECT_EQ(to_compact(paints::side_list_to_value(std::array<std::optional<double>, 4>{1.0, std::nullopt, 3.0, std::nullopt})),
              "[1.0,null,3.0,null]");
    EXPECT_EQ(to_compact(text::paragraph_indent_to_value(text::ParagraphIndentInput{12, true})),
              R"({"size":12.0,"first":true})");
    EXPECT_EQ(to_compact(session::optional_point_to_value(std::array<double, 2>{std::nan(""), 12})), "[null,12.0]");
    EXPECT_EQ(to_compact(session::optional_point_to_value(std::nullopt)), "null");

    // The effect, segment, export and step inputs: the forms written inside their operations.
    properties::BlurInput blur;
    blur.radius = 4;
    EXPECT_EQ(to_compact(properties::to_value(std::optional<properties::BlurInput>(blur))),
              R"({"enabled":null,"radius":4.0})");
    EXPECT_EQ(to_compact(properties::to_value(std::optional<properties::BlurInput>())), "null");
    EXPECT_EQ(to_compact(properties::to_value(blur)), R"({"enabled":null,"radius":4.0})");

    std::vector<text::TextSegmentInput> segments(1);
    segments[0].text = "Hi";
    segments[0].style.italic = true;
    const std::string segment = to_compact(text::text_segments_to_value(segments));
    EXPECT_TRUE(segment.starts_with(R"([{"text":"Hi","style":{"family":null,"weight":null,"italic":true,)")) << segment;
    EXPECT_NE(segment.find(R"("italic":true)"), std::string::npos) << segment;
    EXPECT_EQ(segment, R"([{"text":"Hi","style":)" + to_compact(text::to_value(segments[0].style)) + "}]");
    EXPECT_EQ(to_compact(text::text_segments_to_value(std::nullopt)), "null");

    std::vector<exports::ExportSettingInput> settings(1);
    settings[0].format = "svg";
    EXPECT_EQ(to_compact(exports::export_settings_to_value(settings)),
              R"([{"format":"svg","size":null,"suffix":null,"text":null}])");
    EXPECT_EQ(to_compact(exports::export_settings_to_value(std::nullopt)), "null");

    std::vector<input_steps::InputStep> steps(1);
    steps[0].magnify = std::nan("");
    steps[0].marquee = true;
    steps[0].native_phases.emplace().momentum = PhaseSet::known(0, 0);
    EXPECT_EQ(to_compact(input_steps::input_steps_to_value(steps)),
              R"([{"native_phases":{"contact":{"state":"unknown"},"momentum":{"state":"known","bits":0,)"
              R"("unknown_bits":0}},"position":[0.0,0.0],"scroll":null,"magnify":null,"phase":"changed",)"
              R"("marquee":true}])");
    // The phases package writes the same form without the walk.
    EXPECT_EQ(to_compact(vorlin_navigation::phases::to_value(*steps[0].native_phases)),
              to_compact(session::value_of(*steps[0].native_phases)));

    path::PathInput path;
    path.points.resize(2);
    path.points[1].handle_out = std::array<double, 2>{1, 2};
    EXPECT_EQ(to_compact(path::path_input_to_value(path)),
              R"({"points":[{"anchor":[0.0,0.0],"mirrored":false},{"anchor":[0.0,0.0],"handle_out":[1.0,2.0],)"
              R"("mirrored":false}],"closed":false})");
    path.more.resize(2);
    EXPECT_TRUE(to_compact(path::path_input_to_value(path))
                    .ends_with(R"("closed":false,"more":[{"points":[],"closed":false},{"points":[],"closed":false}]})"));
}

}  // namespace
}  // namespace vorlin_control

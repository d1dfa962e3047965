// The schema of the input types built so far, as one document around a harness record: checked
// against the 2020-12 meta-schema by an independent validator (Debian's python3-jsonschema), with
// what decodes validating against it and what fails its shape refused by it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "vorlin_control/components/component_inputs.hpp"
#include "vorlin_control/exports/export_inputs.hpp"
#include "vorlin_control/flow/flow_inputs.hpp"
#include "vorlin_control/input_steps/input_steps.hpp"
#include "vorlin_control/manipulation/manipulation_inputs.hpp"
#include "vorlin_control/node_input/node_inputs.hpp"
#include "vorlin_control/paints/paints_inputs.hpp"
#include "vorlin_control/path/path_inputs.hpp"
#include "vorlin_control/properties/properties_inputs.hpp"
#include "vorlin_control/text/text_inputs.hpp"
#include "vorlin_control/text/text_style_inputs.hpp"
#include "vorlin_control/variables/variables_inputs.hpp"
#include "vorlin_json/reader.hpp"
#include "vorlin_json/record/descriptor.hpp"
#include "vorlin_json/schema/schema.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_control::testing {
using components::FieldInput;
using components::OverrideInput;
using components::PropertyAction;
using components::PropertyKindInput;
using components::VariantPropertyAction;
using exports::ExportSettingInput;
using flow::CrossAlignInput;
using flow::LimitInput;
using flow::PaddingInput;
using flow::TrackInput;
using input_steps::InputStep;
using manipulation::AxisInput;
using manipulation::EdgeInput;
using node_input::NewNode;
using paints::DashInput;
using paints::PaintInput;
using paints::SidesInput;
using properties::BlurInput;
using properties::ShadowInput;
using path::ContourInput;
using text::BaselineShiftInput;
using text::DecorationLineInput;
using text::DropCapInput;
using text::FeatureValue;
using text::ListInput;
using text::RunBackgroundInput;
using text::TextSegmentInput;
using text::TextSizingInput;
using text::TextStyleInput;
using text::TextStyleRef;
using path::PathInput;
using variables::Reference;
#include "vorlin_json/record/declare_types.inc"
#include "vorlin_control/session/input_schema_test_types.def"
#include "vorlin_json/record/declare_end.inc"
#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_control/session/input_schema_test_types.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control::testing

namespace vorlin_control {
namespace {

using vorlin_json::record::kinds::rec;

const char* const python = "/usr/bin/python3";

bool validator_available() {
    return std::system((std::string(python) + " -c 'import jsonschema' > /dev/null 2>&1").c_str()) == 0;
}

std::string harness_document() {
    vorlin_json::schema::SchemaContext context;
    vorlin_json::value::Value root = vorlin_json::schema::build_schema(context, describe(std::type_identity<testing::Harness>{}));
    return vorlin_json::writer::to_pretty(context.document(std::move(root), "Harness"));
}

TEST(InputSchema, TheDocumentNamesEachTypeOnceInFirstMetOrder) {
    vorlin_json::schema::SchemaContext context;
    vorlin_json::value::Value root = vorlin_json::schema::build_schema(context, describe(std::type_identity<testing::Harness>{}));
    std::string names;
    for (const auto& m : context.definitions()) names += m.key + " ";
    EXPECT_EQ(names, "PathInput PathPointInput ContourInput Reference NewNode ParentReference NodeType LocalTransform "
                     "NodeOptions ConstraintMode PaintInput StopInput DashInput SidesInput Sides RunBackgroundInput "
                     "DecorationLineInput LineStyleInput FeatureValue TextStyleRef BaselineShiftInput BaselineWord "
                     "TextSizingInput DropCapInput ListInput PaddingInput PaddingSides LimitInput NoLimit TrackInput "
                     "CrossAlignInput DirectionInput DirectionInput2 EdgeInput AxisInput VariantPropertyAction PropertyAction "
                     "PropertyKindInput FieldInput OverrideInput TextSegmentInput TextStyleInput TextDecorationInput "
                     "TextCaseInput TextAlignInput ParagraphIndentInput VerticalAlignInput ShadowInput BlurInput "
                     "ExportSettingInput InputStep GesturePhases PhaseSet StepPhase MouseAction MouseButtonName TextEditStep ");
    EXPECT_EQ(vorlin_json::writer::to_compact(*context.definitions().find("DirectionInput2")),
              R"({"type":"string","enum":["left","right","up","down"],"description":"An arrow key."})");
    EXPECT_EQ(vorlin_json::writer::to_compact(*root.pointer("/properties/mode")),
              R"({"anyOf":[{"$ref":"#/$defs/Reference"},{"type":"null"}],"description":"A mode, by id or name.","default":null})");
    EXPECT_EQ(vorlin_json::writer::to_compact(*context.definitions().find("Reference")),
              R"({"anyOf":[{"type":"integer","format":"uint64","minimum":0},{"type":"string"}],)"
              R"("description":"An id, or a name as described in the module documentation."})");
    EXPECT_EQ(vorlin_json::writer::to_compact(*root.find("required")), R"(["path","collection","value"])");
}

TEST(InputSchema, AnIndependentValidatorAcceptsTheDocumentAndAgreesWithTheDecoder) {
    if (!validator_available()) GTEST_SKIP() << "python3-jsonschema is not installed";
    const auto dir = std::filesystem::temp_directory_path() / ("input_schema_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir / "schema.json") << harness_document();
        std::ofstream samples(dir / "samples.jsonl");
        // Each line: whether the decoder takes it, then the instance.
        const char* const lines[] = {
            R"([true, {"path":{"points":[]},"collection":3,"value":null}])",
            R"([true, {"path":{"points":[{"anchor":[1,2],"handle_in":[0,0],"mirrored":true}],"closed":true,"more":[{"points":[]}]},"collection":"Brand","mode":null,"sides":[1,null,2,null],"range":[0,4],"scenario":{"a":"b"},"values":{"Dark":1},"value":{"x":[1]},"weight":700,"ids":[1,2],"limit":0}])",
            R"([false, {"collection":3,"value":1}])",
            R"([false, {"path":{"points":[]},"collection":-1,"value":1}])",
            R"([false, {"path":{"points":[{"anchor":[1,2,3]}]},"collection":1,"value":1}])",
            R"([false, {"path":{"points":[],"more":null},"collection":1,"value":1}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"weight":70000}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"extra":1}])",
            R"([false, {"path":{"points":[],"fill":1},"collection":1,"value":1}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"scenario":{"a":1}}])",
            R"([true, {"path":{"points":[]},"collection":1,"value":1,"nodes":[{"kind":"rectangle","local_bounds":[0,0,100,50],"color":[255,0,0,255]}]}])",
            R"([true, {"path":{"points":[]},"collection":1,"value":1,"nodes":[{"parent":{"kind":"existing","value":5},"kind":"path","local_bounds":[0,0.5,1,1],"local_transform":{"tx":5},"color":[0,0,0,0],"options":{"hidden":true,"vertical_constraint":"scale"},"path":{"points":[{"anchor":[0,0]}]}},{"parent":{"value":0,"kind":"inserted"},"kind":"group","local_bounds":[0,0,1,1],"color":[1,2,3,4],"path":null}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"nodes":[{"kind":"square","local_bounds":[0,0,1,1],"color":[0,0,0,0]}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"nodes":[{"kind":"frame","local_bounds":[0,0,1,1],"color":[256,0,0,0]}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"nodes":[{"kind":"frame","local_bounds":[0,0,1],"color":[0,0,0,0]}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"nodes":[{"id":1,"kind":"frame","local_bounds":[0,0,1,1],"color":[0,0,0,0]}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"nodes":[{"parent":{"kind":"root","value":3},"kind":"frame","local_bounds":[0,0,1,1],"color":[0,0,0,0]}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"nodes":[{"parent":{"kind":"existing"},"kind":"frame","local_bounds":[0,0,1,1],"color":[0,0,0,0]}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"nodes":[{"kind":"frame","local_bounds":[0,0,1,1],"color":[0,0,0,0],"options":{"hidden":1}}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"nodes":[{"kind":"frame","local_bounds":[0,0,1,1],"color":[0,0,0,0],"local_transform":{"xz":1}}]}])",
            R"([true, {"path":{"points":[]},"collection":1,"value":1,"fills":[{"type":"solid","color":"#FF0000"},{"type":"gradient","stops":[{"position":0,"color":"#000000","opacity":null}],"handles":[[0,0],[1,1],[0,1]],"transform":[1,0,0,1,0,0],"visible":null}],"dash":[4,2],"stroke_sides":{"top":1,"right":2,"bottom":3,"left":4}}])",
            R"([true, {"path":{"points":[]},"collection":1,"value":1,"dash":"none","stroke_sides":"all"}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"fills":[{"color":"#FF0000"}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"fills":[{"type":"solid","Type":"x"}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"fills":[{"type":"linear","stops":[{"position":0}]}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"fills":[{"type":"linear","handles":[[0,0],[1,1]]}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"dash":[4]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"stroke_sides":{"top":1}}])",
            R"([true, {"path":{"points":[]},"collection":1,"value":1,"background":{"fill":"#ff0","radious":4,"x":{"y":[1]}},"decoration_line":{},"features":{"liga":false,"ss01":1},"style_ref":7,"baseline_shift":"super","sizing":"fixed","drop_cap":{"lines":12,"family":null},"list_style":{"marker":"bullet","start":1}}])",
            R"([true, {"path":{"points":[]},"collection":1,"value":1,"style_ref":"7","baseline_shift":-2.5,"sizing":"auto_width","decoration_line":{"style":"wavy","offset":null}}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"features":{"liga":1.5}}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"style_ref":-1}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"baseline_shift":"Super"}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"decoration_line":{"thickness":null}}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"background":{"padding":[0,0]}}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"drop_cap":{"lines":256}}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"list_style":{"marker":"x","start":1.5}}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"sizing":"grow"}])",
            R"([true, {"path":{"points":[]},"collection":1,"value":1,"padding":12,"max_width":"none","columns":[80,"1fr","fill","hug","x"],"cross_align":"baseline"}])",
            R"([true, {"path":{"points":[]},"collection":1,"value":1,"padding":{"left":4,"vertical":8,"top":null},"max_width":0}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"padding":{"start":1}}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"padding":"12"}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"max_width":"None"}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"columns":[true]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"cross_align":"space_between"}])",
            R"([true, {"path":{"points":[]},"collection":1,"value":1,"flow_direction":"horizontal","direction":"up","edge":"horizontal_center","axis":"vertical","variant_action":"rename","property_action":"default","property_kind":"instance_swap","field":"swap","override_part":"property"}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"edge":"center"}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"field":"fill"}])",
            R"([true, {"path":{"points":[]},"collection":1,"value":1,"style":{"family":"Inter","weight":700,"size":24,"line_height":"150%","case":"upper","drop_cap":{"lines":3},"features":{"tnum":true,"ss01":1},"baseline_shift":"super","list":null},"segments":[{"text":"Hi"},{"text":"there","style":{"italic":true,"columns":0}}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"style":{"weight":70000}}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"style":{"line_height":1.5}}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"style":{"color":"#000000"}}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"segments":[{"text":"Hi","style":null}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"segments":[{"style":{}}]}])",
            R"([true, {"path":{"points":[]},"collection":1,"value":1,"shadows":[{"x":2,"color":"#000000","enabled":null}],"blur":{"enabled":false},"settings":[{"format":"svg"},{}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"shadows":[null]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"blur":{"size":4}}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"settings":[{"scale":2}]}])",
            R"([true, {"path":{"points":[]},"collection":1,"value":1,"events":[{},{"position":[1,2],"phase":"began","mouse":"down","button":"left","clicks":2,"held":true,"text_edit":{"node":7},"scroll":null,"native_phases":{"contact":{"state":"known","bits":3,"unknown_bits":0},"momentum":{"state":"unknown"}}}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"events":[{"phase":null}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"events":[{"held":null}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"events":[{"button":"none"}]}])",
            R"([false, {"path":{"points":[]},"collection":1,"value":1,"events":[{"native_phases":{"contact":{"state":"Known"},"momentum":{"state":"unknown"}}}]}])",
        };
        for (const char* line : lines) samples << line << "\n";
    }
    const std::string script = R"(
import json, sys
from jsonschema import Draft202012Validator
schema = json.load(open(sys.argv[1]))
Draft202012Validator.check_schema(schema)
validator = Draft202012Validator(schema)
bad = 0
for line in open(sys.argv[2]):
    decodes, instance = json.loads(line)
    if validator.is_valid(instance) != decodes:
        print("schema and decoder disagree on", json.dumps(instance)); bad += 1
sys.exit(1 if bad else 0)
)";
    {
        std::ofstream(dir / "check.py") << script;
    }
    const std::string command = std::string(python) + " " + (dir / "check.py").string() + " " +
                                (dir / "schema.json").string() + " " + (dir / "samples.jsonl").string();
    EXPECT_EQ(std::system(command.c_str()), 0) << harness_document();

    // The decoder's side of the same samples.
    struct Row {
        bool decodes;
        const char* instance;
    };
    const Row rows[] = {
        {true, R"({"path":{"points":[]},"collection":3,"value":null})"},
        {false, R"({"path":{"points":[]},"collection":-1,"value":1})"},
        {false, R"({"path":{"points":[],"more":null},"collection":1,"value":1})"},
    };
    for (const Row& r : rows) {
        auto v = vorlin_json::reader::parse(r.instance);
        ASSERT_TRUE(v);
        testing::Harness h;
        EXPECT_EQ(vorlin_json::record::read(rec<testing::Harness>::kind, *v, &h).has_value(), r.decodes) << r.instance;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vorlin_control

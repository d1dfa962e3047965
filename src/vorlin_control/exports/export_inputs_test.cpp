// Export setting inputs: four optional texts taken as received, both forms, lists, the exact
// messages, the JSON form, the schema and random round trips.
#include "vorlin_control/exports/export_inputs.hpp"

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "vorlin_control/testing/record_test_support.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_json/record/kinds.hpp"
#include "vorlin_json/schema/schema.hpp"

namespace vorlin_control::exports {
namespace {

using vorlin_json::record::kinds::list;
using vorlin_json::record::kinds::rec;
using Settings = std::vector<ExportSettingInput>;

using test_support::compact;
using test_support::decode_as;
using test_support::decode_kind;
using test_support::encode;

std::string list_failure(std::string_view text) {
    Settings out;
    return decode_kind<list<rec<ExportSettingInput>>>(text, out);
}

TEST(ExportInputs, ExactFailures) {
    const std::pair<const char*, const char*> rows[] = {
        {R"({"x":1})", "invalid type: map, expected a sequence"},
        {"null", "invalid type: null, expected a sequence"},
        {"[null]", "invalid type: null, expected struct ExportSettingInput"},
        {R"([{},"png"])", "invalid type: string \"png\", expected struct ExportSettingInput"},
        {R"([{"scale":2}])", "unknown field `scale`, expected one of `format`, `size`, `suffix`, `text`"},
        {R"([{"format":"png","format":"svg"}])", "duplicate field `format`"},
        {R"([{"size":2}])", "invalid type: integer `2`, expected a string"},
        {R"([["png","2x","@2x","text",null]])", "invalid length 5, expected 4 elements in sequence"},
        // The first failing element ends the list.
        {R"([{"size":2},{"scale":2}])", "invalid type: integer `2`, expected a string"},
    };
    for (const auto& [input, message] : rows) {
        SCOPED_TRACE(input);
        EXPECT_EQ(list_failure(input), message);
    }
}

TEST(ExportInputs, Decodes) {
    Settings settings{{}};
    ASSERT_EQ(decode_kind<list<rec<ExportSettingInput>>>("[]", settings), "");
    EXPECT_TRUE(settings.empty());
    // The texts are judged by the export handler, not here: an unsafe suffix decodes as given.
    ASSERT_EQ(decode_kind<list<rec<ExportSettingInput>>>(
                  R"([{},[],{"size":"3000w","format":"pdf"},["svg",null,"../x"],{"text":null,"suffix":"a\u0000b"}])", settings),
              "");
    EXPECT_EQ(settings, (Settings{{},
                                  {},
                                  {.format = "pdf", .size = "3000w"},
                                  {.format = "svg", .suffix = "../x"},
                                  {.suffix = std::string("a\0b", 3)}}));
}

TEST(ExportInputs, JsonFormAndSchema) {
    EXPECT_EQ(encode(ExportSettingInput{.format = "svg"}), R"({"format":"svg","size":null,"suffix":null,"text":null})");
    EXPECT_EQ(compact(to_value(ExportSettingInput{"png", "2x", "@2x", "text"})), R"({"format":"png","size":"2x","suffix":"@2x","text":"text"})");
    vorlin_json::schema::SchemaContext context;
    context.reference(describe(std::type_identity<ExportSettingInput>{}));
    EXPECT_EQ(compact(*context.definitions().find("ExportSettingInput")),
              R"({"type":"object","additionalProperties":false,"properties":{)"
              R"("format":{"type":["string","null"],"description":"`png`, `jpg`, `svg` or `pdf`.","default":null},)"
              R"("size":{"type":["string","null"],"description":"`2x`, `0.5x`, `512w` or `512h`; raster formats only.","default":null},)"
              R"("suffix":{"type":["string","null"],"description":"Appended to the layer name in the file name, such as `@2x`.","default":null},)"
              R"("text":{"type":["string","null"],"description":"`outlines` or `text`; SVG and PDF only. Omitted, a PDF writes\ntext and an SVG outlines.","default":null}},)"
              R"("description":"One export setting on the wire. Omitted fields take their defaults\n(PNG, 1x, the conventional `@Nx` suffix for other scales, outlines)."})");
}

TEST(ExportInputs, RandomSettingsRoundTrip) {
    const char* const texts[] = {"png", "2x", "", "@2x", "a\"b\\c", "\u00e9"};
    for (const auto& seed : vorlin_foundation::test_seed::seeds({1, 2})) {
        vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        auto maybe = [&]() -> std::optional<std::string> {
            if (rng() % 2) return std::nullopt;
            return std::string(texts[rng() % std::size(texts)]);
        };
        for (int i = 0; i < 300; ++i) {
            const ExportSettingInput s{maybe(), maybe(), maybe(), maybe()};
            ExportSettingInput back;
            ASSERT_EQ(decode_as(encode(s), back), "") << encode(s);
            EXPECT_EQ(back, s) << encode(s);
        }
    }
}

}  // namespace
}  // namespace vorlin_control::exports

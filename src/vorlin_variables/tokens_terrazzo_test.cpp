// Exported token files read by an independent DTCG parser: tools/tokens/check_exports.mjs, run with
// Node when Node and the parser (`npm ci --prefix tools/tokens`, which ./x test does) are present;
// otherwise the test is skipped with a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "vorlin_variables/detail/sample_stores.hpp"
#include "vorlin_variables/import.hpp"
#include "vorlin_variables/tokens.hpp"

namespace {

using namespace vorlin_variables;
using model::Alias;
using model::EffectStyle;
using model::LetterSpacing;
using model::LineHeight;
using model::PaintStyle;
using model::StyleShadow;
using model::TextStyle;
using model::Value;
using model::ValueType;
using store::Variables;
using tokens::Json;

std::filesystem::path source_root() {
    const char* source = std::getenv("ORREL_SOURCE_DIR");
    return source ? std::filesystem::path(source)
                  : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}

void write_export(const std::filesystem::path& file, const Variables& store) {
    std::ofstream out(file, std::ios::binary);
    std::string text;
    Json::write(tokens::export_tokens(store, std::nullopt), text, 0);
    out << text << '\n';
}

// Every kind of value, alias and style, with groups and a collection named "Styles".
Variables everything() {
    Variables store;
    auto [colors, light] = *store.create_collection("Colors");
    (void)store.rename_mode(colors, light, "Light");
    const auto dark = *store.add_mode(colors, "Dark");
    const auto primary = *store.create_variable(colors, "brand/primary", ValueType::Color, Value::color(0xFF0000FFu));
    (void)store.set_value(primary, dark, Value::color(0x80FFFFFFu));
    const auto alias = *store.create_variable(colors, "brand/alias", ValueType::Color, std::nullopt);
    (void)store.set_value(alias, light, Alias{primary});
    auto [styles, mode] = *store.create_collection("Styles");
    (void)store.create_variable(styles, "space/md", ValueType::Number, Value::number(12.5));
    (void)store.create_variable(styles, "label", ValueType::String, Value::string("Grüß \"dich\"\n"));
    (void)store.create_variable(styles, "shown", ValueType::Boolean, Value::boolean(true));
    (void)store.create_style("Fill/Brand", PaintStyle{0xFF00FF00u, primary});
    (void)store.create_style("Fill/Plain", PaintStyle{0x80123456u, std::nullopt});
    (void)store.create_style("Text/Body", TextStyle{"Inter", 400, 16, LineHeight::pixels(24), LetterSpacing::percent(5)});
    (void)store.create_style("Text/Auto", TextStyle{"Inter", 700, 20, LineHeight::automatic(), LetterSpacing::pixels(0)});
    (void)store.create_style("Shadow", EffectStyle{StyleShadow{0, 4, 12, -2, 0x40000000u}, 8.0f});
    (void)store.create_style("Blur", EffectStyle{std::nullopt, 6.0f});
    return store;
}

TEST(TokenExportChecked, AnIndependentParserReadsOurExports) {
    const auto root = source_root();
    const auto script = root / "tools" / "tokens" / "check_exports.mjs";
    const auto parser = root / "tools" / "tokens" / "node_modules" / "@terrazzo" / "parser" / "package.json";
    if (std::system("command -v node > /dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    if (!std::filesystem::exists(parser)) {
        GTEST_SKIP() << "the DTCG parser is not installed: run npm ci --prefix tools/tokens";
    }

    std::string pattern = (std::filesystem::temp_directory_path() / "orrel-tokens-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    write_export(dir / "everything.json", everything());
    write_export(dir / "sample.json", detail::sample_store(true));
    // And what the published token files import as.
    const auto examples = root / "src" / "vorlin_variables" / "testdata" / "dtcg_examples";
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(examples)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        Variables store;
        if (!import::import(store, buffer.str()) || store.variables().empty()) continue;
        write_export(dir / ("example-" + std::to_string(count++) + ".json"), store);
    }
    const auto log = dir / "check.log";
    const std::string command = "node '" + script.string() + "' '" + dir.string() + "' > '" + log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    std::stringstream output;
    output << in.rdbuf();
    EXPECT_EQ(status, 0) << output.str() << "(files kept in " << dir.string() << ")";
    if (status == 0) std::filesystem::remove_all(dir);
}

}  // namespace

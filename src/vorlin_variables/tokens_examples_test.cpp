// Published token files: each imports or fails with one of the import's messages, and what imports
// comes back unchanged through export and import.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "vorlin_variables/import.hpp"
#include "vorlin_variables/tokens.hpp"

namespace {

using namespace vorlin_variables;
using store::Variables;
using tokens::Json;

std::filesystem::path examples() {
    const char* source = std::getenv("ORREL_SOURCE_DIR");
    const auto root = source ? std::filesystem::path(source)
                             : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    return root / "src" / "vorlin_variables" / "testdata" / "dtcg_examples";
}

std::string exported(const Variables& store) {
    std::string text;
    Json::write(tokens::export_tokens(store, std::nullopt), text, 0);
    return text;
}

bool is_import_message(const import::ImportError& error) {
    static const std::regex reader(R"(.+ at byte [0-9]+|the root is not an object)");
    static const std::regex reference(R"(The reference \{.*\} (names no variable|forms a cycle))");
    switch (error.kind()) {
        case import::ImportError::Kind::NotTokens: return std::regex_match(error.to_string(), reader);
        case import::ImportError::Kind::Reference: return std::regex_match(error.to_string(), reference);
        case import::ImportError::Kind::Store: return error.store_error() != nullptr;
    }
    return false;
}

TEST(TokenExamples, ImportOrFailWithAMessageAndSurviveARoundTrip) {
    const auto dir = examples();
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".json" || extension == ".json5")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 100u);
    int imported = 0;
    int with_variables = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.lexically_relative(dir).string());
        std::ifstream in(file, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        Variables store;
        auto summary = import::import(store, buffer.str());
        if (!summary) {
            EXPECT_TRUE(is_import_message(summary.error())) << summary.error().to_string();
            EXPECT_EQ(store, Variables{});
            continue;
        }
        ++imported;
        with_variables += store.variables().empty() ? 0 : 1;
        ASSERT_TRUE(store.validate());
        const std::string first = exported(store);
        Variables again;
        auto second = import::import(again, first);
        ASSERT_TRUE(second) << second.error().to_string();
        EXPECT_TRUE(second->skipped.empty()) << ::testing::PrintToString(second->skipped);
        EXPECT_EQ(again.variables().size(), store.variables().size());
        EXPECT_EQ(again.styles().size(), store.styles().size());
        EXPECT_EQ(exported(again), first);
    }
    // The others are JSON5 sources (not JSON) or refer to tokens of other files, which one file alone
    // cannot resolve.
    EXPECT_GE(imported, 40);
    EXPECT_GE(with_variables, 20);
}

}  // namespace

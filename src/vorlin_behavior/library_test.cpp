// Tests of the behaviour library: stored form round trip, decoding faults, versions, put, lookups
// and the resolution of parts.
#include "vorlin_behavior/library.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/core.h>

#include <gtest/gtest.h>

#include "vorlin_behavior/test_support.hpp"

namespace vorlin_behavior::library {
namespace {

using json::Json;

std::string fixture() {
    const auto path = test_support::testdata() / "library.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) ADD_FAILURE() << "cannot read " << path;
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// A stored library text holding the given feature elements.
std::string stored(std::string_view features) { return std::string(R"({"version":1,"features":[)") + std::string(features) + "]}"; }

std::string chart_text(std::string_view id) {
    return std::string(R"({"id":")") + std::string(id) + R"(","initial":"a","states":{"a":{}}})";
}

TEST(LibraryStored, RoundTripKeepsEverything) {
    const std::string text = fixture();
    ASSERT_FALSE(text.empty());
    const auto library = Library::decode(text);
    ASSERT_TRUE(library) << library.error().to_string();
    ASSERT_EQ(library->features.size(), 2u);

    // The fixture is written in the writer's member order, so encoding gives its compact form.
    EXPECT_EQ(library->encode(), Json::parse(text)->compact());
    const auto again = Library::decode(library->encode());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *library);

    // Parts: self and missing names are skipped; names match ignoring case; copies are one level
    // deep although menu and toolbar name each other.
    const Feature& menu = library->features[0];
    ASSERT_EQ(menu.parts.size(), 1u);
    EXPECT_EQ(menu.parts[0].first, "toolbar");
    EXPECT_EQ(menu.parts[0].second.name(), "toolbar");
    EXPECT_TRUE(menu.parts[0].second.parts.empty());
    EXPECT_EQ(menu.parts[0].second.binding, library->features[1].binding);
    const Feature& toolbar = library->features[1];
    ASSERT_EQ(toolbar.parts.size(), 1u);
    EXPECT_EQ(toolbar.parts[0].second.name(), "menu");
    EXPECT_TRUE(toolbar.parts[0].second.parts.empty());
    EXPECT_EQ(toolbar.parts[0].second.design_axes.size(), 2u);
}

TEST(LibraryStored, RepeatedResolutionOfACycleStaysFlat) {
    auto library = Library::decode(fixture());
    ASSERT_TRUE(library);
    for (int i = 0; i < 50; ++i) {
        Feature copy = library->features[i % 2];
        copy.binding.reset();  // put keeps the stored binding, so parts stay
        ASSERT_TRUE(library->put(std::move(copy)));
    }
    for (const Feature& f : library->features) {
        ASSERT_EQ(f.parts.size(), 1u);
        EXPECT_TRUE(f.parts[0].second.parts.empty());
    }
}

TEST(LibraryStored, EmptyAndBareForms) {
    EXPECT_EQ(Library{}.encode(), R"({"version":1,"features":[]})");
    for (const char* text : {R"({"version":1})", R"({"version":1.0,"features":{}})", R"({"version":1e0,"features":7})",
                             R"({"features":[],"version":1,"version":1})"}) {
        SCOPED_TRACE(text);
        const auto library = Library::decode(text);
        ASSERT_TRUE(library) << library.error().to_string();
        EXPECT_TRUE(library->features.empty());
    }
    const auto bare = Library::decode(stored(chart_text("x")));
    ASSERT_TRUE(bare);
    ASSERT_EQ(bare->features.size(), 1u);
    EXPECT_FALSE(bare->features[0].binding);
    EXPECT_EQ(bare->encode(),
              R"({"version":1,"features":[{"chart":{"id":"x","axes":{},"context":{},"initial":"a","states":{"a":{}}}}]})");
    const auto null_binding = Library::decode(stored(R"({"chart":)" + chart_text("x") + R"(,"binding":null})"));
    ASSERT_TRUE(null_binding);
    EXPECT_FALSE(null_binding->features[0].binding);
}

TEST(LibraryStored, DecodingFaults) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const std::string too_many_axes = [] {
        std::string axes;
        for (int i = 0; i < 11; ++i) {
            axes += std::string(i > 0 ? "," : "") + R"({"name":"a)" + std::to_string(i) + R"(","values":{"x":[],"y":[]}})";
        }
        return axes;
    }();
    const Case cases[] = {
        {"not utf-8", "{\"version\":1,\"x\":\"\xff\"}", "stored behavior is not UTF-8"},
        {"json fault", R"({"version":1,)", "Expected a key at byte 13"},
        {"version text", R"({"version":"1"})", "unsupported behavior version"},
        {"version 2", R"({"version":2})", "unsupported behavior version"},
        {"no version", R"({"features":[]})", "unsupported behavior version"},
        {"not an object", "[1]", "unsupported behavior version"},
        {"duplicate", stored(chart_text("a") + "," + chart_text("b") + "," + chart_text("a")), "feature a appears twice"},
        {"chart fault", stored(R"({"chart":{"id":"x"}})"), "chart needs an initial state"},
        {"bare chart fault", stored("7"), "chart must be an object"},
        {"binding fault", stored(R"({"chart":)" + chart_text("x") + R"(,"binding":{"component":""}})"),
         "a binding needs a component name"},
        {"design axes not list", stored(R"({"chart":)" + chart_text("x") + R"(,"designAxes":{}})"), "designAxes must be a list"},
        {"design axis fault", stored(R"({"chart":)" + chart_text("x") + R"(,"designAxes":[{"name":"t","values":{}}]})"),
         "design axis t needs at least one value"},
        {"too many options", stored(R"({"chart":)" + chart_text("x") + R"(,"designAxes":[)" + too_many_axes + "]}"),
         "the design axes of feature x make more than 1024 options; use fewer axes or values"},
        {"unknown state", stored(R"({"id":"x","initial":"b","states":{"a":{}}})"), "No state b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto library = Library::decode(c.bytes);
        ASSERT_FALSE(library);
        EXPECT_EQ(library.error().to_string(), c.message);
    }
    const auto cased = Library::decode(stored(chart_text("Menu") + "," + chart_text("menu")));
    ASSERT_TRUE(cased);
    ASSERT_EQ(cased->features.size(), 2u);
    EXPECT_EQ(cased->feature("menu"), &cased->features[1]);
    EXPECT_EQ(cased->feature("Menu"), &cased->features[0]);
    EXPECT_EQ(cased->feature("MENU"), &cased->features[0]);
    EXPECT_EQ(cased->feature("none"), nullptr);
}

TEST(LibraryStored, SizeLimitAndNewerVersions) {
    std::string exact = R"({"version":1})";
    exact.resize(max_stored_bytes, ' ');
    EXPECT_TRUE(Library::decode(exact));
    std::string over = exact + " ";
    const auto too_large = Library::decode(over);
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().to_string(), "stored behavior is too large");
    std::string newer = R"({"version":2})";
    newer.resize(max_stored_bytes + 1, ' ');
    EXPECT_EQ(Library::newer_version(newer), 2u);  // no size limit here

    struct Case {
        const char* bytes;
        std::optional<std::uint32_t> version;
    };
    const Case cases[] = {
        {R"({"version":2})", 2u},
        {R"({"version":4294967295})", 4294967295u},
        {R"({"version":4294967296})", std::nullopt},
        {R"({"version":2.5})", std::nullopt},
        {R"({"version":1})", std::nullopt},
        {R"({"version":"2"})", std::nullopt},
        {R"({"version":-3})", std::nullopt},
        {R"({"versions":2})", std::nullopt},
        {R"([2])", std::nullopt},
        {"{\"version\":2,\"x\":\"\xff\"}", std::nullopt},
        {"{", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Library::newer_version(c.bytes), c.version);
    }
}

// The largest stored library, made of shapes that cost quadratic time when names are looked up
// one by one, reads whole.
TEST(LibraryStored, TheLargestLibraryReadsWhole) {
    test_support::WideCounts counts;
    const std::string text = test_support::wide_library(max_stored_bytes, &counts);
    ASSERT_EQ(text.size(), max_stored_bytes);
    const auto library = Library::decode(text);
    ASSERT_TRUE(library) << library.error().to_string();
    ASSERT_EQ(library->features.size(), 5 + counts.small_features);
    EXPECT_EQ(library->feature("context")->chart.context.size(), counts.context_members);
    EXPECT_EQ(library->feature("targets")->chart.states.size(), counts.sibling_states);
    EXPECT_EQ(library->feature("axes")->chart.axes.size(), counts.axes);
    const chart::StateNode* deepest = &library->feature("deep")->chart.states.front().second;
    while (!deepest->states.empty()) deepest = &deepest->states.front().second;
    EXPECT_EQ(deepest->on.size(), counts.events);
    const Feature& host = *library->feature("host");
    EXPECT_EQ(host.binding->views.front().second.instances.size(), counts.instances);
    EXPECT_EQ(host.binding->parts.size(), counts.part_names);
    EXPECT_EQ(host.parts.size(), counts.parts_found);
    EXPECT_EQ(library->bound_to("host"), (std::vector<const Feature*>{&host}));
}

// A binding may name one feature as often as it likes, and every name is a copy: the copies stop
// at max_part_bytes in all, with an error, in decode and in put alike.
TEST(LibraryParts, CopiesAreBounded) {
    // A feature of half a MiB, and the stored text of a binding naming it `count` times.
    const std::string big = R"({"id":"big","initial":"a","states":{"a":{"note":")" + std::string(512 * 1024, 'x') + R"("}}})";
    const auto feature_size = Feature::from_json(*Json::parse(big))->to_json().compact().size();
    const std::size_t fits = max_part_bytes / feature_size;
    const auto host = [&](std::size_t count) {
        std::string parts;
        for (std::size_t i = 0; i < count; ++i) parts += fmt::format(R"({}"p{}":"big")", i > 0 ? "," : "", i);
        return fmt::format(R"({{"chart":{},"binding":{{"component":"Host","parts":{{{}}}}}}})", chart_text("host"), parts);
    };
    const std::string message = fmt::format(
        "the parts of feature host would copy more than {} bytes of features; name fewer or smaller features as parts",
        max_part_bytes);

    const auto at_limit = Library::decode(stored(big + "," + host(fits)));
    ASSERT_TRUE(at_limit) << at_limit.error().to_string();
    EXPECT_EQ(at_limit->features[1].parts.size(), fits);
    const auto over = Library::decode(stored(big + "," + host(fits + 1)));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().to_string(), message);

    // put refuses the feature and leaves the library as it was, whether it would replace or append.
    auto library = Library::decode(stored(big + "," + host(1)));
    ASSERT_TRUE(library);
    const Library before = *library;
    for (const char* name : {"host", "other"}) {
        SCOPED_TRACE(name);
        auto feature = Feature::from_json(*Json::parse(host(fits + 1)));
        ASSERT_TRUE(feature);
        feature->chart.id = name;
        const auto put = library->put(std::move(*feature));
        ASSERT_FALSE(put);
        EXPECT_EQ(put.error().to_string(), fmt::format(
            "the parts of feature {} would copy more than {} bytes of features; name fewer or smaller features as parts",
            name, max_part_bytes));
        EXPECT_EQ(*library, before);
    }
    // An edit through feature_mut that goes over is reported by resolve, which changes no parts.
    Feature* editable = library->feature_mut("host");
    editable->binding->parts = Feature::from_json(*Json::parse(host(fits + 1)))->binding->parts;
    const auto resolved = library->resolve();
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error().to_string(), message);
    EXPECT_EQ(library->features[1].parts, before.features[1].parts);
}

TEST(LibraryEdit, PutLookupsAndBindings) {
    auto library = Library::decode(fixture());
    ASSERT_TRUE(library);
    const auto old_binding = library->features[0].binding;
    const auto old_axes = library->features[0].design_axes;

    // Replacing without binding or axes keeps the stored ones, in place.
    Feature plain = *Feature::from_json(*Json::parse(chart_text("menu")));
    EXPECT_EQ(library->put(plain), true);
    ASSERT_EQ(library->features.size(), 2u);
    EXPECT_EQ(library->features[0].chart.initial, "a");
    EXPECT_EQ(library->features[0].binding, old_binding);
    EXPECT_EQ(library->features[0].design_axes, old_axes);

    // A name differing only in case appends; it has no binding, so no part resolves for it.
    EXPECT_EQ(library->put(*Feature::from_json(*Json::parse(chart_text("MENU")))), false);
    ASSERT_EQ(library->features.size(), 3u);
    EXPECT_EQ(library->features[1].parts[0].second.name(), "MENU");  // "MENU" now matches exactly

    // A new binding replaces the old one.
    Feature rebound = plain;
    rebound.binding = binding::StateBinding{};
    rebound.binding->component = "Other";
    EXPECT_EQ(library->put(rebound), true);
    EXPECT_EQ(library->features[0].binding->component, "Other");
    EXPECT_TRUE(library->features[0].parts.empty());

    EXPECT_EQ(library->bound_to("  toolbar\t"), (std::vector<const Feature*>{&library->features[1]}));
    EXPECT_EQ(library->bound_to("other"), (std::vector<const Feature*>{&library->features[0]}));
    EXPECT_TRUE(library->bound_to("Menu").empty());

    Feature* editable = library->feature_mut("toolbar");
    ASSERT_NE(editable, nullptr);
    editable->binding->parts.clear();
    ASSERT_TRUE(library->resolve());
    EXPECT_TRUE(library->features[1].parts.empty());
}

}  // namespace
}  // namespace vorlin_behavior::library

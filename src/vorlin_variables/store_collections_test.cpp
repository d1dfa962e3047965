// Collections, modes, deleting variables, lookups by path, and the store's limits on entries.
#include <gtest/gtest.h>

#include "vorlin_variables/codec.hpp"
#include "vorlin_variables/detail/test_support.hpp"
#include "vorlin_variables/resolve.hpp"
#include "vorlin_variables/store.hpp"

namespace {

using namespace vorlin_variables;
using model::Alias;
using model::Collection;
using model::Id;
using model::Mode;
using model::NamedField;
using model::NodeBindings;
using model::PaintStyle;
using model::Value;
using model::ValueType;
using store::Variables;

using detail::message;

Id must(store::VariableResult<Id> r) {
    EXPECT_TRUE(r) << r.error().to_string();
    return r.value_or(0);
}

// A store of exactly `size` entries: collection Small (1) with mode 2, colour variable 3 and number
// variable 4 in it, node 1 of page 1 bound to 3 on "fill", and paint styles for the rest, where the
// operations tried on it write no map they would have to copy. Built raw: a million validated names
// would only slow the tests.
Variables filled(std::uint64_t size) {
    static const Variables base = [] {
        Variables store;
        store.collections_mut()[1] = Collection{"Small", {Mode{2, "Default"}}};
        store.variables_mut()[3] = model::Variable{"c", 1, ValueType::Color, {{2, Value::color(0xFF0000FFu)}}};
        store.variables_mut()[4] = model::Variable{"n", 1, ValueType::Number, {{2, Value::number(1)}}};
        NodeBindings node;
        node.fields[NamedField::Fill] = 3;
        store.pages_mut()[1].insert(1, node);
        auto& styles = store.styles_mut();
        for (Id id = 5; id < 5 + store::capacity - 5; ++id) {
            styles.emplace_hint(styles.end(), id, model::Style{"s" + std::to_string(id), PaintStyle{}});
        }
        store.set_next_id(store::capacity);
        return store;
    }();
    Variables store = base;
    auto& styles = store.styles_mut();
    while (store.size() > size) styles.erase(std::prev(styles.end()));
    EXPECT_EQ(store.size(), size);
    return store;
}

TEST(Collections, CreateGivesTwoIdsAndTheFirstMode) {
    Variables store;
    auto ids = store.create_collection("Theme");
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, (std::pair<Id, Id>{1, 2}));
    EXPECT_EQ(*store.collection(1), (Collection{"Theme", {Mode{2, "Mode 1"}}}));
    EXPECT_EQ(store.next_id(), 3u);
    EXPECT_TRUE(store.validate());
}

TEST(Collections, NamesAndIdsAreChecked) {
    Variables store;
    ASSERT_TRUE(store.create_collection("Theme"));
    ASSERT_TRUE(store.create_collection("Other"));
    struct Case {
        const char* name;
        std::function<store::VariableResult<void>(Variables&)> op;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"create with spaces around a used name", [](Variables& s) { return detail::done(s.create_collection("  Theme ")); },
         "The name \"Theme\" is already used"},
        {"create with a group", [](Variables& s) { return detail::done(s.create_collection("Theme/Dark")); },
         "Invalid name \"Theme/Dark\": names are 1 to 256 characters on one line, without braces or periods, groups "
         "separated by /"},
        {"create in another case", [](Variables& s) { return detail::done(s.create_collection("theme")); }, "ok"},
        {"rename to its own name", [](Variables& s) { return s.rename_collection(1, "Theme"); }, "ok"},
        {"rename to a name in use", [](Variables& s) { return s.rename_collection(1, "Other"); },
         "The name \"Other\" is already used"},
        {"rename an unknown id to a name in use", [](Variables& s) { return s.rename_collection(99, "Theme"); },
         "The name \"Theme\" is already used"},
        {"rename an unknown id to a free name", [](Variables& s) { return s.rename_collection(99, "Free"); },
         "Unknown collection 99"},
        {"delete an unknown collection", [](Variables& s) { return s.delete_collection(99); }, "Unknown collection 99"},
        {"add a mode to an unknown collection", [](Variables& s) { return detail::done(s.add_mode(99, "M")); },
         "Unknown collection 99"},
        {"add a mode named as one there", [](Variables& s) { return detail::done(s.add_mode(1, " Mode 1")); },
         "The name \"Mode 1\" is already used"},
        {"delete the last mode", [](Variables& s) { return s.delete_mode(1, 2); }, "A collection keeps at least one mode"},
        {"delete a mode the collection lacks", [](Variables& s) { return s.delete_mode(1, 7); }, "Unknown mode 7"},
        {"delete a mode of an unknown collection", [](Variables& s) { return s.delete_mode(99, 2); },
         "Unknown collection 99"},
        {"rename a missing mode to a taken name", [](Variables& s) { return s.rename_mode(1, 77, "Mode 1"); },
         "The name \"Mode 1\" is already used"},
        {"rename a missing mode to a free name", [](Variables& s) { return s.rename_mode(1, 77, "Light"); },
         "Unknown mode 77"},
        {"rename a mode in an unknown collection", [](Variables& s) { return s.rename_mode(99, 2, "Light"); },
         "Unknown collection 99"},
        {"rename a mode to a bad name", [](Variables& s) { return s.rename_mode(99, 2, "a.b"); },
         "Invalid name \"a.b\": names are 1 to 256 characters on one line, without braces or periods, groups "
         "separated by /"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Variables copy = store;
        auto result = c.op(copy);
        EXPECT_EQ(message(result), c.message);
        if (!result) EXPECT_EQ(copy, store) << "a refusal leaves the store as it was";
        EXPECT_TRUE(copy.validate());
    }
}

TEST(Collections, UnnamedModesTakeTheFirstFreeNumber) {
    Variables store;
    auto [theme, first] = *store.create_collection("Theme");
    const Id third = must(store.add_mode(theme, "Mode 3"));
    EXPECT_EQ(must(store.add_mode(theme, std::nullopt)), third + 1);
    EXPECT_EQ(store.collection(theme)->modes.back().name, "Mode 4");

    auto [pair, light] = *store.create_collection("Pair");
    ASSERT_TRUE(store.rename_mode(pair, light, "Light"));
    ASSERT_TRUE(store.add_mode(pair, "Dark"));
    ASSERT_TRUE(store.add_mode(pair, std::nullopt));
    EXPECT_EQ(store.collection(pair)->modes.back().name, "Mode 3");
    EXPECT_TRUE(store.validate());
}

TEST(Collections, NewModesCopyTheFirstModesValuesAndAliases) {
    Variables store;
    auto [colors, base] = *store.create_collection("Colors");
    const Id red = must(store.create_variable(colors, "red", ValueType::Color, Value::color(0xFF0000FFu)));
    const Id brand = must(store.create_variable(colors, "brand", ValueType::Color, std::nullopt));
    ASSERT_TRUE(store.set_value(brand, base, Alias{red}));
    const Id dark = must(store.add_mode(colors, "Dark"));
    EXPECT_EQ(store.variable(red)->values.at(dark), model::ModeValue(Value::color(0xFF0000FFu)));
    EXPECT_EQ(store.variable(brand)->values.at(dark), model::ModeValue(Alias{red}));
    EXPECT_TRUE(store.validate());
}

TEST(Collections, DeletingTheFirstModeMakesTheNextTheDefault) {
    Variables store;
    auto [theme, light] = *store.create_collection("Theme");
    const Id dark = must(store.add_mode(theme, "Dark"));
    const Id size = must(store.create_variable(theme, "size", ValueType::Number, Value::number(1)));
    ASSERT_TRUE(store.set_value(size, dark, Value::number(2)));
    // Node 5 picks Light and nothing else; node 6 also binds a field.
    ASSERT_TRUE(store.set_node_mode(1, 5, theme, light));
    ASSERT_TRUE(store.set_node_mode(1, 6, theme, light));
    ASSERT_TRUE(store.bind(1, 6, NamedField::Width, size));
    ASSERT_TRUE(store.delete_mode(theme, light));
    EXPECT_EQ(store.collection(theme)->modes.front().id, dark);
    EXPECT_EQ(store.node(1, 5), nullptr) << "a node whose only binding was the mode loses its entry";
    ASSERT_NE(store.node(1, 6), nullptr);
    EXPECT_TRUE(store.node(1, 6)->modes.empty());
    EXPECT_EQ(resolve::resolve_variable(store, size, store.node(1, 6)->modes), Value::number(2));
    EXPECT_TRUE(store.validate());

    Variables lone;
    auto [c, m] = *lone.create_collection("C");
    const Id second = must(lone.add_mode(c, "B"));
    ASSERT_TRUE(lone.set_node_mode(4, 9, c, second));
    ASSERT_TRUE(lone.delete_mode(c, second));
    EXPECT_TRUE(lone.pages().empty()) << "the page of the last bound node goes";
}

TEST(Collections, DeletingACollectionFreezesWhatReferredToItsVariables) {
    Variables store;
    auto [brand, brand_mode] = *store.create_collection("Brand");
    auto [theme, light] = *store.create_collection("Theme");
    const Id dark = must(store.add_mode(theme, "Dark"));
    const Id b = must(store.create_variable(brand, "b", ValueType::Color, Value::color(0xFF112233u)));
    const Id a = must(store.create_variable(theme, "a", ValueType::Color, std::nullopt));
    ASSERT_TRUE(store.set_value(a, light, Alias{b}));
    ASSERT_TRUE(store.set_value(a, dark, Alias{b}));
    const Id paint = must(store.create_style("Fill", PaintStyle{0xFF000000u, b}));
    ASSERT_TRUE(store.bind(3, 70, NamedField::StrokeColor, b));
    ASSERT_TRUE(store.set_node_mode(3, 71, brand, brand_mode));
    ASSERT_TRUE(store.bind(3, 72, NamedField::Fill, a));
    ASSERT_TRUE(store.set_node_mode(3, 72, brand, brand_mode));

    ASSERT_TRUE(store.delete_collection(brand));
    EXPECT_EQ(store.collection(brand), nullptr);
    EXPECT_EQ(store.variable(b), nullptr);
    EXPECT_EQ(store.variable(a)->values.at(light), model::ModeValue(Value::color(0xFF112233u)));
    EXPECT_EQ(store.variable(a)->values.at(dark), model::ModeValue(Value::color(0xFF112233u)));
    EXPECT_EQ(std::get<PaintStyle>(store.style(paint)->value), (PaintStyle{0xFF112233u, std::nullopt}));
    EXPECT_EQ(store.node(3, 70), nullptr);
    EXPECT_EQ(store.node(3, 71), nullptr);
    ASSERT_NE(store.node(3, 72), nullptr);
    EXPECT_TRUE(store.node(3, 72)->modes.empty());
    EXPECT_EQ(store.node(3, 72)->fields.at(NamedField::Fill), a);
    EXPECT_TRUE(store.validate());
}

TEST(Collections, DeletedVariablesFreezeThroughAliasChainsAndFallBackToTypeDefaults) {
    // A string alias whose target resolves to nothing (a broken raw store) becomes the empty text.
    Variables store;
    auto [c, m] = *store.create_collection("C");
    const Id target = must(store.create_variable(c, "t", ValueType::String, Value::string("x")));
    const Id middle = must(store.create_variable(c, "m", ValueType::String, std::nullopt));
    const Id user = must(store.create_variable(c, "u", ValueType::String, std::nullopt));
    ASSERT_TRUE(store.set_value(middle, m, Alias{target}));
    ASSERT_TRUE(store.set_value(user, m, Alias{middle}));
    Variables chained = store;
    chained.delete_variables({middle});
    EXPECT_EQ(chained.variable(user)->values.at(m), model::ModeValue(Value::string("x")));

    Variables broken = store;
    broken.variables_mut().at(target).values.clear();
    broken.delete_variables({middle, middle});
    EXPECT_EQ(broken.variable(user)->values.at(m), model::ModeValue(Value::string("")));
}

TEST(Collections, TheEntryLimitCountsTheWholeChange) {
    {
        Variables store = filled(store::capacity - 2);
        const Id next = store.next_id();
        ASSERT_TRUE(store.create_collection("Last"));
        EXPECT_EQ(store.size(), store::capacity);
        EXPECT_EQ(store.next_id(), next + 2);
        EXPECT_TRUE(store.validate());
    }
    {
        // A collection brings its first mode: at one below the limit it would pass it.
        Variables store = filled(store::capacity - 1);
        const Id next = store.next_id();
        EXPECT_EQ(message(store.create_collection("Over")), "The variable store is full");
        EXPECT_EQ(store.next_id(), next);
        ASSERT_TRUE(store.add_mode(1, "Last"));
        EXPECT_EQ(store.size(), store::capacity);
    }
    Variables full = filled(store::capacity);
    ASSERT_TRUE(full.rename_variable(4, "number"));
    const Id next = full.next_id();
    struct Case {
        const char* name;
        std::function<store::VariableResult<void>(Variables&)> op;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"add a mode", [](Variables& s) { return detail::done(s.add_mode(1, "X")); }, "The variable store is full"},
        {"create a variable", [](Variables& s) { return detail::done(s.create_variable(1, "x", ValueType::Number, {})); },
         "The variable store is full"},
        {"create a style", [](Variables& s) { return detail::done(s.create_style("s", PaintStyle{})); },
         "The variable store is full"},
        {"bind a second field of a bound node", [](Variables& s) { return s.bind(1, 1, NamedField::Width, 4); }, "ok"},
        {"bind a field of an unbound node", [](Variables& s) { return s.bind(1, 2, NamedField::Width, 4); },
         "The variable store is full"},
        {"choose a mode for an unbound node", [](Variables& s) { return s.set_node_mode(1, 2, 1, 2); },
         "The variable store is full"},
        {"choose a mode for a bound node", [](Variables& s) { return s.set_node_mode(1, 1, 1, 2); }, "ok"},
        {"copy onto a bound node", [](Variables& s) { return s.copy_node(1, 1, 1); }, "The variable store is full"},
        {"copy from an unbound node", [](Variables& s) { return s.copy_node(1, 2, 3); }, "ok"},
        {"rename", [](Variables& s) { return s.rename_variable(3, "d"); }, "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Variables copy = full;
        auto result = c.op(copy);
        EXPECT_EQ(message(result), c.message);
        EXPECT_EQ(copy.next_id(), next);
        if (!result) EXPECT_EQ(copy, full);
        EXPECT_EQ(copy.size(), store::capacity);
    }
}

TEST(Collections, NoOperationGrowsTheChunkPastWhatAReaderAccepts) {
    // Built raw: one text fills the chunk to 100 bytes below the size the reader accepts.
    Variables store;
    auto [c, m] = *store.create_collection("Long");
    const Id filler = must(store.create_variable(c, "s", ValueType::String, {}));
    const std::uint64_t base = codec::encoded_size(store);
    store.variables_mut().at(filler).values.at(m) = Value::string(std::string(codec::max_chunk_bytes - base - 100, 'x'));
    // A number variable adds 43 bytes: two fit, the third does not.
    ASSERT_TRUE(store.create_variable(c, "t", ValueType::Number, {}));
    const Id u = must(store.create_variable(c, "u", ValueType::Number, {}));
    ASSERT_EQ(store.known_chunk_bytes(), codec::encoded_size(store)) << "the kept count is exact";
    const Variables full = store;
    struct Case {
        const char* name;
        std::function<store::VariableResult<void>(Variables&)> op;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"create a variable", [](Variables& s) { return detail::done(s.create_variable(1, "v", ValueType::Number, {})); },
         "The variable store is full"},
        {"a longer name", [&](Variables& s) { return s.rename_variable(u, "a name of twenty bytes"); },
         "The variable store is full"},
        {"a shorter name", [&](Variables& s) { return s.rename_variable(u, "w"); }, "ok"},
        {"a shorter value", [&](Variables& s) { return s.set_value(filler, m, Value::string("y")); }, "ok"},
        {"bind a node on a new page", [&](Variables& s) { return s.bind(1, 1, NamedField::Width, u); },
         "The variable store is full"},
        {"add a mode", [](Variables& s) { return detail::done(s.add_mode(1, "Dark")); }, "The variable store is full"},
        {"create a style", [](Variables& s) { return detail::done(s.create_style("s", PaintStyle{})); },
         "The variable store is full"},
        {"a longer collection name", [](Variables& s) { return s.rename_collection(1, "A longer collection name"); },
         "The variable store is full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Variables copy = full;
        auto result = c.op(copy);
        EXPECT_EQ(message(result), c.message);
        if (!result) EXPECT_EQ(copy, full);
        EXPECT_LE(codec::encoded_size(copy), codec::max_chunk_bytes);
    }

    // Deleting a variable turns the aliases to it into its value, which can make the chunk larger.
    Variables aliased;
    auto [d, dm] = *aliased.create_collection("D");
    const Id big = must(aliased.create_variable(d, "big", ValueType::String, {}));
    for (const char* name : {"a1", "a2", "a3"}) {
        const Id a = must(aliased.create_variable(d, name, ValueType::String, {}));
        ASSERT_TRUE(aliased.set_value(a, dm, Alias{big}));
    }
    aliased.variables_mut().at(big).values.at(dm) = Value::string(std::string(90'000'000, 'z'));
    const Variables kept = aliased;
    EXPECT_EQ(message(aliased.delete_variable(big)), "The variable store is full");
    EXPECT_EQ(aliased, kept);
    EXPECT_EQ(message(aliased.delete_collection(d)), "ok") << "with the aliasing variables gone too";
}

TEST(Lookups, PathsAndOrder) {
    Variables store;
    auto [brand, brand_mode] = *store.create_collection("Brand");
    auto [colors, colors_mode] = *store.create_collection("Colors");
    const Id b = must(store.create_variable(colors, "b", ValueType::Number, {}));
    const Id upper_b = must(store.create_variable(colors, "B", ValueType::Number, {}));
    const Id a = must(store.create_variable(colors, "a", ValueType::Number, {}));
    const Id ax = must(store.create_variable(colors, "a/x", ValueType::Number, {}));
    const Id brand_primary = must(store.create_variable(colors, "Brand/primary", ValueType::Number, {}));
    const Id brand2 = must(store.create_variable(colors, "Brand2", ValueType::Number, {}));

    std::vector<Id> order;
    for (const auto& [id, variable] : store.variables_in(colors)) order.push_back(id);
    EXPECT_EQ(order, (std::vector<Id>{upper_b, brand_primary, brand2, a, ax, b}));
    EXPECT_TRUE(store.variables_in(999).empty());

    EXPECT_EQ(store.variable_by_path(" Colors / Brand/primary "), brand_primary);
    EXPECT_EQ(store.variable_by_path("Brand/primary"), brand_primary) << "Brand has no variable primary";
    const Id primary = must(store.create_variable(brand, "primary", ValueType::Number, {}));
    EXPECT_EQ(store.variable_by_path("Brand/primary"), primary);
    EXPECT_EQ(store.variable_by_path("Colors/Brand / primary"), std::nullopt);
    EXPECT_EQ(store.variable_by_path("colors/a"), std::nullopt);
    EXPECT_EQ(store.variable_by_path("a/x"), ax) << "no collection a: the whole path as a name";
    EXPECT_EQ(store.variable_by_path(" a "), a);
    for (const auto& [id, variable] : store.variables()) EXPECT_EQ(store.variable_by_path(*store.variable_path(id)), id);

    store.variables_mut().at(b).collection = 404;
    EXPECT_EQ(store.variable_path(b), std::nullopt);
    EXPECT_EQ(store.variable_path(12345), std::nullopt);
    EXPECT_EQ(store.collection_named(" Colors"), std::nullopt) << "collection names are not trimmed";
    (void)brand_mode;
    (void)colors_mode;
}

}  // namespace

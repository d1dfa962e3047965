// Tests of the variants grid: looks of reachable views by context, reasons of unreachable ones,
// contexts that do not start, and views with no look.
#include "vorlin_scenarios/variants.hpp"

#include <gtest/gtest.h>

namespace vorlin_scenarios::variants {
namespace {

namespace behavior = vorlin_behavior;

constexpr std::string_view stored = R"({"version":1,"features":[
    {"chart":{"id":"menu","axes":{"size":["s","m","bad"]},"initial":"closed","states":{
        "closed":{"view":"Closed","always":{"target":"closed","guard":"size == 'bad'"},
                  "on":{"open":{"target":"open"},"lock":{"target":"locked","guard":"size == 'm'"}}},
        "open":{"view":"Open","overrides":[{"set":{"title":"Menu"}}]},
        "locked":{"view":"Locked"},
        "ghost":{"view":"Ghost"}}},
     "binding":{"component":"Menu","views":{"Locked":{"component":"Padlock"}}},
     "designAxes":[{"name":"theme","values":{"light":[],"dark":[{"variant":{"Theme":"Dark"}}]}}]},
    {"chart":{"id":"plain","initial":"a","states":{"a":{"view":"A","on":{"go":{"target":"b"}}},"b":{"view":"B"},"c":{"view":"C"}}}},
    {"chart":{"id":"failing","initial":"a","states":{"a":{"view":"A","on":{"go":{"target":"a","guard":"nope"}}}}},
     "binding":{"component":"Failing"}}]})";

const behavior::library::Library& library() {
    static const behavior::library::Library l = [] {
        auto decoded = behavior::library::Library::decode(stored);
        if (!decoded) ADD_FAILURE() << decoded.error().to_string();
        return decoded.value_or(behavior::library::Library{});
    }();
    return l;
}

const behavior::look::Look* visible(const VariantCell& cell) {
    const auto* v = std::get_if<Visible>(&cell);
    return v != nullptr ? &v->look : nullptr;
}

TEST(Variants, LooksByViewAndContext) {
    const Variants v = Variants::of(*library().feature("menu"), {{"theme", "dark"}});
    EXPECT_EQ(v.contexts, (std::vector<id::Context>{{{"size", "s"}}, {{"size", "m"}}, {{"size", "bad"}}}));
    EXPECT_EQ(v.views, (std::vector<std::string>{"Closed", "Open", "Locked", "Ghost"}));
    ASSERT_EQ(v.cells.size(), 4u);
    for (const auto& column : v.cells) ASSERT_EQ(column.size(), 3u);

    const auto* open = visible(v.cells[1][0]);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->view, "Open");
    EXPECT_EQ(open->text, (behavior::look::TextPairs{{"title", "Menu"}}));
    EXPECT_EQ(open->variant, (behavior::look::TextPairs{{"State", "Open"}, {"Theme", "Dark"}}));
    ASSERT_NE(visible(v.cells[0][1]), nullptr);

    EXPECT_EQ(v.cells[2][0], VariantCell(Unreachable{{"size == 'm' (at closed)"}}));
    const auto* locked = visible(v.cells[2][1]);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->component, "Padlock");
    EXPECT_EQ(v.cells[3][1], VariantCell(Unreachable{{"no event leads here"}}));
    // The context in which the walk cannot start.
    for (const auto& column : v.cells) EXPECT_EQ(column[2], VariantCell(Unreachable{{"It does not start here"}}));
}

TEST(Variants, NoLookOrNoExploration) {
    // Without a binding every reachable view is missing its look.
    const Variants plain = Variants::of(*library().feature("plain"), {});
    EXPECT_EQ(plain.contexts, (std::vector<id::Context>{{}}));
    EXPECT_EQ(plain.cells[0][0], VariantCell(Missing{}));
    EXPECT_EQ(plain.cells[1][0], VariantCell(Missing{}));
    EXPECT_EQ(plain.cells[2][0], VariantCell(Unreachable{{"no event leads here"}}));
    // An exploration that fails leaves the walk no states: unreachable without reasons.
    const Variants failing = Variants::of(*library().feature("failing"), {});
    EXPECT_EQ(failing.cells[0][0], VariantCell(Unreachable{}));
}

}  // namespace
}  // namespace vorlin_scenarios::variants

// Tests of design axes (reading, writing, options, choices, settings) and the design checks.
#include "vorlin_behavior/design.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace vorlin_behavior::design {
namespace {

using json::Json;

Result<DesignAxis> read(std::string_view text) {
    const auto value = Json::parse(text);
    EXPECT_TRUE(value) << text;
    return DesignAxis::from_json(*value);
}

TEST(DesignAxisRead, Faults) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"[]", "a design axis needs a name"},
        {R"({"name":"  "})", "a design axis needs a name"},
        {R"({"name":3})", "a design axis needs a name"},
        {R"({"name":" theme "})", "design axis theme needs values"},
        {R"({"name":"theme","values":[]})", "design axis theme needs values"},
        {R"({"name":"theme","values":{}})", "design axis theme needs at least one value"},
        {R"({"name":"theme","values":{"dark":"x"}})", "theme.dark must list settings"},
        {R"({"name":"theme","values":{"dark":{"variant":"x"}}})", "theme.dark.variant must be an object"},
        {R"({"name":"theme","values":{"dark":{"variant":{},"colour":{}}}})",
         "theme.dark: unknown setting colour (variant, mode or text)"},
        {R"({"name":"theme","values":{"dark":[{"Variant":{}}]}})", "theme.dark: unknown setting Variant (variant, mode or text)"},
        {R"({"name":"theme","values":{"dark":{"colour":1}}})", "theme.dark.colour must be an object"},
        {R"({"name":"theme","values":{"dark":{"mode":{"collection":"c"}}}})", "theme.dark.mode needs collection and mode"},
        {R"({"name":"theme","values":{"dark":{"mode":{"collection":1,"mode":"m"}}}})", "theme.dark.mode needs collection and mode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto axis = read(c.json);
        ASSERT_FALSE(axis);
        EXPECT_EQ(axis.error().kind(), BehaviorError::Kind::Invalid);
        EXPECT_EQ(axis.error().to_string(), c.message);
    }
}

TEST(DesignAxisRead, SettingsAndWriting) {
    const auto axis = read(R"({"name":" theme ","values":{
        " dark":{"variant":{"Theme":"Dark","Size":2},"mode":{"mode":"Dark","collection":"Colors","x":1}},
        "light":[3,{},{"text":{"title":"Hello","n":null}}],
        "plain":[]}})");
    ASSERT_TRUE(axis) << axis.error().to_string();
    EXPECT_EQ(axis->name, "theme");
    ASSERT_EQ(axis->values.size(), 3u);
    EXPECT_EQ(axis->values[0].label, " dark");
    EXPECT_EQ(axis->values[0].settings, (std::vector<Setting>{{SettingKind::Variant, "Theme", "Dark"},
                                                              {SettingKind::Mode, "Colors", "Dark"}}));
    EXPECT_EQ(axis->values[1].settings, (std::vector<Setting>{{SettingKind::Text, "title", "Hello"}}));
    EXPECT_TRUE(axis->values[2].settings.empty());
    EXPECT_EQ(axis->to_json().compact(),
              R"({"name":"theme","values":{" dark":[{"variant":{"Theme":"Dark"}},{"mode":{"collection":"Colors","mode":"Dark"}}],)"
              R"("light":[{"text":{"title":"Hello"}}],"plain":[]}})");
    const auto again = DesignAxis::from_json(axis->to_json());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *axis);

    const auto two = read(R"({"name":"a","values":{"v":{"variant":{"P":"1","Q":"2"}}}})");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->to_json().compact(), R"({"name":"a","values":{"v":[{"variant":{"P":"1"}},{"variant":{"Q":"2"}}]}})");
}

std::vector<DesignAxis> axes_of(std::initializer_list<const char*> texts) {
    std::vector<DesignAxis> out;
    for (const char* t : texts) out.push_back(*read(t));
    return out;
}

TEST(DesignOptions, EnumerateCompleteAndApply) {
    const auto axes = axes_of({R"({"name":"Theme","values":{"Light":{"mode":{"collection":"C","mode":"L"}},"Dark":{}}})",
                               R"({"name":"size","values":{"s":{"variant":{"Size":"S"}},"m":[],"l":{"text":{"t":"x"}}}})"});
    const auto all = options(axes);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0], (Choice{{"Theme", "Light"}, {"size", "s"}}));
    EXPECT_EQ(all[1], (Choice{{"Theme", "Light"}, {"size", "m"}}));
    EXPECT_EQ(all[5], (Choice{{"Theme", "Dark"}, {"size", "l"}}));
    EXPECT_EQ(options({}), std::vector<Choice>(1));
    EXPECT_EQ(option_count(axes), 6u);

    EXPECT_EQ(*option(axes, {}), (Choice{{"Theme", "Light"}, {"size", "s"}}));
    EXPECT_EQ(*option(axes, {{"SIZE", "L"}, {"size", "m"}}), (Choice{{"Theme", "Light"}, {"size", "l"}}));
    EXPECT_EQ(*option(axes, {{"theme", "dark"}}), (Choice{{"Theme", "Dark"}, {"size", "s"}}));
    EXPECT_EQ(option(axes, {{"density", "x"}}).error().to_string(), "no design axis density");
    EXPECT_EQ(option(axes, {{"size", "xl"}}).error().to_string(), "design axis size has no value xl (values: s, m, l)");

    const auto applied = settings(axes, {{"Theme", "Light"}, {"size", "l"}});
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(*applied[0], (Setting{SettingKind::Mode, "C", "L"}));
    EXPECT_EQ(*applied[1], (Setting{SettingKind::Text, "t", "x"}));
    EXPECT_TRUE(settings(axes, {{"theme", "Light"}}).empty());  // exact names only
}

TEST(DesignOptions, CountIsBounded) {
    std::vector<DesignAxis> axes;
    for (int i = 0; i < 12; ++i) {
        axes.push_back(DesignAxis{"a" + std::to_string(i), {AxisValue{"x", {}}, AxisValue{"y", {}}}});
    }
    EXPECT_EQ(option_count(axes), max_options + 1);
    EXPECT_EQ(options(axes).size(), max_options);
    axes.push_back(DesignAxis{"none", {}});
    EXPECT_EQ(option_count(axes), 0u);
    EXPECT_TRUE(options(axes).empty());
}

TEST(DesignChecks, ContrastThresholdsAndVerdicts) {
    EXPECT_DOUBLE_EQ(contrast({0, 0, 0, 1}, {1, 1, 1}), 21);
    EXPECT_DOUBLE_EQ(contrast({1, 1, 1, 1}, {1, 1, 1}), 1);
    EXPECT_DOUBLE_EQ(contrast({0, 0, 0, 0}, {0.3, 0.6, 0.9}), 1);
    EXPECT_DOUBLE_EQ(contrast({0, 0, 0, 2}, {1, 1, 1}), 21);  // alpha clamped

    // A grey whose ratio against white is the wanted value.
    const auto grey_for = [](double ratio) {
        const double l = 1.05 / ratio - 0.05;
        const double c = l <= 0.04045 / 12.92 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
        return std::array<double, 4>{c, c, c, 1};
    };
    const auto text = [&](const char* layer, double size, double weight, double ratio) {
        return TextFact{layer, size, weight, grey_for(ratio), {1, 1, 1}, false, true};
    };
    struct Case {
        const char* name;
        TextFact fact;
        double threshold;
        bool pass;
    };
    const Case cases[] = {
        {"just under 4.5 passes", text("a", 16, 400, 4.4999999999), 4.5, true},
        {"4.46 fails", text("a", 16, 400, 4.46), 4.5, false},
        {"bold 20 px", text("a", 20, 700, 3.1), 3.0, true},
        {"regular 20 px", text("a", 20, 400, 3.1), 4.5, false},
        {"24 px", text("a", 24, 100, 3.0), 3.0, true},
        {"bold 18.65 px", text("a", 18.65, 900, 3.5), 4.5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto checks = check(Facts{{c.fact}, {}});
        ASSERT_EQ(checks.size(), 1u);
        EXPECT_EQ(checks[0].threshold, c.threshold);
        EXPECT_EQ(checks[0].pass, c.pass);
    }
    const auto near = check(Facts{{text("a", 16, 400, 4.4999999999)}, {}});
    EXPECT_EQ(near[0].measured, 4.5);

    const auto failing = check(Facts{{text("L", 16, 400, 4.46)}, {}});
    EXPECT_EQ(verdict(failing), "L 4.5:1");
    EXPECT_EQ(verdict(check(Facts{{}, {{"L", 0.5}}})), "no text");
    EXPECT_EQ(verdict(check(Facts{{}, {{"L", 0.51}}})), "L overflows by 1");
    EXPECT_EQ(verdict(check(Facts{{}, {{"L", 2.5}}})), "L overflows by 2");  // ties to even
    EXPECT_FALSE(check(Facts{{}, {{"L", std::nan("")}}})[0].pass);
    EXPECT_EQ(verdict({}), "no text");
    EXPECT_EQ(verdict(check(Facts{{text("a", 16, 400, 7.12), text("b", 16, 400, 4.61)}, {{"box", 0}}})),
              "contrast \u2265 4.6:1");

    TextFact cut = text("title", 16, 400, 21);
    cut.truncated = true;
    TextFact hidden = cut;
    hidden.check_contrast = false;
    const auto truncated = check(Facts{{hidden, cut}, {{"box", 3}}});
    ASSERT_EQ(truncated.size(), 3u);
    EXPECT_EQ(truncated[1], (Check{"title", 1.0, 0.0, false, CheckKind::Truncation}));
    EXPECT_EQ(truncated[2], (Check{"box", 3, 0.5, false, CheckKind::Overflow}));
    EXPECT_EQ(verdict(truncated), "title truncated");
    EXPECT_EQ(truncated[0].to_json().compact(), R"({"kind":"contrast","layer":"title","measured":21,"threshold":4.5,"pass":true})");
    EXPECT_EQ(truncated[2].to_json().compact(), R"({"kind":"overflow","layer":"box","measured":3,"threshold":0.5,"pass":false})");
}

}  // namespace
}  // namespace vorlin_behavior::design

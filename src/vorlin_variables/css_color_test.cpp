// CSS colours: the notations' edge cases, color-mix, gamut mapping, and generated inputs whose
// expected bytes an independent colour library produced once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <fmt/core.h>

#include "vorlin_variables/css_color.hpp"

namespace {

using namespace vorlin_variables::css_color;

constexpr Packed rgba(unsigned r, unsigned g, unsigned b, unsigned a = 255) { return r | g << 8 | b << 16 | a << 24; }

// #rgb and #rrggbb (with alpha): what the token reader's resolver gives color-mix in these tests.
std::optional<Packed> hex(std::string_view text) {
    if (text.empty() || text[0] != '#') return std::nullopt;
    std::string digits(text.substr(1));
    if (digits.size() == 3 || digits.size() == 4) {
        std::string wide;
        for (char c : digits) wide += std::string(2, c);
        digits = wide;
    }
    if (digits.size() == 6) digits += "ff";
    if (digits.size() != 8) return std::nullopt;
    const unsigned long v = std::strtoul(digits.c_str(), nullptr, 16);
    return rgba((v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

std::optional<Packed> hex_or_mix(std::string_view text) {
    if (auto h = hex(text)) return h;
    if (auto m = mix(text, hex_or_mix)) return m->rgba;
    return std::nullopt;
}

TEST(CssColor, Notations) {
    struct Case {
        const char* input;
        std::optional<ParsedColor> expected;
    };
    const Case cases[] = {
        {"hsl(120 100% 50%)", ParsedColor{rgba(0, 255, 0), false}},
        {"HSL(120, 100%, 50%)", ParsedColor{rgba(0, 255, 0), false}},
        {"hsla(0, 100%, 50%, 0.5)", ParsedColor{rgba(255, 0, 0, 128), false}},
        {"hsl(120 100% 50% 0.5)", std::nullopt},
        {"hsl(120, 100%, 50% / 50%)", ParsedColor{rgba(0, 255, 0, 128), false}},
        {"color(srgb 1 0 0 / 50%)", ParsedColor{rgba(255, 0, 0, 128), false}},
        {"color(srgb)", std::nullopt},
        {"color(   )", std::nullopt},
        {"rgb(255 0 0)", std::nullopt},
        {"color(hsl 120 100 50)", ParsedColor{rgba(0, 255, 0), false}},
        {"oklch(120% 0 0)", ParsedColor{rgba(255, 255, 255), true}},
        {"oklch(50% 0 0)", ParsedColor{rgba(99, 99, 99), false}},
        {"oklch(-5% 0.1 0)", ParsedColor{rgba(0, 0, 0), true}},
        {"hsl(0.5turn 100% 50%)", ParsedColor{rgba(0, 255, 255), false}},
        {"hsl(180 100% 50%)", ParsedColor{rgba(0, 255, 255), false}},
        {"hsl(200grad 100% 50%)", ParsedColor{rgba(0, 255, 255), false}},
        {"hsl(3.14159265358979rad 100% 50%)", ParsedColor{rgba(0, 255, 255), false}},
        {"hsl(0 100% 50% / none)", ParsedColor{rgba(255, 0, 0, 0), false}},
        {"hsl(0 100% 50% / 150%)", ParsedColor{rgba(255, 0, 0), false}},
        {"hsl(none none 40%)", ParsedColor{rgba(102, 102, 102), false}},
        {"hwb(0 120% 80%)", ParsedColor{rgba(153, 153, 153), false}},
        {"hwb(120 0% 0%)", ParsedColor{rgba(0, 255, 0), false}},
        {"lab(100% 0 0)", ParsedColor{rgba(255, 255, 255), false}},
        {"lab(0 0 0)", ParsedColor{rgba(0, 0, 0), false}},
        {"lch(50 0 0)", ParsedColor{rgba(119, 119, 119), false}},
        {"oklab(0.5 0 0)", ParsedColor{rgba(99, 99, 99), false}},
        {"color(srgb-linear 0.5 0.5 0.5)", ParsedColor{rgba(188, 188, 188), false}},
        {"color(display-p3 1 1 1)", ParsedColor{rgba(255, 255, 255), false}},
        {"hsl(rad 1 1)", std::nullopt},
        {"hsl(1 2)", std::nullopt},
        {"hsl(1 2 3 4 5)", std::nullopt},
        {"hsl(1 2 3 /)", std::nullopt},
        {"nope(1 2 3)", std::nullopt},
        {"hsl(", std::nullopt},
        {"hsl(1 2 3", std::nullopt},
        {"(1 2 3)", std::nullopt},
        {"hsl(1e999 2 3)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(parse(c.input), c.expected);
    }
    // A hue given as a percentage is a hundredth of a degree per percent.
    EXPECT_EQ(parse("hsl(50% 100% 50%)"), parse("hsl(0.5 100% 50%)"));
}

TEST(CssColor, Mix) {
    struct Case {
        const char* input;
        std::optional<ParsedColor> expected;
    };
    const Case cases[] = {
        {"color-mix(in srgb, #ff0000, #0000ff)", ParsedColor{rgba(128, 0, 128), false}},
        {"color-mix(in srgb, #ff0000 20%, #0000ff)", ParsedColor{rgba(51, 0, 204), false}},
        {"color-mix(in srgb, 20% #ff0000, #0000ff)", ParsedColor{rgba(51, 0, 204), false}},
        {"color-mix(in srgb, #ff0000 20%, #0000ff 20%)", ParsedColor{rgba(128, 0, 128, 102), false}},
        {"color-mix(in srgb, #ff0000, #0000ff00)", ParsedColor{rgba(255, 0, 0, 128), false}},
        {"color-mix(in srgb, #f00 0%, #00f 0%)", std::nullopt},
        {"color-mix(in lab, #f00, #00f)", std::nullopt},
        {"color-mix(in hsl longer, #f00, #00f)", std::nullopt},
        {"color-mix(in\tsrgb, #f00, #00f)", std::nullopt},
        {"color-mix(in srgb, #f00)", std::nullopt},
        {"color-mix(in srgb, #f00, #00f, #0f0)", std::nullopt},
        {"color-mix(in srgb, #f00, #00f))", std::nullopt},
        {"color-mix(in srgb, 150% #ff0000, #00f)", std::nullopt},
        {"color-mix(in srgb, #ff0000 150%, #00f)", std::nullopt},
        {"color-mix(in hsl, #ff0000, #0000ff)", ParsedColor{rgba(255, 0, 255), false}},
        {"color-mix(in hsl longer hue, #ff0000, #0000ff)", ParsedColor{rgba(0, 255, 0), false}},
        {"color-mix(in hsl increasing hue, #ff0000, #0000ff)", ParsedColor{rgba(0, 255, 0), false}},
        {"color-mix(in hsl decreasing hue, #ff0000, #0000ff)", ParsedColor{rgba(255, 0, 255), false}},
        {"color-mix(in srgb-linear, #000, #fff)", ParsedColor{rgba(188, 188, 188), false}},
        {"COLOR-MIX(IN SRGB, #FF0000, #0000FF)", ParsedColor{rgba(128, 0, 128), false}},
        {"color-mix(in srgb, color-mix(in srgb, #fff, #000), #f00)", ParsedColor{rgba(192, 64, 64), false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(mix(c.input, hex_or_mix), c.expected);
    }
    // The grey has no hue and takes red's, whichever comes first.
    auto grey_red = mix("color-mix(in oklch, #808080, #ff0000)", hex_or_mix);
    auto red_grey = mix("color-mix(in oklch, #ff0000, #808080)", hex_or_mix);
    ASSERT_TRUE(grey_red && red_grey);
    EXPECT_EQ(grey_red, red_grey);
    // The resolver sees each colour argument once, lower-cased, first colour first.
    std::vector<std::string> seen;
    (void)mix("color-mix(in srgb, RED 10%, Blue)", [&](std::string_view t) {
        seen.emplace_back(t);
        return std::optional<Packed>(0);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"red", "blue"}));
}

TEST(CssColor, FromComponents) {
    const double red[] = {1, 0, 0};
    auto p3 = from_components("display-p3", red, 1.0);
    ASSERT_TRUE(p3);
    EXPECT_TRUE(p3->mapped);
    EXPECT_EQ(from_components("display-p3", std::span<const double>(red, 2), 1.0), std::nullopt);
    EXPECT_EQ(from_components("cmyk", red, 1.0), std::nullopt);
    EXPECT_EQ(from_components("srgb", red, 0.5), (ParsedColor{rgba(255, 0, 0, 128), false}));
}

TEST(CssColor, GamutMappingKeepsLightnessAndHue) {
    // A saturated P3 green lies outside sRGB: the mapped colour is inside and keeps its hue.
    auto mapped = parse("color(display-p3 0 1 0)");
    ASSERT_TRUE(mapped);
    EXPECT_TRUE(mapped->mapped);
    EXPECT_GT((mapped->rgba >> 8) & 0xFF, 200u);
    const GamutMapped inside = gamut_map(0.7, 0.0, 0.0);
    EXPECT_FALSE(inside.mapped);
    const GamutMapped nan = gamut_map(std::nan(""), 0, 0);
    EXPECT_TRUE(nan.mapped);
}

}  // namespace

namespace {

struct Generated {
    std::string text;
    Packed expected = 0;
    bool mapped = false;
};

std::vector<Generated> generated_cases() {
    const char* source = std::getenv("ORREL_SOURCE_DIR");
    const auto file = (source ? std::filesystem::path(source)
                              : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path()) /
                      "src" / "vorlin_variables" / "testdata" / "css_color_cases.tsv";
    std::ifstream in(file);
    std::vector<Generated> cases;
    std::string line;
    while (std::getline(in, line)) {
        const auto tab1 = line.find('\t');
        const auto tab2 = line.find('\t', tab1 + 1);
        const unsigned long bytes = std::strtoul(line.substr(tab1 + 1, 8).c_str(), nullptr, 16);
        cases.push_back({line.substr(0, tab1),
                         rgba((bytes >> 24) & 0xFF, (bytes >> 16) & 0xFF, (bytes >> 8) & 0xFF, bytes & 0xFF),
                         line.substr(tab2 + 1) == "1"});
    }
    return cases;
}

int channel_gap(Packed a, Packed b) {
    int gap = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        gap = std::max(gap, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
    return gap;
}

// Generated once by an independent colour library (tools/colors/make_css_color_cases.mjs): colours
// inside sRGB agree to the byte; mapped colours agree within one step per channel; the few others are
// listed with why they differ.
TEST(CssColor, AgreesWithGeneratedCases) {
    // Inside the chroma bisection a colour within half a step outside sRGB counts as inside (as at the
    // start), where the library tests 0 to 1 exactly; for very dark, very saturated colours that one
    // bisection step moves a channel by a few bytes.
    const std::string half_step_tolerance = "in-gamut tolerance during bisection";
    // Exactly half a step (0.7 x 255 = 178.5): every colour goes through OKLab, whose published
    // ten-digit matrices do not round-trip exactly, so the half can land below.
    const std::string exact_half = "exact half step through OKLab";
    const std::map<std::string, std::string> listed = {
        {"oklab(0.0193 -0.2832 -0.1207)", half_step_tolerance},
        {"oklch(0.0582 0.3193 88.5)", half_step_tolerance},
        {"oklab(0.0141 0.0506 -0.3399 / 0.31)", half_step_tolerance},
        {"oklab(0.0018 0.3727 -0.2656)", half_step_tolerance},
        {"oklch(0.0091 0.2269 245.87)", half_step_tolerance},
        {"oklch(0.0378 0.2025 231.75 / 0.34)", half_step_tolerance},
        {"oklch(0.0252 0.0703 309.45)", half_step_tolerance},
        {"hwb(244.5 38.2% 30%)", exact_half},
    };
    const auto cases = generated_cases();
    ASSERT_GE(cases.size(), 2000u);
    std::vector<std::string> disagreements;
    int mapped = 0;
    for (const auto& c : cases) {
        const auto read = c.text.starts_with("color-mix") ? mix(c.text, hex) : parse(c.text);
        if (!read) {
            disagreements.push_back(c.text + ": no result");
            continue;
        }
        mapped += c.mapped ? 1 : 0;
        const int gap = channel_gap(read->rgba, c.expected);
        if (auto reason = listed.find(c.text); reason != listed.end()) {
            // Still close, and still mapped exactly when the library mapped it.
            if (read->mapped != c.mapped || gap > 4) disagreements.push_back(c.text + " (listed: " + reason->second + ")");
            continue;
        }
        if (read->mapped != c.mapped || gap > (c.mapped ? 1 : 0)) {
            disagreements.push_back(fmt::format("{}: {:08x} against {:08x}{}", c.text, read->rgba, c.expected,
                                                read->mapped == c.mapped ? "" : " (mapped differs)"));
        }
    }
    EXPECT_GT(mapped, 500);
    EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " disagree:\n" << ::testing::PrintToString(disagreements);
}

}  // namespace

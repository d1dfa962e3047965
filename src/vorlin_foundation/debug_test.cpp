// Float texts round-trip and tell different values apart.
#include "vorlin_foundation/debug.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "vorlin_foundation/test_seed.hpp"

namespace {

using namespace vorlin_foundation::debug;

TEST(DebugText, KnownTexts) {
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {0.0, "0"},     {-0.0, "-0"},     {1.0, "1"},           {0.1, "0.1"},
        {-2.5, "-2.5"}, {1e300, "1e+300"}, {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(f64_text(c.value), c.text);
    EXPECT_EQ(f32_text(0.1f), "0.1");
    EXPECT_EQ(f32_text(-0.0f), "-0");
    EXPECT_EQ(f32_text(16777217.0f), "16777216");
}

TEST(DebugText, NeighbouringValuesPrintApartAndReadBack) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({99})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        for (int i = 0; i < 20000; ++i) {
            const double v = std::bit_cast<double>(rng());
            if (!std::isfinite(v)) continue;
            const double next = std::nextafter(v, std::numeric_limits<double>::infinity());
            const std::string a = f64_text(v);
            ASSERT_NE(a, f64_text(next)) << "value " << a;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(std::strtod(a.c_str(), nullptr)), std::bit_cast<std::uint64_t>(v))
                << "text " << a;

            const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
            if (!std::isfinite(f)) continue;
            const std::string b = f32_text(f);
            ASSERT_NE(b, f32_text(std::nextafter(f, std::numeric_limits<float>::infinity())));
            ASSERT_EQ(std::bit_cast<std::uint32_t>(std::strtof(b.c_str(), nullptr)), std::bit_cast<std::uint32_t>(f))
                << "text " << b;
        }
    }
}

TEST(DebugText, AppendMatchesTheStandaloneTexts) {
    std::string out = "x=";
    append_f64(out, 0.30000000000000004);
    out += ",y=";
    append_f32(out, 1.5f);
    EXPECT_EQ(out, "x=0.30000000000000004,y=1.5");
}

}  // namespace

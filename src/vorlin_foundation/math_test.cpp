// The deterministic arc tangent against the platform's, and its exact special cases.
#include "vorlin_foundation/math.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "vorlin_foundation/test_seed.hpp"

namespace {

using vorlin_foundation::math::atan2;

// Distance in representable doubles between two finite values of the same sign or zero.
std::int64_t ulps_apart(double a, double b) {
    auto key = [](double v) {
        const auto bits = std::bit_cast<std::int64_t>(v);
        return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
    };
    const std::int64_t d = key(a) - key(b);
    return d < 0 ? -d : d;
}

constexpr std::int64_t max_ulps = 2;

TEST(Atan2, SpecialCasesGiveExactBits) {
    const double inf = std::numeric_limits<double>::infinity();
    const double pi = 3.141592653589793;
    struct Case { const char* name; double y, x, expected; };
    const Case cases[] = {
        {"+0 over +0", 0.0, 0.0, 0.0},
        {"-0 over +0", -0.0, 0.0, -0.0},
        {"+0 over -0", 0.0, -0.0, pi},
        {"-0 over -0", -0.0, -0.0, -pi},
        {"+0 over positive", 0.0, 3.0, 0.0},
        {"-0 over positive", -0.0, 3.0, -0.0},
        {"+0 over negative", 0.0, -3.0, pi},
        {"-0 over negative", -0.0, -3.0, -pi},
        {"positive over +0", 2.0, 0.0, pi / 2},
        {"positive over -0", 2.0, -0.0, pi / 2},
        {"negative over +0", -2.0, 0.0, -pi / 2},
        {"negative over -0", -2.0, -0.0, -pi / 2},
        {"+inf over +inf", inf, inf, pi / 4},
        {"-inf over +inf", -inf, inf, -pi / 4},
        {"+inf over -inf", inf, -inf, std::atan2(1.0, -1.0)},
        {"-inf over -inf", -inf, -inf, std::atan2(-1.0, -1.0)},
        {"finite over +inf", 5.0, inf, 0.0},
        {"negative over +inf", -5.0, inf, -0.0},
        {"finite over -inf", 5.0, -inf, pi},
        {"negative over -inf", -5.0, -inf, -pi},
        {"+inf over finite", inf, -7.0, pi / 2},
        {"-inf over finite", -inf, 7.0, -pi / 2},
        {"one over one", 1.0, 1.0, pi / 4},
        {"y over one", 1e-300, 1.0, 1e-300},
        {"huge ratio, x negative", 1e300, -1e-300, pi / 2},
        {"tiny ratio, x negative", 1e-300, -1e300, pi},
        {"underflowing ratio, x positive", -1e-300, 1e300, -0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double got = atan2(c.y, c.x);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(c.expected))
            << got << " against " << c.expected;
        // The platform agrees on every one of these, bit for bit.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(std::atan2(c.y, c.x)));
    }
}

TEST(Atan2, NanInGivesNanOut) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double other : {0.0, -0.0, 1.0, -1.0, inf, -inf, nan}) {
        EXPECT_TRUE(std::isnan(atan2(nan, other))) << other;
        EXPECT_TRUE(std::isnan(atan2(other, nan))) << other;
    }
}

TEST(Atan2, TableWithinTwoUlpsOfPlatform) {
    // Points around each reduction boundary (7/16, 11/16, 19/16, 39/16, 2^66) and in every quadrant.
    const double ratios[] = {1e-320, 5e-324, 1e-20, 3.7e-9, 0.1,  0.4374999, 0.4375, 0.4375001, 0.5,  0.6874999,
                             0.6875, 0.9,    1.0,   1.1874, 1.1875, 1.2,  2.4374999, 2.4375, 3.0, 1e10, 7.3e19,
                             1e20,   1e300};
    for (double r : ratios) {
        for (double sy : {1.0, -1.0}) {
            for (double sx : {1.0, -1.0}) {
                const double y = sy * r;
                const double x = sx;
                SCOPED_TRACE(::testing::Message() << "y=" << y << " x=" << x);
                EXPECT_LE(ulps_apart(atan2(y, x), std::atan2(y, x)), max_ulps);
                EXPECT_LE(ulps_apart(atan2(x, y), std::atan2(x, y)), max_ulps);
            }
        }
    }
}

TEST(Atan2, SeededSamplesWithinTwoUlpsOfPlatform) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({20240611})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::uniform_int_distribution<int> exponent(-80, 80);
        for (int i = 0; i < 200000; ++i) {
            const double y = std::ldexp(unit(rng), exponent(rng));
            const double x = std::ldexp(unit(rng), exponent(rng));
            const double got = atan2(y, x);
            const double want = std::atan2(y, x);
            ASSERT_LE(ulps_apart(got, want), max_ulps) << "sample " << i << ": y=" << y
                                                       << " x=" << x << " got " << got << " want " << want;
        }
    }
}

TEST(Atan2, FixedBitsForFixedInputs) {
    // Recorded once; any build on any machine must give these same bits.
    struct Case { double y, x, expected; };
    constexpr Case cases[] = {
        {0x1p+0, 0x1p+1, 0x1.dac670561bb4fp-2},
        {-0x1.8p+1, 0x1p-1, -0x1.67d8863bc99bdp+0},
        {0x1.6666666666666p-1, -0x1.999999999999ap-3, 0x1.d95e5ac22d08dp+0},
        {-0x1.4f8b588e368f1p-17, -0x1p+2, -0x1.921fa04b8d48ap+1},
        {0x1.edd2f1a9fbe77p+6, 0x1.8a8p+9, 0x1.3de0480a0849cp-3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(atan2(c.y, c.x)), std::bit_cast<std::uint64_t>(c.expected))
            << c.y << " " << c.x;
    }
}

TEST(Atan2, StaysWithinMinusPiToPi) {
    const double pi = 3.141592653589793;
    const double extremes[] = {-std::numeric_limits<double>::max(), -1.0, -std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::denorm_min(), 1.0, std::numeric_limits<double>::max()};
    for (double y : extremes) {
        for (double x : extremes) {
            const double a = atan2(y, x);
            EXPECT_LE(std::fabs(a), pi) << y << " " << x;
            EXPECT_EQ(std::signbit(a), std::signbit(y)) << y << " " << x;
        }
    }
}

}  // namespace

// Deterministic arc tangent: the classic argument reduction to |x| < 7/16 around four anchor
// angles plus an odd polynomial, evaluated with plain double operations in a fixed order.
#include "vorlin_foundation/math.hpp"

#include <bit>
#include <cstdint>

namespace vorlin_foundation::math {

namespace {

constexpr double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

// atan(0.5), atan(1), atan(1.5), atan(inf) split into a high part and a low correction.
constexpr double atan_hi[] = {
    from_bits(0x3FDDAC670561BB4Full),
    from_bits(0x3FE921FB54442D18ull),
    from_bits(0x3FEF730BD281F69Bull),
    from_bits(0x3FF921FB54442D18ull),
};
constexpr double atan_lo[] = {
    from_bits(0x3C7A2B7F222F65E2ull),
    from_bits(0x3C81A62633145C07ull),
    from_bits(0x3C7007887AF0CBBDull),
    from_bits(0x3C91A62633145C07ull),
};
// Coefficients of the odd polynomial for atan on [-7/16, 7/16].
constexpr double poly[] = {
    from_bits(0x3FD555555555550Dull), from_bits(0xBFC999999998EBC4ull), from_bits(0x3FC24924920083FFull),
    from_bits(0xBFBC71C6FE231671ull), from_bits(0x3FB745CDC54C206Eull), from_bits(0xBFB3B0F2AF749A6Dull),
    from_bits(0x3FB10D66A0D03D51ull), from_bits(0xBFADDE2D52DEFD9Aull), from_bits(0x3FA97B4B24760DEBull),
    from_bits(0xBFA2B4442C6A6C2Full), from_bits(0x3F90AD3AE322DA11ull),
};

constexpr double pi_over_4 = from_bits(0x3FE921FB54442D18ull);
constexpr double pi_over_2 = from_bits(0x3FF921FB54442D18ull);
constexpr double pi = from_bits(0x400921FB54442D18ull);
constexpr double pi_lo = from_bits(0x3CA1A62633145C07ull);

std::uint32_t high_word(double v) { return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(v) >> 32); }
std::uint32_t low_word(double v) { return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(v)); }
double abs_of(double v) { return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) & 0x7FFFFFFFFFFFFFFFull); }

// atan of a finite or infinite x (NaN returns NaN).
double atan(double x) {
    const std::uint32_t hx = high_word(x);
    const std::uint32_t ix = hx & 0x7FFFFFFFu;
    const bool negative = (hx >> 31) != 0;
    if (ix >= 0x44100000u) {  // |x| >= 2^66, or NaN
        if (ix > 0x7FF00000u || (ix == 0x7FF00000u && low_word(x) != 0)) return x + x;
        return negative ? -(atan_hi[3] + atan_lo[3]) : atan_hi[3] + atan_lo[3];
    }
    int id = -1;
    if (ix < 0x3FDC0000u) {                   // |x| < 7/16
        if (ix < 0x3E400000u) return x;       // |x| < 2^-27: atan(x) rounds to x
    } else {
        x = abs_of(x);
        if (ix < 0x3FF30000u) {               // |x| < 19/16
            if (ix < 0x3FE60000u) {           // 7/16 <= |x| < 11/16
                id = 0;
                x = (2.0 * x - 1.0) / (2.0 + x);
            } else {                          // 11/16 <= |x| < 19/16
                id = 1;
                x = (x - 1.0) / (x + 1.0);
            }
        } else if (ix < 0x40038000u) {        // |x| < 39/16
            id = 2;
            x = (x - 1.5) / (1.0 + 1.5 * x);
        } else {                              // 39/16 <= |x| < 2^66
            id = 3;
            x = -1.0 / x;
        }
    }
    const double z = x * x;
    const double w = z * z;
    // Odd and even halves of the polynomial, kept apart for accuracy.
    const double s1 =
        z * (poly[0] + w * (poly[2] + w * (poly[4] + w * (poly[6] + w * (poly[8] + w * poly[10])))));
    const double s2 = w * (poly[1] + w * (poly[3] + w * (poly[5] + w * (poly[7] + w * poly[9]))));
    if (id < 0) return x - x * (s1 + s2);
    const double r = atan_hi[id] - ((x * (s1 + s2) - atan_lo[id]) - x);
    return negative ? -r : r;
}

}  // namespace

double atan2(double y, double x) {
    if (x != x || y != y) return x + y;  // NaN in, NaN out
    if (x == 1.0) return atan(y);

    const std::uint32_t hx = high_word(x);
    const std::uint32_t hy = high_word(y);
    const std::uint32_t ix = hx & 0x7FFFFFFFu;
    const std::uint32_t iy = hy & 0x7FFFFFFFu;
    // Bit 0: y negative; bit 1: x negative.
    unsigned m = ((hy >> 31) & 1u) | ((hx >> 30) & 2u);

    if (y == 0.0) {
        switch (m) {
            case 0:
            case 1: return y;  // atan2(+-0, +anything) = +-0
            case 2: return pi;
            default: return -pi;
        }
    }
    if (x == 0.0) return (m & 1u) ? -pi_over_2 : pi_over_2;

    const bool x_infinite = ix == 0x7FF00000u && low_word(x) == 0;
    const bool y_infinite = iy == 0x7FF00000u && low_word(y) == 0;
    if (x_infinite) {
        if (y_infinite) {
            switch (m) {
                case 0: return pi_over_4;
                case 1: return -pi_over_4;
                case 2: return 3.0 * pi_over_4;
                default: return -3.0 * pi_over_4;
            }
        }
        switch (m) {
            case 0: return 0.0;
            case 1: return -0.0;
            case 2: return pi;
            default: return -pi;
        }
    }
    if (y_infinite) return (m & 1u) ? -pi_over_2 : pi_over_2;

    // Difference of the binary exponents decides whether y / x is out of atan's useful range.
    const int k = (static_cast<int>(iy) - static_cast<int>(ix)) >> 20;
    double z;
    if (k > 60) {  // |y / x| > 2^60
        z = pi_over_2 + 0.5 * pi_lo;
        m &= 1u;
    } else if ((hx >> 31) != 0 && k < -60) {  // |y| / x < -2^60
        z = 0.0;
    } else {
        z = atan(abs_of(y / x));
    }
    switch (m) {
        case 0: return z;
        case 1: return -z;
        case 2: return pi - (z - pi_lo);
        default: return (z - pi_lo) - pi;
    }
}

}  // namespace vorlin_foundation::math

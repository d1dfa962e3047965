// FNV-1a: a multiply per byte, so a chain runs at the multiplier's latency; the loops are unrolled
// to keep the loads and the loop test off that chain.
#include "vorlin_foundation/checksum.hpp"

namespace vorlin_foundation::checksum {

std::uint64_t fnv1a(std::span<const std::uint8_t> bytes, std::uint64_t state) {
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 8; n -= 8, p += 8) {
        state = (state ^ p[0]) * fnv_prime;
        state = (state ^ p[1]) * fnv_prime;
        state = (state ^ p[2]) * fnv_prime;
        state = (state ^ p[3]) * fnv_prime;
        state = (state ^ p[4]) * fnv_prime;
        state = (state ^ p[5]) * fnv_prime;
        state = (state ^ p[6]) * fnv_prime;
        state = (state ^ p[7]) * fnv_prime;
    }
    for (; n > 0; --n, ++p) state = (state ^ *p) * fnv_prime;
    return state;
}

void fnv1a_pair(std::span<const std::uint8_t> bytes, std::uint64_t& first, std::uint64_t& second) {
    std::uint64_t a = first;
    std::uint64_t b = second;
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 4; n -= 4, p += 4) {
        a = (a ^ p[0]) * fnv_prime;
        b = (b ^ p[0]) * fnv_prime;
        a = (a ^ p[1]) * fnv_prime;
        b = (b ^ p[1]) * fnv_prime;
        a = (a ^ p[2]) * fnv_prime;
        b = (b ^ p[2]) * fnv_prime;
        a = (a ^ p[3]) * fnv_prime;
        b = (b ^ p[3]) * fnv_prime;
    }
    for (; n > 0; --n, ++p) {
        a = (a ^ *p) * fnv_prime;
        b = (b ^ *p) * fnv_prime;
    }
    first = a;
    second = b;
}

}  // namespace vorlin_foundation::checksum

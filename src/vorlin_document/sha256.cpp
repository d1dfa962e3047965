// SHA-256 in one pass: whole 64-byte blocks straight from the input, then the padded tail.
#include "vorlin_document/sha256.hpp"

#include <bit>
#include <cstring>

namespace vorlin_document::sha256 {

namespace {

constexpr std::array<std::uint32_t, 64> round_constants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<std::uint32_t, 8> initial_state = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

inline std::uint32_t load_be32(const std::uint8_t* at) {
    std::uint32_t v;
    std::memcpy(&v, at, 4);
    if constexpr (std::endian::native == std::endian::little) v = std::byteswap(v);
    return v;
}

inline void store_be32(std::uint8_t* at, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) v = std::byteswap(v);
    std::memcpy(at, &v, 4);
}

// One round with the working variables named in place: the eight-round body below rotates the
// names instead of moving the values, which keeps them in registers.
#define VORLIN_SHA256_ROUND(a, b, c, d, e, f, g, h, k, w)                                        \
    do {                                                                                         \
        const std::uint32_t t1 = h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) +   \
                                 (g ^ (e & (f ^ g))) + (k) + (w);                                \
        const std::uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) +       \
                                 ((a & b) | (c & (a | b)));                                      \
        d += t1;                                                                                 \
        h = t1 + t2;                                                                             \
    } while (false)

void compress(std::array<std::uint32_t, 8>& state, const std::uint8_t* block, std::size_t blocks) {
    std::uint32_t w[64];
    for (; blocks > 0; --blocks, block += 64) {
        for (int i = 0; i < 16; ++i) w[i] = load_be32(block + 4 * i);
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; i += 8) {
            VORLIN_SHA256_ROUND(a, b, c, d, e, f, g, h, round_constants[i], w[i]);
            VORLIN_SHA256_ROUND(h, a, b, c, d, e, f, g, round_constants[i + 1], w[i + 1]);
            VORLIN_SHA256_ROUND(g, h, a, b, c, d, e, f, round_constants[i + 2], w[i + 2]);
            VORLIN_SHA256_ROUND(f, g, h, a, b, c, d, e, round_constants[i + 3], w[i + 3]);
            VORLIN_SHA256_ROUND(e, f, g, h, a, b, c, d, round_constants[i + 4], w[i + 4]);
            VORLIN_SHA256_ROUND(d, e, f, g, h, a, b, c, round_constants[i + 5], w[i + 5]);
            VORLIN_SHA256_ROUND(c, d, e, f, g, h, a, b, round_constants[i + 6], w[i + 6]);
            VORLIN_SHA256_ROUND(b, c, d, e, f, g, h, a, round_constants[i + 7], w[i + 7]);
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#undef VORLIN_SHA256_ROUND

}  // namespace

Digest sha256(vorlin_foundation::bytes::ByteSpan bytes) {
    std::array<std::uint32_t, 8> state = initial_state;
    const std::size_t whole = bytes.size() / 64;
    compress(state, bytes.data(), whole);

    // The tail, the 0x80 marker and the bit length fill one block, or two when fewer than 9 bytes
    // are left after the tail.
    std::uint8_t tail[128] = {};
    const std::size_t rest = bytes.size() - whole * 64;
    if (rest > 0) std::memcpy(tail, bytes.data() + whole * 64, rest);
    tail[rest] = 0x80;
    const std::size_t tail_blocks = rest + 9 <= 64 ? 1 : 2;
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    std::uint8_t* length_at = tail + tail_blocks * 64 - 8;
    store_be32(length_at, static_cast<std::uint32_t>(bits >> 32));
    store_be32(length_at + 4, static_cast<std::uint32_t>(bits));
    compress(state, tail, tail_blocks);

    Digest digest;
    for (int i = 0; i < 8; ++i) store_be32(digest.data() + 4 * i, state[i]);
    return digest;
}

}  // namespace vorlin_document::sha256

// A deterministic 64-bit hash of values fed field by field: the same fields give the same number in
// every process and build, so it may key tables that outlive one run.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vorlin_foundation::hash {

// The finaliser of splitmix64: every input bit reaches every output bit.
constexpr std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Fields go in one by one; the order counts. Plain value, cheap to copy.
class Hasher {
public:
    void add_u64(std::uint64_t v) { state_ = mix(state_ ^ v) + 0x9E3779B97F4A7C15ull; }
    void add_bool(bool v) { add_u64(v ? 1 : 0); }
    // -0 hashes as 0, so values that compare equal hash alike.
    void add_double(double v) { add_u64(std::bit_cast<std::uint64_t>(v == 0.0 ? 0.0 : v)); }
    // The length, then the bytes eight at a time (little-endian words), the tail zero-padded.
    void add_bytes(std::string_view bytes) {
        add_u64(bytes.size());
        std::size_t i = 0;
        for (; i + 8 <= bytes.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            add_u64(word);
        }
        std::uint64_t tail = 0;
        for (std::size_t k = 0; i < bytes.size(); ++i, ++k) {
            tail |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * k);
        }
        add_u64(tail);
    }
    std::uint64_t finish() const { return mix(state_); }

private:
    std::uint64_t state_ = 0x243F6A8885A308D3ull;
};

}  // namespace vorlin_foundation::hash

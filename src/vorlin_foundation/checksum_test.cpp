// FNV-1a: the published 64-bit values, continuation across pieces, and the paired pass.
#include "vorlin_foundation/checksum.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

using vorlin_foundation::checksum::fnv1a;
using vorlin_foundation::checksum::fnv1a_pair;
using vorlin_foundation::checksum::fnv_offset_basis;

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Fnv1a, GivesThePublishedValues) {
    struct Case {
        std::string_view input;
        std::uint64_t hash;
    };
    constexpr Case cases[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
        // Longer than one unrolled step, with a tail.
        {"chongo was here!\n", 0x46810940eff5f915ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(fnv1a(as_bytes(c.input)), c.hash);
    }
}

TEST(Fnv1a, ContinuesAcrossPiecesAndPairsMatchSingles) {
    std::vector<std::uint8_t> bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    const std::uint64_t whole = fnv1a(bytes);
    for (std::size_t cut : {0u, 1u, 7u, 8u, 9u, 999u, 1000u}) {
        SCOPED_TRACE(cut);
        const std::span<const std::uint8_t> all(bytes);
        EXPECT_EQ(fnv1a(all.subspan(cut), fnv1a(all.first(cut))), whole);

        // A pair started from different states tracks each state as a single pass would.
        std::uint64_t first = fnv_offset_basis;
        std::uint64_t second = fnv1a(all.first(cut));
        fnv1a_pair(all.subspan(cut), first, second);
        EXPECT_EQ(first, fnv1a(all.subspan(cut)));
        EXPECT_EQ(second, whole);
    }
}

}  // namespace

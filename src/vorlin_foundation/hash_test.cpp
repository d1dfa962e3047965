// The field-by-field hash: fixed numbers across builds, signed zeros alike, order and lengths counted.
#include "vorlin_foundation/hash.hpp"

#include <gtest/gtest.h>

namespace {

using vorlin_foundation::hash::Hasher;

std::uint64_t of_bytes(std::string_view a, std::string_view b) {
    Hasher h;
    h.add_bytes(a);
    h.add_bytes(b);
    return h.finish();
}

TEST(Hasher, GivesTheSameNumberInEveryBuild) {
    // Pinned so that a change of the mixing shows up here, not as keys that stop matching.
    Hasher empty;
    EXPECT_EQ(empty.finish(), 0xE9E0033E3BADAF36ull);
    Hasher h;
    h.add_u64(1);
    h.add_bool(true);
    h.add_double(0.5);
    h.add_bytes("orrel hash");
    EXPECT_EQ(h.finish(), 0x928A3950F240FCC0ull);
}

TEST(Hasher, EqualFieldsHashAlikeAndOrderCounts) {
    Hasher positive, negative;
    positive.add_double(0.0);
    negative.add_double(-0.0);
    EXPECT_EQ(positive.finish(), negative.finish());

    Hasher ab, ba;
    ab.add_u64(1);
    ab.add_u64(2);
    ba.add_u64(2);
    ba.add_u64(1);
    EXPECT_NE(ab.finish(), ba.finish());

    // Lengths go in first, so moving bytes between fields changes the hash, and a zero tail byte counts.
    EXPECT_NE(of_bytes("ab", ""), of_bytes("a", "b"));
    EXPECT_NE(of_bytes("abcdefgh", ""), of_bytes("abcdefg", "h"));
    EXPECT_NE(of_bytes(std::string_view("a\0", 2), ""), of_bytes("a", ""));
    EXPECT_EQ(of_bytes("longer than eight bytes", "x"), of_bytes("longer than eight bytes", "x"));
}

}  // namespace

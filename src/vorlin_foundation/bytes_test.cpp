// The byte reader and writer: little-endian layout, failure that sticks, and room tests that
// cannot overflow.
#include "vorlin_foundation/bytes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteWriter;

TEST(ByteWriter, WritesLittleEndianFieldsThatTheReaderReadsBack) {
    ByteWriter w;
    w.u8(0x01);
    w.u16(0x0302);
    w.u32(0x07060504u);
    w.u64(0x0f0e0d0c0b0a0908ull);
    w.f32(-2.5f);
    w.f64(std::numeric_limits<double>::infinity());
    w.text("ok");
    const Bytes bytes = std::move(w).take();
    ASSERT_EQ(bytes.size(), 1u + 2 + 4 + 8 + 4 + 8 + 2);
    for (std::uint8_t i = 0; i < 15; ++i) EXPECT_EQ(bytes[i], i + 1) << int(i);

    ByteReader r(bytes);
    EXPECT_EQ(r.u8(), 0x01);
    EXPECT_EQ(r.u16(), 0x0302);
    EXPECT_EQ(r.u32(), 0x07060504u);
    EXPECT_EQ(r.u64(), 0x0f0e0d0c0b0a0908ull);
    EXPECT_EQ(r.f32(), -2.5f);
    EXPECT_TRUE(std::isinf(r.f64()));
    EXPECT_EQ(r.take_text(2), "ok");
    EXPECT_TRUE(r.at_end());
}

TEST(ByteReader, AShortReadFailsForGoodAndMovesNothing) {
    const Bytes bytes = {1, 2, 3, 4, 5};
    ByteReader r(bytes);
    EXPECT_EQ(r.u16(), 0x0201);
    EXPECT_EQ(r.u32(), 0u);  // three bytes left
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.position(), 2u);
    EXPECT_EQ(r.u8(), 0);  // would fit, but the reader has failed
    EXPECT_TRUE(r.take(1).empty());
    EXPECT_FALSE(r.at_end());
}

TEST(ByteReader, RoomTestsHoldForHugeCounts) {
    const Bytes bytes(48);
    ByteReader r(bytes);
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    EXPECT_TRUE(r.has_records(6, 8));
    EXPECT_FALSE(r.has_records(7, 8));
    EXPECT_FALSE(r.has_records(most, 16));  // a product would wrap; a quotient cannot
    EXPECT_EQ(r.fitting(most, 16), 3u);
    EXPECT_EQ(r.fitting(2, 16), 2u);
    EXPECT_FALSE(r.has(most));
    EXPECT_FALSE(r.skip(most));
    EXPECT_FALSE(r.ok());
}

}  // namespace

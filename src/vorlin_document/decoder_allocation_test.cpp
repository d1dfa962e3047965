// A short input that claims millions of records makes no decoder reserve for them: under a counting
// allocator, no allocation of a decode of 64 bytes exceeds 1 MiB.
#include <gtest/gtest.h>

#include <optional>

#include "vorlin_document/testing/decoders.hpp"
#include "vorlin_foundation/test_allocations.hpp"

namespace {

using namespace vorlin_document::testing;

// 64 bytes: a chunk frame (its tag and version, a count of 2,000,000) and zeros; for the scene
// codec the first 64 bytes of a node-record body claiming 2,000,000 nodes.
Bytes claiming(const Decoder& decoder, const Bytes& valid) {
    Bytes bytes(64, 0);
    if (decoder.name == "decode" || decoder.name == "decode_document") {
        const Bytes body = decoder.name == "decode" ? body_of(valid) : valid;
        std::copy_n(body.begin(), 56, bytes.begin());
        vorlin_foundation::bytes::store(bytes.data() + 56, std::uint64_t{2'000'000});
        return bytes;
    }
    std::copy_n(valid.begin(), 8, bytes.begin());
    // The rich text chunk counts its styles in 4 bytes (at most 4,096) and its entries after them.
    const std::size_t count_at = decoder.name.starts_with("rich") ? 12 : 8;
    vorlin_foundation::bytes::store(bytes.data() + count_at, std::uint64_t{2'000'000});
    return bytes;
}

TEST(DecoderAllocation, ASixtyFourByteInputClaimingTwoMillionRecordsAllocatesLittle) {
    const Bytes page = sample_page();
    const auto all = decoders(text_chunk_of(body_of(page)));
    const auto valid = valid_inputs(page);
    for (std::size_t d = 0; d < all.size(); ++d) {
        SCOPED_TRACE(all[d].name);
        const Bytes input = claiming(all[d], valid[d]);
        std::optional<Outcome> got;
        const auto seen = vorlin_foundation::test_allocations::measure([&] { got.emplace(all[d].decode(input)); });
        EXPECT_TRUE(got->has_value());
        EXPECT_LE(seen.largest, 1u << 20);
        EXPECT_LE(seen.total, 1u << 20);
    }
}

}  // namespace

// Damaged input reaches every decoder as an error value, never as a stop: every prefix of a valid
// input, every single-bit flip, and counts and lengths set to their largest values.
#include <gtest/gtest.h>

#include <limits>

#include "vorlin_document/testing/decoders.hpp"

namespace {

using namespace vorlin_document::testing;
using vorlin_foundation::ErrorKind;

struct Inputs {
    std::vector<Decoder> decoders;
    std::vector<Bytes> valid;
};

const Inputs& inputs() {
    static const Inputs all = [] {
        const Bytes page = sample_page();
        return Inputs{decoders(text_chunk_of(body_of(page))), valid_inputs(page)};
    }();
    return all;
}

TEST(DecoderRobustness, ValidInputsOfEveryDecoderDecode) {
    const auto& [decoders, valid] = inputs();
    for (std::size_t d = 0; d < decoders.size(); ++d) {
        SCOPED_TRACE(decoders[d].name);
        ASSERT_FALSE(valid[d].empty());
        EXPECT_EQ(decoders[d].decode(valid[d]), std::nullopt);
    }
}

TEST(DecoderRobustness, EveryPrefixIsAnError) {
    const auto& [decoders, valid] = inputs();
    for (std::size_t d = 0; d < decoders.size(); ++d) {
        SCOPED_TRACE(decoders[d].name);
        for (std::size_t length = 0; length < valid[d].size(); ++length) {
            const Outcome got = decoders[d].decode(ByteSpan(valid[d]).first(length));
            ASSERT_TRUE(got.has_value()) << "prefix of " << length << " bytes decoded";
        }
    }
}

TEST(DecoderRobustness, FlippedBitsInAChecksummedLayerGiveChecksumErrors) {
    const auto& [decoders, valid] = inputs();
    for (std::size_t d = 0; d < decoders.size(); ++d) {
        SCOPED_TRACE(decoders[d].name);
        Bytes bytes = valid[d];
        const bool envelope = d == 0;
        const bool body = d == 1;
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            for (int bit = 0; bit < 8; ++bit) {
                bytes[at] ^= static_cast<std::uint8_t>(1u << bit);
                const Outcome got = decoders[d].decode(bytes);
                bytes[at] ^= static_cast<std::uint8_t>(1u << bit);
                if (envelope || body) {
                    ASSERT_TRUE(got.has_value()) << "flip at " << at << " decoded";
                }
                // A chunk without a checksum may still be valid after a flip (a float, an id).
                if (!got || at < 8) continue;
                if (envelope) {
                    ASSERT_EQ(got->kind(), ErrorKind::Checksum) << "flip at " << at;
                } else if (body && !(at >= 56 && at < 64)) {  // the node count is tested first
                    ASSERT_TRUE(got->kind() == ErrorKind::Checksum || got->kind() == ErrorKind::InvalidDocument)
                        << "flip at " << at << ": " << got->debug_string();
                }
            }
        }
    }
}

TEST(DecoderRobustness, CountsAndLengthsAtTheirLargestAreErrors) {
    // Every position of each chunk and of the bare body (resealed) gets the largest u32 and the
    // largest u64 in turn: no decoder stops, and the count fields (at offset 8 of a chunk, the node
    // count at 56 of a body) are refused.
    const auto& [decoders, valid] = inputs();
    for (std::size_t d = 1; d < decoders.size(); ++d) {
        SCOPED_TRACE(decoders[d].name);
        const std::size_t count_at = d == 1 ? 56 : 8;
        for (std::size_t at = 0; at + 4 <= valid[d].size(); ++at) {
            for (const std::size_t width : {4u, 8u}) {
                if (at + width > valid[d].size()) continue;
                Bytes bytes = valid[d];
                std::fill_n(bytes.begin() + at, width, std::uint8_t{0xFF});
                if (d == 1) seal(bytes);
                const Outcome got = decoders[d].decode(bytes);
                if (at == count_at) {
                    ASSERT_TRUE(got.has_value()) << "count of width " << width;
                }
            }
        }
    }
}

}  // namespace

// An extensions payload claiming far more entries than it holds reserves nothing for them: under a
// counting allocator, decoding it allocates little.
#include <gtest/gtest.h>

#include <optional>

#include "vorlin_document/extensions.hpp"
#include "vorlin_foundation/test_allocations.hpp"

namespace {

using vorlin_document::extensions::Extensions;

TEST(ExtensionsAllocation, ALargestCountAllocatesLittle) {
    for (const std::uint64_t count : {std::uint64_t{2'000'000}, ~std::uint64_t{0}}) {
        SCOPED_TRACE(count);
        vorlin_foundation::bytes::ByteWriter out;
        out.u64(count);
        out.u64(3);
        out.text("kit");
        out.u64(5);
        out.text("value");
        const auto bytes = std::move(out).take();
        std::optional<vorlin_foundation::Result<Extensions>> got;
        const auto seen = vorlin_foundation::test_allocations::measure([&] { got.emplace(Extensions::decode(bytes)); });
        EXPECT_FALSE(*got);
        EXPECT_LE(seen.largest, 1u << 16);
        EXPECT_LE(seen.total, 1u << 16);
    }
}

}  // namespace

// Lengths and counts read from a body reserve nothing before they are checked: under a counting
// allocator, an inflation reserves at most 64 MiB before output, and a short body claiming the
// largest counts allocates little.
#include <gtest/gtest.h>

#include "vorlin_foundation/test_allocations.hpp"
#include "vorlin_history/codec.hpp"
#include "vorlin_history/deflate.hpp"
#include "vorlin_history/testing/histories.hpp"

namespace vorlin_history {
namespace {

using namespace testing;

std::size_t largest_allocation(const auto& run) { return vorlin_foundation::test_allocations::measure(run).largest; }

TEST(HistoryAllocation, InflationReservesAtMost64MiBBeforeOutput) {
    const Bytes small = deflate::compress(bytes_of("a few bytes"));
    const std::size_t seen = largest_allocation([&] {
        EXPECT_EQ(deflate::inflate(small, std::uint64_t{1} << 30).error(), "compressed length");
    });
    EXPECT_LE(seen, deflate::max_initial_reserve + 4096);
    // An index section claiming a gigabyte, in a tiny body.
    Body b;
    b.magic("HISTORY3").u64(std::uint64_t{1} << 30).u64(small.size()).raw(small);
    const Bytes body = b.take();
    const std::size_t decoded = largest_allocation([&] { EXPECT_FALSE(codec::decode(body, key_function, std::nullopt)); });
    EXPECT_LE(decoded, deflate::max_initial_reserve + 4096);
}

TEST(HistoryAllocation, ClaimedCountsReserveByWhatTheBytesHold) {
    struct Case {
        const char* name;
        Bytes body;
    };
    const auto with = [](auto&& fill) {
        Body b;
        b.magic("HISTORY1").u64(1);
        fill(b);
        return b.take();
    };
    const Case cases[] = {
        {"20,000 operations", with([](Body& b) { b.u32(20000); })},
        {"256 saved states", with([](Body& b) { b.u32(0).u32(256); })},
        {"1,024 versions", with([](Body& b) { b.u32(0).u32(0).u32(1024); })},
        {"1,048,576 states", with([](Body& b) { b.u32(0).u32(0).u32(0).u32(1048576); })},
        {"1,048,576 refs", with([](Body& b) { b.u32(0).u32(0).u32(0).u32(1).key(Key{}).u32(1048576); })},
        {"text of 1024 bytes", with([](Body& b) { b.u32(1).u64(0).u8(0).u8(0).u32(1024); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t seen = largest_allocation([&] { EXPECT_FALSE(codec::decode(c.body, key_function, key_function)); });
        EXPECT_LE(seen, std::size_t{4096});
    }
}

}  // namespace
}  // namespace vorlin_history

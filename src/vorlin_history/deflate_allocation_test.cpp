// Lengths and counts read from a body reserve nothing before they are checked: under a counting
// allocator, an inflation reserves at most 64 MiB before output, and a short body claiming the
// largest counts allocates little.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "vorlin_history/codec.hpp"
#include "vorlin_history/deflate.hpp"
#include "vorlin_history/testing/histories.hpp"

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> largest{0};

void* counted(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        std::size_t seen = largest.load(std::memory_order_relaxed);
        while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vorlin_history {
namespace {

using namespace testing;

std::size_t largest_allocation(const auto& run) {
    largest.store(0);
    counting.store(true);
    run();
    counting.store(false);
    return largest.load();
}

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

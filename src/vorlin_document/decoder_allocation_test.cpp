// A short input that claims millions of records makes no decoder reserve for them: under a counting
// allocator, no allocation of a decode of 64 bytes exceeds 1 MiB.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "vorlin_document/testing/decoders.hpp"

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> largest{0};
std::atomic<std::size_t> total{0};

void* counted(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        total.fetch_add(size, std::memory_order_relaxed);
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
        largest = 0;
        total = 0;
        counting = true;
        const Outcome got = all[d].decode(input);
        counting = false;
        EXPECT_TRUE(got.has_value());
        EXPECT_LE(largest.load(), 1u << 20);
        EXPECT_LE(total.load(), 1u << 20);
    }
}

}  // namespace

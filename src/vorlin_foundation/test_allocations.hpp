// A counting allocator for tests: it replaces the global operator new and delete of the program
// that includes it, and measures the heap allocations made while a piece of code runs. Include it
// from exactly one source file of a test program (the replacements are definitions).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace vorlin_foundation::test_allocations {

// What the allocations of one measured run came to.
struct Allocations {
    std::size_t count = 0;    // calls
    std::size_t total = 0;    // bytes asked for in all
    std::size_t largest = 0;  // bytes of the largest single call
};

namespace detail {
inline std::atomic<bool> counting{false};
inline std::atomic<std::size_t> count{0};
inline std::atomic<std::size_t> total{0};
inline std::atomic<std::size_t> largest{0};

inline void* counted(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        count.fetch_add(1, std::memory_order_relaxed);
        total.fetch_add(size, std::memory_order_relaxed);
        std::size_t seen = largest.load(std::memory_order_relaxed);
        while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
}  // namespace detail

// The allocations made (on any thread) while `run` runs; measurements do not nest.
template <class Run>
Allocations measure(Run&& run) {
    detail::count.store(0);
    detail::total.store(0);
    detail::largest.store(0);
    detail::counting.store(true);
    run();
    detail::counting.store(false);
    return {detail::count.load(), detail::total.load(), detail::largest.load()};
}

}  // namespace vorlin_foundation::test_allocations

void* operator new(std::size_t size) { return vorlin_foundation::test_allocations::detail::counted(size); }
void* operator new[](std::size_t size) { return vorlin_foundation::test_allocations::detail::counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return vorlin_foundation::test_allocations::detail::counted(size);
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

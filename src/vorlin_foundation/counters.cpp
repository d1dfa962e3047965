// The process-wide atomic counters.
#include "vorlin_foundation/counters.hpp"

#include <atomic>

namespace vorlin_foundation::counters {

namespace {
std::atomic<std::uint64_t> generation_counter{1};
std::atomic<std::uint64_t> identity_counter{1};
}  // namespace

std::uint64_t next_generation() { return generation_counter.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t next_identity() { return identity_counter.fetch_add(1, std::memory_order_relaxed); }

}  // namespace vorlin_foundation::counters

// Coverage for fuzz targets built by g++: g++ reports each traced block through
// __sanitizer_cov_trace_pc, which libFuzzer does not count, so each call bumps a counter chosen by
// its call site and the table is handed to libFuzzer as inline 8-bit counters. Compare tracing goes
// straight to libFuzzer, except the floating-point compares g++ also emits, which it has no use for.
//
// libFuzzer's own __sanitizer_cov_trace_pc is made local to its archive (see orrel_package.cmake),
// so this definition is the only one. These functions must not be traced themselves: a traced
// __sanitizer_cov_trace_pc would call itself forever.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* begin, std::uint8_t* end);

namespace {

// One slot per call site modulo the table size: call sites within any 64 KiB of code never share a
// slot, and the table stays small enough for libFuzzer to scan after every input.
constexpr std::size_t counter_slots = std::size_t{1} << 16;
alignas(64) std::uint8_t counters[counter_slots];

[[gnu::constructor, gnu::no_sanitize_coverage]] void register_counters() {
    __sanitizer_cov_8bit_counters_init(counters, counters + counter_slots);
}

}  // namespace

extern "C" [[gnu::no_sanitize_coverage, gnu::no_sanitize("address", "undefined")]] void __sanitizer_cov_trace_pc() {
    const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    ++counters[(pc ^ (pc >> 16)) & (counter_slots - 1)];
}

extern "C" [[gnu::no_sanitize_coverage]] void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" [[gnu::no_sanitize_coverage]] void __sanitizer_cov_trace_cmpd(double, double) {}

// g++ links the undefined-behaviour runtime as a library of its own, which never calls libFuzzer's
// death callback; its reports abort instead, and libFuzzer saves the input from its SIGABRT handler.
extern "C" [[gnu::no_sanitize_coverage]] const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1:abort_on_error=1";
}

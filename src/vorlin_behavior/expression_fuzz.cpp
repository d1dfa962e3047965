// libFuzzer target for the expression parser and evaluator: any text must give a tree or an error,
// and any tree a value or an error, without crashing or exhausting the stack.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vorlin_behavior/expr.hpp"

namespace {

class FuzzScope : public vorlin_behavior::expr::Scope {
public:
    FuzzScope() {
        using vorlin_behavior::json::Json;
        values_ = Json::object({
            {"a", Json(1)},
            {"s", Json("x\xF0\x9F\x98\x80")},
            {"n", Json()},
            {"list", Json::array({Json(1), Json::array({Json("2")}), Json()})},
            {"obj", Json::object({{"k", Json(true)}})},
        });
    }
    const vorlin_behavior::json::Json* get(std::string_view name) const override { return values_.get(name); }
    bool active(std::string_view path) const override { return path == "app" || path == "app.idle"; }

private:
    vorlin_behavior::json::Json values_;
};

}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
// Our code needs std::expected, which the installed clang cannot compile against libstdc++ 12, so
// this target is built by g++ with -fsanitize-coverage=trace-pc,trace-cmp and linked to a copy of
// clang's libFuzzer whose own __sanitizer_cov_trace_pc is made weak (objcopy --weaken-symbol).
// Each traced block bumps a counter picked by its address; libFuzzer reads the table as inline
// 8-bit counters. g++ also traces float compares, which libFuzzer does not take: ignore them.
extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);
extern "C" void __sanitizer_cov_pcs_init(const std::uintptr_t* begin, const std::uintptr_t* end);

namespace {
constexpr std::size_t block_slots = 1 << 16;
std::uint8_t block_counters[block_slots];
std::uintptr_t block_pcs[2 * block_slots];

[[gnu::constructor]] void register_block_counters() {
    for (std::size_t i = 0; i < block_slots; ++i) block_pcs[2 * i] = i + 1;
    __sanitizer_cov_8bit_counters_init(block_counters, block_counters + block_slots);
    __sanitizer_cov_pcs_init(block_pcs, block_pcs + 2 * block_slots);
}
}  // namespace

extern "C" void __sanitizer_cov_trace_pc() {
    const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    ++block_counters[(pc ^ (pc >> 16)) & (block_slots - 1)];
}
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = vorlin_behavior::expr::Expr::parse(text);
    if (!parsed) return 0;
    static const FuzzScope scope;
    (void)parsed->eval(scope);
    (void)parsed->test(scope);
    (void)vorlin_behavior::expr::is_name(text);
    return 0;
}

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

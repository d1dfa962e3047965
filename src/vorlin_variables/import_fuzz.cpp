// Fuzz entry for design-token import, into an empty store and into a sample store. A failed import
// leaves the store as it was; a successful one leaves a valid store whose export imports again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vorlin_variables/detail/sample_stores.hpp"
#include "vorlin_variables/import.hpp"
#include "vorlin_variables/tokens.hpp"

namespace {

using namespace vorlin_variables;

void check(store::Variables store, std::string_view text) {
    const store::Variables before = store;
    auto summary = import::import(store, text);
    if (!summary) {
        if (!(store == before)) std::abort();
        return;
    }
    if (!store.validate()) std::abort();
    std::string exported;
    tokens::Json::write(tokens::export_tokens(store, std::nullopt), exported, 0);
    store::Variables again;
    if (!import::import(again, exported)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const store::Variables sample = detail::sample_store(true);
    check(store::Variables{}, text);
    check(sample, text);
    return 0;
}

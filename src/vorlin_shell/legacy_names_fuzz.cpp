// Fuzz entry for the layer-name side file parser: every name it keeps is a layer name, and the
// names together stay within their limit.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vorlin_document/names.hpp"
#include "vorlin_shell/legacy_names.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto names =
        vorlin_shell::storage::parse_legacy_names(text, [](std::uint64_t id) { return id % 3 != 0; });
    std::size_t total = 0;
    for (const auto& [id, name] : names) {
        if (id % 3 == 0 || !vorlin_document::names::is_layer_name(name)) __builtin_trap();
        total += name.size();
    }
    if (total > vorlin_shell::storage::max_side_name_bytes) __builtin_trap();
    return 0;
}

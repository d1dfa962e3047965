// Fuzz entry for the export-size text reader: whatever it accepts is in range, and its label reads
// back as the same size.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vorlin_document/exports.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vorlin_document::exports::ExportConstraint;
    const auto parsed = ExportConstraint::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) return 0;
    if (!parsed->in_range()) __builtin_trap();
    const auto again = ExportConstraint::parse(parsed->label());
    if (!again || again->label() != parsed->label()) __builtin_trap();
    return 0;
}

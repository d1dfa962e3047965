// Fuzz entry for the export settings chunk reader.
#include <cstddef>
#include <cstdint>

#include "vorlin_document/exports.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)vorlin_document::exports::decode_export_chunk(vorlin_foundation::bytes::ByteSpan(data, size));
    return 0;
}

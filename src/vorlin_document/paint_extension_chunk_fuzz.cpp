// Fuzz entry for the paint extension chunk reader: any bytes give a value or an error.
#include <cstddef>
#include <cstdint>

#include "vorlin_document/paint_extension_chunk.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vorlin_foundation::bytes::ByteSpan bytes(data, size);
    (void)vorlin_document::paint_extension_chunk::decode_paint_extension_chunk(bytes);
    return 0;
}

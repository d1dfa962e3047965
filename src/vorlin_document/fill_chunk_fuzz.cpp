// Fuzz entry for the fill chunk reader: any bytes give a value or an error.
#include <cstddef>
#include <cstdint>

#include "vorlin_document/fill_chunk.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vorlin_foundation::bytes::ByteSpan bytes(data, size);
    (void)vorlin_document::fill_chunk::decode_fill_chunk(bytes);
    return 0;
}

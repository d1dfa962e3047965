// Fuzz entry for the grid chunk reader: any bytes give a value or an error.
#include <cstddef>
#include <cstdint>

#include "vorlin_document/grid_chunk.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vorlin_foundation::bytes::ByteSpan bytes(data, size);
    (void)vorlin_document::grid_chunk::decode_grid_chunk(bytes);
    return 0;
}

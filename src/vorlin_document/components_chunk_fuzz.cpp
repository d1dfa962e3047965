// Fuzz entry for the components chunk reader.
#include <cstddef>
#include <cstdint>

#include "vorlin_document/components_chunk.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)vorlin_document::components_chunk::decode_component_chunk(vorlin_foundation::bytes::ByteSpan(data, size));
    return 0;
}

// Fuzz entry for the page table reader.
#include <cstddef>
#include <cstdint>

#include "vorlin_document/pages_chunk.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)vorlin_document::pages_chunk::read_pages_chunk(vorlin_foundation::bytes::ByteSpan(data, size));
    return 0;
}

// Fuzz entry for the extensions payload reader.
#include <cstddef>
#include <cstdint>

#include "vorlin_document/extensions.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)vorlin_document::extensions::Extensions::decode(vorlin_foundation::bytes::ByteSpan(data, size));
    return 0;
}

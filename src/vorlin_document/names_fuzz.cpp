// Fuzz entry for the named-chunk container reader (and, through it, every scene codec form).
#include <cstddef>
#include <cstdint>

#include "vorlin_document/names.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)vorlin_document::names::decode_named(vorlin_foundation::bytes::ByteSpan(data, size));
    return 0;
}

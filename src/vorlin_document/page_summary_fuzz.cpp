// Fuzz entry for the page summary record reader.
#include <cstddef>
#include <cstdint>

#include "vorlin_document/page_summary.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)vorlin_document::page_summary::PageSummary::decode(vorlin_foundation::bytes::ByteSpan(data, size));
    return 0;
}

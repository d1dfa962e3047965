// Fuzz entry for the image chunk reader (both ways of keying) and the preview chunk reader: the
// first byte picks which.
#include <cstddef>
#include <cstdint>

#include "vorlin_document/image_chunk.hpp"
#include "vorlin_document/image_preview_chunk.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const vorlin_foundation::bytes::ByteSpan body(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0: (void)vorlin_document::image_chunk::decode_image_chunk(body, true); break;
        case 1: (void)vorlin_document::image_chunk::decode_image_chunk(body, false); break;
        default: {
            vorlin_document::image_store::ImageStore store;
            (void)vorlin_document::image_preview_chunk::decode_image_preview_chunk(body, store);
        }
    }
    return 0;
}

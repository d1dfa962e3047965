// Fuzz entry for the image header sniffer and the EXIF orientation reader.
#include <cstddef>
#include <cstdint>

#include "vorlin_document/image_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vorlin_foundation::bytes::ByteSpan bytes(data, size);
    (void)vorlin_document::image_store::sniff_image(bytes);
    (void)vorlin_document::image_store::jpeg_orientation(bytes);
    return 0;
}

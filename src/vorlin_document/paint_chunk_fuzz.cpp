// Fuzz entry for the paint chunk reader with the paint extensions it is handed: the input is a u32
// length, that many bytes of a paint extension chunk, and the paint chunk.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "vorlin_document/paint_chunk.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlin_document;
    const vorlin_foundation::bytes::ByteSpan bytes(data, size);
    paint_extension_chunk::PaintExtensions extensions;
    vorlin_foundation::bytes::ByteSpan paints = bytes;
    if (size >= 4) {
        const std::size_t length = std::min<std::size_t>(vorlin_foundation::bytes::load_u32(data), size - 4);
        if (length > 0) {
            auto decoded = paint_extension_chunk::decode_paint_extension_chunk(bytes.subspan(4, length));
            if (decoded) extensions = std::move(*decoded);
        }
        paints = bytes.subspan(4 + length);
    }
    (void)paint_chunk::decode_paint_chunk(paints, extensions);
    return 0;
}

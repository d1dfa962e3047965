// Fuzz entry for the text chunk reader with the rich text runs merged in: the input is a u32 length,
// that many bytes of a text chunk, and a rich text runs chunk (none when nothing follows).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "vorlin_document/text_chunk.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vorlin_foundation::bytes::ByteSpan;
    const ByteSpan bytes(data, size);
    if (size < 4) {
        (void)vorlin_document::text_chunk::decode_text_chunks(bytes, std::nullopt);
        return 0;
    }
    const std::size_t length = std::min<std::size_t>(vorlin_foundation::bytes::load_u32(data), size - 4);
    const ByteSpan rest = bytes.subspan(4 + length);
    (void)vorlin_document::text_chunk::decode_text_chunks(bytes.subspan(4, length),
                                                          rest.empty() ? std::nullopt : std::optional<ByteSpan>(rest));
    return 0;
}

// The image preview chunk "IPRV": the small previews of a store's images. Plain functions: any
// thread, no shared state.
#pragma once

#include <optional>

#include "vorlin_document/image_store.hpp"

namespace vorlin_document::image_preview_chunk {

using image_store::ImageStore;
using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;

// The previews in key order, or nothing when the store holds none.
std::optional<Bytes> encode_image_preview_chunk(const ImageStore& store);

// Attaches the chunk's previews to `store`; a preview of an image the store lacks is dropped.
// Previews attached before a failing record stay.
Result<void> decode_image_preview_chunk(ByteSpan body, ImageStore& store);

}  // namespace vorlin_document::image_preview_chunk

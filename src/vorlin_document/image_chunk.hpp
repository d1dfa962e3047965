// The image chunk "IMGS": every image of a document's store with its key, format, size and bytes.
// Plain functions: any thread, no shared state.
#pragma once

#include "vorlin_document/image_store.hpp"

namespace vorlin_document::image_chunk {

using image_store::ImageStore;
using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;

// The largest body a reader takes: 512 MiB of image data, 64 bytes per record for 1,024 records
// and the header.
inline constexpr std::size_t max_chunk_bytes = 536'936'464;

// The images in key order; a store without images gives the 16-byte empty body.
Bytes encode_image_chunk(const ImageStore& store);

// A new store of the chunk's images. With `verify` the keys are computed from the bytes and must
// match the stored ones; without it the stored keys are taken as they are.
Result<ImageStore> decode_image_chunk(ByteSpan body, bool verify);

}  // namespace vorlin_document::image_chunk

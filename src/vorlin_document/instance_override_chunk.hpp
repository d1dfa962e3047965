// The instance overrides chunk ("IOVR"): the image-fill overrides of instance layers. Written at
// version 2; version 1, whose image fills carry no focus, is still read, and so are the instance
// scales and layer sizes that older writers put here.
//
// Pure functions on their own inputs: any thread.
#pragma once

#include <cstdint>

#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/components/components.hpp"

namespace vorlin_document::instance_override_chunk {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_scene::components::Components;

inline constexpr std::uint64_t max_chunk_bytes = 16'777'216;

// Some instance has an override with an image part, cleared or set.
bool has_instance_overrides(const Components& components);

// The instances with image parts, ascending; scale flag 0 and kind 2 throughout. Never fails.
Bytes encode_instance_override_chunk(const Components& components);

// Image parts (and old scales and sizes) laid into `state`; a repeated instance or layer replaces
// what came before. First failure first: above 16 MiB (Capacity); a short read or a wrong magic
// (InvalidDocument); version 0 (UnsupportedVersion); version 3 on (NewerVersion "IOVR", reads 2);
// an instance the state lacks, a bad scale flag, a scale outside 0.01 to 100 (such an instance
// could not be saved again), a kind, size, image state, scale byte, tile scale, opacity or focus
// out of range, bytes left over (InvalidDocument).
Result<Components> decode_instance_override_chunk(ByteSpan bytes, Components state);

}  // namespace vorlin_document::instance_override_chunk

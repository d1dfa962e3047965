// The instance geometry chunk ("CIGE"): each instance's scale and the sizes of its layers.
//
// Pure functions on their own inputs: any thread.
#pragma once

#include <cstdint>

#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/components/components.hpp"

namespace vorlin_document::instance_chunk {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_scene::components::Components;

inline constexpr std::uint64_t max_chunk_bytes = 67'108'864;
inline constexpr double min_scale = 0.01;
inline constexpr double max_scale = 100.0;

// Some instance has a scale other than 1 or a layer with a size.
bool has_instance_geometry(const Components& components);

// The instances with a scale other than 1 or a sized layer, ascending. Never fails.
Bytes encode_instance_chunk(const Components& components);

// Scales and sizes laid into `state`; nothing else changes. First failure first: above 64 MiB
// (Capacity); a wrong magic or version 0 (UnsupportedVersion); version 2 on (NewerVersion "CIGE",
// reads 1); an instance twice or a second size for one layer (DuplicateId); a short read, a scale
// not within 0.01 to 100, an instance the state lacks, a negative or non-finite size, bytes left
// over (InvalidDocument).
Result<Components> decode_instance_chunk(ByteSpan bytes, Components state);

}  // namespace vorlin_document::instance_chunk

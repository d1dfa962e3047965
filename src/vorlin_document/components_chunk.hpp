// The components chunk ("COMP"): main components with their variant values, component sets with
// their property names, and instances with their size, mirror and swap maps and the five simple
// override parts (fill colour, stroke, visibility, text, fill paint).
//
// Pure functions on their own inputs: any thread.
#pragma once

#include <cstdint>

#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/components/components.hpp"

namespace vorlin_document::components_chunk {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_scene::components::Components;

inline constexpr std::uint64_t max_chunk_bytes = 67'108'864;

// Maps in ascending key order; overrides holding none of the five parts are left out. Never
// fails.
Bytes encode_component_chunk(const Components& components);

// Each record checked by itself, first failure first: above 64 MiB (Capacity); a wrong magic or
// version 0 (UnsupportedVersion); version 2 on (NewerVersion "COMP", reads 1); a repeated main,
// set, instance, map key or override layer (DuplicateId); a short read, an id of 0 or all ones, a
// bad name, a byte or value out of range, bytes left over (InvalidDocument). Definitions,
// bindings, property values, scales, sizes of layers and image parts start empty.
Result<Components> decode_component_chunk(ByteSpan bytes);

}  // namespace vorlin_document::components_chunk

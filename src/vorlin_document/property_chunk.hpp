// The component properties chunk ("CPRP"): the property definitions of main components, the
// bindings that tie layers to properties, and the property values instances set (their own and
// those of their nested instances). Alias maps of bindings are kept elsewhere by the document.
//
// Pure functions on their own inputs: any thread.
#pragma once

#include <cstdint>

#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/components/components.hpp"

namespace vorlin_document::property_chunk {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_scene::components::Components;

inline constexpr std::uint64_t max_chunk_bytes = 67'108'864;
inline constexpr std::uint32_t max_text_value_bytes = 65'536;

// Every definition list (empty ones too); bindings with a property id or the exposed flag;
// instances with own or nested values. Never fails.
Bytes encode_property_chunk(const Components& components);

// Reads into `state`, which the components chunk decoded: its definitions and bindings are
// replaced and its instances get their values. First failure first: above 64 MiB (Capacity); a
// wrong magic or version 0 (UnsupportedVersion); version 2 on (NewerVersion "CPRP", reads 1); a
// repeated definition list, binding layer, nested layer or valued instance (DuplicateId); a short
// read, more than 256 definitions in a list, a bad name or value, an id of 0 or all ones, binding
// flags 0 or above 15, a property id twice in one value map, values for an instance the state
// lacks, bytes left over (InvalidDocument).
Result<Components> decode_property_chunk(ByteSpan bytes, Components state);

}  // namespace vorlin_document::property_chunk

// The SHA-256 digest that names images, page contents and stored state blobs, computed here rather
// than by a library so that every build names content the same way.
//
// A pure function: any thread, several at once.
#pragma once

#include <array>
#include <cstdint>

#include "vorlin_foundation/bytes.hpp"

namespace vorlin_document::sha256 {

using Digest = std::array<std::uint8_t, 32>;

// The digest of `bytes` in its standard byte order.
Digest sha256(vorlin_foundation::bytes::ByteSpan bytes);

}  // namespace vorlin_document::sha256

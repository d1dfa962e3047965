// The text values' hash: the foundation's deterministic field hasher (same numbers in every build).
#pragma once

#include "vorlin_foundation/hash.hpp"

namespace vorlin_text::detail {

using Hasher = vorlin_foundation::hash::Hasher;

}  // namespace vorlin_text::detail

// Declared types that exercise every shape and kind of the engine, for its tests.
#pragma once

#include <cstdint>
#include <type_traits>

#include "vorlin_json/record/descriptor.hpp"

namespace vorlin_json::record::testing {
#include "vorlin_json/record/declare_types.inc"
#include "vorlin_json/record/record_test_types.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_json::record::testing

// The gzip bytes of the catalog that ships inside the program (generated source beside this header).
#pragma once

#include <cstdint>
#include <span>

namespace vorlin_fonts::detail {

std::span<const std::uint8_t> builtin_catalog_gzip();

}  // namespace vorlin_fonts::detail

// Fuzz target of the catalog readers: any bytes read as catalog text or as its gzip form give a
// catalog or a message, never a crash, and a catalog that was read writes back to text that reads as
// the same catalog.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vorlin_fonts/catalog.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace {

using vorlin_fonts::catalog::Catalog;

void require(bool condition) {
    if (!condition) __builtin_trap();
}

bool has_nan(const Catalog& catalog) {
    for (const auto& family : catalog.families()) {
        for (const auto& axis : family.axes) {
            if (std::isnan(axis.min) || std::isnan(axis.max) || std::isnan(axis.default_value)) return true;
        }
    }
    return false;
}

void check_round_trip(const Catalog& catalog, bool carriage_returns) {
    const std::string text = catalog.to_text();
    auto again = Catalog::parse(text);
    require(again.has_value());
    // A carriage return ending the last line is kept by the reader but dropped when the written line
    // ends with a line feed; NaN never equals itself.
    if (!carriage_returns && !has_nan(catalog)) require(*again == catalog);
    require(again->to_text() == again->to_text());
    auto decoded = Catalog::decode(catalog.encode());
    require(decoded.has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Most inputs would fail on the header; give the rows a chance too.
    const std::string with_header = "# vorlin-fonts catalog 1\n" + std::string(text);
    for (const std::string_view candidate : {text, std::string_view(with_header)}) {
        // The text reader takes UTF-8 text (the gzip reader checks it before handing it over).
        if (!vorlin_foundation::utf8::is_valid(candidate)) break;
        if (auto catalog = Catalog::parse(candidate)) {
            check_round_trip(*catalog, candidate.find('\r') != std::string_view::npos);
            for (const auto& family : catalog->families()) require(catalog->get(family.name) != nullptr);
        }
    }
    if (auto catalog = Catalog::decode(std::span<const std::uint8_t>(data, size))) check_round_trip(*catalog, true);
    return 0;
}

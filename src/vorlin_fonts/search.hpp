// Finding font families by a typed query: the match class of one name, the catalog families that
// match best first, and the rows of the font picker. Pure functions of their arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vorlin_fonts/catalog.hpp"

namespace vorlin_fonts::search {

// How well a name matches a query, 0 (best) to 4:
// 0 equal keys or an empty query key; 1 the name's key starts with the query's; 2 so does the key of
// the name from its second or a later word on; 3 the name's key contains the query's; 4 the query's
// characters occur in the name's key in order.
using MatchClass = std::uint8_t;

// Stands in for the popularity of a name the catalog does not have.
inline constexpr std::uint32_t unknown_popularity = 2147483647;

std::optional<MatchClass> rank(std::string_view query, std::string_view name);

// The catalog families matching the query: by class, then popularity (most popular first), then
// name by bytes. Pointers into the catalog, valid while it lives.
std::vector<const catalog::Family*> search(const catalog::Catalog& catalog, std::string_view query);

// Where a picker row's family comes from.
enum class PickerSource : std::uint8_t { Installed = 0, Offered = 1, Unavailable = 2 };

// What the picker asks with; borrowed for the call.
struct PickerQuery {
    std::string_view query;
    std::span<const std::string> document;
    std::span<const std::string> recent;
    std::span<const std::string> installed;  // what the text engine renders now
    const catalog::Catalog& catalog;
};

struct Header {
    std::string_view title;  // "In this document", "Recent" or "All fonts"

    friend bool operator==(const Header&, const Header&) = default;
};

struct Font {
    std::string name;
    PickerSource source = PickerSource::Unavailable;
    std::optional<catalog::Category> category;  // when the catalog has the family

    friend bool operator==(const Font&, const Font&) = default;
};

using PickerRow = std::variant<Header, Font>;

// The picker's sections "In this document", "Recent" and "All fonts", each family listed once, a
// section without a matching family left out with its header.
std::vector<PickerRow> picker_rows(const PickerQuery& query);

}  // namespace vorlin_fonts::search

// Rebuilding the font catalog from public data (the font service's family metadata and the font
// repository's licence folder listings) and storing it as a gzip catalog file.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "vorlin_fonts/catalog.hpp"

namespace vorlin_fonts::refresh {

// Where the public data is read.
struct Endpoints {
    std::string metadata;
    std::string repository_tree;

    // The public services' addresses.
    static Endpoints standard();
};

// Fetches everything from the public services and builds the catalog dated today; the message of
// the first failure. Writes nothing.
std::expected<catalog::Catalog, std::string> fetch_catalog();
std::expected<catalog::Catalog, std::string> fetch_catalog(const Endpoints& endpoints);

// Writes the gzip catalog beside `destination` with the extension "partial", then renames it over
// the destination: readers see the old catalog or the new one, never a part.
std::expected<void, std::string> write(const catalog::Catalog& catalog, const std::filesystem::path& destination);

// Today in UTC as YYYY-MM-DD.
std::string today();
// The date of a point in time in UTC; instants before 1970 count as 1970-01-01.
std::string date_of(std::chrono::system_clock::time_point when);

}  // namespace vorlin_fonts::refresh

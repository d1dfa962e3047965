#include "vorlin_fonts/refresh.hpp"

#include <fmt/core.h>

#include <system_error>

#include "vorlin_fonts/detail/files.hpp"
#include "vorlin_fonts/detail/text.hpp"
#include "vorlin_fonts/metadata.hpp"
#include "vorlin_fonts/net.hpp"
#include "vorlin_fonts/settings.hpp"

namespace vorlin_fonts::refresh {

namespace {

std::expected<std::string, std::string> fetch_text(const std::string& url) {
    auto body = net::get(url);
    if (!body) return std::unexpected(url + ": " + body.error().to_string());
    return detail::lossy_utf8(*body);
}

}  // namespace

Endpoints Endpoints::standard() {
    return {std::string(settings::metadata_endpoint), std::string(settings::repository_tree_endpoint)};
}

std::expected<catalog::Catalog, std::string> fetch_catalog() { return fetch_catalog(Endpoints::standard()); }

std::expected<catalog::Catalog, std::string> fetch_catalog(const Endpoints& endpoints) {
    auto metadata_text = fetch_text(endpoints.metadata);
    if (!metadata_text) return std::unexpected(std::move(metadata_text.error()));
    metadata::Folders folders;
    auto top = fetch_text(endpoints.repository_tree);
    if (!top) return std::unexpected(std::move(top.error()));
    auto trees = metadata::license_trees(*top);
    if (!trees) return std::unexpected(std::move(trees.error()));
    for (const auto& [license, address] : *trees) {
        auto listing = fetch_text(address);
        if (!listing) return std::unexpected(std::move(listing.error()));
        if (auto added = folders.add_tree(license, *listing); !added) return std::unexpected(std::move(added.error()));
    }
    return metadata::catalog(*metadata_text, folders, today());
}

std::expected<void, std::string> write(const catalog::Catalog& catalog, const std::filesystem::path& destination) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (const fs::path parent = destination.parent_path(); !parent.empty()) {
        fs::create_directories(parent, error);
        if (error) return std::unexpected(parent.string() + ": " + error.message());
    }
    fs::path partial = destination;
    partial.replace_extension("partial");
    const std::vector<std::uint8_t> bytes = catalog.encode();
    error = detail::write_file(partial, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    if (error) return std::unexpected(partial.string() + ": " + error.message());
    fs::rename(partial, destination, error);
    if (error) return std::unexpected(destination.string() + ": " + error.message());
    return {};
}

std::string date_of(std::chrono::system_clock::time_point when) {
    const auto since = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    const std::int64_t days = since > 0 ? since / 86400 : 0;
    // Days to the proleptic Gregorian date, over 400-year eras counted from 0000-03-01.
    const std::int64_t z = days + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t month_group = (5 * day_of_year + 2) / 153;
    const std::int64_t day = day_of_year - (153 * month_group + 2) / 5 + 1;
    const std::int64_t month = month_group < 10 ? month_group + 3 : month_group - 9;
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

std::string today() { return date_of(std::chrono::system_clock::now()); }

}  // namespace vorlin_fonts::refresh

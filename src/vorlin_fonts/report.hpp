// Reports on font families as JSON values for people and agents: the families there are, those
// matching a query, everything known about one family, and the known name a misspelt one most
// likely means. Reports read the provisioning service and the font cache; they change nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vorlin_fonts/catalog.hpp"
#include "vorlin_fonts/provision.hpp"
#include "vorlin_json/value.hpp"

namespace vorlin_fonts::report {

struct ListOptions {
    std::optional<std::size_t> limit = {};  // none: every match
    bool installed = false;                 // only families the engine renders now
    bool google = false;                    // only catalog families
    std::optional<catalog::Category> category = {};  // only catalog families of this category
};

// {"count", "shown", "catalog": {"families", "generated"}, "families": [summaries]}.
vorlin_json::value::Value list(const provision::Fonts& fonts, const ListOptions& options);

// {"query", "count", "families": [summaries of the first `limit` matches]}.
vorlin_json::value::Value search(const provision::Fonts& fonts, std::string_view query, std::size_t limit);

// Everything known about the family; none when it is neither available nor in the catalog.
std::optional<vorlin_json::value::Value> info(const provision::Fonts& fonts, std::string_view name);

// The catalog or installed name nearest to `name` within a third of its key's length in edits (at
// least one edit); none when nothing is that near.
std::optional<std::string> nearest(const provision::Fonts& fonts, std::string_view name);

}  // namespace vorlin_fonts::report

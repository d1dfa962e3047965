// Reading the public font data a catalog is rebuilt from: the repository's licence folder listings
// and the font service's family metadata.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vorlin_fonts/catalog.hpp"

namespace vorlin_fonts::metadata {

// The listing addresses of the licence folders ("ofl", "apache", "ufl") in the repository's top
// listing, in its order.
std::expected<std::vector<std::pair<catalog::License, std::string>>, std::string> license_trees(std::string_view listing);

// Where each family's folder lies in the repository, by the folder name's key.
class Folders {
public:
    // Enters every folder of a licence folder listing, replacing an entry of the same key; how many.
    std::expected<std::size_t, std::string> add_tree(catalog::License license, std::string_view listing);

    // The entry of the name's key.
    const catalog::Repository* find(std::string_view name) const;
    std::size_t size() const { return folders_.size(); }

private:
    std::unordered_map<std::string, catalog::Repository> folders_;
};

// The catalog of the metadata document (an optional ")]}'" guard before it) with its families'
// repository folders, dated `generated`.
std::expected<catalog::Catalog, std::string> catalog(std::string_view metadata, const Folders& folders,
                                                     std::string generated);

}  // namespace vorlin_fonts::metadata

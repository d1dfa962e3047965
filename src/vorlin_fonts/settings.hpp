// The addresses of the outside font services, fixed at build time.
#pragma once

#include <string_view>

#include "vorlin_fonts/catalog.hpp"

namespace vorlin_fonts::settings {

// The public family metadata, also named in the catalog's generation comment.
inline constexpr std::string_view metadata_endpoint = "https://fonts.google.com/metadata/fonts";
// The public font repository's top folder listing, whose "url" members address each folder's own.
inline constexpr std::string_view repository_tree_endpoint = "https://api.github.com/repos/google/fonts/git/trees/main";
// The font service's CSS endpoint, asked with a "family" query.
inline constexpr std::string_view css_endpoint = "https://fonts.googleapis.com/css2";
// The public font repository's raw files on its main branch, and its browsable folders.
inline constexpr std::string_view repository_base = "https://raw.githubusercontent.com/google/fonts/main";
inline constexpr std::string_view repository_browse_base = "https://github.com/google/fonts/tree/main/";
// A family's specimen page is this followed by the name with "+" for spaces.
inline constexpr std::string_view specimen_base = "https://fonts.google.com/specimen/";

// Where the official text of each licence is read.
inline constexpr std::string_view license_text_address(catalog::License license) {
    switch (license) {
    case catalog::License::Ofl: return "https://openfontlicense.org/open-font-license-official-text/";
    case catalog::License::Apache: return "https://www.apache.org/licenses/LICENSE-2.0";
    case catalog::License::Ufl: return "https://ubuntu.com/legal/font-licence";
    }
    return "";
}

}  // namespace vorlin_fonts::settings

// Family downloads: one catalog family brought into its cache folder, from the font repository
// (its metadata file lists the font files) or from the font service's CSS endpoint (one face per
// "@font-face" block), with a licence file and the manifest written last.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_fonts/catalog.hpp"
#include "vorlin_fonts/net.hpp"

namespace vorlin_fonts::fetch {

// The two addresses a download starts from (settings; tests point them at a local server).
struct Addresses {
    std::string repository_base;  // files lie under it at their repository paths; trailing "/" ignored
    std::string css_endpoint;     // asked with "?" and the family's query
};

// One face from the CSS endpoint: the file name it is stored under and where it comes from.
struct Face {
    std::string file;
    std::string url;

    friend bool operator==(const Face&, const Face&) = default;
};

// Takes the family folder's lock under `root`, answers from a valid manifest without any request,
// else downloads the family (repository road when the family names a repository folder, the CSS road
// otherwise or when the repository has nothing) and writes the manifest once every font file loads
// (a damaged file fails the download and is removed). The paths of the font files,
// in manifest order. Blocks for the whole download.
std::expected<std::vector<std::filesystem::path>, net::NetError> family(const Addresses& addresses,
                                                                        const std::filesystem::path& root,
                                                                        const catalog::Family& family);

// The font file names of the "filename:" lines of a repository metadata file, in text order.
std::vector<std::string> metadata_files(std::string_view text);
// The query asked of the CSS endpoint: "family=Open+Sans:ital,wght@0,400;1,400" and its shorter forms.
std::string css_query(const catalog::Family& family);
// The faces of the CSS text in text order; blocks without an http(s) URL or a safe name give none.
std::vector<Face> css_faces(std::string_view css);

// The licence summary written when no official licence text was fetched: its file name and text.
struct LicenseSummary {
    std::string file;
    std::string text;
};
LicenseSummary license_summary(const catalog::Family& family);

}  // namespace vorlin_fonts::fetch

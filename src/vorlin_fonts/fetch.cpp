// Family downloads through the repository road and the CSS road.
#include "vorlin_fonts/fetch.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "vorlin_fonts/cache.hpp"
#include "vorlin_fonts/detail/files.hpp"
#include "vorlin_fonts/detail/text.hpp"
#include "vorlin_foundation/utf8.hpp"
#include "vorlin_fonts/settings.hpp"

namespace vorlin_fonts::fetch {

namespace utf8 = vorlin_foundation::utf8;

namespace {

namespace fs = std::filesystem;
using catalog::Family;
using net::NetError;

using Road = std::expected<cache::Manifest, NetError>;

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

// The repository folder of the family, each path segment percent-encoded: the folder comes from
// the catalog, which a refresh fills from outside data.
std::string directory_address(std::string_view base, const catalog::Repository& repository) {
    while (base.ends_with('/')) base.remove_suffix(1);
    std::string address = fmt::format("{}/{}", base, catalog::license_folder(repository.license));
    std::string_view folder = repository.folder;
    for (;;) {
        const std::size_t slash = folder.find('/');
        address += '/';
        address += net::encode(folder.substr(0, slash));
        if (slash == std::string_view::npos) break;
        folder.remove_prefix(slash + 1);
    }
    return address;
}

// Writes the summary into the folder; the name it was written under, or none.
std::optional<std::string> write_summary(const fs::path& folder, const Family& family) {
    const LicenseSummary summary = license_summary(family);
    if (detail::write_file(folder / summary.file, summary.text)) return std::nullopt;
    return summary.file;
}

Road css_road(const Addresses& addresses, const fs::path& folder, const Family& family) {
    const std::string url = fmt::format("{}?{}", addresses.css_endpoint, css_query(family));
    auto body = net::get(url);
    if (!body) {
        const NetError& error = body.error();
        // The service answers 400 for a family it does not offer.
        if (error.kind == NetError::Kind::Failed && error.message.find("HTTP 400") != std::string::npos) {
            return std::unexpected(NetError::not_found());
        }
        return std::unexpected(error);
    }
    std::vector<Face> faces = css_faces(detail::lossy_utf8(*body));
    std::stable_sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
        return a.file != b.file ? a.file < b.file : a.url < b.url;
    });
    faces.erase(std::unique(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.file == b.file; }),
                faces.end());
    if (faces.empty()) return std::unexpected(NetError::not_found());

    cache::Manifest manifest;
    manifest.family = family.name;
    manifest.source = "css";
    for (const Face& face : faces) {
        if (auto done = net::download(face.url, folder / face.file); !done) return std::unexpected(done.error());
        manifest.files.push_back(face.file);
    }
    manifest.license_file = write_summary(folder, family);
    if (family.repository) manifest.license = std::string(catalog::license_id(family.repository->license));
    return manifest;
}

Road repository_road(const Addresses& addresses, const fs::path& folder, const Family& family) {
    const catalog::Repository& repository = *family.repository;
    const std::string directory = directory_address(addresses.repository_base, repository);
    auto metadata = net::get(directory + "/METADATA.pb");
    if (!metadata) {
        if (metadata.error().kind == NetError::Kind::NotFound) return css_road(addresses, folder, family);
        return std::unexpected(metadata.error());
    }
    const std::vector<std::string> files = metadata_files(detail::lossy_utf8(*metadata));
    if (files.empty()) return css_road(addresses, folder, family);
    for (const auto& file : files) {
        auto done = net::download(fmt::format("{}/{}", directory, net::encode(file)), folder / file);
        if (!done) {
            if (done.error().kind == NetError::Kind::NotFound) return css_road(addresses, folder, family);
            return std::unexpected(done.error());
        }
    }

    cache::Manifest manifest;
    manifest.family = family.name;
    manifest.source = "repository";
    manifest.license = std::string(catalog::license_id(repository.license));
    const std::string license_file(catalog::license_file(repository.license));
    if (net::download(fmt::format("{}/{}", directory, license_file), folder / license_file)) {
        manifest.license_file = license_file;
    } else {
        manifest.license_file = write_summary(folder, family);
    }
    manifest.files = files;
    return manifest;
}

// Leftovers of an interrupted download: its font files and its temporary files (of any process;
// the caller holds the folder's lock, so none of them is being written).
void remove_leftovers(const fs::path& folder) {
    std::error_code error;
    for (const auto& file : cache::font_files(folder)) fs::remove(file, error);
    fs::directory_iterator entries(folder, error);
    if (error) return;
    for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
        if (error) break;
        if (net::is_temporary_name(it->path())) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

std::vector<fs::path> paths_of(const fs::path& folder, const std::vector<std::string>& files) {
    std::vector<fs::path> paths;
    paths.reserve(files.size());
    for (const auto& file : files) paths.push_back(folder / file);
    return paths;
}

// The value of a CSS property in a block: after the first occurrence of its name and the colons and
// spaces that follow, up to the next ";", trimmed.
std::optional<std::string_view> property(std::string_view block, std::string_view name) {
    const std::size_t at = block.find(name);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t start = at + name.size();
    while (start < block.size() && (block[start] == ':' || block[start] == ' ')) ++start;
    const std::size_t end = block.find(';', start);
    if (end == std::string_view::npos) return std::nullopt;
    return utf8::trim(block.substr(start, end - start));
}

std::optional<Face> face_of(std::string_view block) {
    const std::string_view style = property(block, "font-style").value_or("normal");
    const std::string_view weight = property(block, "font-weight").value_or("400");
    const auto src = property(block, "src");
    if (!src) return std::nullopt;
    const std::size_t open = src->find("url(");
    if (open == std::string_view::npos) return std::nullopt;
    std::string_view url = src->substr(open + 4);
    const std::size_t close = url.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    url = url.substr(0, close);
    while (!url.empty() && (url.front() == '"' || url.front() == '\'')) url.remove_prefix(1);
    while (!url.empty() && (url.back() == '"' || url.back() == '\'')) url.remove_suffix(1);
    if (!url.starts_with("http://") && !url.starts_with("https://")) return std::nullopt;
    std::string file = replace_all(fmt::format("{}-{}.ttf", weight, style), " ", "_");
    if (!cache::is_safe_entry_name(file)) return std::nullopt;
    return Face{std::move(file), std::string(url)};
}

}  // namespace

std::expected<std::vector<fs::path>, NetError> family(const Addresses& addresses, const fs::path& root,
                                                      const Family& family) {
    if (root.empty()) {
        return std::unexpected(NetError::failed("there is no font cache folder: neither VORLIN_CACHE_DIR nor a home folder is set"));
    }
    const fs::path folder = cache::family_dir(root, family.name);
    auto lock = cache::lock(folder);
    if (!lock) return std::unexpected(NetError::failed(lock.error().message()));

    if (auto manifest = cache::read_manifest(folder)) return paths_of(folder, manifest->files);
    remove_leftovers(folder);
    Road road = family.repository ? repository_road(addresses, folder, family) : css_road(addresses, folder, family);
    if (!road) return std::unexpected(road.error());
    // The manifest vouches for the files: a damaged one fails the download, to be tried again.
    for (const auto& file : road->files) {
        if (cache::font_file_loads(folder / file)) continue;
        remove_leftovers(folder);
        return std::unexpected(NetError::failed(fmt::format("{} is damaged or not a font file", (folder / file).string())));
    }
    if (auto written = cache::write_manifest(folder, *road); !written) {
        return std::unexpected(NetError::failed(written.error().message()));
    }
    return paths_of(folder, road->files);
}

std::vector<std::string> metadata_files(std::string_view text) {
    std::vector<std::string> files;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = utf8::trim(text.substr(start, end - start));
        start = end + 1;
        constexpr std::string_view key = "filename:";
        if (!line.starts_with(key)) continue;
        const std::string_view value = utf8::trim(line.substr(key.size()));
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        const std::string_view name = value.substr(1, value.size() - 2);
        if (cache::is_font_file(std::string(name)) && cache::is_safe_entry_name(name)) files.emplace_back(name);
    }
    return files;
}

std::string css_query(const Family& family) {
    const std::string name = replace_all(net::encode(family.name), "%20", "+");
    std::vector<std::uint16_t> upright;
    std::vector<std::uint16_t> italic;
    for (const auto& variant : family.variants) (variant.italic ? italic : upright).push_back(variant.weight);

    if (!italic.empty()) {
        std::string query = fmt::format("family={}:ital,wght@", name);
        bool first = true;
        for (const auto& [flag, weights] : {std::pair{0, &upright}, std::pair{1, &italic}}) {
            for (const auto weight : *weights) {
                query += fmt::format("{}{},{}", first ? "" : ";", flag, weight);
                first = false;
            }
        }
        return query;
    }
    if (upright.empty() || (upright.size() == 1 && upright.front() == 400)) return "family=" + name;
    std::string query = fmt::format("family={}:wght@", name);
    for (std::size_t i = 0; i < upright.size(); ++i) query += fmt::format("{}{}", i == 0 ? "" : ";", upright[i]);
    return query;
}

std::vector<Face> css_faces(std::string_view css) {
    std::vector<Face> faces;
    constexpr std::string_view marker = "@font-face";
    std::size_t start = 0;
    for (;;) {
        const std::size_t next = css.find(marker, start);
        const std::string_view block = css.substr(start, next == std::string_view::npos ? std::string_view::npos
                                                                                         : next - start);
        if (auto face = face_of(block)) faces.push_back(std::move(*face));
        if (next == std::string_view::npos) break;
        start = next + marker.size();
    }
    return faces;
}

LicenseSummary license_summary(const Family& family) {
    const std::string specimen = fmt::format("{}{}", settings::specimen_base, replace_all(family.name, " ", "+"));
    if (!family.repository) {
        return {"LICENSE.txt",
                fmt::format("{} is distributed by Google Fonts under an open license; see {}/license.\n", family.name,
                            specimen)};
    }
    const catalog::License license = family.repository->license;
    std::string text = fmt::format("{} is licensed under the {} ({}).\n", family.name, catalog::license_name(license),
                                   catalog::license_id(license));
    text += fmt::format("License text: {}\n", settings::license_text_address(license));
    text += fmt::format("Sources: {}{}/{}\n", settings::repository_browse_base, catalog::license_folder(license),
                        family.repository->folder);
    text += fmt::format("Specimen: {}\n", specimen);
    return {license == catalog::License::Apache ? "LICENSE-summary.txt" : "LICENSE.txt", std::move(text)};
}

}  // namespace vorlin_fonts::fetch

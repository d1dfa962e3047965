#include "vorlin_fonts/metadata.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "vorlin_fonts/detail/text.hpp"
#include "vorlin_json/reader.hpp"

namespace vorlin_fonts::metadata {

namespace {

using catalog::Axis;
using catalog::Family;
using catalog::License;
using catalog::Variant;
using vorlin_json::value::Value;

// The "tree" array of a listing, or none.
const vorlin_json::value::Array* tree_of(const Value& listing) {
    const Value* tree = listing.find("tree");
    return tree != nullptr ? tree->as_array() : nullptr;
}

std::string_view trim_start(std::string_view text) {
    return vorlin_foundation::utf8::trim_start(text);
}

std::optional<Variant> variant_of(std::string_view name) {
    Variant variant;
    if (name.ends_with('i')) {
        variant.italic = true;
        name.remove_suffix(1);
    }
    const auto weight = detail::parse_u16(name);
    if (!weight) return std::nullopt;
    variant.weight = *weight;
    return variant;
}

std::optional<float> number_of(const Value* value) {
    if (value == nullptr) return std::nullopt;
    const auto number = value->as_f64();
    if (!number) return std::nullopt;
    return static_cast<float>(*number);
}

std::optional<Family> family_of(const Value& object, const Folders& folders) {
    if (!object.is_object()) return std::nullopt;
    const Value* name = object.find("family");
    if (name == nullptr || !name->is_string()) return std::nullopt;
    Family family;
    family.name = *name->as_string();

    family.category = catalog::Category::SansSerif;
    if (const Value* category = object.find("category"); category != nullptr && category->is_string()) {
        family.category = catalog::parse_category(*category->as_string()).value_or(catalog::Category::SansSerif);
    }

    if (const Value* fonts = object.find("fonts"); fonts != nullptr && fonts->is_object()) {
        for (const auto& member : *fonts->as_object()) {
            if (const auto variant = variant_of(member.key)) family.variants.push_back(*variant);
        }
        std::sort(family.variants.begin(), family.variants.end());
        family.variants.erase(std::unique(family.variants.begin(), family.variants.end()), family.variants.end());
    }

    if (const Value* axes = object.find("axes"); axes != nullptr && axes->is_array()) {
        for (const Value& entry : *axes->as_array()) {
            const Value* tag = entry.find("tag");
            const auto min = number_of(entry.find("min"));
            const auto max = number_of(entry.find("max"));
            if (tag == nullptr || !tag->is_string() || !min || !max) continue;
            family.axes.push_back(Axis{*tag->as_string(), *min, *max, number_of(entry.find("defaultValue")).value_or(0.0f)});
        }
        std::stable_sort(family.axes.begin(), family.axes.end(), [](const Axis& a, const Axis& b) { return a.tag < b.tag; });
    }

    if (const Value* subsets = object.find("subsets"); subsets != nullptr && subsets->is_array()) {
        for (const Value& subset : *subsets->as_array()) {
            if (const std::string* text = subset.as_string(); text != nullptr && *text != "menu") {
                family.subsets.push_back(*text);
            }
        }
    }

    // Only integers written without fraction or exponent; the reader keeps those as unsigned.
    family.popularity = std::numeric_limits<std::uint32_t>::max();
    if (const Value* popularity = object.find("popularity"); popularity != nullptr) {
        if (const auto* number = popularity->as_number();
            number != nullptr && number->kind() == vorlin_json::value::NumberKind::U64) {
            family.popularity = static_cast<std::uint32_t>(*number->as_u64());
        }
    }

    if (const Value* modified = object.find("lastModified"); modified != nullptr && modified->is_string()) {
        family.modified = *modified->as_string();
    }
    if (const catalog::Repository* repository = folders.find(family.name)) family.repository = *repository;
    return family;
}

}  // namespace

std::expected<std::vector<std::pair<License, std::string>>, std::string> license_trees(std::string_view listing) {
    auto parsed = vorlin_json::reader::parse(listing);
    if (!parsed) return std::unexpected("the repository tree is not JSON: " + parsed.error().to_string());
    std::vector<std::pair<License, std::string>> trees;
    if (const auto* tree = tree_of(*parsed)) {
        for (const Value& entry : *tree) {
            const Value* path = entry.find("path");
            const Value* url = entry.find("url");
            if (path == nullptr || !path->is_string() || url == nullptr || !url->is_string()) continue;
            for (const License license : {License::Ofl, License::Apache, License::Ufl}) {
                if (*path->as_string() == catalog::license_folder(license)) trees.emplace_back(license, *url->as_string());
            }
        }
    }
    if (trees.empty()) return std::unexpected("the repository tree lists no ofl, apache or ufl folder");
    return trees;
}

std::expected<std::size_t, std::string> Folders::add_tree(License license, std::string_view listing) {
    auto parsed = vorlin_json::reader::parse(listing);
    if (!parsed) {
        return std::unexpected("the " + std::string(catalog::license_folder(license)) +
                               " tree is not JSON: " + parsed.error().to_string());
    }
    std::size_t count = 0;
    if (const auto* tree = tree_of(*parsed)) {
        for (const Value& entry : *tree) {
            const Value* type = entry.find("type");
            const Value* path = entry.find("path");
            if (type == nullptr || !type->is_string() || *type->as_string() != "tree") continue;
            if (path == nullptr || !path->is_string()) continue;
            folders_[catalog::key(*path->as_string())] = catalog::Repository{license, *path->as_string()};
            ++count;
        }
    }
    return count;
}

const catalog::Repository* Folders::find(std::string_view name) const {
    const auto found = folders_.find(catalog::key(name));
    return found != folders_.end() ? &found->second : nullptr;
}

std::expected<catalog::Catalog, std::string> catalog(std::string_view metadata, const Folders& folders,
                                                     std::string generated) {
    constexpr std::string_view guard = ")]}'";
    metadata = trim_start(metadata);
    while (metadata.starts_with(guard)) metadata.remove_prefix(guard.size());
    metadata = trim_start(metadata);

    auto parsed = vorlin_json::reader::parse(metadata);
    if (!parsed) return std::unexpected("the font metadata is not JSON: " + parsed.error().to_string());
    const Value* list = parsed->find("familyMetadataList");
    if (list == nullptr || !list->is_array()) return std::unexpected(std::string("the font metadata has no familyMetadataList"));
    std::vector<Family> families;
    families.reserve(list->as_array()->size());
    for (const Value& entry : *list->as_array()) {
        if (auto family = family_of(entry, folders)) families.push_back(std::move(*family));
    }
    if (families.empty()) return std::unexpected(std::string("the font metadata lists no families"));
    return catalog::Catalog(std::move(families), std::move(generated));
}

}  // namespace vorlin_fonts::metadata

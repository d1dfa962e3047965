// The font catalog: its model, lookup key, text and gzip forms, and the process's shared catalog.
#include "vorlin_fonts/catalog.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <numeric>

#include <unicode/uchar.h>

#include <fmt/core.h>

#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/utf8.hpp"
#include "vorlin_fonts/cache.hpp"
#include "vorlin_fonts/detail/builtin_catalog.hpp"
#include "vorlin_fonts/detail/files.hpp"
#include "vorlin_fonts/detail/gzip.hpp"
#include "vorlin_fonts/detail/text.hpp"
#include "vorlin_fonts/settings.hpp"

namespace vorlin_fonts::catalog {

namespace utf8 = vorlin_foundation::utf8;

namespace {

using detail::quoted;

constexpr std::string_view header_line = "# vorlin-fonts catalog 1";
// Refreshed catalogs are about 200 KB of text; anything far beyond is not a catalog.
constexpr std::size_t max_text_bytes = 64 * 1024 * 1024;
constexpr std::size_t max_cached_file_bytes = 16 * 1024 * 1024;

struct NamedWeight {
    std::uint16_t weight;
    std::string_view name;
};

constexpr NamedWeight named_weights[] = {
    {1, "Hairline"},     {100, "Thin"},      {200, "Extra Light"}, {300, "Light"},      {400, "Regular"},
    {500, "Medium"},     {600, "Semi Bold"}, {700, "Bold"},        {800, "Extra Bold"}, {900, "Black"},
};

bool is_alphanumeric(char32_t c) {
    const auto code = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC)) return true;
    const auto type = u_charType(code);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

bool is_none(std::string_view field) { return field.empty() || field == "-"; }

std::expected<std::vector<std::uint16_t>, std::string> read_weights(std::string_view field) {
    std::vector<std::uint16_t> weights;
    if (is_none(field)) return weights;
    for (const auto piece : split(field, ',')) {
        auto weight = detail::parse_u16(piece);
        if (!weight) return std::unexpected("weight " + quoted(piece));
        weights.push_back(*weight);
    }
    return weights;
}

std::expected<std::vector<Axis>, std::string> read_axes(std::string_view field) {
    std::vector<Axis> axes;
    if (is_none(field)) return axes;
    for (const auto piece : split(field, ',')) {
        const auto parts = split(piece, ':');
        if (parts.size() != 4) return std::unexpected("axis " + quoted(piece));
        auto min = detail::parse_f32(parts[1]);
        auto max = detail::parse_f32(parts[2]);
        auto default_value = detail::parse_f32(parts[3]);
        if (!min || !max || !default_value) return std::unexpected("axis " + quoted(piece));
        axes.push_back(Axis{std::string(parts[0]), *min, *max, *default_value});
    }
    return axes;
}

std::expected<std::optional<Repository>, std::string> read_repository(std::string_view field) {
    const std::size_t slash = field.find('/');
    if (slash == std::string_view::npos) return std::optional<Repository>();
    const std::string_view folder_word = field.substr(0, slash);
    License license;
    if (folder_word == "ofl") {
        license = License::Ofl;
    } else if (folder_word == "apache") {
        license = License::Apache;
    } else if (folder_word == "ufl") {
        license = License::Ufl;
    } else {
        return std::unexpected("license " + quoted(folder_word));
    }
    return std::optional<Repository>(Repository{license, std::string(field.substr(slash + 1))});
}

std::expected<Family, std::string> read_family(std::string_view line) {
    const auto fields = split(line, '\t');
    if (fields.size() != 9) return std::unexpected(fmt::format("expected 9 fields, found {}", fields.size()));
    auto upright = read_weights(fields[2]);
    if (!upright) return std::unexpected(upright.error());
    auto italic = read_weights(fields[3]);
    if (!italic) return std::unexpected(italic.error());
    auto axes = read_axes(fields[4]);
    if (!axes) return std::unexpected(axes.error());
    auto repository = read_repository(fields[6]);
    if (!repository) return std::unexpected(repository.error());
    auto category = parse_category(fields[1]);
    if (!category) return std::unexpected("category " + quoted(fields[1]));

    Family family;
    family.name = std::string(fields[0]);
    family.category = *category;
    family.variants.reserve(upright->size() + italic->size());
    for (const auto weight : *upright) family.variants.push_back(Variant{false, weight});
    for (const auto weight : *italic) family.variants.push_back(Variant{true, weight});
    family.axes = std::move(*axes);
    if (!is_none(fields[5])) {
        for (const auto subset : split(fields[5], ',')) family.subsets.emplace_back(subset);
    }
    family.repository = std::move(*repository);
    auto popularity = detail::parse_u32(fields[7]);
    if (!popularity) return std::unexpected("popularity " + quoted(fields[7]));
    family.popularity = *popularity;
    if (!is_none(fields[8])) family.modified = std::string(fields[8]);
    return family;
}

void append_weights(std::string& out, const Family& family, bool italic) {
    bool any = false;
    for (const auto& variant : family.variants) {
        if (variant.italic != italic) continue;
        if (any) out += ',';
        out += fmt::format("{}", variant.weight);
        any = true;
    }
    if (!any) out += '-';
}

// Whole values as plain integers; others in the shortest plain decimal that reads back as the float.
void append_axis_number(std::string& out, float value) {
    if (std::isfinite(value) && std::trunc(value) == value) {
        out += value == 0.0f ? std::string("0") : fmt::format("{:.0f}", static_cast<double>(value));
        return;
    }
    char buffer[128];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    out.append(buffer, result.ptr);
}

// A cached catalog's date counts only when it is a real date: YYYY-MM-DD with a year of four or more
// digits. Anything else (empty, or a word such as "from") would never compare sensibly with ours.
bool is_date(std::string_view text) {
    if (text.size() < 10) return false;
    const std::size_t year_digits = text.size() - 6;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool separator = i == year_digits || i == year_digits + 3;
        if (separator ? text[i] != '-' : (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

}  // namespace

std::string_view category_word(Category category) {
    switch (category) {
    case Category::SansSerif: return "sans-serif";
    case Category::Serif: return "serif";
    case Category::Display: return "display";
    case Category::Handwriting: return "handwriting";
    case Category::Monospace: return "monospace";
    }
    return "sans-serif";
}

std::optional<Category> parse_category(std::string_view text) {
    std::string letters;
    for (const char ch : text) {
        if (ch >= 'A' && ch <= 'Z') {
            letters.push_back(static_cast<char>(ch - 'A' + 'a'));
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
            letters.push_back(ch);
        }
    }
    if (letters == "sans" || letters == "sansserif") return Category::SansSerif;
    if (letters == "serif") return Category::Serif;
    if (letters == "display") return Category::Display;
    if (letters == "handwriting") return Category::Handwriting;
    if (letters == "mono" || letters == "monospace") return Category::Monospace;
    return std::nullopt;
}

std::string_view license_folder(License license) {
    switch (license) {
    case License::Ofl: return "ofl";
    case License::Apache: return "apache";
    case License::Ufl: return "ufl";
    }
    return "ofl";
}

std::string_view license_file(License license) {
    switch (license) {
    case License::Ofl: return "OFL.txt";
    case License::Apache: return "LICENSE.txt";
    case License::Ufl: return "UFL.txt";
    }
    return "OFL.txt";
}

std::string_view license_id(License license) {
    switch (license) {
    case License::Ofl: return "OFL-1.1";
    case License::Apache: return "Apache-2.0";
    case License::Ufl: return "UFL-1.0";
    }
    return "OFL-1.1";
}

std::string_view license_name(License license) {
    switch (license) {
    case License::Ofl: return "SIL Open Font License 1.1";
    case License::Apache: return "Apache License 2.0";
    case License::Ufl: return "Ubuntu Font Licence 1.0";
    }
    return "SIL Open Font License 1.1";
}

std::string key(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    std::size_t at = 0;
    while (at < name.size()) {
        const auto byte = static_cast<unsigned char>(name[at]);
        if (byte < 0x80) {
            ++at;
            if (byte >= 'A' && byte <= 'Z') {
                out.push_back(static_cast<char>(byte - 'A' + 'a'));
            } else if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
                out.push_back(static_cast<char>(byte));
            }
            continue;
        }
        const std::size_t start = at;
        const char32_t c = detail::next_code_point(name, at);
        if (c == utf8::replacement_character || !is_alphanumeric(c)) continue;
        out += detail::to_lower(name.substr(start, at - start));
    }
    return out;
}

std::string_view weight_name(std::uint16_t weight) {
    if (weight > 949) return "Extra Black";
    const NamedWeight* best = &named_weights[0];
    for (const auto& entry : named_weights) {
        const int distance = std::abs(static_cast<int>(entry.weight) - static_cast<int>(weight));
        const int best_distance = std::abs(static_cast<int>(best->weight) - static_cast<int>(weight));
        if (distance < best_distance) best = &entry;
    }
    return best->name;
}

std::string Variant::name() const {
    const std::string_view base = weight_name(weight);
    if (!italic) return std::string(base);
    if (base == "Regular") return "Italic";
    return std::string(base) + " Italic";
}

Catalog::Catalog(std::vector<Family> families, std::string generated) : generated_(std::move(generated)) {
    std::vector<std::string> lowered;
    lowered.reserve(families.size());
    for (const auto& family : families) lowered.push_back(detail::to_lower(family.name));
    std::vector<std::size_t> order(families.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return lowered[a] < lowered[b]; });

    families_.reserve(families.size());
    std::string previous_key;
    for (const std::size_t i : order) {
        std::string family_key = key(families[i].name);
        if (!families_.empty() && family_key == previous_key) continue;
        previous_key = std::move(family_key);
        families_.push_back(std::move(families[i]));
    }
    index_.reserve(families_.size());
    for (std::size_t i = 0; i < families_.size(); ++i) index_[key(families_[i].name)] = i;
}

std::expected<Catalog, std::string> Catalog::parse(std::string_view text) {
    const std::size_t first_end = text.find('\n');
    std::string_view first = text.substr(0, first_end);
    if (first_end != std::string_view::npos && first.ends_with('\r')) first.remove_suffix(1);
    if (text.empty() || first != header_line) {
        return std::unexpected(fmt::format("the font catalog must start with \"{}\"", header_line));
    }

    std::vector<Family> families;
    std::string generated;
    std::size_t line_number = 1;
    std::size_t at = first_end == std::string_view::npos ? text.size() : first_end + 1;
    while (at < text.size()) {
        ++line_number;
        std::size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

        if (line.starts_with('#')) {
            const std::string_view comment = utf8::trim(line.substr(1));
            constexpr std::string_view marker = "generated ";
            if (comment.starts_with(marker)) {
                const auto words = detail::split_white_space(comment.substr(marker.size()));
                generated = words.empty() ? std::string() : std::string(words.front());
            }
            continue;
        }
        if (utf8::trim(line).empty()) continue;
        auto family = read_family(line);
        if (!family) return std::unexpected(fmt::format("font catalog line {}: {}", line_number, family.error()));
        families.push_back(std::move(*family));
    }
    return Catalog(std::move(families), std::move(generated));
}

std::expected<Catalog, std::string> Catalog::decode(std::span<const std::uint8_t> bytes) {
    auto inflated = detail::gunzip(bytes, max_text_bytes);
    if (!inflated) return std::unexpected("the font catalog is not gzip text: " + inflated.error());
    const std::string_view text(reinterpret_cast<const char*>(inflated->data()), inflated->size());
    if (!utf8::is_valid(text)) {
        return std::unexpected(std::string("the font catalog is not gzip text: stream did not contain valid UTF-8"));
    }
    return parse(text);
}

std::string Catalog::to_text() const {
    std::string out;
    out.reserve(64 + families_.size() * 110);
    out += header_line;
    out += '\n';
    // An empty date is written without a word after "generated": any word there would be read back
    // as the date.
    if (generated_.empty()) {
        out += "# generated\n";
    } else {
        out += fmt::format("# generated {} from {}\n", generated_, settings::metadata_endpoint);
    }
    for (const auto& family : families_) {
        out += family.name;
        out += '\t';
        out += category_word(family.category);
        out += '\t';
        append_weights(out, family, false);
        out += '\t';
        append_weights(out, family, true);
        out += '\t';
        if (family.axes.empty()) out += '-';
        for (std::size_t i = 0; i < family.axes.size(); ++i) {
            const Axis& axis = family.axes[i];
            if (i > 0) out += ',';
            out += axis.tag;
            out += ':';
            append_axis_number(out, axis.min);
            out += ':';
            append_axis_number(out, axis.max);
            out += ':';
            append_axis_number(out, axis.default_value);
        }
        out += '\t';
        if (family.subsets.empty()) out += '-';
        for (std::size_t i = 0; i < family.subsets.size(); ++i) {
            if (i > 0) out += ',';
            out += family.subsets[i];
        }
        out += '\t';
        if (family.repository) {
            out += license_folder(family.repository->license);
            out += '/';
            out += family.repository->folder;
        } else {
            out += '-';
        }
        out += fmt::format("\t{}\t", family.popularity);
        out += family.modified.empty() ? std::string_view("-") : std::string_view(family.modified);
        out += '\n';
    }
    return out;
}

std::vector<std::uint8_t> Catalog::encode() const {
    const std::string text = to_text();
    return detail::gzip({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

const Family* Catalog::get(std::string_view name) const {
    const auto found = index_.find(key(name));
    return found == index_.end() ? nullptr : &families_[found->second];
}

std::span<const std::uint8_t> builtin_bytes() { return detail::builtin_catalog_gzip(); }

std::shared_ptr<const Catalog> choose(std::shared_ptr<const Catalog> builtin, std::optional<Catalog> cached) {
    if (cached && is_date(cached->generated()) && cached->generated() > builtin->generated()) {
        return std::make_shared<const Catalog>(std::move(*cached));
    }
    return builtin;
}

std::shared_ptr<const Catalog> shared() {
    static std::once_flag built;
    static std::shared_ptr<const Catalog> catalog;
    std::call_once(built, [] {
        auto builtin = Catalog::decode(builtin_bytes());
        if (!builtin) vorlin_foundation::fatal("the bundled font catalog decodes");
        std::optional<Catalog> cached;
        if (auto file = cache::catalog_path()) {
            if (auto bytes = detail::read_file(*file, max_cached_file_bytes)) {
                auto decoded = Catalog::decode(
                    {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
                if (decoded) cached = std::move(*decoded);
            }
        }
        catalog = choose(std::make_shared<const Catalog>(std::move(*builtin)), std::move(cached));
    });
    return catalog;
}

}  // namespace vorlin_fonts::catalog

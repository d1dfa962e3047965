#include "vorlin_fonts/report.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "vorlin_fonts/cache.hpp"
#include "vorlin_fonts/detail/text.hpp"
#include "vorlin_fonts/search.hpp"
#include "vorlin_fonts/settings.hpp"

namespace vorlin_fonts::report {

namespace {

using catalog::Catalog;
using catalog::Family;
using provision::FontState;
using provision::Fonts;
using vorlin_json::value::Array;
using vorlin_json::value::Object;
using vorlin_json::value::Value;

const Catalog& catalog_of(const Fonts& fonts) {
    static const Catalog empty;
    const auto& shared = fonts.config().catalog;
    return shared ? *shared : empty;
}

std::vector<std::string> installed_of(const Fonts& fonts) {
    const auto& platform = fonts.config().platform;
    return platform ? platform->installed() : std::vector<std::string>{};
}

Value summary(const Fonts& fonts, std::string_view name, const Family* family) {
    Object out;
    out.push_back("name", std::string(family != nullptr ? std::string_view(family->name) : name));
    out.push_back("state", fonts.state(name).word());
    out.push_back("google", family != nullptr);
    if (family != nullptr) {
        out.push_back("category", catalog::category_word(family->category));
        out.push_back("styles", family->variants.size());
        out.push_back("variable", !family->axes.empty());
    }
    return out;
}

Value number_or_null(float value) {
    if (!std::isfinite(value)) return nullptr;
    return static_cast<double>(value);
}

std::u32string code_points(std::string_view text) {
    std::u32string out;
    std::size_t at = 0;
    while (at < text.size()) out.push_back(detail::next_code_point(text, at));
    return out;
}

// Single-character insertions, deletions and substitutions turning `a` into `b`.
std::size_t edit_distance(const std::u32string& a, const std::u32string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

Value list(const Fonts& fonts, const ListOptions& options) {
    const Catalog& catalog = catalog_of(fonts);
    std::vector<std::string> names;
    if (!options.google) names = installed_of(fonts);
    for (const Family& family : catalog.families()) names.push_back(family.name);

    std::vector<std::pair<std::string, const std::string*>> lowered;
    lowered.reserve(names.size());
    for (const std::string& name : names) lowered.emplace_back(detail::to_lower(name), &name);
    std::stable_sort(lowered.begin(), lowered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    Array matches;
    std::string previous_key;
    for (std::size_t i = 0; i < lowered.size(); ++i) {
        const std::string& name = *lowered[i].second;
        std::string key = catalog::key(name);
        if (i > 0 && key == previous_key) continue;
        previous_key = std::move(key);
        const Family* family = catalog.get(name);
        if (options.category) {
            if (family == nullptr || family->category != *options.category) continue;
        } else if (options.google && family == nullptr) {
            continue;
        }
        Value entry = summary(fonts, name, family);
        if (options.installed && *entry.find("state")->as_string() != "available") continue;
        matches.push_back(std::move(entry));
    }

    const std::size_t count = matches.size();
    const std::size_t shown = std::min(count, options.limit.value_or(count));
    matches.resize(shown);
    Object out;
    out.push_back("count", count);
    out.push_back("shown", shown);
    out.push_back("catalog", Object{{"families", catalog.families().size()}, {"generated", catalog.generated()}});
    out.push_back("families", std::move(matches));
    return out;
}

Value search(const Fonts& fonts, std::string_view query, std::size_t limit) {
    const Catalog& catalog = catalog_of(fonts);
    struct Match {
        search::MatchClass match;
        std::uint32_t popularity;
        std::string name;
        const Family* family;
    };
    std::vector<Match> matches;
    for (const Family* family : search::search(catalog, query)) {
        matches.push_back({*search::rank(query, family->name), family->popularity, family->name, family});
    }
    for (std::string& name : installed_of(fonts)) {
        if (catalog.get(name) != nullptr) continue;
        if (const auto match = search::rank(query, name)) {
            matches.push_back({*match, search::unknown_popularity, std::move(name), nullptr});
        }
    }
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        return std::tie(a.match, a.popularity, a.name) < std::tie(b.match, b.popularity, b.name);
    });
    Array families;
    for (std::size_t i = 0; i < matches.size() && i < limit; ++i) {
        families.push_back(summary(fonts, matches[i].name, matches[i].family));
    }
    Object out;
    out.push_back("query", std::string(query));
    out.push_back("count", matches.size());
    out.push_back("families", std::move(families));
    return out;
}

std::optional<Value> info(const Fonts& fonts, std::string_view asked) {
    const Family* family = catalog_of(fonts).get(asked);
    const FontState state = fonts.state(asked);
    const bool available = state.kind == FontState::Kind::Available;
    if (!available && family == nullptr) return std::nullopt;
    const std::string name(family != nullptr ? std::string_view(family->name) : asked);

    const std::vector<catalog::Variant> styles = fonts.styles(name);
    Array style_names;
    Array variants;
    for (const catalog::Variant& variant : styles) {
        style_names.emplace_back(variant.name());
        variants.emplace_back(std::to_string(variant.weight) + (variant.italic ? "i" : ""));
    }

    Object out;
    out.push_back("name", name);
    out.push_back("state", state.word());
    out.push_back("google", family != nullptr);
    out.push_back("styles", std::move(style_names));
    out.push_back("variants", std::move(variants));
    if (state.kind == FontState::Kind::Missing) out.push_back("missing", state.missing.message(name));
    if (!available) {
        const auto fallback = fonts.fallback(name);
        out.push_back("fallback", fallback ? Value(*fallback) : Value(nullptr));
    }
    if (family != nullptr) {
        out.push_back("category", catalog::category_word(family->category));
        Array weights;
        bool italic = false;
        for (const catalog::Variant& variant : family->variants) {
            if (variant.italic) {
                italic = true;
            } else {
                weights.emplace_back(variant.weight);
            }
        }
        out.push_back("weights", std::move(weights));
        out.push_back("italic", italic);
        Array axes;
        for (const catalog::Axis& axis : family->axes) {
            axes.emplace_back(Object{{"tag", axis.tag},
                                     {"min", number_or_null(axis.min)},
                                     {"max", number_or_null(axis.max)},
                                     {"default", number_or_null(axis.default_value)}});
        }
        out.push_back("axes", std::move(axes));
        Array subsets;
        for (const std::string& subset : family->subsets) subsets.emplace_back(subset);
        out.push_back("subsets", std::move(subsets));
        out.push_back("popularity", family->popularity);
        out.push_back("modified", family->modified);
        std::string specimen(settings::specimen_base);
        for (const char ch : family->name) specimen += ch == ' ' ? '+' : ch;
        out.push_back("specimen", std::move(specimen));
        if (family->repository) {
            const catalog::License license = family->repository->license;
            out.push_back("license", Object{{"id", catalog::license_id(license)},
                                            {"name", catalog::license_name(license)},
                                            {"url", settings::license_text_address(license)}});
            out.push_back("repository", std::string(settings::repository_browse_base) +
                                            std::string(catalog::license_folder(license)) + "/" +
                                            family->repository->folder);
        }
    }
    if (const auto& root = fonts.config().dir; !root.empty()) {
        const std::filesystem::path folder = cache::family_dir(root, name);
        if (const auto manifest = cache::read_manifest(folder)) {
            Array files;
            for (const std::string& file : manifest->files) files.emplace_back(file);
            out.push_back("cached", Object{{"folder", folder.string()},
                                           {"source", manifest->source},
                                           {"files", std::move(files)},
                                           {"licenseFile", manifest->license_file
                                                               ? Value((folder / *manifest->license_file).string())
                                                               : Value(nullptr)}});
        }
    }
    return Value(std::move(out));
}

std::optional<std::string> nearest(const Fonts& fonts, std::string_view name) {
    const std::u32string wanted = code_points(catalog::key(name));
    const std::size_t allowed = std::max<std::size_t>(wanted.size(), 3);  // 3 × d may not exceed it

    std::optional<std::string> best;
    std::size_t best_distance = 0;
    const auto consider = [&](const std::string& candidate) {
        const std::u32string key = code_points(catalog::key(candidate));
        const std::size_t apart = key.size() > wanted.size() ? key.size() - wanted.size() : wanted.size() - key.size();
        if (3 * apart > allowed) return;  // the distance is at least the difference in length
        const std::size_t d = edit_distance(wanted, key);
        if (3 * d > allowed) return;
        if (!best || d < best_distance || (d == best_distance && candidate.size() < best->size())) {
            best = candidate;
            best_distance = d;
        }
    };
    for (const Family& family : catalog_of(fonts).families()) consider(family.name);
    for (const std::string& installed : installed_of(fonts)) consider(installed);
    return best;
}

}  // namespace vorlin_fonts::report

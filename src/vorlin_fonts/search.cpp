#include "vorlin_fonts/search.hpp"

#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "vorlin_fonts/detail/text.hpp"

namespace vorlin_fonts::search {

namespace {

using catalog::Catalog;
using catalog::Family;

// The name's words: its runs of letters and digits, each lowered as the key lowers it.
std::vector<std::string> words(std::string_view name) {
    std::vector<std::string> out;
    std::string word;
    std::size_t at = 0;
    while (at < name.size()) {
        const auto byte = static_cast<unsigned char>(name[at]);
        if (byte < 0x80) {
            ++at;
            const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
            const bool upper = byte >= 'A' && byte <= 'Z';
            if (letter || upper) {
                word.push_back(static_cast<char>(upper ? byte - 'A' + 'a' : byte));
            } else if (!word.empty()) {
                out.push_back(std::move(word));
                word.clear();
            }
            continue;
        }
        const std::size_t start = at;
        (void)detail::next_code_point(name, at);
        const std::string lowered = catalog::key(name.substr(start, at - start));
        if (lowered.empty()) {
            if (!word.empty()) out.push_back(std::move(word));
            word.clear();
        } else {
            word += lowered;
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

// Whether the characters of `query` occur in `name` in order.
bool in_order(std::string_view query, std::string_view name) {
    std::size_t q = 0;
    std::size_t n = 0;
    while (q < query.size()) {
        const char32_t wanted = detail::next_code_point(query, q);
        for (;;) {
            if (n >= name.size()) return false;
            if (detail::next_code_point(name, n) == wanted) break;
        }
    }
    return true;
}

std::optional<MatchClass> rank_keys(std::string_view q, std::string_view name) {
    if (q.empty()) return 0;
    const std::string n = catalog::key(name);
    if (n == q) return 0;
    if (n.starts_with(q)) return 1;
    const std::vector<std::string> parts = words(name);
    if (parts.size() >= 2) {
        std::string tail;
        // Joins from the last word backwards: word k to the end, k from the last down to 1.
        for (std::size_t k = parts.size() - 1; k >= 1; --k) {
            tail.insert(0, parts[k]);
            if (tail.starts_with(q)) return 2;
        }
    }
    if (n.find(q) != std::string::npos) return 3;
    if (in_order(q, n)) return 4;
    return std::nullopt;
}

std::uint32_t popularity_of(const Catalog& catalog, std::string_view name) {
    const Family* family = catalog.get(name);
    return family != nullptr ? family->popularity : unknown_popularity;
}

struct Kept {
    MatchClass match;
    std::uint32_t popularity;
    std::size_t position;
    const std::string* name;
};

}  // namespace

std::optional<MatchClass> rank(std::string_view query, std::string_view name) {
    return rank_keys(catalog::key(query), name);
}

std::vector<const Family*> search(const Catalog& catalog, std::string_view query) {
    const std::string q = catalog::key(query);
    struct Match {
        MatchClass match;
        const Family* family;
    };
    std::vector<Match> matches;
    for (const Family& family : catalog.families()) {
        if (const auto match = rank_keys(q, family.name)) matches.push_back({*match, &family});
    }
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        return std::tie(a.match, a.family->popularity, a.family->name) <
               std::tie(b.match, b.family->popularity, b.family->name);
    });
    std::vector<const Family*> out;
    out.reserve(matches.size());
    for (const Match& m : matches) out.push_back(m.family);
    return out;
}

std::vector<PickerRow> picker_rows(const PickerQuery& query) {
    const std::string q = catalog::key(query.query);
    std::unordered_set<std::string> installed_keys;
    for (const std::string& name : query.installed) installed_keys.insert(catalog::key(name));
    std::unordered_set<std::string> shown;
    std::vector<PickerRow> rows;

    const auto section = [&](std::string_view title, const std::vector<const std::string*>& list, bool all_fonts) {
        std::vector<Kept> kept;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string& name = *list[i];
            if (shown.contains(catalog::key(name))) continue;
            const auto match = rank_keys(q, name);
            if (!match) continue;
            kept.push_back({*match, popularity_of(query.catalog, name), i, &name});
        }
        if (kept.empty()) return;
        if (!q.empty()) {
            std::stable_sort(kept.begin(), kept.end(), [&](const Kept& a, const Kept& b) {
                if (all_fonts) return std::tie(a.match, a.popularity, a.position) < std::tie(b.match, b.popularity, b.position);
                return std::tie(a.match, a.position) < std::tie(b.match, b.position);
            });
        }
        rows.emplace_back(Header{title});
        for (const Kept& entry : kept) {
            const std::string key = catalog::key(*entry.name);
            shown.insert(key);
            const Family* family = query.catalog.get(*entry.name);
            Font row;
            if (installed_keys.contains(key)) {
                row.name = *entry.name;
                row.source = PickerSource::Installed;
            } else if (family != nullptr) {
                row.name = family->name;
                row.source = PickerSource::Offered;
            } else {
                row.name = *entry.name;
                row.source = PickerSource::Unavailable;
            }
            if (family != nullptr) row.category = family->category;
            rows.emplace_back(std::move(row));
        }
    };

    const auto pointers = [](std::span<const std::string> names) {
        std::vector<const std::string*> out;
        out.reserve(names.size());
        for (const std::string& name : names) out.push_back(&name);
        return out;
    };
    section("In this document", pointers(query.document), false);
    section("Recent", pointers(query.recent), false);

    // Installed names, then catalog names, ordered by their lower-cased form; of neighbours with one
    // key the first stays.
    struct Listed {
        std::string lowered;
        const std::string* name;
    };
    std::vector<Listed> all;
    all.reserve(query.installed.size() + query.catalog.families().size());
    for (const std::string& name : query.installed) all.push_back({detail::to_lower(name), &name});
    for (const Family& family : query.catalog.families()) all.push_back({detail::to_lower(family.name), &family.name});
    std::stable_sort(all.begin(), all.end(), [](const Listed& a, const Listed& b) { return a.lowered < b.lowered; });
    std::vector<const std::string*> list;
    list.reserve(all.size());
    std::string previous_key;
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::string key = catalog::key(*all[i].name);
        if (i > 0 && key == previous_key) continue;
        previous_key = std::move(key);
        list.push_back(all[i].name);
    }
    section("All fonts", list, true);
    return rows;
}

}  // namespace vorlin_fonts::search

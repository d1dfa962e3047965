// The font catalog: the web font families the program can download, their stored text form and its
// gzip form, the lookup key of family names, and the names of weights and variants.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorlin_fonts::catalog {

enum class Category : std::uint8_t { SansSerif, Serif, Display, Handwriting, Monospace };

// The category's catalog word ("sans-serif").
std::string_view category_word(Category category);
// Lenient reading: only ASCII letters and digits count, in any case ("Sans Serif", "SANS_SERIF",
// "Mono"); none for anything else.
std::optional<Category> parse_category(std::string_view text);

enum class License : std::uint8_t { Ofl, Apache, Ufl };

// The first folder of the repository path that names the licence ("ofl").
std::string_view license_folder(License license);
// The licence file beside a family's sources ("OFL.txt").
std::string_view license_file(License license);
// The licence identifier ("OFL-1.1").
std::string_view license_id(License license);
// The licence's full name ("SIL Open Font License 1.1").
std::string_view license_name(License license);

// One style of a family on the CSS weight scale. Orders upright before italic, then by weight.
struct Variant {
    bool italic = false;
    std::uint16_t weight = 400;

    // "Semi Bold", "Bold Italic", "Italic".
    std::string name() const;

    friend bool operator==(const Variant&, const Variant&) = default;
    friend auto operator<=>(const Variant&, const Variant&) = default;
};

// A variation axis in its own units.
struct Axis {
    std::string tag;
    float min = 0.0f;
    float max = 0.0f;
    float default_value = 0.0f;

    friend bool operator==(const Axis&, const Axis&) = default;
};

// Where a family's sources lie in the font repository: licence folder and family folder.
struct Repository {
    License license = License::Ofl;
    std::string folder;

    friend bool operator==(const Repository&, const Repository&) = default;
};

// One catalog row.
struct Family {
    std::string name = {};
    Category category = Category::SansSerif;
    // The upright variants in column order, then the italic ones in column order.
    std::vector<Variant> variants = {};
    std::vector<Axis> axes = {};
    std::vector<std::string> subsets = {};
    std::optional<Repository> repository = {};
    std::uint32_t popularity = 0;  // rank, 1 the most popular
    std::string modified = {};     // empty when unknown

    friend bool operator==(const Family&, const Family&) = default;
};

// The family names' lookup key: Unicode letters and digits only, each fully lower-cased. "Open Sans",
// "open-sans" and "OPEN_SANS" all give "opensans".
std::string key(std::string_view name);

// The name of the nearest named weight; ties go to the lighter; above 949 "Extra Black".
std::string_view weight_name(std::uint16_t weight);

// An immutable list of families in catalog order (names lower-cased, stable), at most one family per
// run of equal keys, indexed by key. Readable from any number of threads at once.
class Catalog {
public:
    Catalog() = default;
    // Sorts the families, drops each whose key equals that of the family kept just before it, and
    // indexes the rest by key (a later position wins for equal keys).
    Catalog(std::vector<Family> families, std::string generated);

    // Reads the catalog text (UTF-8); the message names the line and the first fault.
    static std::expected<Catalog, std::string> parse(std::string_view text);
    // Reads the gzip form; its text must be UTF-8.
    static std::expected<Catalog, std::string> decode(std::span<const std::uint8_t> bytes);

    // The catalog text: header, generation comment, one line per family.
    std::string to_text() const;
    // The gzip form of to_text (one member, best compression, no name, mtime 0, OS 255).
    std::vector<std::uint8_t> encode() const;

    // The family whose key equals the key of `name`, or null.
    const Family* get(std::string_view name) const;

    const std::vector<Family>& families() const { return families_; }
    // The generation date ("2026-01-15"), empty when the text had none.
    const std::string& generated() const { return generated_; }

    friend bool operator==(const Catalog& a, const Catalog& b) {
        return a.families_ == b.families_ && a.generated_ == b.generated_;
    }

private:
    std::vector<Family> families_;
    std::string generated_;
    std::unordered_map<std::string, std::size_t> index_;
};

// The catalog every part of the process uses: the refreshed one in the font cache when its
// generation date is a later date than the built-in one's, else the built-in one. Built once, on
// first use; concurrent first callers wait for that build.
std::shared_ptr<const Catalog> shared();

// The built-in catalog's gzip bytes.
std::span<const std::uint8_t> builtin_bytes();

// Which of a built-in and a cached catalog the process takes (the rule of `shared`).
std::shared_ptr<const Catalog> choose(std::shared_ptr<const Catalog> builtin,
                                      std::optional<Catalog> cached);

}  // namespace vorlin_fonts::catalog

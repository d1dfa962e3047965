// Pattern sets over libhyphen: the language table, dictionaries in their own 8-bit or UTF-8
// encodings, lower-cased lookups mapped back to the written word, and the per-thread word cache.
#include "vorlin_text/layout/hyphenation.hpp"

#include <hyphen.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "vorlin_foundation/utf8.hpp"

namespace vorlin_text::layout::hyphenation {

namespace utf8 = vorlin_foundation::utf8;

namespace {

constexpr std::string_view dictionary_folder = "/usr/share/hyphen/";

// One language: its code, its dictionary file (empty when Debian ships none) and the least
// fragments before the first point and after the last.
struct Language {
    std::string_view code;
    std::string_view file;
    std::uint8_t left = 2;
    std::uint8_t right = 2;
};

constexpr std::array languages = {
    Language{"af", "hyph_af_ZA.dic", 1, 2}, Language{"sq", ""},
    Language{"as", "hyph_as_IN.dic"},       Language{"be", "hyph_be_BY.dic"},
    Language{"bn", "hyph_bn_IN.dic"},       Language{"bg", "hyph_bg_BG.dic"},
    Language{"ca", "hyph_ca_ES.dic"},       Language{"hr", "hyph_hr_HR.dic"},
    Language{"cs", "hyph_cs_CZ.dic"},       Language{"da", "hyph_da_DK.dic"},
    Language{"nl", "hyph_nl_NL.dic"},       Language{"en", "hyph_en_US.dic", 2, 3},
    Language{"et", "", 2, 3},               Language{"fi", ""},
    Language{"fr", "hyph_fr_FR.dic"},       Language{"gl", "hyph_gl_ES.dic"},
    Language{"ka", "", 1, 2},               Language{"de", "hyph_de_DE.dic"},
    Language{"el", "hyph_el_GR.dic", 1, 1}, Language{"gu", "hyph_gu_IN.dic"},
    Language{"hi", "hyph_hi_IN.dic"},       Language{"hu", "hyph_hu_HU.dic"},
    Language{"is", "hyph_is_IS.dic"},       Language{"it", "hyph_it_IT.dic"},
    Language{"kn", "hyph_kn_IN.dic"},       Language{"ku", ""},
    Language{"la", ""},                     Language{"lt", "hyph_lt_LT.dic"},
    Language{"ml", "hyph_ml_IN.dic"},       Language{"mr", "hyph_mr_IN.dic"},
    Language{"mn", "hyph_mn_MN.dic"},       Language{"no", "hyph_nb_NO.dic"},
    Language{"or", "hyph_or_IN.dic"},       Language{"pa", "hyph_pa_IN.dic"},
    Language{"pl", "hyph_pl_PL.dic"},       Language{"pt", "hyph_pt_PT.dic", 2, 3},
    Language{"ru", "hyph_ru_RU.dic"},       Language{"sa", ""},
    Language{"sr", "hyph_sr_RS.dic"},       Language{"sk", "hyph_sk_SK.dic", 2, 3},
    Language{"sl", "hyph_sl_SI.dic"},       Language{"es", "hyph_es_ES.dic"},
    Language{"sv", "hyph_sv_SE.dic"},       Language{"ta", "hyph_ta_IN.dic"},
    Language{"te", "hyph_te_IN.dic"},       Language{"tr", ""},
    Language{"tk", ""},                     Language{"uk", "hyph_uk_UA.dic"},
};

// A dictionary's 8-bit encoding: the code point of every byte above 0x7F (0 when unassigned),
// and the way back, sorted by code point.
struct ByteEncoding {
    std::array<char32_t, 128> high{};
    std::vector<std::pair<char32_t, unsigned char>> reverse;

    std::optional<unsigned char> byte_of(char32_t c) const {
        if (c < 0x80) return static_cast<unsigned char>(c);
        const auto found = std::lower_bound(reverse.begin(), reverse.end(), std::pair<char32_t, unsigned char>{c, 0});
        if (found == reverse.end() || found->first != c) return std::nullopt;
        return found->second;
    }
};

std::optional<ByteEncoding> byte_encoding(const char* charset) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(charset, &status);
    if (U_FAILURE(status) || converter == nullptr) return std::nullopt;
    ByteEncoding out;
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char byte = static_cast<char>(b);
        UChar units[4];
        status = U_ZERO_ERROR;
        ucnv_reset(converter);
        const int32_t length = ucnv_toUChars(converter, units, 4, &byte, 1, &status);
        if (U_FAILURE(status) || length != 1 || units[0] == 0xFFFD || (units[0] >= 0xD800 && units[0] <= 0xDFFF)) continue;
        out.high[static_cast<std::size_t>(b - 0x80)] = units[0];
        out.reverse.emplace_back(units[0], static_cast<unsigned char>(b));
    }
    ucnv_close(converter);
    std::sort(out.reverse.begin(), out.reverse.end());
    return out;
}

}  // namespace

class PatternSet {
public:
    explicit PatternSet(const Language& language) : language_(language) {}

    const Language& language() const { return language_; }

    // Loads the dictionary on first use; null when there is none or it does not load.
    const HyphenDict* dictionary() const {
        std::call_once(loaded_, [this] {
            if (language_.file.empty()) return;
            const std::string path = std::string(dictionary_folder) + std::string(language_.file);
            HyphenDict* dict = hnj_hyphen_load(path.c_str());
            if (dict == nullptr) return;
            if (!dict->utf8) {
                encoding_ = byte_encoding(dict->cset);
                if (!encoding_) {
                    hnj_hyphen_free(dict);
                    return;
                }
            }
            // Kept for the life of the process: every thread may be reading it until the end.
            dict_ = dict;
        });
        return dict_;
    }

    const std::optional<ByteEncoding>& encoding() const { return encoding_; }

private:
    Language language_;
    mutable std::once_flag loaded_;
    mutable const HyphenDict* dict_ = nullptr;
    mutable std::optional<ByteEncoding> encoding_;
};

namespace {

const std::array<PatternSet, languages.size()>& all_sets() {
    static const auto sets = [] {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::array<PatternSet, languages.size()>{PatternSet(languages[I])...};
        }(std::make_index_sequence<languages.size()>());
    }();
    return sets;
}

std::size_t set_index(const PatternSet& set) {
    return static_cast<std::size_t>(&set - all_sets().data());
}

// The full lower-case mapping of one character (it may become several).
void append_lower(char32_t c, std::u32string& out) {
    if (c < 0x80) {
        out.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return;
    }
    UChar source[2];
    int32_t source_length = 0;
    U16_APPEND_UNSAFE(source, source_length, c);
    UChar lowered[16];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToLower(lowered, 16, source, source_length, "", &status);
    if (U_FAILURE(status) || length <= 0 || length > 16) {
        out.push_back(c);
        return;
    }
    for (int32_t i = 0; i < length;) {
        UChar32 d;
        U16_NEXT(lowered, i, length, d);
        out.push_back(static_cast<char32_t>(d));
    }
}

// What libhyphen found for one lower-cased word, as indices of lower-cased characters after which
// a standard hyphen may go.
std::vector<std::size_t> library_points(const PatternSet& set, const HyphenDict* dict, const std::u32string& lower) {
    std::string word;
    if (dict->utf8) {
        for (const char32_t c : lower) utf8::append(word, c);
    } else {
        for (const char32_t c : lower) {
            const auto byte = set.encoding()->byte_of(c);
            if (!byte) return {};
            word.push_back(static_cast<char>(*byte));
        }
    }
    const int size = static_cast<int>(word.size());
    std::vector<char> hyphens(word.size() + 5, 0);
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    // libhyphen only reads the dictionary while it hyphenates.
    hnj_hyphen_hyphenate2(const_cast<HyphenDict*>(dict), word.data(), size, hyphens.data(), nullptr, &rep, &pos, &cut);
    // Positions are per character for UTF-8 dictionaries as for 8-bit ones.
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k + 1 < lower.size(); ++k) {
        if ((hyphens[k] & 1) == 0) continue;
        if (rep != nullptr && rep[k] != nullptr) continue;  // a spelling change, not a plain hyphen
        out.push_back(k);
    }
    if (rep != nullptr) {
        for (int i = 0; i < size; ++i) std::free(rep[i]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
    return out;
}

Points compute_points(const PatternSet& set, std::string_view word) {
    auto out = std::make_shared<std::vector<std::uint32_t>>();
    const HyphenDict* dict = set.dictionary();
    if (dict == nullptr) return out;
    // The written characters, where each ends, and their lower-cased copy.
    std::vector<std::uint32_t> ends;
    std::u32string lower;
    std::vector<std::uint32_t> origin;  // lower-cased character -> written character
    std::vector<bool> last_of_origin;
    for (std::size_t at = 0; at < word.size();) {
        const auto c = utf8::next_scalar(word, at);
        if (!c) return out;
        const std::size_t before = lower.size();
        append_lower(*c, lower);
        for (std::size_t k = before; k < lower.size(); ++k) {
            origin.push_back(static_cast<std::uint32_t>(ends.size()));
            last_of_origin.push_back(k + 1 == lower.size());
        }
        ends.push_back(static_cast<std::uint32_t>(at));
    }
    const std::size_t chars = ends.size();
    const Language& language = set.language();
    for (const std::size_t k : library_points(set, dict, lower)) {
        if (!last_of_origin[k]) continue;  // inside what one written character became
        const std::size_t before = origin[k] + 1;
        if (before < language.left || chars - before < language.right || before >= chars) continue;
        out->push_back(ends[origin[k]]);
    }
    return out;
}

// The calling thread's words, per pattern set, keyed by the word as written.
struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct WordCache {
    std::array<std::unordered_map<std::string, Points, TransparentHash, std::equal_to<>>, languages.size()> words;
    std::size_t count = 0;
};

WordCache& word_cache() {
    thread_local WordCache cache;
    return cache;
}

}  // namespace

const PatternSet* pattern_set(std::optional<std::string_view> language) {
    std::string_view primary = "en";
    std::string lowered;
    if (language) {
        const std::string_view tag = *language;
        const std::string_view subtag = tag.substr(0, tag.find('-'));
        if (subtag.size() != 2) return nullptr;
        for (const char c : subtag) lowered.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
        primary = lowered;
        if (primary == "nb" || primary == "nn") primary = "no";
    }
    const auto& sets = all_sets();
    for (const PatternSet& set : sets) {
        if (set.language().code == primary) return &set;
    }
    return nullptr;
}

std::string_view code(const PatternSet& set) { return set.language().code; }

bool has_patterns(const PatternSet& set) { return set.dictionary() != nullptr; }

std::size_t min_word_chars(const PatternSet& set) { return std::size_t{set.language().left} + set.language().right; }

Points word_points(const PatternSet& set, std::string_view word) {
    WordCache& cache = word_cache();
    auto& words = cache.words[set_index(set)];
    if (const auto found = words.find(word); found != words.end()) return found->second;
    Points points = compute_points(set, word);
    if (cache.count >= word_cache_capacity) {
        for (auto& each : cache.words) each.clear();
        cache.count = 0;
    }
    words.emplace(std::string(word), points);
    ++cache.count;
    return points;
}

std::size_t word_cache_size() { return word_cache().count; }

#if defined(__SANITIZE_ADDRESS__)
// libhyphen loses a few hundred bytes inside `hnj_hyphen_load` of a two-level dictionary (German,
// French): once per language per process, since dictionaries are loaded once and kept.
extern "C" const char* __lsan_default_suppressions() { return "leak:libhyphen.so\n"; }
#endif

bool is_letter(char32_t c) {
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    const auto u = static_cast<UChar32>(c);
    return u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || u_charDirection(u) == U_DIR_NON_SPACING_MARK;
}

}  // namespace vorlin_text::layout::hyphenation

// Liang hyphenation patterns by language (libhyphen over Debian's hyphen-* dictionaries), the
// per-thread cache of hyphenated words, and the letter class that decides which words are tried.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vorlin_text::layout::hyphenation {

// One language's pattern set. Loaded once per process on first use and then shared read-only by
// every thread; its patterns may be missing (no dictionary on this system), in which case it finds
// no points.
class PatternSet;

// The pattern set for a flow's language: English without a tag; with one, its primary subtag (the
// text before the first "-"), lower-cased in ASCII, when it is exactly two bytes and one of the
// supported ISO 639-1 codes; otherwise none.
const PatternSet* pattern_set(std::optional<std::string_view> language);

// The set's ISO 639-1 code ("no" for Norwegian, whichever of nb, nn or no named it).
std::string_view code(const PatternSet& set);
// Whether the system has the set's patterns. Debian has none for sq, et, fi, ka, ku, la, sa, tr and
// tk: those languages hyphenate only at soft hyphens.
bool has_patterns(const PatternSet& set);
// Characters a word needs before the set hyphenates it: the least fragment before the first point
// and after the last taken together (5 for en, et, pt, sk; 3 for af, ka; 2 for el; 4 otherwise).
std::size_t min_word_chars(const PatternSet& set);

// Byte offsets inside `word` (relative to its start, ascending, each on a character boundary,
// strictly between 0 and its length) where the set allows a hyphen. `word` is a run of letters as
// written: it is hyphenated lower-cased and the points are mapped back to the written characters.
// Answers come from the calling thread's word cache, which holds at most `word_cache_capacity`
// words and is emptied whole when a new word finds it full.
using Points = std::shared_ptr<const std::vector<std::uint32_t>>;
Points word_points(const PatternSet& set, std::string_view word);

inline constexpr std::size_t word_cache_capacity = 65536;
// Words in the calling thread's cache (for tests).
std::size_t word_cache_size();

// A letter for hyphenation: the Unicode Alphabetic property, or the bidirectional class NSM.
bool is_letter(char32_t c);

}  // namespace vorlin_text::layout::hyphenation

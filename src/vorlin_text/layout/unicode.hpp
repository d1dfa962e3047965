// Unicode text algorithms the line layout relies on: bidirectional levels and reordering,
// extended grapheme clusters and the character classes that breaking and spacing test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vorlin_text::layout {

// How the paragraph embedding level is chosen.
enum class BaseDirection : std::uint8_t { Auto, LeftToRight, RightToLeft };

// Embedding levels of one paragraph: one entry per byte of its UTF-8 text.
struct BidiLevels {
    std::vector<std::uint8_t> levels;
    std::uint8_t base_level = 0;
    friend bool operator==(const BidiLevels&, const BidiLevels&) = default;
};

// The paragraph level of rules P2 and P3: the first L, R or AL outside isolates decides, left to
// right when there is none.
std::uint8_t first_strong_level(std::string_view text);

// Resolved levels of `text` taken as one paragraph (a paragraph separator inside it ends no
// paragraph: the whole text shares one paragraph level). Characters that rule X9 removes (BN and the
// embedding and override controls) take the level of the character before them, or the paragraph
// level at the start. Trailing white space and white space before tabs have the paragraph level
// (rule L1, the whole text taken as one line). Malformed UTF-8 is read as U+FFFD, one byte at a time.
BidiLevels bidi_levels(std::string_view text, BaseDirection direction = BaseDirection::Auto);

// Levels of a text of one or more paragraphs: a paragraph separator (rule P1) ends the paragraph it
// belongs to, and each paragraph takes its level from its first strong character; otherwise as
// `bidi_levels`. `base_level` is the first paragraph's.
BidiLevels paragraph_levels(std::string_view text);
// As above for decoded text: one level per character.
void paragraph_levels(std::span<const char32_t> chars, std::vector<std::uint8_t>& levels);

// Levels of a paragraph piece of a layout: nothing when every character is below U+0590 (the
// algorithm is not run) or when no level is odd; the piece is then wholly left to right.
std::optional<BidiLevels> piece_levels(std::string_view piece);

// Rule L2: the visual order, left to right, of items with the given levels, as indices into
// `levels`. From the highest level down to the lowest odd level, every maximal run of items at that
// level or higher is reversed.
std::vector<std::size_t> visual_order(std::span<const std::uint8_t> levels);

// The end of the extended grapheme cluster that starts at `start` (a character boundary below the
// text's length); the text's length when `start` is at or past it.
std::size_t grapheme_end(std::string_view text, std::size_t start);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// Characters whose cluster takes no letter spacing: scripts whose letters join.
bool is_cursive(char32_t c);

// East Asian ideographs, kana, their punctuation and full-width forms: a line may break between two
// of them and justification may widen the space after them.
bool is_cjk(char32_t c);

}  // namespace vorlin_text::layout

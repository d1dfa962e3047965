// Text editing commands on plain content with a selection: insertions, deletions by character, word
// and line, caret moves, word selection and list indentation. Pure functions: the caller stores the
// outcome, rebuilds its text value and lays it out again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vorlin_text/error.hpp"
#include "vorlin_text/layout/text_layout.hpp"

namespace vorlin_text::editing {

enum class CaretMotion : std::uint8_t {
    Left,
    Right,
    WordLeft,
    WordRight,
    LineStart,
    LineEnd,
    Up,
    Down,
    DocumentStart,
    DocumentEnd,
};

// One editing command. `text` belongs to Insert and InsertText, `motion` and `extend` to Move,
// `offset` to SelectWord.
struct TextEdit {
    enum class Kind : std::uint8_t {
        Insert,
        DeleteBackward,
        DeleteWordBackward,
        DeleteToLineStart,
        DeleteForward,
        DeleteWordForward,
        Move,
        SelectAll,
        SelectWord,
        Indent,
        Outdent,
        InsertText,
    };
    Kind kind = Kind::Insert;
    std::string text;
    CaretMotion motion = CaretMotion::Left;
    bool extend = false;
    std::size_t offset = 0;

    static TextEdit insert(std::string text) { return {Kind::Insert, std::move(text)}; }
    static TextEdit insert_text(std::string text) { return {Kind::InsertText, std::move(text)}; }
    static TextEdit of(Kind kind) { return {kind, {}}; }
    static TextEdit move(CaretMotion motion, bool extend = false) { return {Kind::Move, {}, motion, extend}; }
    static TextEdit select_word(std::size_t offset) { return {Kind::SelectWord, {}, CaretMotion::Left, false, offset}; }
};

// What a command did: the new content when it changed, the new selection, and the x that later Up
// and Down moves aim for (set only by Up and Down with a layout).
struct EditOutcome {
    std::optional<double> preferred_x;
    std::optional<std::string> text;
    std::size_t anchor = 0;
    std::size_t focus = 0;
    friend bool operator==(const EditOutcome&, const EditOutcome&) = default;
};

// The character classes of the word rules.
enum class CharClass : std::uint8_t {
    WhiteSpace,  // Unicode White_Space, line feed included
    Word,        // Alphabetic, the number categories Nd, Nl and No, ASCII letters and digits, ' _ and U+2019
    Other,       // punctuation, symbols and everything else
};
CharClass char_class(char32_t c);

// The run of characters of one class around `offset` (a character boundary, at most the length):
// the class of the character after it, else of the one before it, never crossing a line feed. Not
// the word boundaries of UAX #29: a run of white space or of punctuation is selected like a word.
std::pair<std::size_t, std::size_t> word_range_at(std::string_view content, std::size_t offset);

// Applies one command to `content` with the selection (`anchor`, `focus`). The layout is used for
// caret stops, lines and vertical moves only when its `content_len` equals the content's length;
// otherwise the command behaves as without one. InvalidOffset for an anchor, focus or SelectWord
// offset beyond the content or inside a character; ContentTooLong for a result over 65536 bytes;
// ControlCharacter for a result holding a control character other than tab and line feed.
error::TextResult<EditOutcome> apply_edit(std::string_view content, std::size_t anchor, std::size_t focus,
                                          std::optional<double> preferred_x, const TextEdit& edit,
                                          const layout::TextLayout* layout = nullptr);

}  // namespace vorlin_text::editing

// Reading JSON text: the whole-text parser and the token-level reader that decoders drive
// themselves, with the program's syntax messages and line and column positions.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_json/value.hpp"

namespace vorlin_json::reader {

using value::Value;

// Containers nested this deep are refused (the outermost counts as the first); one level less
// is read.
inline constexpr std::size_t default_nesting_limit = 128;
// The largest limit a caller may ask for (1,024 levels read, the deepest any reader needs):
// values this deep stay safe to copy, compare, write and destroy, which recurse per level.
inline constexpr std::size_t max_nesting_limit = 1025;

struct ParseOptions {
    std::size_t nesting_limit = default_nesting_limit;
    // Map reading: a repeated key keeps the position of its first member and takes the value of
    // the last. Off by default, so that decoders see every member and can refuse repeats.
    bool merge_repeated_keys = false;
};

// Where reading stopped and why. `column` counts the bytes of that line read so far, so a fault
// in the first byte of a line is column 1 and the end of an empty text is line 1 column 0.
struct ParseError {
    std::string message;
    std::size_t line = 1;
    std::size_t column = 0;
    std::size_t offset = 0;  // bytes of the whole text read so far

    // The message followed by " at line {line} column {column}".
    std::string to_string() const;

    friend bool operator==(const ParseError& a, const ParseError& b) = default;
};

template <class T>
using ParseResult = std::expected<T, ParseError>;

// Reads one value from the text: whitespace (space, tab, line feed, carriage return) may stand
// around it, anything else after it fails with "trailing characters". Never fails on any bytes
// other than with a ParseError; nesting is bounded by the options, not by the call stack.
// Each thread keeps a few kilobytes of working storage between calls, so that reading many small
// texts allocates only for the values it gives.
ParseResult<Value> parse(std::string_view text, ParseOptions options = {});

// A pull reader over one text, for decoders that must act while the text is read (refuse a key
// before its value is read, report a position of their own). Walk an object with begin_object
// then next_key until it gives nothing, reading each member's value with read_value or a nested
// begin_object / begin_array; walk an array with begin_array then next_element until it gives
// false. finish refuses anything but whitespace after the value. The first failure ends the
// reading: after an error the reader must not be used further.
// Owned by one caller on one thread; the text must outlive the reader.
class Reader {
public:
    explicit Reader(std::string_view text, ParseOptions options = {});

    // Skips whitespace and shows the next byte without taking it; nothing at the end of the text.
    // After a key it looks past the colon, so a caller can choose how to read the member's value.
    std::optional<char> peek();

    // Takes an opening brace or bracket. Anything else fails as the value reader would.
    ParseResult<void> begin_object();
    ParseResult<void> begin_array();
    // The next key of the innermost object, with its escapes resolved; nothing once the closing
    // brace is taken. The colon after the key is taken by the member's value reader.
    ParseResult<std::optional<std::string>> next_key();
    // The same without a copy: the view is good until the next call to next_key or next_key_view,
    // or the reader's end, and no longer than the text.
    ParseResult<std::optional<std::string_view>> next_key_view();
    // Whether another element follows in the innermost array; false once the closing bracket is
    // taken.
    ParseResult<bool> next_element();
    // One whole value: the top-level value, a member's value or an array element.
    ParseResult<Value> read_value();
    // Only whitespace may follow, else "trailing characters".
    ParseResult<void> finish();

    // An error of the caller's own at the place where reading stands now.
    ParseError error(std::string message) const;
    std::size_t offset() const { return pos_; }
    std::size_t depth() const { return frames_.size(); }

private:
    struct Frame {
        bool object = false;
        bool started = false;         // a member or element has been announced
        bool value_pending = false;   // announced, its value not read yet
        bool colon_taken = false;     // the colon after the pending key was taken by peek
    };

    ParseResult<void> before_value();
    ParseResult<void> open(char bracket);
    const char* at() const;
    const char* text_end() const;
    void move_to(const char* p);
    std::unexpected<ParseError> fail_at(std::size_t offset, std::string_view message) const;

    std::string_view text_;
    std::size_t pos_ = 0;
    ParseOptions options_;
    std::vector<Frame> frames_;
    bool top_read_ = false;
    std::string key_buffer_;    // a key with escapes, resolved
    std::string value_buffer_;  // a text value with escapes, resolved
};

}  // namespace vorlin_json::reader

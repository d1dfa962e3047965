// The one error type of the text model: nineteen kinds, each with a fixed English sentence.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace vorlin_text::error {

// Numbered 0 to 18; the order is fixed because callers store and compare the numbers.
enum class TextErrorKind : std::uint8_t {
    InvalidFamily = 0,
    InvalidWeight = 1,
    InvalidSize = 2,
    InvalidLineHeight = 3,
    InvalidLetterSpacing = 4,
    ContentTooLong = 5,
    ControlCharacter = 6,
    InvalidOffset = 7,
    FontUnavailable = 8,
    Shaping = 9,
    InvalidShaping = 10,
    InvalidParagraphSpacing = 11,
    InvalidMaxLines = 12,
    InvalidFlow = 13,
    InvalidFeatures = 14,
    InvalidLink = 15,
    InvalidRuns = 16,
    InvalidStyleName = 17,
    UnknownStyle = 18,
};

inline constexpr int text_error_kind_count = 19;

// The kind's own name ("InvalidRuns").
std::string_view kind_name(TextErrorKind kind);

// A text error: a kind plus, for FontUnavailable and Shaping, a text and, for UnknownStyle, a
// style id. A plain value: copy it, store it, compare it; any thread.
class TextError {
public:
    constexpr TextError(TextErrorKind kind) : kind_(kind) {}  // NOLINT: implicit on purpose, `return TextErrorKind::X;`

    static TextError font_unavailable(std::string text);
    static TextError shaping(std::string detail);
    static TextError unknown_style(std::uint64_t id);

    TextErrorKind kind() const { return kind_; }
    // The carried text of FontUnavailable and Shaping; empty for the other kinds.
    std::string_view text() const;
    // The carried id of UnknownStyle; 0 for the other kinds.
    std::uint64_t style_id() const { return id_; }

    // The sentence shown to people, unchanged ("Text style ranges must tile the content in order").
    std::string to_string() const;
    // The kind name, followed for FontUnavailable, Shaping and UnknownStyle by the carried value.
    std::string debug_string() const;

    friend bool operator==(const TextError& a, const TextError& b);
    friend bool operator==(const TextError& a, TextErrorKind b) { return a.kind_ == b; }

private:
    TextErrorKind kind_;
    std::uint64_t id_ = 0;
    std::shared_ptr<const std::string> text_;
};

template <class T>
using TextResult = std::expected<T, TextError>;

inline std::unexpected<TextError> fail(TextErrorKind kind) { return std::unexpected<TextError>(TextError(kind)); }
inline std::unexpected<TextError> fail(TextError error) { return std::unexpected<TextError>(std::move(error)); }

}  // namespace vorlin_text::error

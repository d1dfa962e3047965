// Display and diagnostic texts of the text error.
#include "vorlin_text/error.hpp"

#include <fmt/core.h>

namespace vorlin_text::error {

namespace {
constexpr std::string_view kind_names[text_error_kind_count] = {
    "InvalidFamily",
    "InvalidWeight",
    "InvalidSize",
    "InvalidLineHeight",
    "InvalidLetterSpacing",
    "ContentTooLong",
    "ControlCharacter",
    "InvalidOffset",
    "FontUnavailable",
    "Shaping",
    "InvalidShaping",
    "InvalidParagraphSpacing",
    "InvalidMaxLines",
    "InvalidFlow",
    "InvalidFeatures",
    "InvalidLink",
    "InvalidRuns",
    "InvalidStyleName",
    "UnknownStyle",
};

// Users and agents read these unchanged: no final full stop, no line break.
constexpr std::string_view sentences[text_error_kind_count] = {
    "Font family must be 1 to 128 printable characters",
    "Font weight must be from 1 to 1000",
    "Font size must be from 1 to 1000",
    "Line height must be Auto, a positive size or a positive percentage",
    "Letter spacing must be finite and at most 1000 in magnitude",
    "Text is limited to 65536 bytes",
    "Text may contain newlines and tabs but no other control characters",
    "Text offset is outside the content",
    "No installed font can render ",
    "Text shaping failed: ",
    "Text shaping returned inconsistent clusters",
    "Paragraph spacing must be from 0 to 10000",
    "Max lines must be from 1 to 100000",
    "Columns must be from 1 to 12, their gap from 0 to 10000, and a drop cap 2 to 10 lines",
    "OpenType features are at most 32 four-character tags such as tnum or ss01",
    "A link is an https:, http: or mailto: URL of at most 2048 bytes",
    "Text style ranges must tile the content in order",
    "Text style names must be 1 to 128 characters without surrounding spaces",
    "No text style has id ",
};

unsigned index_of(TextErrorKind kind) { return static_cast<unsigned>(kind); }
}  // namespace

std::string_view kind_name(TextErrorKind kind) {
    auto index = index_of(kind);
    return index < text_error_kind_count ? kind_names[index] : std::string_view("Unknown");
}

TextError TextError::font_unavailable(std::string text) {
    TextError error(TextErrorKind::FontUnavailable);
    error.text_ = std::make_shared<const std::string>(std::move(text));
    return error;
}

TextError TextError::shaping(std::string detail) {
    TextError error(TextErrorKind::Shaping);
    error.text_ = std::make_shared<const std::string>(std::move(detail));
    return error;
}

TextError TextError::unknown_style(std::uint64_t id) {
    TextError error(TextErrorKind::UnknownStyle);
    error.id_ = id;
    return error;
}

std::string_view TextError::text() const { return text_ ? std::string_view(*text_) : std::string_view(); }

std::string TextError::to_string() const {
    auto index = index_of(kind_);
    if (index >= text_error_kind_count) return "Unknown text error";
    std::string out(sentences[index]);
    if (kind_ == TextErrorKind::FontUnavailable || kind_ == TextErrorKind::Shaping) out += text();
    if (kind_ == TextErrorKind::UnknownStyle) out += fmt::format("{}", id_);
    return out;
}

std::string TextError::debug_string() const {
    switch (kind_) {
    case TextErrorKind::FontUnavailable:
    case TextErrorKind::Shaping:
        return fmt::format("{}({:?})", kind_name(kind_), text());
    case TextErrorKind::UnknownStyle:
        return fmt::format("UnknownStyle({})", id_);
    default:
        return std::string(kind_name(kind_));
    }
}

bool operator==(const TextError& a, const TextError& b) {
    return a.kind_ == b.kind_ && a.id_ == b.id_ && a.text() == b.text();
}

}  // namespace vorlin_text::error

// Display and diagnostic texts of text errors.
#include "vorlin_text/error.hpp"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace vorlin_text::error {
namespace {

TEST(TextError, EveryKindShowsItsSentence) {
    struct Case {
        TextErrorKind kind;
        std::string_view text;
    };
    constexpr Case cases[] = {
        {TextErrorKind::InvalidFamily, "Font family must be 1 to 128 printable characters"},
        {TextErrorKind::InvalidWeight, "Font weight must be from 1 to 1000"},
        {TextErrorKind::InvalidSize, "Font size must be from 1 to 1000"},
        {TextErrorKind::InvalidLineHeight, "Line height must be Auto, a positive size or a positive percentage"},
        {TextErrorKind::InvalidLetterSpacing, "Letter spacing must be finite and at most 1000 in magnitude"},
        {TextErrorKind::ContentTooLong, "Text is limited to 65536 bytes"},
        {TextErrorKind::ControlCharacter, "Text may contain newlines and tabs but no other control characters"},
        {TextErrorKind::InvalidOffset, "Text offset is outside the content"},
        {TextErrorKind::FontUnavailable, "No installed font can render "},
        {TextErrorKind::Shaping, "Text shaping failed: "},
        {TextErrorKind::InvalidShaping, "Text shaping returned inconsistent clusters"},
        {TextErrorKind::InvalidParagraphSpacing, "Paragraph spacing must be from 0 to 10000"},
        {TextErrorKind::InvalidMaxLines, "Max lines must be from 1 to 100000"},
        {TextErrorKind::InvalidFlow,
         "Columns must be from 1 to 12, their gap from 0 to 10000, and a drop cap 2 to 10 lines"},
        {TextErrorKind::InvalidFeatures, "OpenType features are at most 32 four-character tags such as tnum or ss01"},
        {TextErrorKind::InvalidLink, "A link is an https:, http: or mailto: URL of at most 2048 bytes"},
        {TextErrorKind::InvalidRuns, "Text style ranges must tile the content in order"},
        {TextErrorKind::InvalidStyleName, "Text style names must be 1 to 128 characters without surrounding spaces"},
        {TextErrorKind::UnknownStyle, "No text style has id 0"},
    };
    static_assert(std::size(cases) == text_error_kind_count);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(kind_name(c.kind));
        EXPECT_EQ(static_cast<std::size_t>(c.kind), i);
        EXPECT_EQ(TextError(c.kind).to_string(), c.text);
    }
}

TEST(TextError, CarriedValuesFollowTheSentence) {
    EXPECT_EQ(TextError::unknown_style(42).to_string(), "No text style has id 42");
    EXPECT_EQ(TextError::unknown_style(std::numeric_limits<std::uint64_t>::max()).to_string(),
              "No text style has id 18446744073709551615");
    EXPECT_EQ(TextError::shaping("unknown face").to_string(), "Text shaping failed: unknown face");
    EXPECT_EQ(TextError::shaping("").to_string(), "Text shaping failed: ");
    // Carried texts go in as they are: no quoting, no escaping.
    EXPECT_EQ(TextError::font_unavailable("\"x\"\n").to_string(), "No installed font can render \"x\"\n");
}

TEST(TextError, DiagnosticFormNamesTheKindAndCarriedValue) {
    EXPECT_EQ(TextError(TextErrorKind::InvalidRuns).debug_string(), "InvalidRuns");
    EXPECT_EQ(TextError::unknown_style(7).debug_string(), "UnknownStyle(7)");
    EXPECT_EQ(TextError::shaping("bad \"face\"").debug_string(), R"(Shaping("bad \"face\""))");
}

TEST(TextError, EqualityComparesCarriedValues) {
    EXPECT_EQ(TextError::unknown_style(3), TextErrorKind::UnknownStyle);
    EXPECT_EQ(TextError::unknown_style(3), TextError::unknown_style(3));
    EXPECT_NE(TextError::unknown_style(3), TextError::unknown_style(4));
    EXPECT_NE(TextError::shaping("a"), TextError::shaping("b"));
    EXPECT_NE(TextError(TextErrorKind::InvalidSize), TextError(TextErrorKind::InvalidWeight));
}

}  // namespace
}  // namespace vorlin_text::error

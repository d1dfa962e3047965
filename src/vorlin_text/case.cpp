// Case transformation of shown characters through the platform's Unicode tables (ICU).
#include "vorlin_text/case.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace vorlin_text::case_ {

namespace {

// The full (not simple) mapping, kept only when it is one character: U+00DF upper-cases to "SS" and
// U+0130 lower-cases to two characters, and both then stay as they are.
char32_t single_char_mapping(char32_t ch, bool upper) {
    UChar source[2];
    int32_t source_length = 0;
    UBool error = false;
    U16_APPEND(source, source_length, 2, static_cast<UChar32>(ch), error);
    if (error) return ch;
    UChar mapped[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = upper ? u_strToUpper(mapped, 8, source, source_length, "", &status)
                                 : u_strToLower(mapped, 8, source, source_length, "", &status);
    if (U_FAILURE(status) || length <= 0 || length > 8) return ch;
    int32_t at = 0;
    UChar32 first = 0;
    U16_NEXT(mapped, at, length, first);
    if (at != length) return ch;  // more than one character
    return static_cast<char32_t>(first);
}

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_number(char32_t c) {
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

}  // namespace

char32_t transform_char(char32_t ch, std::optional<char32_t> previous, TextCase text_case) {
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return ch;
    switch (text_case) {
    case TextCase::Original:
        return ch;
    case TextCase::Upper:
        return single_char_mapping(ch, true);
    case TextCase::Lower:
        return single_char_mapping(ch, false);
    case TextCase::Title: {
        if (!is_alphabetic(ch)) return ch;
        if (previous) {
            const char32_t p = *previous;
            if (p == U'\'' || p == U'\u2019') return ch;
            if (p <= 0x10FFFF && (is_alphabetic(p) || is_number(p))) return ch;
        }
        return single_char_mapping(ch, true);
    }
    }
    return ch;
}

}  // namespace vorlin_text::case_

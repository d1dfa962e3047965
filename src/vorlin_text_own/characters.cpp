// The fixed character tables of face choice.
#include "vorlin_text_own/characters.hpp"

#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

namespace vorlin_text_own::characters {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

template <std::size_t N>
bool in_ranges(const Range (&ranges)[N], char32_t c) {
    for (const auto& r : ranges) {
        if (c >= r.first && c <= r.last) return true;
    }
    return false;
}

constexpr Range combining_marks[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0900, 0x0903},
    {0x093A, 0x094F}, {0x0951, 0x0957}, {0x0962, 0x0963}, {0x0981, 0x0983}, {0x09BC, 0x09D7},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF}, {0xFE20, 0xFE2F},
};
static_assert(std::size(combining_marks) == 24);

constexpr Range emoji[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F}, {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF},
};

constexpr Range arabic[] = {{0x0600, 0x06FF}, {0x0750, 0x077F}, {0x08A0, 0x08FF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}};
constexpr Range hebrew[] = {{0x0590, 0x05FF}, {0xFB1D, 0xFB4F}};
constexpr Range devanagari[] = {{0x0900, 0x097F}, {0xA8E0, 0xA8FF}};
constexpr Range bengali[] = {{0x0980, 0x09FF}};
constexpr Range tamil[] = {{0x0B80, 0x0BFF}};
constexpr Range thai[] = {{0x0E00, 0x0E7F}};
constexpr Range kana[] = {{0x3040, 0x30FF}, {0x31F0, 0x31FF}};
constexpr Range han[] = {{0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0x20000, 0x3FFFF}};
constexpr Range hangul[] = {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xAC00, 0xD7AF}};
constexpr Range symbols[] = {{0x2190, 0x2BFF}};

constexpr std::string_view emoji_list[] = {"Apple Color Emoji", "Noto Color Emoji"};
constexpr std::string_view arabic_list[] = {"Geeza Pro", "Noto Naskh Arabic", "Noto Sans Arabic"};
constexpr std::string_view hebrew_serif[] = {"Times New Roman", "Noto Serif Hebrew", "Noto Sans Hebrew"};
constexpr std::string_view hebrew_other[] = {"Lucida Grande", "Noto Sans Hebrew"};
constexpr std::string_view devanagari_serif[] = {"ITF Devanagari", "Kohinoor Devanagari", "Noto Serif Devanagari",
                                                 "Noto Sans Devanagari"};
constexpr std::string_view devanagari_other[] = {"Kohinoor Devanagari", "Noto Sans Devanagari"};
constexpr std::string_view bengali_list[] = {"Kohinoor Bangla", "Noto Sans Bengali"};
constexpr std::string_view tamil_list[] = {"Tamil Sangam MN", "Noto Sans Tamil"};
constexpr std::string_view thai_list[] = {"Thonburi", "Noto Sans Thai"};
constexpr std::string_view kana_serif[] = {"Songti SC", "Hiragino Mincho ProN", "Noto Serif JP", "Noto Sans JP"};
constexpr std::string_view kana_other[] = {"Hiragino Sans", "Noto Sans JP"};
constexpr std::string_view han_serif[] = {"Songti SC", "Noto Serif SC", "Noto Sans SC"};
constexpr std::string_view han_other[] = {"PingFang SC", "Noto Sans SC"};
constexpr std::string_view hangul_serif[] = {"AppleMyungjo", "Noto Serif KR", "Noto Sans KR"};
constexpr std::string_view hangul_other[] = {"Apple SD Gothic Neo", "Noto Sans KR"};
constexpr std::string_view symbols_serif[] = {"Times New Roman", "Songti SC", "Zapf Dingbats", "Apple Symbols",
                                              "Noto Sans Symbols 2"};
constexpr std::string_view symbols_other[] = {"Hiragino Sans", "Apple Symbols", "Noto Sans Symbols 2"};

constexpr std::string_view serif_families[] = {
    "Georgia", "Times",   "Times New Roman", "Baskerville",     "Hoefler Text",   "Palatino",
    "Didot",   "Big Caslon", "Cochin",       "Charter",         "New York",       "Iowan Old Style",
    "Superclarendon", "Bodoni 72", "Bodoni 72 Oldstyle", "Athelas",
};
static_assert(std::size(serif_families) == 16);

}  // namespace

// The marks below U+0A00, where most scripts that have them lie, as a bitmap from U+0300 built
// from the table: one look-up instead of a search.
constexpr char32_t mark_bitmap_start = 0x0300;
constexpr char32_t mark_bitmap_end = 0x0A00;
constexpr auto mark_bitmap = [] {
    std::array<std::uint64_t, (mark_bitmap_end - mark_bitmap_start) / 64> bits{};
    for (const Range& r : combining_marks) {
        for (char32_t c = r.first; c <= r.last && c < mark_bitmap_end; ++c) {
            bits[(c - mark_bitmap_start) / 64] |= std::uint64_t{1} << ((c - mark_bitmap_start) % 64);
        }
    }
    return bits;
}();

bool is_combining_mark(char32_t c) {
    if (c < 0x0300 || c > 0xFE2F) return false;
    if (c < mark_bitmap_end) {
        return (mark_bitmap[(c - mark_bitmap_start) / 64] >> ((c - mark_bitmap_start) % 64)) & 1;
    }
    // The ranges are sorted and apart: the last range starting at or before c decides.
    const auto* after = std::upper_bound(std::begin(combining_marks), std::end(combining_marks), c,
                                         [](char32_t v, const Range& r) { return v < r.first; });
    return after != std::begin(combining_marks) && c <= (after - 1)->last;
}

bool is_invisible(char32_t c) {
    if (c < 0x00AD) return false;
    return c == 0x00AD || (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF ||
           (c >= 0xFE00 && c <= 0xFE0F);
}

bool is_emoji(char32_t c) { return c >= 0x231A && in_ranges(emoji, c); }

ScriptClass script_class(char32_t c) {
    if (is_emoji(c)) return ScriptClass::Emoji;
    if (in_ranges(arabic, c)) return ScriptClass::Arabic;
    if (in_ranges(hebrew, c)) return ScriptClass::Hebrew;
    if (in_ranges(devanagari, c)) return ScriptClass::Devanagari;
    if (in_ranges(bengali, c)) return ScriptClass::Bengali;
    if (in_ranges(tamil, c)) return ScriptClass::Tamil;
    if (in_ranges(thai, c)) return ScriptClass::Thai;
    if (in_ranges(kana, c)) return ScriptClass::Kana;
    if (in_ranges(han, c)) return ScriptClass::Han;
    if (in_ranges(hangul, c)) return ScriptClass::Hangul;
    if (in_ranges(symbols, c)) return ScriptClass::Symbols;
    return ScriptClass::Other;
}

std::span<const std::string_view> fallback_families(ScriptClass script, bool serif) {
    switch (script) {
    case ScriptClass::Emoji: return emoji_list;
    case ScriptClass::Arabic: return arabic_list;
    case ScriptClass::Hebrew: return serif ? std::span<const std::string_view>(hebrew_serif) : std::span<const std::string_view>(hebrew_other);
    case ScriptClass::Devanagari: return serif ? std::span<const std::string_view>(devanagari_serif) : std::span<const std::string_view>(devanagari_other);
    case ScriptClass::Bengali: return bengali_list;
    case ScriptClass::Tamil: return tamil_list;
    case ScriptClass::Thai: return thai_list;
    case ScriptClass::Kana: return serif ? std::span<const std::string_view>(kana_serif) : std::span<const std::string_view>(kana_other);
    case ScriptClass::Han: return serif ? std::span<const std::string_view>(han_serif) : std::span<const std::string_view>(han_other);
    case ScriptClass::Hangul: return serif ? std::span<const std::string_view>(hangul_serif) : std::span<const std::string_view>(hangul_other);
    case ScriptClass::Symbols: return serif ? std::span<const std::string_view>(symbols_serif) : std::span<const std::string_view>(symbols_other);
    case ScriptClass::Other: break;
    }
    return {};
}

std::span<const std::string_view> emoji_families() { return emoji_list; }

bool is_serif_family(std::string_view family) {
    for (auto name : serif_families) {
        if (equal_ignoring_ascii_case(name, family)) return true;
    }
    return false;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string unicode_lower(std::string_view text) {
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    if (ascii) return ascii_lower(text);
    UErrorCode status = U_ZERO_ERROR;
    std::vector<UChar> wide(text.size() + 1);
    int32_t wide_len = 0;
    u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wide_len, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return ascii_lower(text);
    // Full lowercasing can lengthen a text (U+0130 becomes two units): size for the worst case.
    std::vector<UChar> lowered(static_cast<std::size_t>(wide_len) * 3 + 1);
    status = U_ZERO_ERROR;
    int32_t lowered_len = u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()), wide.data(), wide_len,
                                       "", &status);
    if (U_FAILURE(status)) return ascii_lower(text);
    std::string out(static_cast<std::size_t>(lowered_len) * 3 + 1, '\0');
    int32_t out_len = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_len, lowered.data(), lowered_len, &status);
    if (U_FAILURE(status)) return ascii_lower(text);
    out.resize(static_cast<std::size_t>(out_len));
    return out;
}

}  // namespace vorlin_text_own::characters

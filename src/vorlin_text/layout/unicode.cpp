// Unicode text algorithms: bidirectional classes and levels from FriBidi, the one engine of the
// line layout and the shaper (ICU's differ from Unicode's conformance data), graphemes and
// character properties from ICU.
#include "vorlin_text/layout/unicode.hpp"

#include <fribidi/fribidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <memory>

#include "vorlin_text/detail/characters.hpp"

namespace vorlin_text::layout {

namespace utf8 = vorlin_foundation::utf8;

namespace {

// A UTF-16 copy of UTF-8 text with, for every UTF-16 unit, the byte offset of its character.
struct Utf16Text {
    std::vector<UChar> units;
    std::vector<std::size_t> byte_of_unit;
};

Utf16Text to_utf16(std::string_view text) {
    Utf16Text out;
    out.units.reserve(text.size());
    out.byte_of_unit.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        const char32_t c = utf8::next_or_replacement(text, at, utf8::Replacement::each_byte);
        if (c >= 0x10000) {
            out.units.push_back(static_cast<UChar>(0xD800 + ((c - 0x10000) >> 10)));
            out.units.push_back(static_cast<UChar>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            out.byte_of_unit.push_back(start);
            out.byte_of_unit.push_back(start);
        } else {
            out.units.push_back(static_cast<UChar>(c));
            out.byte_of_unit.push_back(start);
        }
    }
    return out;
}

struct BreakCloser {
    void operator()(UBreakIterator* it) const { ubrk_close(it); }
};

}  // namespace

namespace {

// Bidirectional types as the resolution of weak types below sees them.
enum class Weak : std::uint8_t { Strong, Arabic, European, ArabicNumber, Separator, Terminator, Common, Neutral, Mark };

// Working lists of the level functions, kept by each thread.
struct BidiScratch {
    std::vector<FriBidiChar> chars;
    std::vector<std::size_t> starts;  // byte offset of each character, then the text's length
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiBracketType> brackets;
    std::vector<FriBidiLevel> levels;
    std::vector<Weak> weak;
    std::vector<std::uint8_t> char_levels;  // per character
};

BidiScratch& bidi_scratch() {
    thread_local BidiScratch scratch;
    return scratch;
}

void classify_types(BidiScratch& scratch) {
    scratch.types.resize(scratch.chars.size());
    fribidi_get_bidi_types(scratch.chars.data(), static_cast<FriBidiStrIndex>(scratch.chars.size()),
                           scratch.types.data());
}

// Fills the characters of `text` (malformed bytes read as U+FFFD, one byte at a time), where each
// starts, and their bidirectional types.
void classify(std::string_view text, BidiScratch& scratch) {
    std::vector<FriBidiChar>& chars = scratch.chars;
    std::vector<std::size_t>& starts = scratch.starts;
    chars.clear();
    starts.clear();
    chars.reserve(text.size());
    starts.reserve(text.size() + 1);
    for (std::size_t at = 0; at < text.size();) {
        starts.push_back(at);
        chars.push_back(utf8::next_or_replacement(text, at, utf8::Replacement::each_byte));
    }
    starts.push_back(text.size());
    classify_types(scratch);
}

// The per-character levels of the scratch spread over the bytes of each character.
void spread_over_bytes(const BidiScratch& scratch, std::vector<std::uint8_t>& levels) {
    for (std::size_t i = 0; i + 1 < scratch.starts.size(); ++i) {
        std::fill(levels.begin() + static_cast<std::ptrdiff_t>(scratch.starts[i]),
                  levels.begin() + static_cast<std::ptrdiff_t>(scratch.starts[i + 1]), scratch.char_levels[i]);
    }
}

// Rules P2 and P3 over types: the first L, R or AL outside isolates decides, left to right when
// there is none; a paragraph separator closes every isolate (rule X8) and the search goes on.
std::uint8_t first_strong(std::span<const FriBidiCharType> types) {
    std::size_t isolate_depth = 0;
    for (const FriBidiCharType t : types) {
        switch (t) {
            case FRIBIDI_TYPE_LRI:
            case FRIBIDI_TYPE_RLI:
            case FRIBIDI_TYPE_FSI: ++isolate_depth; break;
            case FRIBIDI_TYPE_PDI:
                if (isolate_depth > 0) --isolate_depth;
                break;
            case FRIBIDI_TYPE_LTR:
                if (isolate_depth == 0) return 0;
                break;
            case FRIBIDI_TYPE_RTL:
            case FRIBIDI_TYPE_AL:
                if (isolate_depth == 0) return 1;
                break;
            case FRIBIDI_TYPE_BS: isolate_depth = 0; break;
            default: break;
        }
    }
    return 0;
}

// True when every type is right to left or neutral in the algorithm's sense: no left-to-right
// letter, no number and no explicit embedding, override or isolate. At paragraph level 1 such
// text resolves to level 1 throughout: weak types and brackets then settle to R or stay neutral,
// and neutrals between R and the R of the paragraph's edges become R (rules W1-W7, N0-N2, L1).
bool only_right_to_left_or_neutral(std::span<const FriBidiCharType> types) {
    for (const FriBidiCharType t : types) {
        switch (t) {
            case FRIBIDI_TYPE_RTL:
            case FRIBIDI_TYPE_AL:
            case FRIBIDI_TYPE_ES:
            case FRIBIDI_TYPE_ET:
            case FRIBIDI_TYPE_CS:
            case FRIBIDI_TYPE_NSM:
            case FRIBIDI_TYPE_BN:
            case FRIBIDI_TYPE_BS:
            case FRIBIDI_TYPE_SS:
            case FRIBIDI_TYPE_WS:
            case FRIBIDI_TYPE_ON:
                break;
            default:
                return false;
        }
    }
    return true;
}

// Which characters of a paragraph of level 1 are numbers, when the paragraph holds nothing but
// right-to-left letters, numbers and neutrals: no left-to-right letter, no explicit embedding,
// override or isolate and no paragraph separator (nor, beside numbers, a non-spacing mark or
// boundary neutral). Every neutral, bracket and separator that stays one resolves to R there
// (numbers count as R beside them), so only the numbers rise to level 2 (rules W2-W6, N0-N2, I2).
// False, with `weak` unspecified, for any other paragraph.
bool numbers_in_right_to_left(std::span<const FriBidiCharType> types, std::vector<Weak>& weak) {
    weak.resize(types.size());
    bool numbers = false;
    bool marks = false;
    for (std::size_t i = 0; i < types.size(); ++i) {
        Weak type = Weak::Neutral;
        switch (types[i]) {
            case FRIBIDI_TYPE_RTL: type = Weak::Strong; break;
            case FRIBIDI_TYPE_AL: type = Weak::Arabic; break;
            case FRIBIDI_TYPE_EN: type = Weak::European; break;
            case FRIBIDI_TYPE_AN: type = Weak::ArabicNumber; break;
            case FRIBIDI_TYPE_ES: type = Weak::Separator; break;
            case FRIBIDI_TYPE_ET: type = Weak::Terminator; break;
            case FRIBIDI_TYPE_CS: type = Weak::Common; break;
            case FRIBIDI_TYPE_SS:
            case FRIBIDI_TYPE_WS:
            case FRIBIDI_TYPE_ON: type = Weak::Neutral; break;
            case FRIBIDI_TYPE_NSM:
            case FRIBIDI_TYPE_BN: type = Weak::Mark; break;
            default: return false;
        }
        numbers = numbers || type == Weak::European || type == Weak::ArabicNumber;
        marks = marks || type == Weak::Mark;
        weak[i] = type;
    }
    if (numbers && marks) return false;
    const std::size_t n = weak.size();
    // W2, W3: a European number after an Arabic letter (the paragraph's start counts as R) is an
    // Arabic number; Arabic letters count as R from here on.
    bool after_arabic = false;
    for (Weak& type : weak) {
        if (type == Weak::Strong) after_arabic = false;
        if (type == Weak::Arabic) {
            after_arabic = true;
            type = Weak::Strong;
        }
        if (type == Weak::European && after_arabic) type = Weak::ArabicNumber;
    }
    // W4: one separator between two European numbers, or one common separator between two numbers
    // of one kind, takes their kind.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const Weak before = weak[i - 1];
        if (before != weak[i + 1]) continue;
        if ((weak[i] == Weak::Separator && before == Weak::European) ||
            (weak[i] == Weak::Common && (before == Weak::European || before == Weak::ArabicNumber))) {
            weak[i] = before;
        }
    }
    // W5: terminators next to a European number become European numbers.
    for (std::size_t i = 0; i < n;) {
        if (weak[i] != Weak::Terminator) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && weak[end] == Weak::Terminator) ++end;
        if ((i > 0 && weak[i - 1] == Weak::European) || (end < n && weak[end] == Weak::European)) {
            for (std::size_t k = i; k < end; ++k) weak[k] = Weak::European;
        }
        i = end;
    }
    // W6 leaves the other separators and terminators neutral.
    return true;
}

// Resolves characters [first, end) of the classified text as one paragraph of level `base_level`
// into their entries of the scratch's per-character levels. True, with the entries left as they
// were, when every level is the paragraph level.
bool resolve_paragraph(BidiScratch& scratch, std::size_t first, std::size_t end, std::uint8_t base_level) {
    const std::size_t count = end - first;
    const std::span<const FriBidiCharType> types(scratch.types.data() + first, count);
    const std::span<std::uint8_t> out(scratch.char_levels.data() + first, count);
    if (base_level == 1) {
        if (only_right_to_left_or_neutral(types)) return true;
        if (numbers_in_right_to_left(types, scratch.weak)) {
            for (std::size_t i = 0; i < count; ++i) {
                const Weak w = scratch.weak[i];
                out[i] = w == Weak::European || w == Weak::ArabicNumber ? 2 : 1;
            }
            return false;
        }
    }

    scratch.brackets.resize(count);
    scratch.levels.resize(count);
    const FriBidiChar* chars = scratch.chars.data() + first;
    const auto length = static_cast<FriBidiStrIndex>(count);
    fribidi_get_bracket_types(chars, length, types.data(), scratch.brackets.data());
    // The paragraph level is passed explicitly, so a separator inside the range only closes the
    // embedding scopes (rule X8) and the range stays one paragraph.
    FriBidiParType base = base_level == 1 ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    if (fribidi_get_par_embedding_levels_ex(types.data(), scratch.brackets.data(), length, &base,
                                            scratch.levels.data()) == 0) {
        // Fails only when memory runs out; the text is then shown in its logical order.
        return true;
    }
    std::uint8_t previous = base_level;
    for (std::size_t i = 0; i < count; ++i) {
        const FriBidiCharType t = types[i];
        const bool removed = t == FRIBIDI_TYPE_BN || t == FRIBIDI_TYPE_LRE || t == FRIBIDI_TYPE_RLE ||
                             t == FRIBIDI_TYPE_LRO || t == FRIBIDI_TYPE_RLO || t == FRIBIDI_TYPE_PDF;
        out[i] = removed ? previous : static_cast<std::uint8_t>(scratch.levels[i]);
        previous = out[i];
    }
    return false;
}

// Resolves every paragraph of the classified text (rule P1) into the per-character levels; the
// first paragraph's level.
std::uint8_t resolve_paragraphs(BidiScratch& scratch) {
    const std::size_t count = scratch.chars.size();
    scratch.char_levels.resize(count);
    std::uint8_t first_level = 0;
    for (std::size_t first = 0; first < count;) {
        std::size_t end = first;
        while (end < count && scratch.types[end] != FRIBIDI_TYPE_BS) ++end;
        if (end < count) ++end;  // the separator belongs to the paragraph it ends
        const std::uint8_t base_level =
            first_strong(std::span<const FriBidiCharType>(scratch.types.data() + first, end - first));
        if (first == 0) first_level = base_level;
        if (resolve_paragraph(scratch, first, end, base_level)) {
            std::fill(scratch.char_levels.begin() + static_cast<std::ptrdiff_t>(first),
                      scratch.char_levels.begin() + static_cast<std::ptrdiff_t>(end), base_level);
        }
        first = end;
    }
    return first_level;
}

}  // namespace

std::uint8_t first_strong_level(std::string_view text) {
    BidiScratch& scratch = bidi_scratch();
    classify(text, scratch);
    return first_strong(scratch.types);
}

BidiLevels bidi_levels(std::string_view text, BaseDirection direction) {
    BidiLevels out;
    BidiScratch& scratch = bidi_scratch();
    classify(text, scratch);
    out.base_level = direction == BaseDirection::Auto          ? first_strong(scratch.types)
                     : direction == BaseDirection::RightToLeft ? 1
                                                               : 0;
    scratch.char_levels.resize(scratch.chars.size());
    if (resolve_paragraph(scratch, 0, scratch.chars.size(), out.base_level)) {
        out.levels.assign(text.size(), out.base_level);
    } else {
        out.levels.resize(text.size());
        spread_over_bytes(scratch, out.levels);
    }
    return out;
}

BidiLevels paragraph_levels(std::string_view text) {
    BidiLevels out;
    BidiScratch& scratch = bidi_scratch();
    classify(text, scratch);
    out.base_level = resolve_paragraphs(scratch);
    out.levels.resize(text.size());
    spread_over_bytes(scratch, out.levels);
    return out;
}

void paragraph_levels(std::span<const char32_t> chars, std::vector<std::uint8_t>& levels) {
    BidiScratch& scratch = bidi_scratch();
    scratch.chars.assign(chars.begin(), chars.end());
    classify_types(scratch);
    resolve_paragraphs(scratch);
    levels.assign(scratch.char_levels.begin(), scratch.char_levels.end());
}

std::optional<BidiLevels> piece_levels(std::string_view piece) {
    // A character at or above U+0590 starts with a lead byte above 0xD6, or with 0xD6 followed by
    // 0x90 or more: a scan of the bytes decides without decoding.
    bool reaches_hebrew = false;
    for (std::size_t i = 0; i < piece.size() && !reaches_hebrew; ++i) {
        const auto byte = static_cast<unsigned char>(piece[i]);
        reaches_hebrew = byte > 0xD6 && (byte & 0xC0) != 0x80;
        if (byte == 0xD6 && i + 1 < piece.size()) reaches_hebrew = static_cast<unsigned char>(piece[i + 1]) >= 0x90;
    }
    if (!reaches_hebrew) return std::nullopt;
    BidiLevels levels = bidi_levels(piece, BaseDirection::Auto);
    const bool any_odd =
        std::any_of(levels.levels.begin(), levels.levels.end(), [](std::uint8_t l) { return (l & 1) != 0; });
    if (!any_odd) return std::nullopt;
    return levels;
}

std::vector<std::size_t> visual_order(std::span<const std::uint8_t> levels) {
    std::vector<std::size_t> order(levels.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (levels.empty()) return order;
    std::uint8_t highest = 0;
    std::uint8_t lowest_odd = 255;
    for (const std::uint8_t level : levels) {
        highest = std::max(highest, level);
        if ((level & 1) != 0) lowest_odd = std::min(lowest_odd, level);
    }
    if (lowest_odd == 255) return order;
    // `order` holds item indices; the level of a position is the level of the item now there.
    for (int level = highest; level >= lowest_odd; --level) {
        std::size_t i = 0;
        while (i < order.size()) {
            if (levels[order[i]] < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < order.size() && levels[order[j]] >= level) ++j;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
    return order;
}

std::size_t grapheme_end(std::string_view text, std::size_t start) {
    if (start >= text.size()) return text.size();
    const std::string_view rest = text.substr(start);
    const Utf16Text utf16 = to_utf16(rest);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBreakIterator, BreakCloser> it(ubrk_open(UBRK_CHARACTER, "", utf16.units.data(),
                                                              static_cast<std::int32_t>(utf16.units.size()),
                                                              &status));
    if (U_FAILURE(status)) {
        // One character: the smallest cluster there is.
        std::size_t at = 0;
        utf8::next_scalar(rest, at);
        return start + at;
    }
    const std::int32_t next = ubrk_following(it.get(), 0);
    if (next == UBRK_DONE || static_cast<std::size_t>(next) >= utf16.units.size()) return text.size();
    return start + utf16.byte_of_unit[static_cast<std::size_t>(next)];
}

bool is_white_space(char32_t c) { return utf8::is_white_space(c); }

bool is_cursive(char32_t c) {
    if (c < 0x0600) return false;
    struct Range {
        char32_t first;
        char32_t last;
    };
    static constexpr Range ranges[] = {
        {0x0600, 0x06FF}, {0x0700, 0x074F}, {0x0750, 0x077F}, {0x07C0, 0x07FF}, {0x0840, 0x085F},
        {0x0860, 0x086F}, {0x0870, 0x08FF}, {0x0900, 0x0A7F}, {0x1800, 0x18AF}, {0xA8E0, 0xA8FF},
        {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}, {0x10D00, 0x10D3F}, {0x1EE00, 0x1EEFF},
    };
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [c](const Range& r) { return c >= r.first && c <= r.last; });
}

bool is_cjk(char32_t c) {
    if (c < 0x2E80) return false;
    return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F);
}

}  // namespace vorlin_text::layout

// Unicode text algorithms of the line layout: bidirectional levels from FriBidi (ICU's differ from
// Unicode's conformance data), graphemes and character properties from ICU.
#include "vorlin_text/layout/unicode.hpp"

#include <fribidi/fribidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <memory>

#include "vorlin_text/detail/utf8.hpp"

namespace vorlin_text::layout {

namespace {

constexpr char32_t replacement_char = 0xFFFD;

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
        const char32_t c = detail::decode_utf8(text, at).value_or(replacement_char);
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

std::uint8_t first_strong_level(std::string_view text) {
    std::size_t isolate_depth = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const char32_t c = detail::decode_utf8(text, at).value_or(replacement_char);
        switch (u_charDirection(static_cast<UChar32>(c))) {
            case U_LEFT_TO_RIGHT_ISOLATE:
            case U_RIGHT_TO_LEFT_ISOLATE:
            case U_FIRST_STRONG_ISOLATE:
                ++isolate_depth;
                break;
            case U_POP_DIRECTIONAL_ISOLATE:
                if (isolate_depth > 0) --isolate_depth;
                break;
            case U_LEFT_TO_RIGHT:
                if (isolate_depth == 0) return 0;
                break;
            case U_RIGHT_TO_LEFT:
            case U_RIGHT_TO_LEFT_ARABIC:
                if (isolate_depth == 0) return 1;
                break;
            case U_BLOCK_SEPARATOR:
                // A paragraph separator closes every isolate (rule X8): the search goes on outside.
                isolate_depth = 0;
                break;
            default:
                break;
        }
    }
    return 0;
}

namespace {

// Working lists of `bidi_levels`, kept by each thread.
struct BidiScratch {
    std::vector<FriBidiChar> chars;
    std::vector<std::size_t> starts;
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiBracketType> brackets;
    std::vector<FriBidiLevel> levels;
};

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

}  // namespace

BidiLevels bidi_levels(std::string_view text, BaseDirection direction) {
    BidiLevels out;
    out.base_level = direction == BaseDirection::Auto          ? first_strong_level(text)
                     : direction == BaseDirection::RightToLeft ? 1
                                                               : 0;
    out.levels.assign(text.size(), out.base_level);
    if (text.empty()) return out;

    thread_local BidiScratch scratch;
    std::vector<FriBidiChar>& chars = scratch.chars;
    std::vector<std::size_t>& starts = scratch.starts;
    chars.clear();
    starts.clear();
    chars.reserve(text.size());
    starts.reserve(text.size() + 1);
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t at = 0; at < text.size();) {
        starts.push_back(at);
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            chars.push_back(lead);
            ++at;
        } else if (lead >= 0xC2 && lead <= 0xDF && at + 1 < text.size() && (bytes[at + 1] & 0xC0) == 0x80) {
            // A two-byte sequence, decoded in place.
            chars.push_back(static_cast<FriBidiChar>(((lead & 0x1F) << 6) | (bytes[at + 1] & 0x3F)));
            at += 2;
        } else {
            chars.push_back(detail::decode_utf8(text, at).value_or(replacement_char));
        }
    }
    starts.push_back(text.size());
    const auto count = static_cast<FriBidiStrIndex>(chars.size());
    std::vector<FriBidiCharType>& types = scratch.types;
    types.resize(chars.size());
    fribidi_get_bidi_types(chars.data(), count, types.data());
    // Every level is the paragraph level 1, as filled in above.
    if (out.base_level == 1 && only_right_to_left_or_neutral(types)) return out;

    std::vector<FriBidiBracketType>& brackets = scratch.brackets;
    std::vector<FriBidiLevel>& levels = scratch.levels;
    brackets.resize(chars.size());
    levels.resize(chars.size());
    fribidi_get_bracket_types(chars.data(), count, types.data(), brackets.data());
    // The paragraph level is passed explicitly, so a separator inside the text only closes the
    // embedding scopes (rule X8) and the text stays one paragraph.
    FriBidiParType base = out.base_level == 1 ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), count, &base, levels.data()) == 0) {
        // Fails only when memory runs out; the text is then shown in its logical order.
        return out;
    }

    std::uint8_t previous = out.base_level;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const FriBidiCharType t = types[i];
        const bool removed = t == FRIBIDI_TYPE_BN || t == FRIBIDI_TYPE_LRE || t == FRIBIDI_TYPE_RLE ||
                             t == FRIBIDI_TYPE_LRO || t == FRIBIDI_TYPE_RLO || t == FRIBIDI_TYPE_PDF;
        const std::uint8_t level = removed ? previous : static_cast<std::uint8_t>(levels[i]);
        std::fill(out.levels.begin() + static_cast<std::ptrdiff_t>(starts[i]),
                  out.levels.begin() + static_cast<std::ptrdiff_t>(starts[i + 1]), level);
        previous = level;
    }
    return out;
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
        detail::decode_utf8(rest, at);
        return start + at;
    }
    const std::int32_t next = ubrk_following(it.get(), 0);
    if (next == UBRK_DONE || static_cast<std::size_t>(next) >= utf16.units.size()) return text.size();
    return start + utf16.byte_of_unit[static_cast<std::size_t>(next)];
}

bool is_white_space(char32_t c) { return detail::is_white_space(c); }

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

// Run itemisation: direction of every byte, face of every character, runs and emoji faces.
#include "vorlin_text_own/itemise.hpp"

#include <harfbuzz/hb.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>

#include "vorlin_text_own/characters.hpp"
#include "vorlin_text_own/picture.hpp"

namespace vorlin_text_own::itemise {

namespace {

struct Char {
    std::size_t start = 0;
    std::size_t end = 0;
    hb_codepoint_t value = 0xFFFD;  // a scalar value, in the shaper's type for batch look-ups
};

void decode(std::string_view text, std::vector<Char>& out) {
    out.clear();
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            out.push_back({at, at + 1, byte});
            ++at;
            continue;
        }
        // Two-byte sequences (Latin supplements, Greek, Cyrillic, Hebrew, Arabic) decoded here.
        if (byte >= 0xC2 && byte <= 0xDF && at + 1 < text.size() &&
            (static_cast<unsigned char>(text[at + 1]) & 0xC0) == 0x80) {
            const auto value = static_cast<hb_codepoint_t>(((byte & 0x1F) << 6) | (text[at + 1] & 0x3F));
            out.push_back({at, at + 2, value});
            at += 2;
            continue;
        }
        Char c;
        c.start = at;
        c.value = characters::decode_utf8(text, at).value_or(0xFFFD);
        c.end = at;
        out.push_back(c);
    }
}

bool all_ascii(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    }
    return true;
}

// A bidirectional analyser kept by each thread: setting a new paragraph reuses its memory.
class Bidi {
public:
    Bidi() : bidi_(ubidi_open()) {}
    ~Bidi() {
        if (bidi_) ubidi_close(bidi_);
    }
    Bidi(const Bidi&) = delete;
    Bidi& operator=(const Bidi&) = delete;
    UBiDi* get() const { return bidi_; }

private:
    UBiDi* bidi_ = nullptr;
};

// Bidirectional classes the quick resolution below takes.
enum class Quick : std::uint8_t { Strong, Arabic, European, ArabicNumber, Separator, Terminator, Common, Neutral, Mark };

// Working lists of one call, kept by each thread so that calls do not allocate them anew.
struct Scratch {
    std::vector<Char> chars;
    std::vector<std::uint8_t> rtl;  // per character
    std::vector<UChar> units;
    std::vector<std::size_t> first_unit;
    std::vector<Quick> types;
    Bidi bidi;
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

// Directions of a text that is one paragraph whose first strong character is right to left and
// that holds nothing but right-to-left letters, numbers and neutrals: no left-to-right letter, no
// explicit embedding, override or isolate and no paragraph separator (nor, beside numbers, a
// non-spacing mark or boundary neutral). Its paragraph level is 1, every neutral, bracket and
// separator that stays one resolves to R (numbers count as R beside them), and only numbers rise
// to level 2 (rules W2-W6, N0-N2, I2). False, with `rtl` unspecified, for any other text.
bool quick_directions(const std::vector<Char>& chars, std::vector<Quick>& types, std::vector<std::uint8_t>& rtl) {
    types.resize(chars.size());
    bool strong = false;
    bool numbers = false;
    bool marks = false;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        Quick type = Quick::Neutral;
        switch (u_charDirection(static_cast<UChar32>(chars[i].value))) {
            case U_RIGHT_TO_LEFT: type = Quick::Strong; break;
            case U_RIGHT_TO_LEFT_ARABIC: type = Quick::Arabic; break;
            case U_EUROPEAN_NUMBER: type = Quick::European; break;
            case U_ARABIC_NUMBER: type = Quick::ArabicNumber; break;
            case U_EUROPEAN_NUMBER_SEPARATOR: type = Quick::Separator; break;
            case U_EUROPEAN_NUMBER_TERMINATOR: type = Quick::Terminator; break;
            case U_COMMON_NUMBER_SEPARATOR: type = Quick::Common; break;
            case U_SEGMENT_SEPARATOR:
            case U_WHITE_SPACE_NEUTRAL:
            case U_OTHER_NEUTRAL: type = Quick::Neutral; break;
            case U_DIR_NON_SPACING_MARK:
            case U_BOUNDARY_NEUTRAL: type = Quick::Mark; break;
            default: return false;
        }
        strong = strong || type == Quick::Strong || type == Quick::Arabic;
        numbers = numbers || type == Quick::European || type == Quick::ArabicNumber;
        marks = marks || type == Quick::Mark;
        types[i] = type;
    }
    if (!strong || (numbers && marks)) return false;
    rtl.assign(chars.size(), 1);
    if (!numbers) return true;
    const std::size_t n = types.size();
    // W2, W3: a European number after an Arabic letter (the paragraph's start counts as R) is an
    // Arabic number; Arabic letters count as R from here on.
    bool after_arabic = false;
    for (Quick& type : types) {
        if (type == Quick::Strong) after_arabic = false;
        if (type == Quick::Arabic) {
            after_arabic = true;
            type = Quick::Strong;
        }
        if (type == Quick::European && after_arabic) type = Quick::ArabicNumber;
    }
    // W4: one separator between two European numbers, or one common separator between two numbers
    // of one kind, takes their kind.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const Quick before = types[i - 1];
        if (before != types[i + 1]) continue;
        if ((types[i] == Quick::Separator && before == Quick::European) ||
            (types[i] == Quick::Common && (before == Quick::European || before == Quick::ArabicNumber))) {
            types[i] = before;
        }
    }
    // W5: terminators next to a European number become European numbers.
    for (std::size_t i = 0; i < n;) {
        if (types[i] != Quick::Terminator) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && types[end] == Quick::Terminator) ++end;
        if ((i > 0 && types[i - 1] == Quick::European) || (end < n && types[end] == Quick::European)) {
            for (std::size_t k = i; k < end; ++k) types[k] = Quick::European;
        }
        i = end;
    }
    // W6 leaves the other separators and terminators neutral; numbers rise to level 2.
    for (std::size_t i = 0; i < n; ++i) {
        if (types[i] == Quick::European || types[i] == Quick::ArabicNumber) rtl[i] = 0;
    }
    return true;
}

// Right to left per character of `chars`, into `rtl`.
void directions_of(const std::vector<Char>& chars, Scratch& work, std::vector<std::uint8_t>& rtl) {
    rtl.assign(chars.size(), 0);
    if (std::none_of(chars.begin(), chars.end(), [](const Char& c) { return c.value >= 0x0590; })) return;
    if (quick_directions(chars, work.types, rtl)) return;
    std::vector<UChar>& units = work.units;
    std::vector<std::size_t>& first_unit = work.first_unit;
    units.clear();
    first_unit.clear();
    for (const auto& c : chars) {
        first_unit.push_back(units.size());
        if (c.value >= 0x10000) {
            units.push_back(static_cast<UChar>(0xD800 + ((c.value - 0x10000) >> 10)));
            units.push_back(static_cast<UChar>(0xDC00 + ((c.value - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<UChar>(c.value));
        }
    }
    UBiDi* bidi = work.bidi.get();
    if (!bidi) return;
    UErrorCode status = U_ZERO_ERROR;
    ubidi_setPara(bidi, units.data(), static_cast<int32_t>(units.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
    if (U_FAILURE(status)) return;
    const UBiDiLevel* levels = ubidi_getLevels(bidi, &status);
    if (U_FAILURE(status) || !levels) return;
    for (std::size_t i = 0; i < chars.size(); ++i) rtl[i] = levels[first_unit[i]] & 1;
}

// Extends the last run when it has this face and direction, else starts a new one.
void add_run(Itemised& out, std::size_t start, std::size_t end, FaceId face, bool rtl) {
    if (!out.runs.empty() && out.runs.back().face == face && out.runs.back().rtl == rtl) {
        out.runs.back().end = end;
    } else {
        out.runs.push_back({start, end, face, rtl});
    }
}

// Text without a byte above 0x7F: every character is left to right, none is invisible, a
// combining mark or followed by a variation selector, so each goes to the primary face when it
// covers it or it is white space, else to its fallback face.
void itemise_ascii(const OwnShaper& shaper, std::string_view text, std::uint16_t weight, FaceId primary,
                   const FontModel& primary_model, Itemised& out) {
    // With every printable character covered, eight bytes from U+0020 to U+007E at a time need no
    // look-up.
    const bool printable_covered = primary_model.covers_printable_ascii();
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        if (printable_covered) {
            for (; end + 8 <= text.size(); end += 8) {
                std::uint64_t word;
                std::memcpy(&word, text.data() + end, 8);
                constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
                const std::uint64_t deletes = word ^ (0x7F * ones);
                const bool control = ((word - 0x20 * ones) & ~word & highs) != 0;  // a byte below 0x20
                const bool del = ((deletes - ones) & ~deletes & highs) != 0;       // a byte 0x7F
                if (control || del) break;
            }
        }
        while (end < text.size() && primary_model.covers(static_cast<unsigned char>(text[end]))) ++end;
        if (end > at) {
            add_run(out, at, end, primary, false);
            at = end;
            continue;
        }
        const char32_t c = static_cast<unsigned char>(text[at]);
        const FaceId face = characters::is_white_space(c) ? primary : shaper.fallback_face(c, primary, weight);
        add_run(out, at, at + 1, face, false);
        ++at;
    }
}

}  // namespace

std::vector<bool> directions(std::string_view text) {
    Scratch& work = scratch();
    decode(text, work.chars);
    directions_of(work.chars, work, work.rtl);
    std::vector<bool> out(text.size(), false);
    for (std::size_t i = 0; i < work.chars.size(); ++i) {
        if (!work.rtl[i]) continue;
        for (std::size_t b = work.chars[i].start; b < work.chars[i].end; ++b) out[b] = true;
    }
    return out;
}

Itemised itemise(const OwnShaper& shaper, std::string_view text, std::uint16_t weight, double size,
                 FaceId primary, bool exact) {
    Itemised out;
    const Face* primary_face = shaper.face_at(primary);
    if (!primary_face || text.empty()) return out;
    const FontModel& primary_model = primary_face->font_model();
    if (all_ascii(text)) {
        itemise_ascii(shaper, text, weight, primary, primary_model, out);
    } else {
        Scratch& work = scratch();
        std::vector<Char>& chars = work.chars;
        decode(text, chars);
        directions_of(chars, work, work.rtl);
        const std::vector<std::uint8_t>& rtl = work.rtl;
        // The face of the last run, looked up once per run rather than once per character.
        const Face* previous = nullptr;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            const char32_t c = chars[i].value;
            const bool selector_follows = i + 1 < chars.size() && chars[i + 1].value == 0xFE0F;
            std::optional<FaceId> face;
            if (c < 0x00AD && !selector_follows && primary_model.covers(chars[i].value)) {
                face = primary;  // the common case, decided without the tables below
            } else if ((c == 0x00AD || c >= 0x200B) && characters::is_invisible(c) && previous) {
                face = out.runs.back().face;
            } else if (characters::is_combining_mark(c) && previous && previous->font_model().covers(c)) {
                face = out.runs.back().face;
            } else {
                if (selector_follows) {
                    if (auto emoji = shaper.emoji_face_for(c)) face = shaper.instantiate_face(*emoji, std::nullopt, primary_face->size, false);
                }
                if (!face) {
                    if (primary_model.covers(chars[i].value) || characters::is_white_space(c)) {
                        face = primary;
                    } else {
                        face = shaper.fallback_face(c, primary, weight);
                    }
                }
            }
            const bool right_to_left = rtl[i] != 0;
            if (!out.runs.empty() && out.runs.back().face == *face && out.runs.back().rtl == right_to_left) {
                out.runs.back().end = chars[i].end;
            } else {
                if (out.runs.empty() || out.runs.back().face != *face) previous = shaper.face_at(*face);
                out.runs.push_back({chars[i].start, chars[i].end, *face, right_to_left});
            }
        }
    }

    // Runs mostly share a face: each face is looked up once for a row of runs that have it.
    FaceId known_id = primary;
    const Face* known = primary_face;
    const auto face_of = [&](FaceId id) {
        if (id != known_id) {
            known_id = id;
            known = shaper.face_at(id);
        }
        return known;
    };
    const bool system_font = exact && characters::equal_ignoring_ascii_case(primary_face->family, "System Font");
    if (!system_font) {
        for (auto& run : out.runs) {
            const Face* face = face_of(run.face);
            if (!face || !face->has_sbix || face->named_family_emoji) continue;
            if (auto named = shaper.instantiate_face(face->database_id, std::nullopt, face->size, true)) run.face = *named;
        }
    }
    for (const auto& run : out.runs) {
        const Face* face = face_of(run.face);
        if (face && face->has_sbix && std::find(out.emoji_faces.begin(), out.emoji_faces.end(), run.face) == out.emoji_faces.end()) {
            out.emoji_faces.push_back(run.face);
        }
    }
    out.emoji_advance = picture::emoji_advance(size, !system_font);
    return out;
}

}  // namespace vorlin_text_own::itemise

// Run itemisation: direction of every byte, face of every character, runs and emoji faces.
#include "vorlin_text_own/itemise.hpp"

#include <harfbuzz/hb.h>

#include <algorithm>
#include <cstring>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_text/layout/unicode.hpp"
#include "vorlin_text_own/characters.hpp"
#include "vorlin_text_own/picture.hpp"

namespace vorlin_text_own::itemise {

namespace utf8 = vorlin_foundation::utf8;

namespace {

struct Char {
    std::size_t start = 0;
    std::size_t end = 0;
    hb_codepoint_t value = 0xFFFD;  // a scalar value, in the shaper's type for batch look-ups
};

// Malformed bytes are U+FFFD each, as the shaper draws them.
void decode(std::string_view text, std::vector<Char>& out) {
    out.clear();
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        Char c;
        c.start = at;
        c.value = utf8::next_or_replacement(text, at, utf8::Replacement::each_byte);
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

// Working lists of one call, kept by each thread so that calls do not allocate them anew.
struct Scratch {
    std::vector<Char> chars;
    std::vector<char32_t> values;   // per character
    std::vector<std::uint8_t> rtl;  // per character
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

// Right to left per character of `chars`, into `work.rtl`.
void directions_of(const std::vector<Char>& chars, Scratch& work) {
    std::vector<std::uint8_t>& rtl = work.rtl;
    if (std::none_of(chars.begin(), chars.end(), [](const Char& c) { return c.value >= 0x0590; })) {
        rtl.assign(chars.size(), 0);
        return;
    }
    work.values.clear();
    for (const Char& c : chars) work.values.push_back(c.value);
    // The line layout's levels, so that shaping and placement never disagree on a direction.
    vorlin_text::layout::paragraph_levels(work.values, rtl);
    for (std::uint8_t& level : rtl) level &= 1;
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
        const FaceId face = utf8::is_white_space(c) ? primary : shaper.fallback_face(c, primary, weight);
        add_run(out, at, at + 1, face, false);
        ++at;
    }
}

}  // namespace

std::vector<bool> directions(std::string_view text) {
    Scratch& work = scratch();
    decode(text, work.chars);
    directions_of(work.chars, work);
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
        directions_of(chars, work);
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
                    if (primary_model.covers(chars[i].value) || utf8::is_white_space(c)) {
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

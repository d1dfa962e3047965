// Run itemisation: direction of every byte, face of every character, runs and emoji faces.
#include "vorlin_text_own/itemise.hpp"

#include <harfbuzz/hb.h>
#include <unicode/ubidi.h>

#include <algorithm>

#include "vorlin_text_own/characters.hpp"
#include "vorlin_text_own/picture.hpp"

namespace vorlin_text_own::itemise {

namespace {

struct Char {
    std::size_t start = 0;
    std::size_t end = 0;
    hb_codepoint_t value = 0xFFFD;  // a scalar value, in the shaper's type for batch look-ups
};

std::vector<Char> decode(std::string_view text) {
    std::vector<Char> out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            out.push_back({at, at + 1, byte});
            ++at;
            continue;
        }
        Char c;
        c.start = at;
        c.value = characters::decode_utf8(text, at).value_or(0xFFFD);
        c.end = at;
        out.push_back(c);
    }
    return out;
}

class Bidi {
public:
    explicit Bidi(int32_t length) {
        UErrorCode status = U_ZERO_ERROR;
        bidi_ = ubidi_openSized(length, 0, &status);
        if (U_FAILURE(status)) bidi_ = nullptr;
    }
    ~Bidi() {
        if (bidi_) ubidi_close(bidi_);
    }
    Bidi(const Bidi&) = delete;
    Bidi& operator=(const Bidi&) = delete;
    UBiDi* get() const { return bidi_; }

private:
    UBiDi* bidi_ = nullptr;
};

// Right to left per byte of a text of `size` bytes whose characters are `chars`.
std::vector<std::uint8_t> directions_of(const std::vector<Char>& chars, std::size_t size) {
    std::vector<std::uint8_t> rtl(size, 0);
    if (std::none_of(chars.begin(), chars.end(), [](const Char& c) { return c.value >= 0x0590; })) return rtl;
    std::vector<UChar> units;
    std::vector<std::size_t> first_unit;
    units.reserve(size);
    for (const auto& c : chars) {
        first_unit.push_back(units.size());
        if (c.value >= 0x10000) {
            units.push_back(static_cast<UChar>(0xD800 + ((c.value - 0x10000) >> 10)));
            units.push_back(static_cast<UChar>(0xDC00 + ((c.value - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<UChar>(c.value));
        }
    }
    Bidi bidi(static_cast<int32_t>(units.size()));
    if (!bidi.get()) return rtl;
    UErrorCode status = U_ZERO_ERROR;
    ubidi_setPara(bidi.get(), units.data(), static_cast<int32_t>(units.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
    if (U_FAILURE(status)) return rtl;
    const UBiDiLevel* levels = ubidi_getLevels(bidi.get(), &status);
    if (U_FAILURE(status) || !levels) return rtl;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (levels[first_unit[i]] & 1) {
            for (std::size_t b = chars[i].start; b < chars[i].end; ++b) rtl[b] = 1;
        }
    }
    return rtl;
}

}  // namespace

std::vector<bool> directions(std::string_view text) {
    const auto rtl = directions_of(decode(text), text.size());
    return {rtl.begin(), rtl.end()};
}

Itemised itemise(const OwnShaper& shaper, std::string_view text, std::uint16_t weight, double size,
                 FaceId primary, bool exact) {
    Itemised out;
    const Face* primary_face = shaper.face_at(primary);
    if (!primary_face || text.empty()) return out;
    const auto chars = decode(text);
    const auto rtl = directions_of(chars, text.size());
    const FontModel& primary_model = primary_face->font_model();
    // The face of the last run, looked up once per run rather than once per character.
    const Face* previous = nullptr;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i].value;
        const bool selector_follows = i + 1 < chars.size() && chars[i + 1].value == 0xFE0F;
        std::optional<FaceId> face;
        if (c < 0x00AD && !selector_follows && primary_model.covers(chars[i].value)) {
            face = primary;  // the common case, decided without the tables below
        } else if (characters::is_invisible(c) && previous) {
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
        const bool right_to_left = rtl[chars[i].start] != 0;
        if (!out.runs.empty() && out.runs.back().face == *face && out.runs.back().rtl == right_to_left) {
            out.runs.back().end = chars[i].end;
        } else {
            if (out.runs.empty() || out.runs.back().face != *face) previous = shaper.face_at(*face);
            out.runs.push_back({chars[i].start, chars[i].end, *face, right_to_left});
        }
    }

    const bool system_font = exact && characters::equal_ignoring_ascii_case(primary_face->family, "System Font");
    if (!system_font) {
        for (auto& run : out.runs) {
            const Face* face = shaper.face_at(run.face);
            if (!face || !face->has_sbix || face->named_family_emoji) continue;
            if (auto named = shaper.instantiate_face(face->database_id, std::nullopt, face->size, true)) run.face = *named;
        }
    }
    for (const auto& run : out.runs) {
        const Face* face = shaper.face_at(run.face);
        if (face && face->has_sbix && std::find(out.emoji_faces.begin(), out.emoji_faces.end(), run.face) == out.emoji_faces.end()) {
            out.emoji_faces.push_back(run.face);
        }
    }
    out.emoji_advance = picture::emoji_advance(size, !system_font);
    return out;
}

}  // namespace vorlin_text_own::itemise

// Cutting a text into runs of one face and one direction before it is shaped.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "vorlin_text_own/own_shaper.hpp"

namespace vorlin_text_own::itemise {

// Bytes [start, end) of the text drawn by `face` in one direction.
struct Run {
    std::size_t start = 0;
    std::size_t end = 0;
    FaceId face = 0;
    bool rtl = false;
    friend bool operator==(const Run&, const Run&) = default;
};

struct Itemised {
    std::vector<Run> runs;
    // The faces among the runs' that draw colour bitmaps.
    std::vector<FaceId> emoji_faces;
    // The advance emoji glyphs of the call get.
    double emoji_advance = 0.0;
};

// One flag per byte: right to left. Levels by the Unicode Bidirectional Algorithm as the line layout
// resolves them, each paragraph's direction from its first strong character; skipped (all left to
// right) below U+0590.
std::vector<bool> directions(std::string_view text);

// The runs of `text` for a request whose primary face is `primary` (`exact`: the requested family
// was found), in text order, adjacent, covering the text.
Itemised itemise(const OwnShaper& shaper, std::string_view text, std::uint16_t weight, double size,
                 FaceId primary, bool exact);

}  // namespace vorlin_text_own::itemise

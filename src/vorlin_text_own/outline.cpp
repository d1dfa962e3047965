// Glyph outlines: a glyph of a face instance drawn unhinted into commands in text units, y down.
#include <cmath>

#include "vorlin_text_own/detail/freetype.hpp"
#include "vorlin_text_own/own_shaper.hpp"

#include FT_OUTLINE_H

namespace vorlin_text_own {

namespace {

using vorlin_text::error::fail;
using detail::tag;

// The pen the scaler draws into: every call appends one command, coordinates through 32-bit floats,
// y negated, so the list is the drawing sequence one to one.
struct Pen {
    std::vector<OutlineCommand> commands;
    double scale = 1.0;
    bool open = false;

    double x(const FT_Vector* v) const { return static_cast<double>(to_float(v->x * scale)); }
    double y(const FT_Vector* v) const { return -static_cast<double>(to_float(v->y * scale)); }
};

int move_to(const FT_Vector* to, void* user) {
    auto* pen = static_cast<Pen*>(user);
    if (pen->open) pen->commands.push_back(OutlineCommand::close());
    pen->commands.push_back(OutlineCommand::move_to(pen->x(to), pen->y(to)));
    pen->open = true;
    return 0;
}

int line_to(const FT_Vector* to, void* user) {
    auto* pen = static_cast<Pen*>(user);
    pen->commands.push_back(OutlineCommand::line_to(pen->x(to), pen->y(to)));
    return 0;
}

int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* pen = static_cast<Pen*>(user);
    pen->commands.push_back(OutlineCommand::quad_to(pen->x(control), pen->y(control), pen->x(to), pen->y(to)));
    return 0;
}

int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* pen = static_cast<Pen*>(user);
    pen->commands.push_back(
        OutlineCommand::curve_to(pen->x(c1), pen->y(c1), pen->x(c2), pen->y(c2), pen->x(to), pen->y(to)));
    return 0;
}

}  // namespace

TextResult<std::vector<OutlineCommand>> OwnShaper::glyph_outline(FaceId face_id, std::uint16_t glyph) const {
    const Face* face = face_at(face_id);
    if (!face) return fail(TextError::shaping("unknown face"));
    if (face->has_sbix) return std::vector<OutlineCommand>{};
    auto opened = detail::open_face(face->data.span(), static_cast<long>(face->index));
    if (!opened.face) return fail(TextError::shaping(detail::error_text(opened.error)));
    FT_Face ft = opened.face.get();
    detail::apply_variations(ft, face->variations());
    if (glyph >= ft->num_glyphs) return std::vector<OutlineCommand>{};
    // Font units, never hinted: no glyph program of the font is run.
    const FT_Error loaded = FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    if (loaded != 0) return fail(TextError::shaping(detail::error_text(loaded)));
    if (ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return std::vector<OutlineCommand>{};
    Pen pen;
    const double upem = ft->units_per_EM > 0 ? ft->units_per_EM : 1000.0;
    pen.scale = static_cast<double>(to_float(face->size)) / upem;
    static const FT_Outline_Funcs funcs = {move_to, line_to, conic_to, cubic_to, 0, 0};
    const FT_Error drawn = FT_Outline_Decompose(&ft->glyph->outline, &funcs, &pen);
    if (drawn != 0) return fail(TextError::shaping(detail::error_text(drawn)));
    if (pen.open) pen.commands.push_back(OutlineCommand::close());
    return std::move(pen.commands);
}

}  // namespace vorlin_text_own

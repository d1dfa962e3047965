// Building the font model of a face instance and reading its line metrics.
#include "vorlin_text_own/font_model.hpp"

#include <cmath>

#include "vorlin_text_own/detail/freetype.hpp"

#include FT_TRUETYPE_TABLES_H
#include FT_MULTIPLE_MASTERS_H

namespace vorlin_text_own {

namespace {

using detail::tag;

hb_blob_t* blob_of(const SharedBytes& bytes) {
    if (bytes.size > 0x7FFFFFFF) return hb_blob_get_empty();
    return hb_blob_create(reinterpret_cast<const char*>(bytes.data), static_cast<unsigned>(bytes.size),
                          HB_MEMORY_MODE_READONLY, nullptr, nullptr);
}

}  // namespace

std::optional<FontMetrics> read_metrics(const SharedBytes& bytes, std::uint32_t index,
                                        std::span<const VariationSetting> variations, double size) {
    auto opened = detail::open_face(bytes.span(), static_cast<long>(index));
    if (!opened.face) return std::nullopt;
    FT_Face face = opened.face.get();
    detail::apply_variations(face, variations);
    const double upem = face->units_per_EM > 0 ? face->units_per_EM : 1000.0;
    const double scale = size / upem;

    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const double typo_ascender = os2 ? os2->sTypoAscender : 0.0;
    const double typo_descender = os2 ? os2->sTypoDescender : 0.0;
    const double typo_gap = os2 ? os2->sTypoLineGap : 0.0;
    double ascender = 0, descender = 0, gap = 0;
    if (os2 && (os2->fsSelection & 0x80)) {
        ascender = typo_ascender, descender = typo_descender, gap = typo_gap;
    } else {
        const double hhea_ascender = hhea ? hhea->Ascender : 0.0;
        const double hhea_descender = hhea ? hhea->Descender : 0.0;
        ascender = hhea_ascender;
        if (ascender == 0) ascender = typo_ascender != 0 ? typo_ascender : (os2 ? os2->usWinAscent : 0.0);
        descender = hhea_descender;
        if (descender == 0) descender = typo_descender != 0 ? typo_descender : (os2 ? -double(os2->usWinDescent) : 0.0);
        gap = hhea ? hhea->Line_Gap : 0.0;
        if (hhea_ascender == 0 || hhea_descender == 0) gap = (typo_ascender != 0 || typo_descender != 0) ? typo_gap : 0.0;
    }
    FontMetrics m;
    m.ascent = scale * ascender;
    m.descent = -scale * descender;
    m.leading = scale * std::max(gap, 0.0);
    if (opened.face.table_length(tag('p', 'o', 's', 't'))) {
        const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
        m.underline_offset = post ? -scale * post->underlinePosition : size * 0.1;
        m.underline_thickness = post ? std::max(scale * post->underlineThickness, 0.0) : size * 0.05;
    } else {
        m.underline_offset = size * 0.1;
        m.underline_thickness = size * 0.05;
    }
    if (os2) {
        m.strikeout_offset = scale * os2->yStrikeoutPosition;
        m.strikeout_thickness = std::max(scale * os2->yStrikeoutSize, 0.0);
        const auto length = opened.face.table_length(tag('O', 'S', '/', '2')).value_or(0);
        m.cap_height = (os2->version >= 2 && length >= 90) ? scale * os2->sCapHeight : 0.0;
    } else {
        m.strikeout_offset = size * 0.3;
        m.strikeout_thickness = size * 0.05;
    }
    return m;
}

std::unique_ptr<const FontModel> FontModel::build(const SharedBytes& data, std::uint32_t index,
                                                  std::span<const VariationSetting> variations, double size) {
    auto model = std::make_unique<FontModel>();
    auto metrics = read_metrics(data, index, variations, size);
    if (!metrics) return model;  // unreadable for good
    model->metrics_ = *metrics;
    model->blob_ = blob_of(data);
    model->face_ = hb_face_create(model->blob_, index);
    model->units_per_em_ = hb_face_get_upem(model->face_);
    hb_font_t* font = hb_font_create(model->face_);
    hb_font_set_scale(font, static_cast<int>(model->units_per_em_), static_cast<int>(model->units_per_em_));
    if (!variations.empty()) {
        std::vector<hb_variation_t> settings;
        for (const auto& setting : variations) settings.push_back({detail::variation_tag(setting), setting.value});
        hb_font_set_variations(font, settings.data(), static_cast<unsigned>(settings.size()));
        unsigned length = 0;
        const int* coords = hb_font_get_var_coords_normalized(font, &length);
        model->coords_.assign(coords, coords + length);
    }
    hb_font_make_immutable(font);
    model->font_ = font;
    // Every mapped character is checked once more, so a mapping to glyph 0 does not count.
    hb_set_t* mapped = hb_set_create();
    hb_face_collect_unicodes(model->face_, mapped);
    for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(mapped, &c) && c < 0x10000;) {
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(font, c, &glyph) && glyph != 0) model->bmp_coverage_[c >> 6] |= std::uint64_t(1) << (c & 63);
    }
    hb_set_destroy(mapped);
    return model;
}

FontModel::~FontModel() {
    if (font_) hb_font_destroy(font_);
    if (face_) hb_face_destroy(face_);
    if (blob_) hb_blob_destroy(blob_);
}

bool FontModel::covers_beyond_bmp(char32_t c) const {
    if (!font_) return false;
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(font_, c, &glyph) && glyph != 0;
}

bool font_covers(const SharedBytes& bytes, std::uint32_t index, char32_t c) {
    hb_blob_t* blob = blob_of(bytes);
    hb_face_t* face = hb_face_create(blob, index);
    hb_font_t* font = hb_font_create(face);
    hb_codepoint_t glyph = 0;
    const bool covered = hb_font_get_nominal_glyph(font, c, &glyph) && glyph != 0;
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return covered;
}

}  // namespace vorlin_text_own

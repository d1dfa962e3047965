// Building the shared tables and font models of faces and reading their line metrics.
#include "vorlin_text_own/font_model.hpp"

#include <algorithm>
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

FontMetrics MetricUnits::at(double size) const {
    const double scale = size / units_per_em;
    FontMetrics m;
    m.ascent = scale * ascender;
    m.descent = -scale * descender;
    m.leading = scale * std::max(line_gap, 0.0);
    if (underline_position && underline_thickness) {
        m.underline_offset = -scale * *underline_position;
        m.underline_thickness = std::max(scale * *underline_thickness, 0.0);
    } else {
        m.underline_offset = size * 0.1;
        m.underline_thickness = size * 0.05;
    }
    if (strikeout_position && strikeout_size) {
        m.strikeout_offset = scale * *strikeout_position;
        m.strikeout_thickness = std::max(scale * *strikeout_size, 0.0);
        m.cap_height = cap_height ? scale * *cap_height : 0.0;
    } else {
        m.strikeout_offset = size * 0.3;
        m.strikeout_thickness = size * 0.05;
    }
    return m;
}

std::optional<MetricUnits> read_metric_units(const SharedBytes& bytes, std::uint32_t index,
                                             std::span<const VariationSetting> variations) {
    auto opened = detail::open_face(bytes.span(), static_cast<long>(index));
    if (!opened.face) return std::nullopt;
    detail::apply_variations(opened.face.get(), variations);
    return metric_units_of(opened.face);
}

MetricUnits metric_units_of(const detail::FtFace& opened) {
    FT_Face face = opened.get();
    MetricUnits units;
    units.units_per_em = face->units_per_EM > 0 ? face->units_per_EM : 1000.0;

    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const double typo_ascender = os2 ? os2->sTypoAscender : 0.0;
    const double typo_descender = os2 ? os2->sTypoDescender : 0.0;
    const double typo_gap = os2 ? os2->sTypoLineGap : 0.0;
    if (os2 && (os2->fsSelection & 0x80)) {
        units.ascender = typo_ascender, units.descender = typo_descender, units.line_gap = typo_gap;
    } else {
        const double hhea_ascender = hhea ? hhea->Ascender : 0.0;
        const double hhea_descender = hhea ? hhea->Descender : 0.0;
        units.ascender = hhea_ascender;
        if (units.ascender == 0) units.ascender = typo_ascender != 0 ? typo_ascender : (os2 ? os2->usWinAscent : 0.0);
        units.descender = hhea_descender;
        if (units.descender == 0) {
            units.descender = typo_descender != 0 ? typo_descender : (os2 ? -double(os2->usWinDescent) : 0.0);
        }
        units.line_gap = hhea ? hhea->Line_Gap : 0.0;
        if (hhea_ascender == 0 || hhea_descender == 0) {
            units.line_gap = (typo_ascender != 0 || typo_descender != 0) ? typo_gap : 0.0;
        }
    }
    if (opened.table_length(tag('p', 'o', 's', 't'))) {
        if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST))) {
            units.underline_position = post->underlinePosition;
            units.underline_thickness = post->underlineThickness;
        }
    }
    if (os2) {
        units.strikeout_position = os2->yStrikeoutPosition;
        units.strikeout_size = os2->yStrikeoutSize;
        const auto length = opened.table_length(tag('O', 'S', '/', '2')).value_or(0);
        if (os2->version >= 2 && length >= 90) units.cap_height = os2->sCapHeight;
    }
    return units;
}

std::unique_ptr<const FaceTables> FaceTables::build(const SharedBytes& data, std::uint32_t index) {
    auto tables = std::make_unique<FaceTables>();
    tables->blob_ = blob_of(data);
    tables->face_ = hb_face_create(tables->blob_, index);
    tables->units_per_em_ = hb_face_get_upem(tables->face_);
    tables->lookup_font_ = hb_font_create(tables->face_);
    hb_font_make_immutable(tables->lookup_font_);
    // Every mapped character is checked once more, so a mapping to glyph 0 does not count.
    hb_set_t* mapped = hb_set_create();
    hb_face_collect_unicodes(tables->face_, mapped);
    for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(mapped, &c) && c < 0x10000;) {
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(tables->lookup_font_, c, &glyph) && glyph != 0) {
            tables->bmp_coverage_[c >> 6] |= std::uint64_t(1) << (c & 63);
        }
    }
    hb_set_destroy(mapped);
    return tables;
}

FaceTables::~FaceTables() {
    if (lookup_font_) hb_font_destroy(lookup_font_);
    if (face_) hb_face_destroy(face_);
    if (blob_) hb_blob_destroy(blob_);
}

bool FaceTables::covers_beyond_bmp(char32_t c) const {
    if (!lookup_font_) return false;
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(lookup_font_, c, &glyph) && glyph != 0;
}

std::unique_ptr<const FontModel> FontModel::build(const SharedBytes& data, std::uint32_t index,
                                                  std::span<const VariationSetting> variations,
                                                  const FaceTables& tables) {
    auto model = std::make_unique<FontModel>();
    auto units = read_metric_units(data, index, variations);
    if (!units) return model;  // unreadable for good
    model->units_ = *units;
    model->tables_ = &tables;
    hb_font_t* font = hb_font_create(tables.face());
    const auto upem = static_cast<int>(tables.units_per_em());
    hb_font_set_scale(font, upem, upem);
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
    return model;
}

FontModel::~FontModel() {
    if (font_) hb_font_destroy(font_);
}

const FaceTables& SharedTables::get() const {
    std::call_once(once_, [this] { tables_ = FaceTables::build(data_, index_); });
    return *tables_;
}

const FontModel& SharedModel::get() const {
    std::call_once(once_, [this] { model_ = FontModel::build(data_, index_, variations_, tables_->get()); });
    return *model_;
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

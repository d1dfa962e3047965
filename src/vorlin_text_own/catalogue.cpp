// Catalogue queries: families, styles, weights, italics, the default family, face bytes and the
// features a family lacks; and glyph pictures of face instances.
#include <algorithm>

#include <harfbuzz/hb-ot.h>

#include "vorlin_text/weight.hpp"
#include "vorlin_text_own/characters.hpp"
#include "vorlin_text_own/picture.hpp"
#include "vorlin_text_own/own_shaper.hpp"

namespace vorlin_text_own {

using vorlin_text::error::fail;

std::vector<std::string> OwnShaper::families() const { return listing()->families; }

std::vector<Style> OwnShaper::styles(std::string_view family) const {
    const auto snapshot = listing();
    auto found = snapshot->styles.find(characters::unicode_lower(family));
    if (found != snapshot->styles.end()) return found->second;
    const auto lowered = characters::ascii_lower(family);
    std::string key;
    if (lowered == "sf pro display" || lowered == "sf pro text" || lowered == "sf pro" || lowered == ".sf ns") {
        key = "system font";
    } else if (auto hidden = vorlin_text::weight::hidden_system_family(family)) {
        key = characters::unicode_lower(*hidden);
    } else if (auto registered = registered_family(family)) {
        key = characters::unicode_lower(*registered);
    } else {
        key = lowered;
    }
    found = snapshot->styles.find(key);
    if (found != snapshot->styles.end()) return found->second;
    if (family == "SF Pro" || vorlin_text::weight::hidden_system_family(family)) {
        std::vector<Style> all;
        for (bool italic : {false, true}) {
            for (FontWeight w = 100; w <= 900; w += 100) all.push_back({w, italic});
        }
        return all;
    }
    return {};
}

std::vector<FontWeight> OwnShaper::weights(std::string_view family) const {
    const auto all = styles(family);
    const bool any_upright = std::any_of(all.begin(), all.end(), [](const Style& s) { return !s.italic; });
    std::vector<FontWeight> out;
    for (const auto& style : all) {
        if (style.italic != any_upright) out.push_back(style.weight);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::optional<bool> OwnShaper::has_italic(std::string_view family) const {
    const auto all = styles(family);
    if (all.empty()) return std::nullopt;
    return std::any_of(all.begin(), all.end(), [](const Style& s) { return s.italic; });
}

std::string OwnShaper::default_family() const {
    const auto snapshot = listing();
    return snapshot->styles.contains("inter") ? "Inter" : "SF Pro";
}

std::optional<FaceBytes> OwnShaper::face_data(FaceId id) const {
    const Face* face = face_at(id);
    if (!face) return std::nullopt;
    FaceBytes out;
    out.variations = face->variations();
    out.data = face->data;
    out.size = face->size;
    out.index = face->index;
    return out;
}

std::vector<std::string> OwnShaper::missing_features(std::string_view family, std::uint16_t weight, bool italic,
                                                     const std::vector<std::string>& tags) const {
    auto resolved = resolve_face({family, 16.0, weight, italic});
    if (!resolved) return {};
    const Face* face = face_at(resolved->face);
    if (!face || !face->font_model().readable()) return {};
    hb_face_t* hb = face->font_model().face();
    std::vector<std::string> out;
    for (const auto& tag : tags) {
        const auto feature = vorlin_text::shaping::FontFeature::make(tag, 1).tag_number();
        bool found = false;
        for (hb_tag_t table : {HB_OT_TAG_GPOS, HB_OT_TAG_GSUB}) {
            unsigned count = hb_ot_layout_table_get_feature_tags(hb, table, 0, nullptr, nullptr);
            std::vector<hb_tag_t> present(count);
            hb_ot_layout_table_get_feature_tags(hb, table, 0, &count, present.data());
            found = found || std::find(present.begin(), present.end(), feature) != present.end();
        }
        if (!found) out.push_back(tag);
    }
    return out;
}

TextResult<std::optional<GlyphPicture>> OwnShaper::glyph_picture(FaceId face_id, std::uint16_t glyph) const {
    const Face* face = face_at(face_id);
    if (!face || !face->font_model().readable()) return fail(TextError::shaping("unknown face"));
    auto image = picture::find_image(face->font_model().face(), glyph);
    if (!image || image->width == 0 || image->height == 0) return std::optional<GlyphPicture>();
    auto decoded = picture::decode_png(image->png);
    if (!decoded) return std::optional<GlyphPicture>();
    const auto placed = picture::place(face->size, image->ppem, image->x, image->y, decoded->width, decoded->height,
                                       face->has_sbix, face->named_family_emoji);
    GlyphPicture out;
    out.rgba = std::move(decoded->rgba);
    out.pixel_width = decoded->width;
    out.pixel_height = decoded->height;
    out.left = placed.left;
    out.top = placed.top;
    out.width = placed.width;
    out.height = placed.height;
    return std::optional<GlyphPicture>(std::move(out));
}

}  // namespace vorlin_text_own

// Loading faces into the font database and sharing their bytes.
#include "vorlin_text_own/database.hpp"

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_text_own/characters.hpp"
#include "vorlin_text_own/detail/freetype.hpp"
#include "vorlin_text_own/font_file.hpp"
#include "vorlin_text_own/font_model.hpp"

#include FT_TRUETYPE_TABLES_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_MULTIPLE_MASTERS_H

#include <algorithm>

namespace vorlin_text_own::database {

namespace {

using detail::tag;

// UTF-16BE (Unicode and Windows platforms) or ASCII-only Mac Roman; nothing for other encodings.
std::optional<std::string> decode_name(const FT_SfntName& name) {
    std::string out;
    const bool utf16 = name.platform_id == TT_PLATFORM_APPLE_UNICODE ||
                       (name.platform_id == TT_PLATFORM_MICROSOFT &&
                        (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_UCS_4 ||
                         name.encoding_id == TT_MS_ID_SYMBOL_CS));
    if (utf16) {
        for (FT_UInt i = 0; i + 1 < name.string_len; i += 2) {
            char32_t unit = (char32_t(name.string[i]) << 8) | name.string[i + 1];
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < name.string_len) {
                char32_t low = (char32_t(name.string[i + 2]) << 8) | name.string[i + 3];
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
            vorlin_foundation::utf8::append(out, unit);
        }
        return out;
    }
    if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN) {
        for (FT_UInt i = 0; i < name.string_len; ++i) {
            if (name.string[i] >= 0x80) return std::nullopt;
            out += static_cast<char>(name.string[i]);
        }
        return out;
    }
    return std::nullopt;
}

bool is_english(const FT_SfntName& name) {
    return (name.platform_id == TT_PLATFORM_MICROSOFT && name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES) ||
           (name.platform_id == TT_PLATFORM_MACINTOSH && name.language_id == TT_MAC_LANGID_ENGLISH);
}

// Typographic family names (id 16) first, then the legacy family names (id 1) they do not repeat,
// the English name of each kind ahead of the others.
std::vector<FamilyName> family_names(FT_Face face) {
    std::vector<FamilyName> out;
    auto add = [&](const std::string& name, std::uint16_t language) {
        if (name.empty()) return;
        for (const auto& known : out) {
            if (known.name == name) return;
        }
        out.push_back({name, language});
    };
    if (FT_IS_SFNT(face)) {
        const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
        for (FT_UShort wanted : {FT_UShort(TT_NAME_ID_TYPOGRAPHIC_FAMILY), FT_UShort(TT_NAME_ID_FONT_FAMILY)}) {
            for (int english_pass = 1; english_pass >= 0; --english_pass) {
                for (FT_UInt i = 0; i < count; ++i) {
                    FT_SfntName name{};
                    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != wanted) continue;
                    if (is_english(name) != (english_pass == 1)) continue;
                    if (auto text = decode_name(name)) add(*text, name.language_id);
                }
            }
        }
    }
    if (out.empty() && face->family_name) add(face->family_name, 0);
    return out;
}

std::optional<AxisRange> axis_range(FT_Face face, std::uint32_t axis_tag) {
    if (!FT_HAS_MULTIPLE_MASTERS(face)) return std::nullopt;
    FT_MM_Var* master = nullptr;
    if (FT_Get_MM_Var(face, &master) != 0 || !master) return std::nullopt;
    std::optional<AxisRange> out;
    for (FT_UInt i = 0; i < master->num_axis; ++i) {
        const auto& axis = master->axis[i];
        if (axis.tag != axis_tag) continue;
        const float minimum = static_cast<float>(axis.minimum / 65536.0);
        const float def = static_cast<float>(axis.def / 65536.0);
        const float maximum = static_cast<float>(axis.maximum / 65536.0);
        out = AxisRange{std::min(minimum, def), std::max(maximum, def)};
        break;
    }
    FT_Done_MM_Var(face->glyph->library, master);
    return out;
}

}  // namespace

bool DatabaseFace::has_family(std::string_view name) const {
    for (const auto& family : families) {
        if (characters::equal_ignoring_ascii_case(family.name, name)) return true;
    }
    return false;
}

const std::string& DatabaseFace::primary_family() const {
    static const std::string none;
    return families.empty() ? none : families.front().name;
}

std::size_t FontDatabase::add_faces(const SharedBytes& bytes, FaceSource source) {
    auto counted = detail::open_face(bytes.span(), -1);
    if (!counted.face) return 0;
    const long count = counted.face->num_faces;
    std::size_t added = 0;
    for (long index = 0; index < count && index < 0x10000; ++index) {
        auto opened = detail::open_face(bytes.span(), index);
        if (!opened.face) continue;
        FT_Face face = opened.face.get();
        DatabaseFace entry;
        entry.families = family_names(face);
        if (entry.families.empty()) continue;
        entry.id = {static_cast<std::uint32_t>(faces_.size()), static_cast<std::uint32_t>(index)};
        entry.index = static_cast<std::uint32_t>(index);
        entry.source = source;
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
            entry.weight = os2->usWeightClass;
            entry.style = (os2->fsSelection & 1)     ? FaceStyle::Italic
                          : (os2->fsSelection & 512) ? FaceStyle::Oblique
                                                     : FaceStyle::Normal;
        } else {
            entry.style = (face->style_flags & FT_STYLE_FLAG_ITALIC) ? FaceStyle::Italic : FaceStyle::Normal;
        }
        const auto& f = opened.face;
        entry.has_glyph_data = (f.table_length(tag('g', 'l', 'y', 'f')) && f.table_length(tag('l', 'o', 'c', 'a'))) ||
                               f.table_length(tag('C', 'F', 'F', ' ')) || f.table_length(tag('C', 'F', 'F', '2')) ||
                               f.table_length(tag('s', 'b', 'i', 'x')) || f.table_length(tag('C', 'B', 'D', 'T')) ||
                               (!FT_IS_SFNT(face) && FT_IS_SCALABLE(face));
        entry.wght_axis = axis_range(face, tag('w', 'g', 'h', 't'));
        entry.usable_for_lines = metric_units_of(opened.face).usable_for_lines();
        faces_.push_back(std::move(entry));
        ++added;
    }
    return added;
}

std::expected<std::size_t, std::string> FontDatabase::load_file(const std::string& path) {
    auto bytes = font_file::map_file(path);
    if (!bytes) return std::unexpected(bytes.error());
    // The parse mapping goes away with `bytes`; the file is mapped again, once, when a face is used.
    return add_faces(*bytes, FaceSource{FaceSource::Kind::File, path, {}});
}

void FontDatabase::load_folder(const std::string& folder) {
    for (const auto& path : font_file::font_files_in(folder)) (void)load_file(path);
}

std::size_t FontDatabase::load_bytes(SharedBytes bytes) {
    return add_faces(bytes, FaceSource{FaceSource::Kind::Memory, {}, bytes});
}

const DatabaseFace* FontDatabase::find(DatabaseFaceId id) const {
    if (id.position >= faces_.size()) return nullptr;
    const auto& face = faces_[id.position];
    return face.id == id ? &face : nullptr;
}

std::optional<SharedBytes> FontDatabase::share_face_data(DatabaseFaceId id) {
    if (id.position >= faces_.size() || !(faces_[id.position].id == id)) return std::nullopt;
    auto& face = faces_[id.position];
    if (face.source.kind != FaceSource::Kind::File) return face.source.bytes;
    auto mapped = font_file::map_file(face.source.path);
    if (!mapped) return std::nullopt;
    // Every face of the same file shares this one mapping from now on.
    const std::string path = face.source.path;
    for (auto& other : faces_) {
        if (other.source.kind == FaceSource::Kind::File && other.source.path == path) {
            other.source.kind = FaceSource::Kind::SharedFile;
            other.source.bytes = *mapped;
        }
    }
    return *mapped;
}

std::optional<SharedBytes> FontDatabase::read_source(const DatabaseFace& face) const {
    if (face.source.kind != FaceSource::Kind::File) return face.source.bytes;
    auto mapped = font_file::map_file(face.source.path);
    if (!mapped) return std::nullopt;
    return *mapped;
}

}  // namespace vorlin_text_own::database

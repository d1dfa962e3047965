// FreeType faces over shared bytes with a per-thread library.
#include "vorlin_text_own/detail/freetype.hpp"

#include <fmt/core.h>

#include FT_TRUETYPE_TABLES_H
#include FT_MULTIPLE_MASTERS_H

#include <cmath>
#include <vector>

namespace vorlin_text_own::detail {

using vorlin_text::shaping::VariationSetting;

namespace {

// The calling thread's library, made on first use and released when the thread ends.
class ThreadLibrary {
public:
    ThreadLibrary() {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    ~ThreadLibrary() {
        if (library_) FT_Done_FreeType(library_);
    }
    ThreadLibrary(const ThreadLibrary&) = delete;
    ThreadLibrary& operator=(const ThreadLibrary&) = delete;
    FT_Library get() const { return library_; }

private:
    FT_Library library_ = nullptr;
};

}  // namespace

FT_Library thread_library() {
    thread_local ThreadLibrary library;
    return library.get();
}

FtFace& FtFace::operator=(FtFace&& other) noexcept {
    if (this != &other) {
        if (face_) FT_Done_Face(face_);
        face_ = other.face_;
        other.face_ = nullptr;
    }
    return *this;
}

FtFace::~FtFace() {
    if (face_) FT_Done_Face(face_);
}

std::optional<std::size_t> FtFace::table_length(std::uint32_t table) const {
    if (!face_ || !FT_IS_SFNT(face_)) return std::nullopt;
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face_, table, 0, nullptr, &length) != 0) return std::nullopt;
    return static_cast<std::size_t>(length);
}

FtOpen open_face(std::span<const std::uint8_t> bytes, long index) {
    FtOpen out;
    FT_Library library = thread_library();
    if (!library) {
        out.error = FT_Err_Out_Of_Memory;
        return out;
    }
    // FreeType takes the size as a signed long.
    if (bytes.size() > static_cast<std::size_t>(0x7FFFFFFF)) {
        out.error = FT_Err_Invalid_Stream_Operation;
        return out;
    }
    FT_Face face = nullptr;
    out.error = FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), index, &face);
    if (out.error == 0) out.face = FtFace(face);
    return out;
}

// Sets the design coordinates of every axis: the given settings, defaults elsewhere. A value is
// rounded to 16.16 fixed point, half away from zero; FreeType clamps, normalises and applies avar.
void apply_variations(FT_Face face, std::span<const VariationSetting> variations) {
    if (variations.empty() || !FT_HAS_MULTIPLE_MASTERS(face)) return;
    FT_MM_Var* master = nullptr;
    if (FT_Get_MM_Var(face, &master) != 0 || !master) return;
    std::vector<FT_Fixed> coords(master->num_axis);
    for (FT_UInt i = 0; i < master->num_axis; ++i) {
        coords[i] = master->axis[i].def;
        for (const auto& setting : variations) {
            if (master->axis[i].tag != variation_tag(setting)) continue;
            const double fixed = std::round(static_cast<double>(setting.value) * 65536.0);
            if (std::isfinite(fixed) && std::fabs(fixed) < 2147483647.0) coords[i] = static_cast<FT_Fixed>(fixed);
        }
    }
    FT_Set_Var_Design_Coordinates(face, master->num_axis, coords.data());
    FT_Done_MM_Var(face->glyph->library, master);
}

std::string error_text(FT_Error error) {
    if (const char* text = FT_Error_String(error)) return text;
    return fmt::format("font reader error {:#04x}", static_cast<unsigned>(error));
}

}  // namespace vorlin_text_own::detail

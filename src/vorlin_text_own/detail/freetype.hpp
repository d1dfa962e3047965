// FreeType faces opened from shared bytes, one library per thread (a FreeType library is not safe to
// share between threads without a lock around every face creation).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "vorlin_text/shaping.hpp"

namespace vorlin_text_own::detail {

// Owns one FT_Face of the calling thread's library. The bytes must outlive it.
class FtFace {
public:
    FtFace() = default;
    explicit FtFace(FT_Face face) : face_(face) {}
    FtFace(FtFace&& other) noexcept : face_(other.face_) { other.face_ = nullptr; }
    FtFace& operator=(FtFace&& other) noexcept;
    FtFace(const FtFace&) = delete;
    FtFace& operator=(const FtFace&) = delete;
    ~FtFace();

    FT_Face get() const { return face_; }
    FT_Face operator->() const { return face_; }
    explicit operator bool() const { return face_ != nullptr; }

    // The length of table `tag` in the face, or nothing when it has none.
    std::optional<std::size_t> table_length(std::uint32_t tag) const;

private:
    FT_Face face_ = nullptr;
};

// The calling thread's FreeType library, made on first use and released when the thread ends; null
// when FreeType could not start.
FT_Library thread_library();

// The face at `index` of the bytes, or FreeType's error code. Index -1 only counts the faces.
struct FtOpen {
    FtFace face;
    FT_Error error = 0;
};
FtOpen open_face(std::span<const std::uint8_t> bytes, long index);

// A readable text for a FreeType error code.
std::string error_text(FT_Error error);

// Sets the design coordinates of every axis of a variable face: the given settings, defaults
// elsewhere. A value is rounded to 16.16 fixed point, half away from zero; FreeType clamps it,
// normalises it and applies avar.
void apply_variations(FT_Face face, std::span<const vorlin_text::shaping::VariationSetting> variations);

constexpr std::uint32_t tag(char a, char b, char c, char d) {
    return (std::uint32_t(std::uint8_t(a)) << 24) | (std::uint32_t(std::uint8_t(b)) << 16) |
           (std::uint32_t(std::uint8_t(c)) << 8) | std::uint32_t(std::uint8_t(d));
}

inline std::uint32_t variation_tag(const vorlin_text::shaping::VariationSetting& setting) {
    return tag(static_cast<char>(setting.tag[0]), static_cast<char>(setting.tag[1]),
               static_cast<char>(setting.tag[2]), static_cast<char>(setting.tag[3]));
}

}  // namespace vorlin_text_own::detail

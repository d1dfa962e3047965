// The opened form of a face instance: its font for glyph look-up and shaping at the instance's
// variation settings, and its line metrics at the instance's size.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <harfbuzz/hb.h>

#include "vorlin_text/shaping.hpp"

namespace vorlin_text_own {

using vorlin_text::shaping::FontMetrics;
using vorlin_text::shaping::SharedBytes;
using vorlin_text::shaping::VariationSetting;

// Immutable once built; the shaping font may be used from many threads at once. Holds a view of the
// face's bytes, which its face instance keeps alive.
class FontModel {
public:
    // Unreadable; `build` fills it.
    static std::unique_ptr<const FontModel> build(const SharedBytes& data, std::uint32_t index,
                                                  std::span<const VariationSetting> variations, double size);
    ~FontModel();
    FontModel(const FontModel&) = delete;
    FontModel& operator=(const FontModel&) = delete;

    bool readable() const { return font_ != nullptr; }
    // Scaled to units per em, so shaping gives font units.
    hb_font_t* font() const { return font_; }
    hb_face_t* face() const { return face_; }
    unsigned units_per_em() const { return units_per_em_; }
    // Normalised variation coordinates of the instance (empty at the default instance).
    std::span<const int> coords() const { return coords_; }
    // At the instance's size, before any check (a broken font can give negative values).
    const FontMetrics& metrics() const { return metrics_; }

    // The character map gives a glyph other than 0. The Basic Multilingual Plane is answered from a
    // bitmap filled when the model is built.
    bool covers(char32_t c) const {
        if (c < 0x10000) return (bmp_coverage_[c >> 6] >> (c & 63)) & 1;
        return covers_beyond_bmp(c);
    }
    // Covers every character from U+0020 to U+007E.
    bool covers_printable_ascii() const {
        constexpr std::uint64_t from_space = ~std::uint64_t{0} << 32;   // U+0020 to U+003F
        constexpr std::uint64_t to_tilde = ~std::uint64_t{0} >> 1;      // U+0040 to U+007E
        return (bmp_coverage_[0] & from_space) == from_space && (bmp_coverage_[1] & to_tilde) == to_tilde;
    }

    FontModel() = default;

private:

    hb_blob_t* blob_ = nullptr;
    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    unsigned units_per_em_ = 1000;
    std::vector<int> coords_;
    FontMetrics metrics_;
    std::vector<std::uint64_t> bmp_coverage_ = std::vector<std::uint64_t>(1024, 0);

    bool covers_beyond_bmp(char32_t c) const;
};

// Whether the font in `bytes` at `index` maps `c` to a glyph other than 0 (a one-off look).
bool font_covers(const SharedBytes& bytes, std::uint32_t index, char32_t c);

// The line metrics of the face at `index` at `size`, by the engine's rules over the OS/2, hhea and
// post tables with the variation settings applied; nothing when the font does not open.
std::optional<FontMetrics> read_metrics(const SharedBytes& bytes, std::uint32_t index,
                                        std::span<const VariationSetting> variations, double size);

}  // namespace vorlin_text_own

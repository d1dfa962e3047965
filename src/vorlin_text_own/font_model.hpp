// The opened forms of a face: its tables, shared by every instance of the face, and its font at one
// set of variation settings, shared by every instance with those settings whatever its size; the
// line metrics at a size are scaled from font units on request.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include <harfbuzz/hb.h>

#include "vorlin_text/shaping.hpp"

namespace vorlin_text_own {

using vorlin_text::shaping::FontMetrics;
using vorlin_text::shaping::SharedBytes;
using vorlin_text::shaping::VariationSetting;

// The line metrics of a face in font units, as the engine's rules read them from the OS/2, hhea and
// post tables; absent values are the ones the rules fall back to.
struct MetricUnits {
    double units_per_em = 1000.0;
    double ascender = 0.0;
    double descender = 0.0;
    double line_gap = 0.0;
    std::optional<double> underline_position;  // absent: no post table
    std::optional<double> underline_thickness;
    std::optional<double> strikeout_position;  // absent: no OS/2 table
    std::optional<double> strikeout_size;
    std::optional<double> cap_height;  // absent: no OS/2 table of version 2 or later, 90 bytes or more

    // At `size` (a broken font can give negative values).
    FontMetrics at(double size) const;
    // The ascent and descent at any positive size are not negative: the face can be a primary face.
    bool usable_for_lines() const { return ascender >= 0.0 && descender <= 0.0; }
};

namespace detail {
class FtFace;
}

// The metric units of the face at `index` with the variation settings applied; nothing when the font
// does not open.
std::optional<MetricUnits> read_metric_units(const SharedBytes& bytes, std::uint32_t index,
                                             std::span<const VariationSetting> variations);
// The metric units of an opened face at its current variation settings.
MetricUnits metric_units_of(const detail::FtFace& face);

// What no variation setting or size changes: the face's bytes opened for shaping and which characters
// its character map gives a glyph. Immutable once built; any thread. Holds a view of the bytes,
// which its owner keeps alive.
class FaceTables {
public:
    static std::unique_ptr<const FaceTables> build(const SharedBytes& data, std::uint32_t index);
    ~FaceTables();
    FaceTables(const FaceTables&) = delete;
    FaceTables& operator=(const FaceTables&) = delete;

    hb_face_t* face() const { return face_; }
    unsigned units_per_em() const { return units_per_em_; }
    // The character map gives a glyph other than 0. The Basic Multilingual Plane is answered from a
    // bitmap filled when the tables are built.
    bool covers(char32_t c) const {
        if (c < 0x10000) return (bmp_coverage_[c >> 6] >> (c & 63)) & 1;
        return covers_beyond_bmp(c);
    }
    // Covers every character from U+0020 to U+007E.
    bool covers_printable_ascii() const {
        constexpr std::uint64_t from_space = ~std::uint64_t{0} << 32;  // U+0020 to U+003F
        constexpr std::uint64_t to_tilde = ~std::uint64_t{0} >> 1;     // U+0040 to U+007E
        return (bmp_coverage_[0] & from_space) == from_space && (bmp_coverage_[1] & to_tilde) == to_tilde;
    }

    FaceTables() = default;

private:
    hb_blob_t* blob_ = nullptr;
    hb_face_t* face_ = nullptr;
    hb_font_t* lookup_font_ = nullptr;  // the default instance, for character map look-ups
    unsigned units_per_em_ = 1000;
    std::vector<std::uint64_t> bmp_coverage_ = std::vector<std::uint64_t>(1024, 0);

    bool covers_beyond_bmp(char32_t c) const;
};

// A face at one set of variation settings: its font for glyph look-up and shaping and its metric
// units. Immutable once built; the shaping font may be used from many threads at once.
class FontModel {
public:
    // Unreadable when the bytes do not open as a font; `tables` are the face's, which outlive it.
    static std::unique_ptr<const FontModel> build(const SharedBytes& data, std::uint32_t index,
                                                  std::span<const VariationSetting> variations,
                                                  const FaceTables& tables);
    ~FontModel();
    FontModel(const FontModel&) = delete;
    FontModel& operator=(const FontModel&) = delete;

    bool readable() const { return font_ != nullptr; }
    // Scaled to units per em, so shaping gives font units.
    hb_font_t* font() const { return font_; }
    hb_face_t* face() const { return tables_ ? tables_->face() : nullptr; }
    unsigned units_per_em() const { return tables_ ? tables_->units_per_em() : 1000; }
    // Normalised variation coordinates of the instance (empty at the default instance).
    std::span<const int> coords() const { return coords_; }
    // At `size`, before any check (a broken font can give negative values).
    FontMetrics metrics(double size) const { return units_.at(size); }
    // An unreadable model covers nothing.
    bool covers(char32_t c) const { return tables_ && tables_->covers(c); }
    bool covers_printable_ascii() const { return tables_ && tables_->covers_printable_ascii(); }

    FontModel() = default;

private:
    const FaceTables* tables_ = nullptr;
    hb_font_t* font_ = nullptr;
    std::vector<int> coords_;
    MetricUnits units_;
};

// The tables of one face, built on first use, once, whichever thread comes first. Any thread.
class SharedTables {
public:
    SharedTables(SharedBytes data, std::uint32_t index) : data_(std::move(data)), index_(index) {}
    const FaceTables& get() const;

private:
    SharedBytes data_;
    std::uint32_t index_ = 0;
    mutable std::once_flag once_;
    mutable std::unique_ptr<const FaceTables> tables_;
};

// The font model of one face at one set of variation settings, built on first use, once, whichever
// thread comes first; "unreadable" for good when the bytes do not open. Any thread.
class SharedModel {
public:
    SharedModel(std::shared_ptr<const SharedTables> tables, SharedBytes data, std::uint32_t index,
                std::vector<VariationSetting> variations)
        : tables_(std::move(tables)), data_(std::move(data)), index_(index), variations_(std::move(variations)) {}
    const FontModel& get() const;

private:
    std::shared_ptr<const SharedTables> tables_;
    SharedBytes data_;
    std::uint32_t index_ = 0;
    std::vector<VariationSetting> variations_;
    mutable std::once_flag once_;
    mutable std::unique_ptr<const FontModel> model_;
};

// Whether the font in `bytes` at `index` maps `c` to a glyph other than 0 (a one-off look).
bool font_covers(const SharedBytes& bytes, std::uint32_t index, char32_t c);

}  // namespace vorlin_text_own

// Reading, decoding and placing colour glyph pictures.
#include "vorlin_text_own/picture.hpp"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstring>

namespace vorlin_text_own::picture {

namespace {

constexpr std::uint8_t emoji_advances[51] = {1,  1,  2,  3,  3,  4,  4,  5,  6,  6,  7,  8,  8,  9,  10, 11, 11,
                                             12, 13, 13, 14, 15, 15, 16, 17, 17, 18, 19, 19, 20, 20, 21, 21, 22,
                                             22, 22, 22, 23, 23, 23, 23, 23, 24, 24, 24, 24, 24, 25, 25, 26, 26};

// Halves away from zero.
double round_away(double v) { return std::round(v); }

// A bounds-checked big-endian reader over one table.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool has(std::size_t at, std::size_t length) const { return at <= bytes_.size() && length <= bytes_.size() - at; }
    std::optional<std::uint8_t> u8(std::size_t at) const {
        if (!has(at, 1)) return std::nullopt;
        return bytes_[at];
    }
    std::optional<std::uint16_t> u16(std::size_t at) const {
        if (!has(at, 2)) return std::nullopt;
        return static_cast<std::uint16_t>((bytes_[at] << 8) | bytes_[at + 1]);
    }
    std::optional<std::uint32_t> u32(std::size_t at) const {
        if (!has(at, 4)) return std::nullopt;
        return (std::uint32_t(bytes_[at]) << 24) | (std::uint32_t(bytes_[at + 1]) << 16) |
               (std::uint32_t(bytes_[at + 2]) << 8) | bytes_[at + 3];
    }
    std::span<const std::uint8_t> slice(std::size_t at, std::size_t length) const {
        if (!has(at, length)) return {};
        return bytes_.subspan(at, length);
    }
    std::size_t size() const { return bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
};

// One table of the face, released with the holder.
class Table {
public:
    Table(hb_face_t* face, hb_tag_t tag) : blob_(hb_face_reference_table(face, tag)) {}
    ~Table() { hb_blob_destroy(blob_); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    std::span<const std::uint8_t> bytes() const {
        unsigned length = 0;
        const char* data = hb_blob_get_data(blob_, &length);
        return {reinterpret_cast<const std::uint8_t*>(data), length};
    }
    bool present() const { return hb_blob_get_length(blob_) > 0; }

private:
    hb_blob_t* blob_;
};

// Width and height from a PNG header, when the data is PNG and they fit in 16 bits.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(std::span<const std::uint8_t> data) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Reader r(data);
    if (!r.has(0, 24) || std::memcmp(data.data(), signature, 8) != 0 || std::memcmp(data.data() + 12, "IHDR", 4) != 0) {
        return std::nullopt;
    }
    const auto w = *r.u32(16), h = *r.u32(20);
    if (w > 0xFFFF || h > 0xFFFF) return std::nullopt;
    return std::pair{w, h};
}

std::optional<RasterImage> from_sbix(const Reader& sbix, unsigned glyph_count, std::uint16_t glyph, bool& decided) {
    const auto strike_count = sbix.u32(4);
    if (!strike_count || *strike_count == 0) return std::nullopt;
    std::vector<std::uint32_t> strike_offsets, ppems;
    for (std::uint32_t i = 0; i < *strike_count; ++i) {
        const auto offset = sbix.u32(8 + std::size_t(i) * 4);
        if (!offset) break;
        const auto ppem = sbix.u16(*offset);
        if (!ppem) continue;
        strike_offsets.push_back(*offset);
        ppems.push_back(*ppem);
    }
    auto chosen = choose_strike(ppems);
    if (!chosen) return std::nullopt;
    decided = true;
    const std::size_t strike = strike_offsets[*chosen];
    std::uint32_t current = glyph;
    for (int hops = 0; hops <= 9; ++hops) {
        if (current >= glyph_count) return std::nullopt;
        const auto start = sbix.u32(strike + 4 + std::size_t(current) * 4);
        const auto end = sbix.u32(strike + 4 + std::size_t(current + 1) * 4);
        if (!start || !end || *end <= *start || *end - *start <= 8) return std::nullopt;
        const std::size_t record = strike + *start;
        const std::size_t length = *end - *start;
        if (!sbix.has(record, length)) return std::nullopt;
        const auto ox = sbix.u16(record), oy = sbix.u16(record + 2);
        const auto type = sbix.slice(record + 4, 4);
        const auto data = sbix.slice(record + 8, length - 8);
        if (std::memcmp(type.data(), "dupe", 4) == 0) {
            const auto target = Reader(data).u16(0);
            if (!target) return std::nullopt;
            current = *target;
            continue;
        }
        if (std::memcmp(type.data(), "png ", 4) != 0) return std::nullopt;
        const auto size = png_size(data);
        if (!size) return std::nullopt;
        RasterImage image;
        image.png.assign(data.begin(), data.end());
        image.x = static_cast<std::int16_t>(*ox);
        image.y = static_cast<std::int16_t>(*oy);
        image.ppem = ppems[*chosen];
        image.width = size->first;
        image.height = size->second;
        return image;
    }
    return std::nullopt;  // a "dupe" chain longer than nine
}

// The image of a glyph in a bitmap location table and its data table (bloc/bdat, EBLC/EBDT,
// CBLC/CBDT share one layout); only the PNG formats 17, 18 and 19 count.
std::optional<RasterImage> from_bitmap_tables(const Reader& location, const Reader& data, std::uint16_t glyph) {
    const auto size_count = location.u32(4);
    if (!size_count) return std::nullopt;
    std::vector<std::size_t> records;
    std::vector<std::uint32_t> ppems;
    for (std::uint32_t i = 0; i < *size_count; ++i) {
        const std::size_t record = 8 + std::size_t(i) * 48;
        const auto first = location.u16(record + 40), last = location.u16(record + 42);
        const auto ppem = location.u8(record + 44);
        if (!first || !last || !ppem) break;
        if (glyph < *first || glyph > *last) continue;
        records.push_back(record);
        ppems.push_back(*ppem);
    }
    auto chosen = choose_strike(ppems);
    if (!chosen) return std::nullopt;
    const std::size_t record = records[*chosen];
    const auto array_offset = location.u32(record), subtable_count = location.u32(record + 8);
    if (!array_offset || !subtable_count) return std::nullopt;
    for (std::uint32_t i = 0; i < *subtable_count; ++i) {
        const std::size_t entry = *array_offset + std::size_t(i) * 8;
        const auto first = location.u16(entry), last = location.u16(entry + 2);
        const auto extra = location.u32(entry + 4);
        if (!first || !last || !extra) return std::nullopt;
        if (glyph < *first || glyph > *last) continue;
        const std::size_t header = *array_offset + std::size_t(*extra);
        const auto index_format = location.u16(header), image_format = location.u16(header + 2);
        const auto image_data = location.u32(header + 4);
        if (!index_format || !image_format || !image_data) return std::nullopt;
        const std::uint32_t k = glyph - *first;
        std::optional<std::size_t> offset, length;
        std::optional<std::size_t> big_metrics;  // where formats 2 and 5 keep the shared metrics
        switch (*index_format) {
        case 1: {
            const auto a = location.u32(header + 8 + std::size_t(k) * 4), b = location.u32(header + 12 + std::size_t(k) * 4);
            if (a && b && *b > *a) offset = *image_data + std::size_t(*a), length = *b - *a;
            break;
        }
        case 2: {
            const auto image_size = location.u32(header + 8);
            if (image_size) offset = *image_data + std::size_t(*image_size) * k, length = *image_size;
            big_metrics = header + 12;
            break;
        }
        case 3: {
            const auto a = location.u16(header + 8 + std::size_t(k) * 2), b = location.u16(header + 10 + std::size_t(k) * 2);
            if (a && b && *b > *a) offset = *image_data + std::size_t(*a), length = *b - *a;
            break;
        }
        case 4: {
            const auto count = location.u32(header + 8);
            for (std::uint32_t n = 0; count && n < *count; ++n) {
                const auto id = location.u16(header + 12 + std::size_t(n) * 4);
                const auto a = location.u16(header + 14 + std::size_t(n) * 4);
                const auto b = location.u16(header + 18 + std::size_t(n) * 4);
                if (!id || !a || !b) break;
                if (*id == glyph) {
                    if (*b > *a) offset = *image_data + std::size_t(*a), length = *b - *a;
                    break;
                }
            }
            break;
        }
        case 5: {
            const auto image_size = location.u32(header + 8);
            const auto count = location.u32(header + 20);
            big_metrics = header + 12;
            for (std::uint32_t n = 0; image_size && count && n < *count; ++n) {
                const auto id = location.u16(header + 24 + std::size_t(n) * 2);
                if (!id) break;
                if (*id == glyph) {
                    offset = *image_data + std::size_t(*image_size) * n, length = *image_size;
                    break;
                }
            }
            break;
        }
        default:
            return std::nullopt;
        }
        if (!offset || !length || !data.has(*offset, *length)) return std::nullopt;
        std::size_t at = *offset;
        std::uint8_t height = 0, width = 0;
        std::int8_t bearing_x = 0, bearing_y = 0;
        auto read_metrics = [&](const Reader& from, std::size_t where) {
            height = from.u8(where).value_or(0);
            width = from.u8(where + 1).value_or(0);
            bearing_x = static_cast<std::int8_t>(from.u8(where + 2).value_or(0));
            bearing_y = static_cast<std::int8_t>(from.u8(where + 3).value_or(0));
        };
        if (*image_format == 17) {
            read_metrics(data, at);
            at += 5;
        } else if (*image_format == 18) {
            read_metrics(data, at);
            at += 8;
        } else if (*image_format == 19) {
            if (!big_metrics) return std::nullopt;
            read_metrics(location, *big_metrics);
        } else {
            return std::nullopt;
        }
        const auto png_length = data.u32(at);
        if (!png_length || !data.has(at + 4, *png_length) || at + 4 + *png_length > *offset + *length) return std::nullopt;
        const auto png = data.slice(at + 4, *png_length);
        RasterImage image;
        image.png.assign(png.begin(), png.end());
        image.x = bearing_x;
        image.y = static_cast<std::int16_t>(bearing_y - height);
        image.width = width;
        image.height = height;
        image.ppem = ppems[*chosen];
        return image;
    }
    return std::nullopt;
}

// libpng reports errors by a long jump: each stage arms it in a frame that owns nothing to destroy.
struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::span<const std::uint8_t> input;
    std::size_t at = 0;
};

void read_bytes(png_structp png, png_bytep out, png_size_t length) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (length > state->input.size() - state->at) png_error(png, "truncated");
    std::memcpy(out, state->input.data() + state->at, length);
    state->at += length;
}

void ignore_warning(png_structp, png_const_charp) {}

// Damaged pictures are expected input: no message, just the jump back to the stage that failed.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

bool read_header(PngState& s, std::uint32_t& width, std::uint32_t& height, int& channels) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_read_fn(s.png, &s, read_bytes);
    png_set_user_limits(s.png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_malloc_max(s.png, png_limit_bytes);
    png_read_info(s.png, s.info);
    const int colour = png_get_color_type(s.png, s.info);
    const bool has_trns = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
    png_set_expand(s.png);
    if (has_trns) png_set_tRNS_to_alpha(s.png);
    png_set_strip_16(s.png);
    if (!has_trns && !(colour & PNG_COLOR_MASK_ALPHA)) png_set_add_alpha(s.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    width = png_get_image_width(s.png, s.info);
    height = png_get_image_height(s.png, s.info);
    channels = png_get_channels(s.png, s.info);
    return true;
}

bool read_rows(PngState& s, png_bytepp rows) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_image(s.png, rows);
    return true;
}

}  // namespace

std::optional<std::size_t> choose_strike(std::span<const std::uint32_t> ppems) {
    std::optional<std::size_t> at_least, largest;
    for (std::size_t i = 0; i < ppems.size(); ++i) {
        if (ppems[i] >= reference_ppem && (!at_least || ppems[i] < ppems[*at_least])) at_least = i;
        if (!largest || ppems[i] > ppems[*largest]) largest = i;
    }
    return at_least ? at_least : largest;
}

double emoji_size(double s) {
    if (s <= 16) return s * 1.25;
    if (s < 24) return (s - 16) * 0.5 + 20;
    return s;
}

double emoji_advance(double s, bool named) {
    const double e = emoji_size(s);
    double a = 0.0;
    if (named) {
        if (s < 26) {
            double i = round_away(2 * s);
            if (!(i >= 1)) i = 1;  // also NaN
            if (i > 51) i = 51;
            a = emoji_advances[static_cast<int>(i) - 1];
        } else {
            a = std::ceil(e - 0.000000001);
        }
    } else if (e <= 45) {
        a = std::ceil(e * 1.12 - 0.000000001);
    } else {
        a = round_away(e * 1.091 - 1);
    }
    return (a >= 0) ? a : 0.0;
}

Placement place(double s, double ppem, std::int16_t ox, std::int16_t oy, std::uint32_t width, std::uint32_t height,
                bool has_sbix, bool named) {
    const double p = ppem == 0 ? 1.0 : ppem;
    const double w = width, h = height;
    Placement out;
    if (!has_sbix) {
        const double scale = s / p;
        out.left = scale * ox;
        out.top = -(scale * oy + scale * h);
        out.width = scale * w;
        out.height = scale * h;
        return out;
    }
    const double e = emoji_size(s);
    const double a = emoji_advance(s, named);
    const double half = a / 2;
    const double scale = e / p;
    out.width = scale * w;
    out.height = scale * h;
    const double d = named ? half - 0.09 : (half + e * (-0.0041)) - 0.3;
    out.left = scale * ox + (d - e * 0.5);
    out.top = ((e * 0.5 + s * (-0.375)) - scale * oy) - out.height;
    return out;
}

std::optional<RasterImage> find_image(hb_face_t* face, std::uint16_t glyph) {
    {
        Table sbix(face, HB_TAG('s', 'b', 'i', 'x'));
        if (sbix.present()) {
            bool decided = false;
            auto image = from_sbix(Reader(sbix.bytes()), hb_face_get_glyph_count(face), glyph, decided);
            if (decided) return image;
        }
    }
    const hb_tag_t pairs[3][2] = {{HB_TAG('b', 'l', 'o', 'c'), HB_TAG('b', 'd', 'a', 't')},
                                  {HB_TAG('E', 'B', 'L', 'C'), HB_TAG('E', 'B', 'D', 'T')},
                                  {HB_TAG('C', 'B', 'L', 'C'), HB_TAG('C', 'B', 'D', 'T')}};
    for (const auto& pair : pairs) {
        Table data(face, pair[1]);
        if (!data.present()) continue;
        Table location(face, pair[0]);
        return from_bitmap_tables(Reader(location.bytes()), Reader(data.bytes()), glyph);
    }
    return std::nullopt;
}

std::optional<Decoded> decode_png(std::span<const std::uint8_t> png) {
    PngState state;
    state.input = png;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, ignore_warning);
    if (!state.png) return std::nullopt;
    state.info = png_create_info_struct(state.png);
    struct Cleanup {
        PngState& s;
        ~Cleanup() { png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr); }
    } cleanup{state};
    if (!state.info) return std::nullopt;

    std::uint32_t width = 0, height = 0;
    int channels = 0;
    if (!read_header(state, width, height, channels)) return std::nullopt;
    if (width == 0 || height == 0 || (channels != 2 && channels != 4)) return std::nullopt;
    const std::uint64_t rgba_bytes = std::uint64_t(width) * height * 4;
    if (rgba_bytes > png_limit_bytes) return std::nullopt;
    const std::size_t row_bytes = std::size_t(width) * channels;
    std::vector<std::uint8_t> pixels(row_bytes * height);
    std::vector<png_bytep> rows(height);
    for (std::uint32_t y = 0; y < height; ++y) rows[y] = pixels.data() + row_bytes * y;
    if (!read_rows(state, rows.data())) return std::nullopt;

    Decoded out;
    out.width = width;
    out.height = height;
    if (channels == 4) {
        out.rgba = std::move(pixels);
    } else {
        out.rgba.resize(std::size_t(rgba_bytes));
        for (std::size_t i = 0, n = std::size_t(width) * height; i < n; ++i) {
            const auto g = pixels[i * 2], a = pixels[i * 2 + 1];
            out.rgba[i * 4] = g, out.rgba[i * 4 + 1] = g, out.rgba[i * 4 + 2] = g, out.rgba[i * 4 + 3] = a;
        }
    }
    return out;
}

}  // namespace vorlin_text_own::picture

// The CPU text rasteriser: paths per colour, coverage from FreeType's anti-aliased rasteriser,
// source-over blending and bilinear picture drawing of our own, and the final straight-alpha image.
#include "vorlin_text_own/raster.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <new>

#include "vorlin_text_own/detail/freetype.hpp"
#include "vorlin_text_own/own_shaper.hpp"

#include FT_OUTLINE_H

namespace vorlin_text_own {

namespace {

using vorlin_text::layout::TextLayout;
using vorlin_text::runs::Color;
using vorlin_text::shaping::GlyphSource;
using vorlin_text::shaping::OutlineCommand;
using Kind = OutlineCommand::Kind;

constexpr double max_width = 536870912.0;  // 2^29
// FreeType refuses outlines reaching beyond 2^18 pixels: coordinates further than this from the
// tile being covered are pulled in, which bends only geometry far outside any real clip.
constexpr double max_reach = 131072.0;  // 2^17 pixels
// A wave outline is drawn in pieces of at most this many steps, each within FreeType's point limit.
constexpr std::size_t wave_piece_steps = 8192;
// The size of a tile of coverage: FreeType's cell pool overflows past some 500 cells a row, and its
// coordinates stop at 2^18 pixels.
constexpr std::int64_t tile_width = 256;
constexpr std::int64_t tile_height = 65536;

struct DevicePoint {
    float x = 0.0f;
    float y = 0.0f;
};

// One command of a path in device pixels.
struct Step {
    Kind kind = Kind::Close;
    std::array<DevicePoint, 3> points{};
};

struct Fill {
    Color color;
    std::vector<Step> steps;
    bool finite = true;
};

struct Picture {
    vorlin_text::shaping::GlyphPicture picture;
    vorlin_text::layout::Point position;
    std::uint8_t alpha = 255;
};

struct InkBounds {
    double min_x = std::numeric_limits<double>::infinity();
    double min_y = std::numeric_limits<double>::infinity();
    double max_x = -std::numeric_limits<double>::infinity();
    double max_y = -std::numeric_limits<double>::infinity();
    void add(double x, double y) {
        min_x = std::min(min_x, x);
        min_y = std::min(min_y, y);
        max_x = std::max(max_x, x);
        max_y = std::max(max_y, y);
    }
};

bool same_color(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Maps layout points to device pixels, and records every mapped point in the ink bounds.
struct Mapper {
    const std::array<double, 6>& m;
    InkBounds& ink;
    DevicePoint map(double x, double y) {
        const double dx = m[0] * x + m[1] * y + m[2];
        const double dy = m[3] * x + m[4] * y + m[5];
        ink.add(dx, dy);
        return {to_float(dx), to_float(dy)};
    }
};

void add_polygon(Fill& fill, Mapper& mapper, std::span<const vorlin_text::layout::Point> points) {
    if (points.empty()) return;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const DevicePoint p = mapper.map(points[i].x, points[i].y);
        fill.finite = fill.finite && std::isfinite(p.x) && std::isfinite(p.y);
        fill.steps.push_back(Step{i == 0 ? Kind::MoveTo : Kind::LineTo, {p}});
    }
    fill.steps.push_back(Step{Kind::Close, {}});
}

// The fill of `color`: the first one of that exact colour, else a new one at the end.
Fill& group_of(std::vector<Fill>& fills, const Color& color) {
    for (Fill& fill : fills) {
        if (same_color(fill.color, color)) return fill;
    }
    fills.push_back(Fill{color, {}, true});
    return fills.back();
}

// Where FreeType's spans go: added to the coverage mask, saturating, so outlines of one colour drawn
// in several pieces still cover each pixel at most once.
struct Coverage {
    std::vector<std::uint8_t> mask;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int64_t tile_x = 0;
    std::int64_t tile_bottom = 0;  // the image row below the tile
    std::uint32_t first_row = UINT32_MAX;
    std::uint32_t last_row = 0;
};

void add_spans(int y, int count, const FT_Span* spans, void* user) {
    auto* coverage = static_cast<Coverage*>(user);
    // FreeType's y grows upwards from the tile's bottom.
    const std::int64_t row = coverage->tile_bottom - 1 - y;
    if (row < 0 || row >= static_cast<std::int64_t>(coverage->height)) return;
    const auto r = static_cast<std::uint32_t>(row);
    coverage->first_row = std::min(coverage->first_row, r);
    coverage->last_row = std::max(coverage->last_row, r);
    std::uint8_t* line = coverage->mask.data() + static_cast<std::size_t>(r) * coverage->width;
    for (int i = 0; i < count; ++i) {
        const std::int64_t start = coverage->tile_x + spans[i].x;
        const std::int64_t end = std::min<std::int64_t>(start + spans[i].len, coverage->width);
        for (std::int64_t x = std::max<std::int64_t>(start, 0); x < end; ++x) {
            line[x] = static_cast<std::uint8_t>(std::min(255, line[x] + spans[i].coverage));
        }
    }
}

// FreeType outlines of one fill. FreeType's cell pool holds a few hundred cells a row, so the image
// is covered in tiles of `tile_width` columns; a closed contour wholly left or right of a tile adds
// nothing to it and is left out there. Each tile's contours go in outlines within FreeType's point
// and contour limits.
class OutlineBuilder {
public:
    OutlineBuilder(Coverage& coverage, double left, double top) : coverage_(coverage), left_(left), top_(top) {}

    void add(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            switch (step.kind) {
                case Kind::MoveTo:
                    end_contour();
                    point(step.points[0], FT_CURVE_TAG_ON);
                    break;
                case Kind::LineTo:
                    point(step.points[0], FT_CURVE_TAG_ON);
                    break;
                case Kind::QuadTo:
                    point(step.points[0], FT_CURVE_TAG_CONIC);
                    point(step.points[1], FT_CURVE_TAG_ON);
                    break;
                case Kind::CurveTo:
                    point(step.points[0], FT_CURVE_TAG_CUBIC);
                    point(step.points[1], FT_CURVE_TAG_CUBIC);
                    point(step.points[2], FT_CURVE_TAG_ON);
                    break;
                case Kind::Close:
                    end_contour();
                    break;
            }
        }
        end_contour();
    }

    // Renders every tile's coverage.
    void render() {
        FT_Library library = detail::thread_library();
        if (library == nullptr || contours_.empty()) return;
        const auto width = static_cast<std::int64_t>(coverage_.width);
        const auto height = static_cast<std::int64_t>(coverage_.height);
        for (std::int64_t ty = 0; ty < height; ty += tile_height) {
            const std::int64_t th = std::min(tile_height, height - ty);
            for (std::int64_t tx = 0; tx < width; tx += tile_width) {
                const std::int64_t tw = std::min(tile_width, width - tx);
                coverage_.tile_x = tx;
                coverage_.tile_bottom = ty + th;
                for (const Contour& contour : contours_) {
                    // A closed contour wholly beside the tile adds nothing to it.
                    if (contour.max_x < static_cast<double>(tx) - 1.0 || contour.min_x > static_cast<double>(tx + tw) + 1.0 ||
                        contour.max_y < static_cast<double>(ty) - 1.0 || contour.min_y > static_cast<double>(ty + th) + 1.0) {
                        continue;
                    }
                    if (vectors_.size() + contour.points.size() > SHRT_MAX || ends_.size() + 1 > SHRT_MAX) {
                        flush(library, tw, th);
                    }
                    for (std::size_t i = 0; i < contour.points.size(); ++i) {
                        const double x = std::clamp(contour.points[i].x - static_cast<double>(tx), -max_reach,
                                                    static_cast<double>(tw) + max_reach);
                        const double y = std::clamp(static_cast<double>(ty + th) - contour.points[i].y, -max_reach,
                                                    static_cast<double>(th) + max_reach);
                        vectors_.push_back(FT_Vector{static_cast<FT_Pos>(std::lround(x * 64.0)),
                                                     static_cast<FT_Pos>(std::lround(y * 64.0))});
                        tags_.push_back(contour.tags[i]);
                    }
                    ends_.push_back(static_cast<short>(vectors_.size() - 1));
                }
                flush(library, tw, th);
            }
        }
    }

private:
    // In pixels from the image's top-left corner, y down.
    struct Point {
        double x = 0.0;
        double y = 0.0;
    };
    struct Contour {
        std::vector<Point> points;
        std::vector<char> tags;
        double min_x = std::numeric_limits<double>::infinity();
        double max_x = -std::numeric_limits<double>::infinity();
        double min_y = std::numeric_limits<double>::infinity();
        double max_y = -std::numeric_limits<double>::infinity();
    };

    void point(DevicePoint p, char tag) {
        // A contour must start on the curve: a stray control point first becomes a start point.
        if (contour_.points.empty()) tag = FT_CURVE_TAG_ON;
        const double x = static_cast<double>(p.x) - left_;
        const double y = static_cast<double>(p.y) - top_;
        contour_.points.push_back({x, y});
        contour_.tags.push_back(tag);
        contour_.min_x = std::min(contour_.min_x, x);
        contour_.max_x = std::max(contour_.max_x, x);
        contour_.min_y = std::min(contour_.min_y, y);
        contour_.max_y = std::max(contour_.max_y, y);
    }

    void end_contour() {
        if (contour_.points.empty()) return;
        // A contour too long for one outline cannot be drawn; fonts hold none (waves come split).
        if (contour_.points.size() <= SHRT_MAX) contours_.push_back(std::move(contour_));
        contour_ = Contour{};
    }

    void flush(FT_Library library, std::int64_t tile_w, std::int64_t tile_h) {
        if (ends_.empty()) return;
        FT_Outline outline{};
        outline.n_contours = static_cast<short>(ends_.size());
        outline.n_points = static_cast<short>(vectors_.size());
        outline.points = vectors_.data();
        outline.tags = tags_.data();
        outline.contours = ends_.data();
        outline.flags = FT_OUTLINE_NONE;
        FT_Raster_Params params{};
        params.source = &outline;
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
        params.gray_spans = add_spans;
        params.user = &coverage_;
        params.clip_box.xMin = 0;
        params.clip_box.yMin = 0;
        params.clip_box.xMax = static_cast<FT_Pos>(tile_w);
        params.clip_box.yMax = static_cast<FT_Pos>(tile_h);
        FT_Outline_Render(library, &outline, &params);
        vectors_.clear();
        tags_.clear();
        ends_.clear();
    }

    Coverage& coverage_;
    double left_;
    double top_;
    Contour contour_;
    std::vector<Contour> contours_;
    std::vector<FT_Vector> vectors_;
    std::vector<char> tags_;
    std::vector<short> ends_;
};

// Premultiplied RGBA, 8 bits a channel.
struct WorkImage {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    // Source-over of a premultiplied colour (0 to 1 each) on pixel (x, y).
    void blend(std::size_t index, double r, double g, double b, double a) {
        std::uint8_t* p = rgba.data() + index * 4;
        const double keep = 1.0 - a;
        p[0] = static_cast<std::uint8_t>(std::lround(std::min(255.0, r * 255.0 + p[0] * keep)));
        p[1] = static_cast<std::uint8_t>(std::lround(std::min(255.0, g * 255.0 + p[1] * keep)));
        p[2] = static_cast<std::uint8_t>(std::lround(std::min(255.0, b * 255.0 + p[2] * keep)));
        p[3] = static_cast<std::uint8_t>(std::lround(std::min(255.0, a * 255.0 + p[3] * keep)));
    }
};

void composite(WorkImage& image, Coverage& coverage, const Color& color) {
    if (coverage.first_row > coverage.last_row) return;
    const double a = color.a / 255.0;
    const double r = color.r / 255.0 * a;
    const double g = color.g / 255.0 * a;
    const double b = color.b / 255.0 * a;
    for (std::uint32_t row = coverage.first_row; row <= coverage.last_row; ++row) {
        std::uint8_t* line = coverage.mask.data() + static_cast<std::size_t>(row) * coverage.width;
        for (std::uint32_t x = 0; x < coverage.width; ++x) {
            if (line[x] == 0) continue;
            const double c = line[x] / 255.0;
            image.blend(static_cast<std::size_t>(row) * image.width + x, r * c, g * c, b * c, a * c);
            line[x] = 0;
        }
    }
    coverage.first_row = UINT32_MAX;
    coverage.last_row = 0;
}

// Draws a picture through picture pixels -> layout -> device -> image, sampled bilinearly at pixel
// centres, at the given opacity.
void draw_picture(WorkImage& image, const Picture& item, const std::array<double, 6>& m, double left, double top) {
    const auto& picture = item.picture;
    const std::uint32_t pw = picture.pixel_width;
    const std::uint32_t ph = picture.pixel_height;
    if (pw == 0 || ph == 0 || pw >= max_width) return;
    if (picture.rgba.size() != static_cast<std::size_t>(pw) * ph * 4) return;
    // Premultiplied copy.
    std::vector<std::uint8_t> premultiplied(picture.rgba.size());
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
        const unsigned a = picture.rgba[i + 3];
        for (std::size_t c = 0; c < 3; ++c) premultiplied[i + c] = static_cast<std::uint8_t>((picture.rgba[i + c] * a + 127) / 255);
        premultiplied[i + 3] = static_cast<std::uint8_t>(a);
    }
    // Picture pixel (u, v) -> image: A (u, v) + t.
    const double sx = picture.width / pw;
    const double sy = picture.height / ph;
    const double ox = item.position.x + picture.left;
    const double oy = item.position.y + picture.top;
    const double a00 = m[0] * sx, a01 = m[1] * sy;
    const double a10 = m[3] * sx, a11 = m[4] * sy;
    const double t0 = m[0] * ox + m[1] * oy + m[2] - left;
    const double t1 = m[3] * ox + m[4] * oy + m[5] - top;
    const double det = a00 * a11 - a01 * a10;
    if (!std::isfinite(det) || det == 0.0 || !std::isfinite(t0) || !std::isfinite(t1)) return;
    // Its image-space box.
    double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
    double max_x = -min_x, max_y = -min_x;
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, std::pair{double(pw), 0.0}, std::pair{0.0, double(ph)},
                               std::pair{double(pw), double(ph)}}) {
        const double x = a00 * u + a01 * v + t0;
        const double y = a10 * u + a11 * v + t1;
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
    }
    const auto x0 = static_cast<std::int64_t>(std::max(0.0, std::floor(min_x)));
    const auto y0 = static_cast<std::int64_t>(std::max(0.0, std::floor(min_y)));
    const auto x1 = static_cast<std::int64_t>(std::min<double>(image.width, std::ceil(max_x)));
    const auto y1 = static_cast<std::int64_t>(std::min<double>(image.height, std::ceil(max_y)));
    const double opacity = item.alpha / 255.0;
    const auto texel = [&](std::int64_t u, std::int64_t v, std::size_t c) -> double {
        if (u < 0 || v < 0 || u >= std::int64_t{pw} || v >= std::int64_t{ph}) return 0.0;
        return premultiplied[(static_cast<std::size_t>(v) * pw + static_cast<std::size_t>(u)) * 4 + c];
    };
    for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = x0; x < x1; ++x) {
            // The image pixel's centre in picture pixels, sampled between texel centres.
            const double px = x + 0.5 - t0;
            const double py = y + 0.5 - t1;
            const double u = (a11 * px - a01 * py) / det - 0.5;
            const double v = (-a10 * px + a00 * py) / det - 0.5;
            if (u < -1.0 || v < -1.0 || u >= pw || v >= ph) continue;
            const auto iu = static_cast<std::int64_t>(std::floor(u));
            const auto iv = static_cast<std::int64_t>(std::floor(v));
            const double fu = u - static_cast<double>(iu);
            const double fv = v - static_cast<double>(iv);
            double sample[4];
            for (std::size_t c = 0; c < 4; ++c) {
                const double top_row = texel(iu, iv, c) * (1 - fu) + texel(iu + 1, iv, c) * fu;
                const double bottom_row = texel(iu, iv + 1, c) * (1 - fu) + texel(iu + 1, iv + 1, c) * fu;
                sample[c] = (top_row * (1 - fv) + bottom_row * fv) / 255.0 * opacity;
            }
            if (sample[3] <= 0.0) continue;
            image.blend(static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x), sample[0], sample[1],
                        sample[2], sample[3]);
        }
    }
}

// The outline of a decoration, a long wave split into pieces that tile it.
void add_decoration(Fill& fill, Mapper& mapper, const vorlin_text::layout::DecorationRect& decoration) {
    const std::vector<vorlin_text::layout::Point> points = decoration.points();
    if (!decoration.wave || points.size() <= 2 * wave_piece_steps + 2) {
        add_polygon(fill, mapper, points);
        return;
    }
    // The upper edge is points[0..n], the lower edge points[n + 1 .. 2n + 1] from right to left.
    const std::size_t n = (points.size() - 2) / 2;
    std::vector<vorlin_text::layout::Point> piece;
    for (std::size_t a = 0; a < n; a += wave_piece_steps) {
        const std::size_t b = std::min(a + wave_piece_steps, n);
        piece.clear();
        for (std::size_t i = a; i <= b; ++i) piece.push_back(points[i]);
        for (std::size_t i = b + 1; i-- > a;) piece.push_back(points[2 * n + 1 - i]);
        add_polygon(fill, mapper, piece);
    }
}

}  // namespace

vorlin_text::error::TextResult<std::optional<TextRaster>> rasterize(const GlyphSource& source,
                                                                      const RasterRequest& request) {
    const TextLayout& layout = request.layout;
    const auto color_of = [&](std::size_t run) -> Color {
        if (run < layout.runs.size() && layout.runs[run].fill) return *layout.runs[run].fill;
        return request.color;
    };
    try {
        InkBounds ink;
        Mapper mapper{request.transform, ink};
        std::vector<Fill> fills;
        std::vector<Picture> pictures;

        // 1. Backgrounds, each a fill of its own.
        for (const auto& background : layout.backgrounds) {
            if (background.fill.a == 0) continue;
            fills.push_back(Fill{background.fill, {}, true});
            add_polygon(fills.back(), mapper, background.points());
        }
        // 2. Glyphs: pictures aside, outlines into the path of their colour.
        for (const auto& glyph : layout.glyphs) {
            const Color color = color_of(glyph.run);
            if (color.a == 0) continue;
            auto picture = source.glyph_picture(glyph.face, glyph.glyph);
            if (!picture) return std::unexpected(picture.error());
            if (*picture) {
                const auto& p = **picture;
                const double x = glyph.position.x + p.left;
                const double y = glyph.position.y + p.top;
                for (const auto& [cx, cy] : {std::pair{x, y}, std::pair{x + p.width, y}, std::pair{x, y + p.height},
                                             std::pair{x + p.width, y + p.height}}) {
                    (void)mapper.map(cx, cy);
                }
                pictures.push_back(Picture{std::move(**picture), glyph.position, color.a});
                continue;
            }
            Fill& fill = group_of(fills, color);
            auto outline = source.glyph_outline(glyph.face, glyph.glyph);
            if (!outline) return std::unexpected(outline.error());
            for (const OutlineCommand& command : *outline) {
                Step step{command.kind, {}};
                for (std::size_t i = 0; i < command.point_count(); ++i) {
                    step.points[i] = mapper.map(command.points[i].x + glyph.position.x,
                                                command.points[i].y + glyph.position.y);
                    fill.finite = fill.finite && std::isfinite(step.points[i].x) && std::isfinite(step.points[i].y);
                }
                fill.steps.push_back(step);
            }
        }
        // 3. Decorations join the path of their colour.
        for (const auto& decoration : layout.decorations) {
            const Color color = color_of(decoration.run);
            if (color.a == 0) continue;
            add_decoration(group_of(fills, color), mapper, decoration);
        }

        // 4. The pixel box: the ink's whole pixels within the clip.
        if (fills.empty() && pictures.empty()) return std::optional<TextRaster>();
        const std::array<double, 4>& clip = request.clip;
        if (std::any_of(clip.begin(), clip.end(), [](double v) { return std::isnan(v); })) return std::optional<TextRaster>();
        const double left = std::floor(std::max(ink.min_x, clip[0]));
        const double top = std::floor(std::max(ink.min_y, clip[1]));
        const double right = std::ceil(std::min(ink.max_x, clip[2]));
        const double bottom = std::ceil(std::min(ink.max_y, clip[3]));
        if (!(std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom))) {
            return std::optional<TextRaster>();
        }
        if (!(right > left && bottom > top)) return std::optional<TextRaster>();
        constexpr double int32_low = -2147483648.0;
        constexpr double int32_high = 2147483647.0;
        if (left < int32_low || left > int32_high || top < int32_low || top > int32_high) return std::optional<TextRaster>();
        const double width_f = right - left;
        const double height_f = bottom - top;
        if (width_f >= max_width || height_f > 4294967295.0) return std::optional<TextRaster>();
        const auto width = static_cast<std::uint32_t>(width_f);
        const auto height = static_cast<std::uint32_t>(height_f);
        if (width == 0 || height == 0) return std::optional<TextRaster>();
        if (std::uint64_t{width} * height > max_raster_pixels) return std::optional<TextRaster>();

        // 5. The work image; 6. fills in order; 7. pictures over them.
        WorkImage image{std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 0), width, height};
        Coverage coverage;
        coverage.width = width;
        coverage.height = height;
        for (const Fill& fill : fills) {
            if (fill.steps.size() < 2 || !fill.finite) continue;
            if (coverage.mask.empty()) coverage.mask.assign(static_cast<std::size_t>(width) * height, 0);
            OutlineBuilder builder(coverage, left, top);
            builder.add(fill.steps);
            builder.render();
            composite(image, coverage, fill.color);
        }
        for (const Picture& picture : pictures) draw_picture(image, picture, request.transform, left, top);

        // 8. Straight alpha, B, G, R, A.
        TextRaster out;
        out.x = static_cast<std::int32_t>(left);
        out.y = static_cast<std::int32_t>(top);
        out.width = width;
        out.height = height;
        out.pixels.resize(image.rgba.size());
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            const std::uint8_t* p = image.rgba.data() + i;
            std::uint8_t* q = out.pixels.data() + i;
            const std::uint8_t a = p[3];
            q[3] = a;
            if (a == 255) {
                q[0] = p[2];
                q[1] = p[1];
                q[2] = p[0];
            } else if (a == 0) {
                q[0] = q[1] = q[2] = 0;
            } else {
                const double scale = a / 255.0;
                const auto straight = [&](std::uint8_t c) {
                    return static_cast<std::uint8_t>(std::min(255.0, std::trunc(c / scale + 0.5)));
                };
                q[0] = straight(p[2]);
                q[1] = straight(p[1]);
                q[2] = straight(p[0]);
            }
        }
        return std::optional<TextRaster>(std::move(out));
    } catch (const std::bad_alloc&) {
        return std::optional<TextRaster>();
    }
}

}  // namespace vorlin_text_own

// Decoration bands and background boxes of lines, and the outlines of both.
#include "vorlin_text/layout/decorations.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorlin_text::layout {

using runs::LineStyle;
using runs::RunBackground;
using runs::TextDecoration;

namespace {

constexpr double epsilon = 1e-6;

bool equal_background(const std::optional<RunBackground>& a, const std::optional<RunBackground>& b) {
    return a && b && *a == *b;
}

}  // namespace

bool opens_background(std::span<const runs::StyleSpan> runs, std::size_t run, runs::ByteRange text) {
    if (run >= runs.size() || text.start > runs[run].range.start) return false;
    if (run == 0) return true;
    const runs::StyleSpan& before = runs[run - 1];
    return before.range.end != runs[run].range.start ||
           !equal_background(before.style.background, runs[run].style.background);
}

bool closes_background(std::span<const runs::StyleSpan> runs, std::size_t run, runs::ByteRange text,
                       std::size_t piece_end, std::size_t separator_end) {
    if (run >= runs.size()) return false;
    const runs::ByteRange span = runs[run].range;
    const bool last_of_run = text.end >= span.end || (text.end == piece_end && span.end <= separator_end);
    if (!last_of_run) return false;
    if (run + 1 >= runs.size()) return true;
    const runs::StyleSpan& after = runs[run + 1];
    return after.range.start != span.end || !equal_background(after.style.background, runs[run].style.background);
}

void LineDecorations::add(double x, double advance, std::size_t run, const FontMetrics& metrics, bool opens,
                          bool closes, bool background) {
    const runs::RunStyle* style = run < runs_.size() ? &runs_[run].style : nullptr;
    const TextDecoration kind = style ? style->decoration : TextDecoration::None;
    if (decoration_ && decoration_->kind == kind && decoration_->run == run && decoration_->end == x) {
        decoration_->end += advance;
    } else {
        emit_decoration();
        if (kind != TextDecoration::None) decoration_ = PendingDecoration{run, x, x + advance, kind, metrics};
    }

    if (!background) return;
    if (!style || !style->background) {
        emit_background();
        return;
    }
    const RunBackground& b = *style->background;
    const double line = baseline_ - style->baseline_shift;
    const double top = line - metrics.ascent - b.padding[1];
    const double bottom = line + metrics.descent + b.padding[1];
    if (background_ && background_->background == b && std::abs(background_->end - x) <= epsilon) {
        background_->end = x + advance;
        background_->top = std::min(background_->top, top);
        background_->bottom = std::max(background_->bottom, bottom);
        background_->closes = closes;
    } else {
        emit_background();
        background_ = PendingBackground{x, x + advance, top, bottom, b, opens, closes};
    }
}

void LineDecorations::finish() {
    emit_decoration();
    emit_background();
}

void LineDecorations::emit_decoration() {
    if (!decoration_) return;
    const PendingDecoration d = *decoration_;
    decoration_.reset();
    const double x0 = d.start;
    const double x1 = d.end;
    if (!(x1 > x0) || d.kind == TextDecoration::None) return;
    const runs::DecorationLine& line = runs_[d.run].style.decoration_line;
    const double t0 = line.thickness;
    const bool over = d.kind == TextDecoration::Strikethrough;
    double y = 0.0;
    double t = 0.0;
    if (over) {
        const double s = d.metrics.strikeout_thickness;
        t = t0 > 0.0 ? t0 : s;
        y = baseline_ - d.metrics.strikeout_offset + (s - t) / 2.0;
    } else {
        t = t0 > 0.0 ? t0 : d.metrics.underline_thickness;
        y = baseline_ + (line.offset ? *line.offset : d.metrics.underline_offset);
    }
    const auto band = [&](double x, double width, double at) {
        out_.decorations.push_back(DecorationRect{{x, at, width, t}, d.run, std::nullopt, over});
    };
    const double width = x1 - x0;
    // Dots, dashes and wave steps past the limit give one solid band: a decoration never costs more
    // than its width warrants.
    const auto pieces = [&](double period) { return width / period; };
    LineStyle style = line.style;
    if (style == LineStyle::Dotted && !(pieces(2.0 * std::max(t, 1.0)) <= static_cast<double>(max_pieces))) {
        style = LineStyle::Solid;
    }
    if (style == LineStyle::Dashed &&
        !(pieces(std::max(3.0 * t, 3.0) + std::max(2.0 * t, 2.0)) <= static_cast<double>(max_pieces))) {
        style = LineStyle::Solid;
    }
    if (style == LineStyle::Wavy && !(pieces(std::max(6.0 * t, 4.0)) * 16.0 <= static_cast<double>(max_pieces))) {
        style = LineStyle::Solid;
    }
    switch (style) {
        case LineStyle::Solid:
            band(x0, width, y);
            break;
        case LineStyle::Double:
            band(x0, width, y);
            band(x0, width, y + 2.0 * t);
            break;
        case LineStyle::Dotted: {
            const double dot = std::max(t, 1.0);
            for (double x = x0; x < x1 - epsilon; x += 2.0 * dot) band(x, std::min(dot, x1 - x), y);
            break;
        }
        case LineStyle::Dashed: {
            const double dash = std::max(3.0 * t, 3.0);
            const double gap = std::max(2.0 * t, 2.0);
            for (double x = x0; x < x1 - epsilon; x += dash + gap) band(x, std::min(dash, x1 - x), y);
            break;
        }
        case LineStyle::Wavy: {
            const double amplitude = std::max(1.5 * t, 1.0);
            const double wavelength = std::max(6.0 * t, 4.0);
            const double top = over ? y - amplitude : y;
            out_.decorations.push_back(DecorationRect{{x0, top, width, t + 2.0 * amplitude},
                                                      d.run,
                                                      std::array<double, 2>{t, wavelength},
                                                      over});
            break;
        }
    }
}

void LineDecorations::emit_background() {
    if (!background_) return;
    const PendingBackground b = *background_;
    background_.reset();
    if (!(b.end > b.start)) return;
    const double r = b.background.radius;
    out_.backgrounds.push_back(BackgroundRect{{b.start, b.top, b.end - b.start, b.bottom - b.top},
                                              b.background.fill,
                                              {b.opens ? r : 0.0, b.closes ? r : 0.0, b.closes ? r : 0.0,
                                               b.opens ? r : 0.0}});
}

std::vector<Point> DecorationRect::points() const {
    const double x = rect.x;
    const double y = rect.y;
    const double w = rect.width;
    const double h = rect.height;
    const std::vector<Point> corners = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    if (!wave) return corners;
    const double t = (*wave)[0];
    const double W = (*wave)[1];
    const double steps = std::max(std::ceil(w / W * 16.0), 1.0);
    if (!(steps <= static_cast<double>(max_wave_steps))) return corners;
    const auto n = static_cast<std::size_t>(steps);
    const double yc = y + h / 2.0;
    const double a = (h - t) / 2.0;
    std::vector<Point> out;
    out.reserve(2 * n + 2);
    const auto wave_y = [&](double u) { return yc + a * std::sin(-2.0 * std::numbers::pi * (u - x) / W); };
    for (std::size_t i = 0; i <= n; ++i) {
        const double u = x + w * static_cast<double>(i) / static_cast<double>(n);
        out.push_back({u, wave_y(u) - t / 2.0});
    }
    for (std::size_t i = n + 1; i-- > 0;) {
        const double u = x + w * static_cast<double>(i) / static_cast<double>(n);
        out.push_back({u, wave_y(u) + t / 2.0});
    }
    return out;
}

std::vector<Point> BackgroundRect::points() const {
    const double x = rect.x;
    const double y = rect.y;
    const double w = rect.width;
    const double h = rect.height;
    const double m = std::max(std::min(w / 2.0, h / 2.0), 0.0);
    struct Corner {
        Point at;
        Point centre_direction;  // towards the centre of the arc
        double start;
    };
    const double pi = std::numbers::pi;
    const Corner corners[] = {
        {{x, y}, {1, 1}, pi},
        {{x + w, y}, {-1, 1}, 1.5 * pi},
        {{x + w, y + h}, {-1, -1}, 0.0},
        {{x, y + h}, {1, -1}, 0.5 * pi},
    };
    std::vector<Point> out;
    out.reserve(36);
    for (std::size_t i = 0; i < 4; ++i) {
        const double r = std::min(radii[i], m);
        const Corner& c = corners[i];
        if (!(r > 0.0)) {
            out.push_back(c.at);
            continue;
        }
        const double cx = c.at.x + c.centre_direction.x * r;
        const double cy = c.at.y + c.centre_direction.y * r;
        for (int k = 0; k <= 8; ++k) {
            const double angle = c.start + static_cast<double>(k) * pi / 16.0;
            out.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
        }
    }
    return out;
}

}  // namespace vorlin_text::layout

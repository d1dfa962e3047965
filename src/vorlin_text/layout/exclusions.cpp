// Exclusion outlines and their band queries, and the slot provider that places rows beside them.
#include "vorlin_text/layout/exclusions.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <limits>
#include <numbers>

namespace vorlin_text::layout {

namespace {

constexpr std::size_t clearance_steps = 32;
constexpr double epsilon = 1e-6;

// sin(i * pi / 64) and cos(i * pi / 64) for the clearance's quarter circle, worked out once.
struct Angles {
    std::array<double, clearance_steps + 1> sin{};
    std::array<double, clearance_steps + 1> cos{};
};
const Angles& angles() {
    static const Angles table = [] {
        Angles t;
        for (std::size_t i = 0; i <= clearance_steps; ++i) {
            t.sin[i] = std::sin(static_cast<double>(i) * std::numbers::pi / 64.0);
            t.cos[i] = std::cos(static_cast<double>(i) * std::numbers::pi / 64.0);
        }
        return t;
    }();
    return table;
}

bool finite(const ExclusionRect& r) {
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

// floor(v) clamped into [0, last] without converting a value that does not fit.
std::size_t bucket_of(double v, std::size_t last) {
    const double f = std::floor(v);
    if (!(f > 0.0)) return 0;
    if (f >= static_cast<double>(last)) return last;
    return static_cast<std::size_t>(f);
}

void widen(std::optional<std::pair<double, double>>& interval, double l, double r) {
    if (!interval) {
        interval = std::pair{l, r};
    } else {
        interval->first = std::min(interval->first, l);
        interval->second = std::max(interval->second, r);
    }
}

}  // namespace

std::shared_ptr<const ExclusionShape> ExclusionShape::create(const std::vector<std::vector<Point>>& contours,
                                                             double clearance) {
    auto shape = std::make_shared<ExclusionShape>();
    shape->clearance_ = clearance > 0.0 ? clearance : 0.0;
    for (const auto& contour : contours) {
        if (contour.size() < 2) continue;
        for (std::size_t i = 0; i < contour.size(); ++i) {
            const Point& a = contour[i];
            const Point& b = contour[(i + 1) % contour.size()];
            if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y))) continue;
            shape->edges_.push_back({a.x, a.y, b.x, b.y});
        }
    }
    const std::size_t n = shape->edges_.size();
    double top = std::numeric_limits<double>::infinity();
    double bottom = -std::numeric_limits<double>::infinity();
    for (const Edge& e : shape->edges_) {
        top = std::min({top, e.y0, e.y1});
        bottom = std::max({bottom, e.y0, e.y1});
    }
    shape->top_ = top;
    shape->bottom_ = bottom;
    shape->left_ = std::numeric_limits<double>::infinity();
    shape->right_ = -std::numeric_limits<double>::infinity();
    for (const Edge& e : shape->edges_) {
        shape->left_ = std::min({shape->left_, e.x0, e.x1});
        shape->right_ = std::max({shape->right_, e.x0, e.x1});
    }
    const std::size_t count = n < 8 ? 1 : n < 32768 ? n / 8 : 4096;
    shape->bucket_height_ = bottom > top ? (bottom - top) / static_cast<double>(count) : 1.0;
    // A span so wide that it overflows gives buckets of infinite height: every edge then lands in
    // the first bucket, which is still correct, only slower.
    if (!std::isfinite(shape->bucket_height_) || shape->bucket_height_ <= 0.0) shape->bucket_height_ = 1.0;
    shape->buckets_.assign(count, {});
    const double h = shape->bucket_height_;
    for (std::size_t i = 0; i < n; ++i) {
        const Edge& e = shape->edges_[i];
        const std::size_t first = bucket_of((std::min(e.y0, e.y1) - top) / h, count - 1);
        const std::size_t last = bucket_of((std::max(e.y0, e.y1) - top) / h, count - 1);
        for (std::size_t k = first; k <= last; ++k) shape->buckets_[k].push_back(static_cast<std::uint32_t>(i));
    }
    return shape;
}

std::optional<ExclusionRect> ExclusionShape::bounds() const {
    if (edges_.empty()) return std::nullopt;
    const double c = clearance_;
    return ExclusionRect{left_ - c, top_ - c, right_ + c, bottom_ + c};
}

std::optional<std::pair<double, double>> ExclusionShape::plain_interval(double y0, double y1) const {
    if (edges_.empty() || y1 < top_) return std::nullopt;
    // A band over the whole outline meets every edge whole: the answer is the edges' extent.
    if (y0 <= top_ && y1 >= bottom_) return std::pair{left_, right_};
    const std::size_t last_bucket = buckets_.size() - 1;
    const double h = bucket_height_;
    const double first_f = std::floor((y0 - top_) / h);
    if (first_f > static_cast<double>(last_bucket)) return std::nullopt;
    const std::size_t first = bucket_of((y0 - top_) / h, last_bucket);
    const std::size_t last = bucket_of((y1 - top_) / h, last_bucket);
    std::optional<std::pair<double, double>> out;
    for (std::size_t k = first; k <= last; ++k) {
        for (const std::uint32_t index : buckets_[k]) {
            const Edge& e = edges_[index];
            const double low = std::min(e.y0, e.y1);
            const double high = std::max(e.y0, e.y1);
            if (high < y0 || low > y1) continue;
            if (e.y0 == e.y1) {
                widen(out, std::min(e.x0, e.x1), std::max(e.x0, e.x1));
                continue;
            }
            const auto x_at = [&](double y) { return e.x0 + (e.x1 - e.x0) * (y - e.y0) / (e.y1 - e.y0); };
            const double xa = x_at(std::max(low, y0));
            const double xb = x_at(std::min(high, y1));
            widen(out, std::min(xa, xb), std::max(xa, xb));
        }
    }
    return out;
}

std::optional<std::pair<double, double>> ExclusionShape::band_interval(double y0, double y1) const {
    if (!(std::isfinite(y0) && std::isfinite(y1))) return std::nullopt;
    const double p = clearance_;
    if (p <= 0.0) return plain_interval(y0, y1);
    const Angles& table = angles();
    std::optional<std::pair<double, double>> out;
    for (std::size_t i = 0; i <= clearance_steps; ++i) {
        const double s = p * table.sin[i];
        if (y1 + s < top_) continue;
        const auto found = plain_interval(y0 - s, y1 + s);
        if (!found) continue;
        const double c = p * table.cos[i == 0 ? 0 : i - 1];
        widen(out, found->first - c, found->second + c);
    }
    return out;
}

std::optional<std::pair<double, double>> band_extent(const Exclusion& exclusion, double y0, double y1, double a,
                                                     double b) {
    const ExclusionRect& r = exclusion.rect;
    if (!finite(r)) return std::nullopt;
    if (!(r.top < y1 && r.bottom > y0)) return std::nullopt;
    std::optional<std::pair<double, double>> interval;
    if (exclusion.shape) {
        interval = exclusion.shape->band_interval(y0, y1);
    } else {
        interval = std::pair{r.left, r.right};
    }
    if (!interval || !(interval->second > a && interval->first < b)) return std::nullopt;
    return interval;
}

SlotProvider::SlotProvider(std::span<const Exclusion> exclusions, const SlotSetting& setting)
    : exclusions_(exclusions), setting_(setting) {}

const Slot& SlotProvider::slot(std::size_t line) {
    while (slots_.size() <= line) add_row();
    return slots_[line];
}

void SlotProvider::add_row() {
    const double H = setting_.row_height;
    const double M = setting_.min_width;
    const double nominal = setting_.top + H * static_cast<double>(rows_) + shifts_;
    const std::size_t global_line = setting_.first_line + slots_.size();
    const bool beside_cap = global_line < setting_.cap_lines;
    const double a = setting_.indent + (rows_ == 0 && !beside_cap ? setting_.first_indent : 0.0);
    const double w = std::max(setting_.column_width - a, 0.0);
    const double step = std::max(H / 4.0, 1.0);

    // The budget of candidate tops below the nominal one: one per exclusion, and a shape's height in
    // quarter lines.
    double budget = 0.0;
    double counted = 0.0;  // exclusions with a finite rectangle: the others block nothing
    for (const Exclusion& e : exclusions_) {
        if (!finite(e.rect)) continue;
        counted += 1.0;
        budget += 1.0;
        if (e.shape) budget += std::max(std::ceil((e.rect.bottom - e.rect.top) / step), 0.0);
    }
    const double spare = setting_.spare_moves ? static_cast<double>(*setting_.spare_moves) : 0.0;
    const double moves_allowed =
        std::min(budget, counted + std::min(static_cast<double>(max_extra_tries), setting_.spare_moves ? spare : HUGE_VAL));

    struct Blocked {
        double left;
        double right;
        const Exclusion* exclusion;
    };
    std::vector<Blocked> band;
    std::vector<double> ends;
    struct Span {
        double left;
        double right;
    };
    std::vector<Span> spans;
    std::vector<Span> chosen;
    double y = nominal;
    double moves = 0.0;
    while (true) {
        band.clear();
        for (const Exclusion& e : exclusions_) {
            if (auto interval = band_extent(e, y, y + H, a, a + w)) band.push_back({interval->first, interval->second, &e});
        }
        chosen.clear();
        if (band.empty()) {
            chosen.push_back({a, a + w});
            break;
        }
        ends.assign({a, a + w});
        for (const Blocked& b : band) {
            ends.push_back(std::clamp(b.left, a, a + w));
            ends.push_back(std::clamp(b.right, a, a + w));
        }
        std::sort(ends.begin(), ends.end(), [](double l, double r) { return std::strong_order(l, r) < 0; });
        spans.clear();
        std::optional<Span> widest;
        for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
            const double u = ends[i];
            const double v = ends[i + 1];
            if (!(v > u)) continue;
            bool free = true;
            for (const Blocked& b : band) {
                if (b.left < v && b.right > u) free = false;
                switch (b.exclusion->side) {
                    case ExclusionSide::Left:
                        if (!(v <= b.left)) free = false;
                        break;
                    case ExclusionSide::Right:
                        if (!(u >= b.right)) free = false;
                        break;
                    case ExclusionSide::Neither:
                        free = false;
                        break;
                    default:
                        break;
                }
            }
            if (!free || !(v - u >= M)) continue;
            spans.push_back({u, v});
            if (!widest || v - u > widest->right - widest->left) widest = Span{u, v};
        }
        const bool all_both = std::all_of(band.begin(), band.end(),
                                          [](const Blocked& b) { return b.exclusion->side == ExclusionSide::Both; });
        const bool all_auto_or_both = std::all_of(band.begin(), band.end(), [](const Blocked& b) {
            return b.exclusion->side == ExclusionSide::Both || b.exclusion->side == ExclusionSide::Auto;
        });
        const double wide_enough = std::min(4.0 * M, w / 3.0);
        if (spans.size() >= 2 && all_both) {
            chosen = spans;
        } else if (spans.size() >= 2 && all_auto_or_both &&
                   std::all_of(spans.begin(), spans.end(), [&](const Span& s) { return s.right - s.left >= wide_enough; })) {
            chosen = spans;
        } else if (widest) {
            std::optional<Span> pick;
            if (previous_single && previous_width < w - epsilon) {
                const bool previous_at_left = std::abs(previous_left - a) <= epsilon;
                const double widest_width = widest->right - widest->left;
                for (const Span& s : spans) {
                    const bool at_left = std::abs(s.left - a) <= epsilon;
                    if (at_left == previous_at_left && s.right - s.left >= 0.75 * widest_width) {
                        pick = s;
                        break;
                    }
                }
            }
            const Span one = pick ? *pick : *widest;
            if (one.right - one.left >= M) chosen.push_back(one);
        }
        if (!chosen.empty()) break;
        if (moves >= moves_allowed) {
            chosen.push_back({a, a + w});
            break;
        }
        // Down to the nearest bottom of a rectangle, or a quarter line beside a shape.
        double next = std::numeric_limits<double>::infinity();
        for (const Blocked& b : band) {
            const ExclusionRect& r = b.exclusion->rect;
            next = std::min(next, b.exclusion->shape ? std::min(y + step, r.bottom) : r.bottom);
        }
        if (!(next > y) || !std::isfinite(next)) {
            // Too far down for the step to move the top: the row is set over the exclusions.
            chosen.assign(1, {a, a + w});
            break;
        }
        y = next;
        moves += 1.0;
    }

    previous_single = chosen.size() == 1;
    previous_left = chosen.front().left;
    previous_width = chosen.front().right - chosen.front().left;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        Slot slot;
        slot.x = chosen[i].left;
        slot.width = chosen[i].right - chosen[i].left;
        if (global_line == 0 && i == 0 && !setting_.cap_left) setting_.cap_left = slot.x;
        if (beside_cap && setting_.cap_left) {
            const double least = *setting_.cap_left + setting_.cap_width;
            if (slot.x < least) {
                slot.width = std::max(slot.width - (least - slot.x), 0.0);
                slot.x = least;
            }
        }
        slot.shift = i == 0 ? y - nominal : 0.0;
        slot.continues = i > 0;
        slots_.push_back(slot);
    }
    if (setting_.spare_moves) {
        const double extra = moves - counted;
        if (extra > 0.0) *setting_.spare_moves -= std::min(static_cast<std::size_t>(extra), *setting_.spare_moves);
    }
    shifts_ += y - nominal;
    ++rows_;
}

}  // namespace vorlin_text::layout

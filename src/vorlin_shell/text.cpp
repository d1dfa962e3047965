// The kept layouts and the measuring memo, and the layout helpers that keep nothing.
#include "vorlin_shell/text.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "vorlin_foundation/hash.hpp"
#include "vorlin_text/layout/line_layout.hpp"

namespace vorlin_shell::model::text {

using vorlin_foundation::ErrorKind;
using vorlin_text::layout::BoxSize;
using vorlin_text::layout::EffectiveLayout;
using vorlin_text::layout::LayoutFunction;
using vorlin_text::layout::LayoutRequest;
using vorlin_text::layout::LineLimit;
using vorlin_text::layout::TextLayout;

namespace {

// Set while this thread holds the kept-layouts lock: asking the kept layouts again from there
// would wait for itself.
thread_local bool holding_kept = false;

struct HoldingKept {
    HoldingKept() { holding_kept = true; }
    ~HoldingKept() { holding_kept = false; }
    HoldingKept(const HoldingKept&) = delete;
    HoldingKept& operator=(const HoldingKept&) = delete;
};

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// A side clamped as the line layout takes it: NaN and negatives become 0.
double clamped(double v) { return v > 0.0 ? v : 0.0; }

MeasureRequest request_of(const LayoutRequest& request) {
    MeasureRequest m;
    if (request.width) m.width = bits(*request.width);
    m.step = static_cast<std::uint8_t>(request.limit.kind);
    m.other = request.limit.kind == LineLimit::Kind::Lines ? request.limit.lines : bits(request.limit.height);
    m.exclusions = exclusions_fingerprint(request.exclusions);
    return m;
}

vorlin_text::error::TextResult<SharedLayout> lay_out_plainly(const vorlin_text::shaping::TextShaper& shaper,
                                                             const LayoutRequest& request) {
    auto laid = vorlin_text::layout::layout_text(shaper, request);
    if (!laid) return std::unexpected(laid.error());
    return std::make_shared<const TextLayout>(std::move(*laid));
}

// A layout function answering from the memo entry of `text` while it holds this very value, and
// remembering what it lays out. The caller holds the memo's lock for as long as it uses it.
LayoutFunction through_memo(MeasureMemo& memo, const vorlin_text::shaping::TextShaper& shaper, TextId text,
                            const SharedValue& value) {
    return [&memo, &shaper, text, value](const LayoutRequest& request) -> vorlin_text::error::TextResult<SharedLayout> {
        const MeasureRequest asked = request_of(request);
        if (auto it = memo.entries.find(text); it != memo.entries.end() && it->second.value == value) {
            for (const auto& [kept, layout] : it->second.layouts) {
                if (kept == asked) return layout;
            }
        }
        auto laid = lay_out_plainly(shaper, request);
        if (!laid) return laid;
        remember_measure(memo, text, value, asked, *laid);
        return laid;
    };
}

void keep_locked(Kept& kept, std::size_t text_records, const LayoutKey& key, SharedValue value, TextSizing sizing,
                 SharedLayout layout) {
    // Emptied whole when full: no ageing, so a lookup stays one hash probe.
    if (kept.layouts.size() >= std::max(kept_floor, 2 * text_records)) kept.layouts.clear();
    kept.layouts.insert_or_assign(key, CachedLayout{std::move(value), std::move(layout), sizing});
}

}  // namespace

std::size_t LayoutKeyHash::operator()(const LayoutKey& key) const {
    vorlin_foundation::hash::Hasher h;
    h.add_u64(key.text);
    h.add_u64(key.width);
    h.add_u64(key.height);
    h.add_u64(static_cast<std::uint64_t>(key.shown));
    h.add_u64(key.exclusions);
    return static_cast<std::size_t>(h.finish());
}

std::uint64_t exclusions_fingerprint(std::span<const Exclusion> exclusions) {
    if (exclusions.empty()) return 0;
    vorlin_foundation::hash::Hasher h;
    h.add_u64(exclusions.size());
    for (const Exclusion& e : exclusions) {
        h.add_double(e.rect.left);
        h.add_double(e.rect.top);
        h.add_double(e.rect.right);
        h.add_double(e.rect.bottom);
        h.add_u64(static_cast<std::uint64_t>(e.side));
        h.add_bool(e.shape != nullptr);
        if (e.shape) {
            h.add_double(e.shape->clearance());
            h.add_u64(e.shape->edges().size());
            for (const auto& edge : e.shape->edges()) {
                h.add_double(edge.x0);
                h.add_double(edge.y0);
                h.add_double(edge.x1);
                h.add_double(edge.y1);
            }
        }
    }
    return h.finish();
}

void remember_measure(MeasureMemo& memo, TextId text, const SharedValue& value, const MeasureRequest& request,
                      SharedLayout layout) {
    Measured& entry = memo.entries[text];
    if (entry.value != value) {
        entry.value = value;
        entry.layouts.clear();
    }
    std::erase_if(entry.layouts, [&](const auto& pair) { return pair.first == request; });
    entry.layouts.insert(entry.layouts.begin(), {request, std::move(layout)});
    if (entry.layouts.size() > memo_answers) entry.layouts.resize(memo_answers);
}

void keep_layout(Kept& kept, std::size_t text_records, const LayoutKey& key, SharedValue value, TextSizing sizing,
                 SharedLayout layout) {
    std::lock_guard lock(kept.layouts_mutex);
    keep_locked(kept, text_records, key, std::move(value), sizing, std::move(layout));
}

std::unique_ptr<Kept> copy_kept(Kept& kept) {
    auto out = std::make_unique<Kept>();
    {
        std::lock_guard lock(kept.layouts_mutex);
        out->layouts = kept.layouts;
    }
    if (kept.memo) {
        std::lock_guard lock(kept.memo->mutex);
        out->memo->entries = kept.memo->entries;
    }
    {
        std::lock_guard lock(kept.continued_mutex);
        out->continued_revision = kept.continued_revision;
        out->continued = kept.continued;
    }
    {
        std::lock_guard lock(kept.wrap_mutex);
        out->wrap_revision = kept.wrap_revision;
        out->wrap_work = kept.wrap_work;
        out->wrap_parents = kept.wrap_parents;
    }
    std::lock_guard lock(kept.opaque_mutex);
    out->opaque = kept.opaque;
    return out;
}

LayoutAnswer cached_layout(Kept& kept, const TextServices* services, std::size_t text_records, TextId text,
                           const SharedValue& value, double width, double height, Shown shown,
                           std::span<const Exclusion> exclusions) {
    if (holding_kept) vorlin_foundation::fatal("the kept text layouts were asked again while laying out");
    std::lock_guard lock(kept.layouts_mutex);
    const HoldingKept holding;
    const LayoutKey key{text, bits(width), bits(height), shown, exclusions_fingerprint(exclusions)};
    if (auto it = kept.layouts.find(key); it != kept.layouts.end() && it->second.value == value) {
        return Laid{it->second.sizing, it->second.layout};
    }
    if (services == nullptr || !services->shaper) return std::unexpected(std::string("Text layout is unavailable in this host"));
    const auto& shaper = *services->shaper;
    const BoxSize box{width, height};
    Laid laid;
    if (shown == Shown::Continued) {
        auto continued = vorlin_text::layout::continued_layout(shaper, *value, box, exclusions);
        if (!continued) return std::unexpected(continued.error().to_string());
        laid = {TextSizing::Fixed, std::make_shared<const TextLayout>(std::move(continued->layout))};
    } else {
        MeasureMemo& memo = *kept.memo;
        std::lock_guard memo_lock(memo.mutex);
        if (memo.entries.size() >= std::max(kept_floor, text_records)) memo.entries.clear();
        const LayoutFunction lay_out = through_memo(memo, shaper, text, value);
        vorlin_text::error::TextResult<EffectiveLayout> result =
            shown == Shown::EveryLine ? sizing_layout(*value, box, exclusions, lay_out)
                                      : vorlin_text::layout::effective_layout_with(*value, box, exclusions, lay_out);
        if (!result) return std::unexpected(result.error().to_string());
        if (shown == Shown::EveryLine) {
            result->layout = vorlin_text::layout::align_vertically(value->style.flow.vertical_align, result->sizing,
                                                                   std::move(result->layout), height);
        }
        laid = {result->sizing, std::move(result->layout)};
    }
    keep_locked(kept, text_records, key, value, laid.first, laid.second);
    return laid;
}

vorlin_text::error::TextResult<EffectiveLayout> sizing_layout(const TextValue& value, BoxSize box,
                                                              std::span<const Exclusion> exclusions,
                                                              const LayoutFunction& lay_out) {
    const auto& style = value.style;
    std::optional<double> width;
    LineLimit limit = LineLimit::unlimited();
    std::span<const Exclusion> around = exclusions;
    switch (style.sizing) {
        case TextSizing::AutoWidth:
            around = {};  // unwrapped lines flow around nothing
            break;
        case TextSizing::AutoHeight:
            width = clamped(box.width);
            if (style.truncate && style.max_lines) limit = LineLimit::max_lines(*style.max_lines);
            break;
        case TextSizing::Fixed:
            width = clamped(box.width);
            if (style.truncate) limit = LineLimit::up_to_height(clamped(box.height));
            break;
    }
    const LayoutRequest request{width, limit, value, around};
    auto laid = lay_out(request);
    if (!laid) return std::unexpected(laid.error());
    return EffectiveLayout{style.sizing, std::move(*laid)};
}

LayoutAnswer lay_out_value(const vorlin_text::shaping::TextShaper& shaper, const TextValue& value, double width,
                           double height, bool search, std::span<const Exclusion> exclusions) {
    const LayoutFunction plain = [&shaper](const LayoutRequest& request) { return lay_out_plainly(shaper, request); };
    const BoxSize box{width, height};
    auto result = search ? sizing_layout(value, box, exclusions, plain)
                         : vorlin_text::layout::effective_layout_with(value, box, exclusions, plain);
    if (!result) return std::unexpected(result.error().to_string());
    if (search) {
        result->layout = vorlin_text::layout::align_vertically(value.style.flow.vertical_align, result->sizing,
                                                               std::move(result->layout), height);
    }
    return Laid{result->sizing, std::move(result->layout)};
}

vorlin_foundation::Result<std::array<Point, 4>> transformed_bounds(const vorlin_foundation::affine::Affine& affine,
                                                                   const Rect& rect) {
    if (!affine.is_finite() || !std::isfinite(rect.min_x) || !std::isfinite(rect.min_y) ||
        !std::isfinite(rect.max_x) || !std::isfinite(rect.max_y)) {
        return vorlin_foundation::fail(ErrorKind::NonFinite);
    }
    const std::array<Point, 4> corners = {affine.apply({rect.min_x, rect.min_y}), affine.apply({rect.max_x, rect.min_y}),
                                          affine.apply({rect.max_x, rect.max_y}), affine.apply({rect.min_x, rect.max_y})};
    for (const Point& p : corners) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return vorlin_foundation::fail(ErrorKind::NonFinite);
        if (std::abs(p.x) > 1e12 || std::abs(p.y) > 1e12) return vorlin_foundation::fail(ErrorKind::CoordinateRange);
    }
    return corners;
}

std::expected<Rect, std::string> fit_text_box(const TextValue& value, TextSizing sizing, const Rect& bounds,
                                              std::span<const Exclusion> exclusions,
                                              const vorlin_text::shaping::TextShaper& shaper) {
    const auto& style = value.style;
    const double box_width = bounds.width();
    const double box_height = bounds.height();
    const bool wraps = sizing != TextSizing::AutoWidth;
    LineLimit limit = LineLimit::unlimited();
    if (style.truncate) {
        if (sizing == TextSizing::AutoHeight && style.max_lines) limit = LineLimit::max_lines(*style.max_lines);
        if (sizing == TextSizing::Fixed) limit = LineLimit::up_to_height(clamped(box_height));
    }
    const LayoutRequest request{wraps ? std::optional<double>(box_width) : std::nullopt, limit, value,
                                wraps ? exclusions : std::span<const Exclusion>{}};
    auto laid = vorlin_text::layout::layout_text(shaper, request);
    if (!laid) return std::unexpected(laid.error().to_string());
    double w = laid->content_width;
    double h = laid->content_height;
    if (!laid->fractional) {
        // A size at most a thousandth above a whole number takes that number.
        w = std::ceil(w - 0.001);
        h = std::ceil(h - 0.001);
    }
    w = std::max(w, 0.0);
    double x0 = bounds.min_x;
    double width = box_width;
    double height = box_height;
    switch (sizing) {
        case TextSizing::Fixed:
            break;
        case TextSizing::AutoHeight:
            height = std::max(h, 0.0);
            break;
        case TextSizing::AutoWidth:
            height = std::max(h, 0.0);
            width = w;
            if (style.align == vorlin_text::style::TextAlign::Center) x0 += (box_width - w) / 2.0;
            if (style.align == vorlin_text::style::TextAlign::Right) x0 = bounds.max_x - w;
            break;
    }
    auto fitted = Rect::from_origin_size(x0, bounds.min_y, width, height);
    if (!fitted) return std::unexpected(fitted.error().to_string());
    return *fitted;
}

std::optional<double> Measurer::first(const Scene& scene, NodeId id) {
    const auto* node = scene.find(id);
    if (node == nullptr || !shaper_) return std::nullopt;
    const BoxSize box{node->local_bounds().width(), node->local_bounds().height()};
    vorlin_text::error::TextResult<EffectiveLayout> laid = std::unexpected(vorlin_text::error::TextError::shaping(""));
    const auto text_id = node->kind().text_id();
    if (memo_ && text_id) {
        const SharedValue value = scene.text(*text_id);
        if (!value) return std::nullopt;
        std::lock_guard lock(memo_->mutex);
        if (memo_->entries.size() >= std::max(kept_floor, scene.texts().record_count())) memo_->entries.clear();
        laid = vorlin_text::layout::effective_layout_with(*value, box, {}, through_memo(*memo_, *shaper_, *text_id, value));
    } else {
        const SharedValue value = scene.node_text(id);
        if (!value) return std::nullopt;
        const auto& shaper = *shaper_;
        laid = vorlin_text::layout::effective_layout_with(
            *value, box, {}, [&shaper](const LayoutRequest& request) { return lay_out_plainly(shaper, request); });
    }
    if (!laid || laid->layout->lines.empty()) return std::nullopt;
    return laid->layout->lines.front().baseline;
}

}  // namespace vorlin_shell::model::text

// Paint records: names and parsers, checks, outsets, debug text, the paint table and the fill and
// stroke list helpers.
#include "vorlin_scene/paints.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/core.h>

#include "vorlin_foundation/utf8.hpp"

namespace vorlin_scene::paints {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

namespace {

// ---- checks --------------------------------------------------------------------------------

// Not finite: NonFinite; outside [lo, hi]: InvalidRect.
Result<void> check_range(float value, float lo, float hi) {
    if (!std::isfinite(value)) return fail(ErrorKind::NonFinite);
    if (value < lo || value > hi) return fail(ErrorKind::InvalidRect);
    return {};
}

Result<void> check_shadow(const DropShadow& s) {
    const struct {
        float value;
        float limit;
    } checks[] = {
        {s.offset.x, style::max_shadow_offset},
        {s.offset.y, style::max_shadow_offset},
        {s.blur, style::max_shadow_blur},
        {s.spread, style::max_shadow_spread},
    };
    for (const auto& c : checks) {
        if (auto r = check_range(c.value, -c.limit, c.limit); !r) return r;
    }
    return {};
}

Result<void> check_shadows(const std::vector<DropShadow>& shadows) {
    if (shadows.size() > max_record_shadows) return fail(ErrorKind::Capacity);
    for (const auto& s : shadows) {
        if (auto r = check_shadow(s); !r) return r;
    }
    return {};
}

Result<void> check_paints(std::vector<Paint>& paints) {
    for (auto& p : paints) {
        if (p.as_image()) return fail(ErrorKind::UnsupportedBehavior);
        if (auto r = check_range(p.opacity, 0.0f, 1.0f); !r) return r;
        if (!BlendMode::from_code(p.blend.code())) return fail(ErrorKind::InvalidRect);
        if (const Gradient* g = p.as_gradient()) {
            auto valid = g->validated();
            if (!valid) return std::unexpected(valid.error());
            p.kind = std::move(*valid);
        }
    }
    return {};
}

Result<void> check_stroke_detail(const StrokeDetail& d) {
    if (d.dash) {
        if (auto r = check_range(d.dash->dash, 0.0f, max_dash_length); !r) return r;
        if (auto r = check_range(d.dash->gap, 0.0f, max_dash_length); !r) return r;
        // A pattern of zero length never advances: a dasher would not terminate.
        if (d.dash->dash + d.dash->gap == 0.0f) return fail(ErrorKind::InvalidRect);
    }
    if (d.sides) {
        for (float w : {d.sides->top, d.sides->right, d.sides->bottom, d.sides->left}) {
            if (auto r = check_range(w, 0.0f, style::max_stroke_weight); !r) return r;
        }
    }
    if (!StrokeCap::from_code(d.cap.code()) || !StrokeJoin::from_code(d.join.code())) {
        return fail(ErrorKind::InvalidRect);
    }
    return {};
}

// ---- outsets -------------------------------------------------------------------------------

double widest_side(const StrokeSides& s) {
    return std::fmax(std::fmax(double(s.top), double(s.right)), std::fmax(double(s.bottom), double(s.left)));
}

// ---- debug text ----------------------------------------------------------------------------

std::string shadow_debug(const DropShadow& s) {
    return fmt::format("DropShadow {{ offset: ({}, {}), blur: {}, spread: {}, color: [{}, {}, {}, {}] }}", s.offset.x,
                       s.offset.y, s.blur, s.spread, s.color[0], s.color[1], s.color[2], s.color[3]);
}

template <class T, class F>
std::string list_debug(const std::vector<T>& items, F&& each) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += each(items[i]);
    }
    out += ']';
    return out;
}

template <class T, class F>
std::string option_debug(const std::optional<T>& value, F&& each) {
    return value ? "Some(" + each(*value) + ")" : std::string("None");
}

std::uint8_t alpha_of(float opacity) {
    // Opacity is 0 to 1 in a checked paint; clamp so that an unchecked one cannot overflow.
    const float scaled = std::round(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
    return static_cast<std::uint8_t>(scaled);
}

bool plain_solid(const Paint& p) { return p.as_solid() && p.visible && p.blend == BlendMode::Normal; }

std::uint32_t pack(const Solid& s, std::uint8_t alpha) {
    return std::uint32_t{s.r} | (std::uint32_t{s.g} << 8) | (std::uint32_t{s.b} << 16) | (std::uint32_t{alpha} << 24);
}

Paint solid_of(std::uint32_t color) {
    return Paint::solid(static_cast<std::uint8_t>(color & 0xFF), static_cast<std::uint8_t>((color >> 8) & 0xFF),
                        static_cast<std::uint8_t>((color >> 16) & 0xFF),
                        static_cast<float>(color >> 24) / 255.0f);
}

}  // namespace

// ---- Paint and the small enumerations ------------------------------------------------------

Paint Paint::solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, float opacity) {
    Paint p;
    p.kind = Solid{r, g, b};
    p.opacity = opacity;
    return p;
}

std::string Paint::debug_string() const {
    std::string kind_text;
    if (const Solid* s = as_solid()) {
        kind_text = fmt::format("Solid([{}, {}, {}])", s->r, s->g, s->b);
    } else if (const Gradient* g = as_gradient()) {
        kind_text = "Gradient(" + g->debug_string() + ")";
    } else if (const ImageFill* f = as_image()) {
        kind_text = "Image(" + f->debug_string() + ")";
    }
    return fmt::format("Paint {{ kind: {}, visible: {}, opacity: {}, blend: {} }}", kind_text, visible, opacity,
                       blend.debug_string());
}

std::optional<StrokeCap> StrokeCap::parse(std::string_view text) {
    if (text == "none") return StrokeCap::None;
    if (text == "round") return StrokeCap::Round;
    if (text == "square") return StrokeCap::Square;
    return std::nullopt;
}

std::string_view StrokeCap::name() const {
    switch (value_) {
        case None: return "none";
        case Round: return "round";
        case Square: return "square";
    }
    return "?";
}

std::string_view StrokeCap::debug_string() const {
    switch (value_) {
        case None: return "None";
        case Round: return "Round";
        case Square: return "Square";
    }
    return "?";
}

std::optional<StrokeJoin> StrokeJoin::parse(std::string_view text) {
    if (text == "miter") return StrokeJoin::Miter;
    if (text == "bevel") return StrokeJoin::Bevel;
    if (text == "round") return StrokeJoin::Round;
    return std::nullopt;
}

std::string_view StrokeJoin::name() const {
    switch (value_) {
        case Miter: return "miter";
        case Bevel: return "bevel";
        case Round: return "round";
    }
    return "?";
}

std::string_view StrokeJoin::debug_string() const {
    switch (value_) {
        case Miter: return "Miter";
        case Bevel: return "Bevel";
        case Round: return "Round";
    }
    return "?";
}

std::optional<LayerBlend> LayerBlend::parse(std::string_view text) {
    std::string key(vorlin_foundation::utf8::trim(text));
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '_' || c == ' ') c = '-';
    }
    if (key == "pass-through") return LayerBlend::PassThrough;
    if (auto mode = BlendMode::parse(key)) return LayerBlend(*mode);
    return std::nullopt;
}

std::string_view LayerBlend::name() const {
    if (is_pass_through()) return "pass-through";
    if (auto m = mode()) return m->name();
    return "?";
}

std::string_view LayerBlend::debug_string() const {
    if (is_pass_through()) return "PassThrough";
    if (auto m = mode()) return m->debug_string();
    return "?";
}

std::string_view name(WrapSide side) {
    switch (side) {
        case WrapSide::Auto: return "Auto";
        case WrapSide::Largest: return "Largest";
        case WrapSide::Both: return "Both";
        case WrapSide::Left: return "Left";
        case WrapSide::Right: return "Right";
        case WrapSide::Neither: return "Neither";
    }
    return "Invalid";
}

std::string_view name(WrapAround around) {
    switch (around) {
        case WrapAround::Box: return "Box";
        case WrapAround::Outline: return "Outline";
    }
    return "Invalid";
}

// ---- PaintRecord ---------------------------------------------------------------------------

bool PaintRecord::is_default() const { return *this == PaintRecord{}; }

Result<PaintRecord> PaintRecord::validated(const PaintRecord& record, const NodeKind& kind) {
    PaintRecord out = record;
    if (auto r = check_paints(out.fills); !r) return std::unexpected(r.error());
    if (auto r = check_paints(out.strokes); !r) return std::unexpected(r.error());
    if (auto r = check_stroke_detail(out.stroke); !r) return std::unexpected(r.error());
    if (auto r = check_range(out.layer.opacity, 0.0f, 1.0f); !r) return std::unexpected(r.error());
    if (!LayerBlend::from_byte(out.layer.blend.byte())) return fail(ErrorKind::InvalidRect);
    if (out.inner_shadow) {
        if (auto r = check_shadow(*out.inner_shadow); !r) return std::unexpected(r.error());
    }
    if (out.background_blur) {
        if (auto r = check_range(*out.background_blur, 0.0f, style::max_blur_radius); !r) {
            return std::unexpected(r.error());
        }
    }
    if (const auto& c = out.corners) {
        for (float v : {c->top_left, c->top_right, c->bottom_right, c->bottom_left}) {
            if (auto r = check_range(v, 0.0f, style::max_corner_radius); !r) return std::unexpected(r.error());
        }
    }
    if (auto r = check_shadows(out.drop_shadows); !r) return std::unexpected(r.error());
    if (auto r = check_shadows(out.inner_shadows); !r) return std::unexpected(r.error());
    if (const auto& w = out.wrap) {
        if (auto r = check_range(w->offset, -max_wrap_offset, max_wrap_offset); !r) return std::unexpected(r.error());
        if (static_cast<std::uint8_t>(w->side) > 5 || static_cast<std::uint8_t>(w->around) > 1) {
            return fail(ErrorKind::InvalidRect);
        }
    }
    if (out.continues) {
        // Only a text box continues a story; a link from another kind would make a thread of non-text layers.
        if (!kind.is_text()) return fail(ErrorKind::UnsupportedBehavior);
        if (!node::is_valid_id(*out.continues)) return fail(ErrorKind::InvalidDocument);
    }
    return out;
}

// The record draws, beyond the local rectangle: its strokes, which take the style stroke's
// alignment and the larger of its weight and the record's widest side (a record with strokes but
// no style stroke is taken as stroking outside with weight max(1, widest side), the widest
// reading); every drop shadow of the style and of the record, each cast by the stroked shape;
// a background blur, taken as reaching blur_reach(radius) beyond the shape in case it is not
// clipped to it; and the style's layer blur over all of it. Inner shadows and fills stay inside
// the shape. Each part is measured with NodeStyle::visual_outset_of on a style that carries it,
// so the stroke, cast and blur rules are the style's own, mitre reach included.
double PaintRecord::visual_outset(const PaintRecord& record, const NodeStyle& style, const NodeKind& kind) {
    NodeStyle stroked = style;
    const double widest = record.stroke.sides ? widest_side(*record.stroke.sides) : 0.0;
    if (stroked.stroke) {
        stroked.stroke->weight = static_cast<float>(std::fmax(double(stroked.stroke->weight), widest));
    } else if (!record.strokes.empty()) {
        Stroke assumed;
        assumed.weight = static_cast<float>(std::fmax(1.0, widest));
        assumed.align = style::StrokeAlign::Outside;
        stroked.stroke = assumed;
    }
    double reach = NodeStyle::visual_outset_of(stroked, kind);
    auto cast = [&](const DropShadow& shadow) {
        NodeStyle with = stroked;
        with.effects.drop_shadow = shadow;
        reach = std::fmax(reach, NodeStyle::visual_outset_of(with, kind));
    };
    for (const auto& shadow : record.drop_shadows) cast(shadow);
    if (record.background_blur) {
        const double blur = style::blur_reach(double(*record.background_blur));
        const double layer = style.effects.layer_blur ? style::blur_reach(double(style.effects.layer_blur->radius)) : 0.0;
        reach = std::fmax(reach, blur + layer);
    }
    return std::fmax(0.0, reach);
}

std::string PaintRecord::debug_string() const {
    auto paint = [](const Paint& p) { return p.debug_string(); };
    auto shadow = [](const DropShadow& s) { return shadow_debug(s); };
    const std::string dash = option_debug(stroke.dash, [](const StrokeDash& d) {
        return fmt::format("StrokeDash {{ dash: {}, gap: {} }}", d.dash, d.gap);
    });
    const std::string sides = option_debug(stroke.sides, [](const StrokeSides& s) {
        return fmt::format("StrokeSides {{ top: {}, right: {}, bottom: {}, left: {} }}", s.top, s.right, s.bottom,
                           s.left);
    });
    const std::string corners_text = option_debug(corners, [](const CornerRadii& c) {
        return fmt::format("CornerRadii {{ top_left: {}, top_right: {}, bottom_right: {}, bottom_left: {} }}",
                           c.top_left, c.top_right, c.bottom_right, c.bottom_left);
    });
    const std::string wrap_text = option_debug(wrap, [](const TextWrap& w) {
        return fmt::format("TextWrap {{ offset: {}, side: {}, around: {} }}", w.offset, name(w.side), name(w.around));
    });
    return fmt::format(
        "PaintRecord {{ fills: {}, strokes: {}, stroke: StrokeDetail {{ dash: {}, sides: {}, cap: {}, join: {} }}, "
        "layer: LayerPaint {{ opacity: {}, blend: {} }}, inner_shadow: {}, background_blur: {}, corners: {}, "
        "drop_shadows: {}, inner_shadows: {}, wrap: {}, continues: {} }}",
        list_debug(fills, paint), list_debug(strokes, paint), dash, sides, stroke.cap.debug_string(),
        stroke.join.debug_string(), layer.opacity, layer.blend.debug_string(), option_debug(inner_shadow, shadow),
        option_debug(background_blur, [](float r) { return fmt::format("{}", r); }), corners_text,
        list_debug(drop_shadows, shadow), list_debug(inner_shadows, shadow), wrap_text,
        option_debug(continues, [](NodeId id) { return fmt::format("{}", id); }));
}

bool equal_records(const std::shared_ptr<const PaintRecord>& a, const std::shared_ptr<const PaintRecord>& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

// ---- PaintTable ----------------------------------------------------------------------------

void PaintTable::insert(PaintId id, std::shared_ptr<const PaintRecord> record) {
    vorlin_foundation::check(record != nullptr, "a paint record");
    auto [it, added] = entries_.try_emplace(id);
    if (!added && it->second->continues) --continues_count_;
    if (!added && it->second->wrap) --wrap_count_;
    if (record->continues) ++continues_count_;
    if (record->wrap) ++wrap_count_;
    it->second = std::move(record);
    if (id >= next_id_) next_id_ = id == std::numeric_limits<PaintId>::max() ? id : id + 1;
}

void PaintTable::insert(PaintId id, PaintRecord record) {
    insert(id, std::make_shared<const PaintRecord>(std::move(record)));
}

std::shared_ptr<const PaintRecord> PaintTable::get(PaintId id) const {
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second;
}

bool operator==(const PaintTable& a, const PaintTable& b) {
    if (a.next_id_ != b.next_id_ || a.entries_.size() != b.entries_.size()) return false;
    auto ia = a.entries_.begin();
    auto ib = b.entries_.begin();
    for (; ia != a.entries_.end(); ++ia, ++ib) {
        if (ia->first != ib->first || !equal_records(ia->second, ib->second)) return false;
    }
    return true;
}

// ---- list helpers --------------------------------------------------------------------------

std::vector<Paint> fill_list(std::uint32_t color, const ImageFill* image, const PaintRecord* record) {
    std::vector<Paint> out;
    out.reserve(2 + (record ? record->fills.size() : 0));
    if ((color >> 24) != 0) out.push_back(solid_of(color));
    if (image) {
        Paint p;
        p.kind = *image;
        p.opacity = image->opacity;
        out.push_back(std::move(p));
    }
    if (record) out.insert(out.end(), record->fills.begin(), record->fills.end());
    return out;
}

std::vector<Paint> stroke_list(const std::optional<Stroke>& stroke, const PaintRecord* record) {
    std::vector<Paint> out;
    const bool record_strokes = record && !record->strokes.empty();
    if (stroke && ((stroke->color >> 24) != 0 || !record_strokes)) out.push_back(solid_of(stroke->color));
    if (record) out.insert(out.end(), record->strokes.begin(), record->strokes.end());
    return out;
}

SplitFills split_fills(const std::vector<Paint>& fills, const NodeKind& kind) {
    SplitFills out;
    std::size_t next = 0;
    if (!fills.empty() && plain_solid(fills[0])) {
        const std::uint8_t alpha = alpha_of(fills[0].opacity);
        // An alpha that rounds to 0 would make fill_list drop the paint: keep it in the record.
        if (alpha != 0 && fills[0].opacity > 0.0f) {
            out.color = pack(*fills[0].as_solid(), alpha);
            next = 1;
        }
    }
    const auto tag = kind.tag();
    const bool takes_image =
        tag == NodeKind::Tag::Rectangle || tag == NodeKind::Tag::Frame || tag == NodeKind::Tag::Ellipse;
    if (takes_image && next < fills.size()) {
        if (const ImageFill* f = fills[next].as_image()) {
            ImageFill image = *f;
            image.opacity = fills[next].visible ? fills[next].opacity : 0.0f;
            out.image = image;
            ++next;
        }
    }
    out.fills.assign(fills.begin() + static_cast<std::ptrdiff_t>(next), fills.end());
    return out;
}

SplitStrokes split_strokes(const std::vector<Paint>& strokes) {
    SplitStrokes out;
    if (strokes.empty()) return out;
    std::size_t next = 0;
    out.color = 0;
    if (plain_solid(strokes[0])) {
        const std::uint8_t alpha = alpha_of(strokes[0].opacity);
        if (alpha != 0 || strokes.size() == 1) {
            out.color = pack(*strokes[0].as_solid(), alpha);
            next = 1;
        }
    }
    out.strokes.assign(strokes.begin() + static_cast<std::ptrdiff_t>(next), strokes.end());
    return out;
}

std::vector<DropShadow> drop_shadows(const Effects& effects, const PaintRecord* record) {
    std::vector<DropShadow> out;
    out.reserve(1 + (record ? record->drop_shadows.size() : 0));
    if (effects.drop_shadow) out.push_back(*effects.drop_shadow);
    if (record) out.insert(out.end(), record->drop_shadows.begin(), record->drop_shadows.end());
    return out;
}

std::vector<DropShadow> drop_shadows(const NodeStyle& style, const PaintRecord* record) {
    return drop_shadows(style.effects, record);
}

std::vector<DropShadow> inner_shadows(const PaintRecord* record) {
    return record ? record->inner_shadows : std::vector<DropShadow>{};
}

std::array<double, 4> corner_radii(const NodeKind& kind, const NodeStyle& style, const PaintRecord* record) {
    const auto tag = kind.tag();
    if (tag != NodeKind::Tag::Rectangle && tag != NodeKind::Tag::Frame) return {0.0, 0.0, 0.0, 0.0};
    if (record && record->corners) {
        const CornerRadii& c = *record->corners;
        return {double(c.top_left), double(c.top_right), double(c.bottom_right), double(c.bottom_left)};
    }
    const double r = style.corner_radius;
    return {r, r, r, r};
}

}  // namespace vorlin_scene::paints

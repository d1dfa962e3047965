// Equality and debug texts of draw items.
#include "vorlin_scene/draw_item.hpp"

#include <fmt/core.h>

#include "vorlin_foundation/debug.hpp"

namespace vorlin_scene::scene {

namespace {

using vorlin_foundation::debug::append_f32;
using vorlin_foundation::debug::append_f64;

void append_point(std::string& out, ScreenPoint p) {
    out += '(';
    append_f32(out, p.x);
    out += ", ";
    append_f32(out, p.y);
    out += ')';
}

void append_point(std::string& out, Point p) {
    out += '(';
    append_f64(out, p.x);
    out += ", ";
    append_f64(out, p.y);
    out += ')';
}

void append_rect(std::string& out, const Rect& r) {
    out += '(';
    append_f64(out, r.min_x);
    out += ", ";
    append_f64(out, r.min_y);
    out += ", ";
    append_f64(out, r.max_x);
    out += ", ";
    append_f64(out, r.max_y);
    out += ')';
}

void append_affine(std::string& out, const Affine& m) {
    out += '(';
    const auto v = m.values();
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0) out += ", ";
        append_f64(out, v[i]);
    }
    out += ')';
}

template <class T>
bool same_record(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
    return a == b || (a && b && *a == *b);
}

}  // namespace

bool operator==(const DrawText& a, const DrawText& b) {
    return a.text == b.text && same_record(a.value, b.value) && a.box_width == b.box_width &&
           a.transform == b.transform && a.clip == b.clip && same_record(a.layout, b.layout);
}

std::string DrawText::debug_string() const {
    std::string out = fmt::format("DrawText {{ text: {}, value: ", text);
    out += value ? value->debug_string() : std::string("None");
    out += ", box_width: ";
    append_f64(out, box_width);
    out += ", transform: ";
    append_affine(out, transform);
    out += ", clip: ";
    if (clip) {
        out += '(';
        append_f32(out, clip->min_x);
        out += ", ";
        append_f32(out, clip->min_y);
        out += ", ";
        append_f32(out, clip->max_x);
        out += ", ";
        append_f32(out, clip->max_y);
        out += ')';
    } else {
        out += "None";
    }
    // A layout is a large record attached after planning: its presence is what tells items apart.
    out += layout ? ", layout: Some }" : ", layout: None }";
    return out;
}

bool operator==(const DrawImage& a, const DrawImage& b) { return a.pixels == b.pixels && a.fill == b.fill; }

std::string DrawImage::debug_string() const {
    return fmt::format("DrawImage {{ pixels: {}, fill: {} }}",
                       pixels ? fmt::format("Some(#{})", pixels->identity()) : std::string("None"),
                       fill.debug_string());
}

TextClip DrawItem::text_clip() const {
    if (!text) return NoText{};
    if (!text->clip) return Unclipped{};
    return *text->clip;
}

std::optional<std::uint32_t> DrawItem::text_color() const {
    if (!text) return std::nullopt;
    return color;
}

bool operator==(const DrawItem& a, const DrawItem& b) {
    return a.id == b.id && a.min == b.min && a.max == b.max && a.color == b.color && a.vertices == b.vertices &&
           a.kind == b.kind && a.style == b.style && a.local_bounds == b.local_bounds && a.to_screen == b.to_screen &&
           a.clips == b.clips && a.rounded_clips == b.rounded_clips && a.visual_min == b.visual_min &&
           a.visual_max == b.visual_max && a.text == b.text && a.image == b.image &&
           paints::equal_records(a.paint, b.paint) && a.path == b.path;
}

std::string DrawItem::debug_string() const {
    std::string out = fmt::format("DrawItem {{ id: {}, min: ", id);
    append_point(out, min);
    out += ", max: ";
    append_point(out, max);
    out += fmt::format(", color: {:#010x}, vertices: [", color);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (i > 0) out += ", ";
        append_point(out, vertices[i]);
    }
    out += "], kind: ";
    out += kind.debug_string();
    out += ", style: ";
    out += style.debug_string();
    out += ", local_bounds: ";
    append_rect(out, local_bounds);
    out += ", to_screen: ";
    append_affine(out, to_screen);
    out += ", clips: [";
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (i > 0) out += ", ";
        out += '[';
        for (std::size_t k = 0; k < 4; ++k) {
            if (k > 0) out += ", ";
            append_point(out, clips[i].points[k]);
        }
        out += ']';
    }
    out += "], rounded_clips: [";
    for (std::size_t i = 0; i < rounded_clips.size(); ++i) {
        if (i > 0) out += ", ";
        out += rounded_clips[i].debug_string();
    }
    out += "], visual_min: ";
    append_point(out, visual_min);
    out += ", visual_max: ";
    append_point(out, visual_max);
    out += ", text: ";
    out += text ? "Some(" + text->debug_string() + ")" : std::string("None");
    out += ", image: ";
    out += image ? "Some(" + image->debug_string() + ")" : std::string("None");
    out += ", paint: ";
    out += paint ? "Some(" + paint->debug_string() + ")" : std::string("None");
    out += ", path: ";
    if (path) {
        out += "Some(DrawPath { path: ";
        out += path->path ? path->path->debug_string() : std::string("None");
        out += ", scale: ";
        append_point(out, path->scale);
        out += ", offset: ";
        append_point(out, path->offset);
        out += " })";
    } else {
        out += "None";
    }
    out += " }";
    return out;
}

}  // namespace vorlin_scene::scene

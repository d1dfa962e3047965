// Names of the store's enums, field names and their parsing, and the chunked per-page binding table.
#include "vorlin_variables/model.hpp"

#include <array>
#include <atomic>
#include <utility>

#include <fmt/core.h>

namespace vorlin_variables::model {

namespace {

constexpr std::array<std::string_view, named_field_count> field_names = {
    "fill",        "stroke_color",  "shadow_color", "corner_radius", "stroke_weight",
    "width",       "height",        "gap",          "padding_top",   "padding_right",
    "padding_bottom", "padding_left", "font_size",  "text_content",  "font_family",
    "visible",     "opacity",       "letter_spacing", "line_gap",
};

constexpr std::array<ValueType, named_field_count> field_types = {
    ValueType::Color,  ValueType::Color,  ValueType::Color,  ValueType::Number, ValueType::Number,
    ValueType::Number, ValueType::Number, ValueType::Number, ValueType::Number, ValueType::Number,
    ValueType::Number, ValueType::Number, ValueType::Number, ValueType::String, ValueType::String,
    ValueType::Boolean, ValueType::Number, ValueType::Number, ValueType::Number,
};

// A decimal index of 0 to 255: ASCII digits only, at least one, leading zeros allowed.
std::optional<std::uint8_t> parse_index(std::string_view text) {
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 255) return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace

std::string_view type_name(ValueType type) {
    switch (type) {
        case ValueType::Color: return "color";
        case ValueType::Number: return "number";
        case ValueType::String: return "string";
        case ValueType::Boolean: return "boolean";
    }
    return "unknown";
}

std::string_view kind_name(StyleKind kind) {
    switch (kind) {
        case StyleKind::Paint: return "paint";
        case StyleKind::Text: return "text";
        case StyleKind::Effect: return "effect";
    }
    return "unknown";
}

std::string_view slot_name(StyleSlot slot) {
    switch (slot) {
        case StyleSlot::Fill: return "fill";
        case StyleSlot::Stroke: return "stroke";
        case StyleSlot::Text: return "text";
        case StyleSlot::Effect: return "effect";
    }
    return "unknown";
}

StyleKind slot_kind(StyleSlot slot) {
    switch (slot) {
        case StyleSlot::Fill:
        case StyleSlot::Stroke: return StyleKind::Paint;
        case StyleSlot::Text: return StyleKind::Text;
        case StyleSlot::Effect: return StyleKind::Effect;
    }
    return StyleKind::Paint;
}

bool Collection::has_mode(Id mode) const {
    for (const Mode& m : modes) {
        if (m.id == mode) return true;
    }
    return false;
}

GradientStop Field::gradient_stop() const {
    return GradientStop{
        .list = static_cast<PaintList>((key_ >> 17) & 1),
        .paint = static_cast<std::uint8_t>((key_ >> 9) & 0xFF),
        .stop = static_cast<std::uint8_t>((key_ >> 1) & 0xFF),
        .part = static_cast<StopPart>(key_ & 1),
    };
}

std::string Field::name() const {
    if (!is_gradient_stop()) return std::string(field_names[key_]);
    GradientStop s = gradient_stop();
    return fmt::format("{}.{}.stops.{}.{}", s.list == PaintList::Fills ? "fills" : "strokes", s.paint, s.stop,
                       s.part == StopPart::Color ? "color" : "position");
}

ValueType Field::value_type() const {
    if (!is_gradient_stop()) return field_types[key_];
    return gradient_stop().part == StopPart::Color ? ValueType::Color : ValueType::Number;
}

std::optional<Field> Field::parse(std::string_view text) {
    for (std::size_t code = 0; code < field_names.size(); ++code) {
        if (text == field_names[code]) return Field(static_cast<NamedField>(code));
    }
    std::array<std::string_view, 5> parts;
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        if (count == parts.size()) return std::nullopt;
        parts[count++] = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (count != 5 || parts[2] != "stops") return std::nullopt;
    GradientStop stop;
    if (parts[0] == "fills") {
        stop.list = PaintList::Fills;
    } else if (parts[0] == "strokes") {
        stop.list = PaintList::Strokes;
    } else {
        return std::nullopt;
    }
    if (parts[4] == "color") {
        stop.part = StopPart::Color;
    } else if (parts[4] == "position") {
        stop.part = StopPart::Position;
    } else {
        return std::nullopt;
    }
    auto paint = parse_index(parts[1]);
    auto index = parse_index(parts[3]);
    if (!paint || !index) return std::nullopt;
    stop.paint = *paint;
    stop.stop = *index;
    return Field(stop);
}

std::uint64_t fresh_stamp() {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

const NodeBindings* PageBindings::find(NodeId node) const {
    auto chunk = chunks_.find(chunk_key(node));
    if (chunk == chunks_.end()) return nullptr;
    const auto& entries = chunk->second.get();
    auto entry = entries.find(node);
    return entry == entries.end() ? nullptr : &entry->second;
}

std::optional<NodeBindings> PageBindings::insert(NodeId node, NodeBindings bindings) {
    if (bindings.empty()) return remove(node);
    const bool moded = !bindings.modes.empty();
    auto& entries = chunks_[chunk_key(node)].write();
    std::optional<NodeBindings> previous;
    auto [entry, added] = entries.try_emplace(node, std::move(bindings));
    if (added) {
        ++nodes_;
    } else {
        previous = std::exchange(entry->second, std::move(bindings));
        if (!previous->modes.empty()) --moded_;
    }
    if (moded) ++moded_;
    stamp_ = fresh_stamp();
    return previous;
}

std::optional<NodeBindings> PageBindings::remove(NodeId node) {
    auto chunk = chunks_.find(chunk_key(node));
    if (chunk == chunks_.end() || !chunk->second.get().contains(node)) return std::nullopt;
    auto& entries = chunk->second.write();
    auto entry = entries.find(node);
    NodeBindings removed = std::move(entry->second);
    entries.erase(entry);
    if (!removed.modes.empty()) --moded_;
    --nodes_;
    if (entries.empty()) chunks_.erase(chunk);
    stamp_ = fresh_stamp();
    return removed;
}

}  // namespace vorlin_variables::model

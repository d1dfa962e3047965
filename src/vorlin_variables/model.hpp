// The types of the variables store: values, collections, variables, styles, fields and per-page bindings.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vorlin_foundation/cow.hpp"

namespace vorlin_variables::model {

// Collections, modes, variables and styles share one id space, handed out by the store's counter.
using Id = std::uint64_t;
// Scene ids; the store never checks that they exist.
using NodeId = std::uint64_t;
using PageId = std::uint64_t;
// RGBA8 with red in the low byte.
using Color = std::uint32_t;

// An ordered map shared between copies of a store. A write takes a private copy first when any other
// copy still holds the map, so every copy keeps its own view. Copies may live on other threads, while
// one store object is written from one thread at a time; a map is written in place only when its
// holder count, read with acquire ordering, says that every other copy has let go of it.
template <class K, class V>
class CowMap {
public:
    using Map = std::map<K, V>;

    CowMap() = default;
    explicit CowMap(Map map) {
        if (!map.empty()) map_ = vorlin_foundation::cow::Shared<Map>(std::move(map));
    }

    const Map& get() const { return map_ ? *map_ : empty_map(); }

    Map& write() {
        if (!map_) map_ = vorlin_foundation::cow::Shared<Map>(Map());
        return map_.write();
    }

    // True when both hold the same shared instance (or both nothing).
    bool shares(const CowMap& other) const { return map_ == other.map_; }

    friend bool operator==(const CowMap& a, const CowMap& b) { return a.map_ == b.map_ || a.get() == b.get(); }

private:
    static const Map& empty_map() {
        static const Map empty;
        return empty;
    }

    vorlin_foundation::cow::Shared<Map> map_;
};

enum class ValueType : std::uint8_t { Color = 0, Number = 1, String = 2, Boolean = 3 };
// "color", "number", "string", "boolean".
std::string_view type_name(ValueType type);

// The literal value of a variable in one mode.
class Value {
public:
    // Transparent black.
    Value() = default;
    static Value color(Color rgba) { return Value(Data(std::in_place_index<0>, rgba)); }
    static Value number(double number) { return Value(Data(std::in_place_index<1>, number)); }
    static Value string(std::string text) { return Value(Data(std::in_place_index<2>, std::move(text))); }
    static Value boolean(bool flag) { return Value(Data(std::in_place_index<3>, flag)); }

    ValueType kind() const { return static_cast<ValueType>(data_.index()); }
    const Color* if_color() const { return std::get_if<0>(&data_); }
    const double* if_number() const { return std::get_if<1>(&data_); }
    const std::string* if_string() const { return std::get_if<2>(&data_); }
    const bool* if_boolean() const { return std::get_if<3>(&data_); }

    friend bool operator==(const Value&, const Value&) = default;

private:
    using Data = std::variant<Color, double, std::string, bool>;
    explicit Value(Data data) : data_(std::move(data)) {}
    Data data_;
};

// Take the value of another variable, in the same modes.
struct Alias {
    Id target = 0;
    friend bool operator==(const Alias&, const Alias&) = default;
};

using ModeValue = std::variant<Value, Alias>;

struct Mode {
    Id id = 0;
    std::string name;
    friend bool operator==(const Mode&, const Mode&) = default;
};

struct Collection {
    std::string name;
    // Never empty in a valid store; the first is the default mode.
    std::vector<Mode> modes;

    bool has_mode(Id mode) const;
    friend bool operator==(const Collection&, const Collection&) = default;
};

struct Variable {
    std::string name;
    Id collection = 0;
    ValueType type = ValueType::Color;
    // One value per mode of the collection, by mode id.
    std::map<Id, ModeValue> values;
    friend bool operator==(const Variable&, const Variable&) = default;
};

enum class StyleKind : std::uint8_t { Paint = 0, Text = 1, Effect = 2 };
// "paint", "text", "effect".
std::string_view kind_name(StyleKind kind);

enum class StyleSlot : std::uint8_t { Fill = 0, Stroke = 1, Text = 2, Effect = 3 };
inline constexpr int style_slot_count = 4;
// "fill", "stroke", "text", "effect".
std::string_view slot_name(StyleSlot slot);
// The style kind a slot takes: paint for fill and stroke.
StyleKind slot_kind(StyleSlot slot);

// A text style's line height: automatic, pixels, or a percentage of the font size. The value means
// nothing for Auto and equality ignores it there (a saved chunk does not keep it).
struct LineHeight {
    enum class Kind : std::uint8_t { Auto = 0, Pixels = 1, Percent = 2 };
    Kind kind = Kind::Auto;
    double value = 0.0;

    static constexpr LineHeight automatic() { return {Kind::Auto, 0.0}; }
    static constexpr LineHeight pixels(double v) { return {Kind::Pixels, v}; }
    static constexpr LineHeight percent(double v) { return {Kind::Percent, v}; }
    bool is_auto() const { return kind == Kind::Auto; }

    friend bool operator==(const LineHeight& a, const LineHeight& b) {
        return a.kind == b.kind && (a.kind == Kind::Auto || a.value == b.value);
    }
};

// A text style's letter spacing in pixels or as a percentage of the font size.
struct LetterSpacing {
    enum class Kind : std::uint8_t { Pixels = 0, Percent = 1 };
    Kind kind = Kind::Pixels;
    double value = 0.0;

    static constexpr LetterSpacing pixels(double v) { return {Kind::Pixels, v}; }
    static constexpr LetterSpacing percent(double v) { return {Kind::Percent, v}; }

    friend bool operator==(const LetterSpacing&, const LetterSpacing&) = default;
};

struct StyleShadow {
    float x = 0.0f;
    float y = 0.0f;
    float blur = 0.0f;
    float spread = 0.0f;
    Color color = 0;
    friend bool operator==(const StyleShadow&, const StyleShadow&) = default;
};

// A colour, or the colour of a colour variable where it resolves.
struct PaintStyle {
    Color color = 0;
    std::optional<Id> variable;
    friend bool operator==(const PaintStyle&, const PaintStyle&) = default;
};

struct TextStyle {
    std::string font_family;
    std::uint16_t font_weight = 400;
    double font_size = 16.0;
    LineHeight line_height;
    LetterSpacing letter_spacing;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct EffectStyle {
    std::optional<StyleShadow> shadow;
    std::optional<float> layer_blur;
    friend bool operator==(const EffectStyle&, const EffectStyle&) = default;
};

// Alternatives in `StyleKind` order.
using StyleValue = std::variant<PaintStyle, TextStyle, EffectStyle>;
inline StyleKind kind_of(const StyleValue& value) { return static_cast<StyleKind>(value.index()); }

struct Style {
    std::string name;
    StyleValue value;

    StyleKind kind() const { return kind_of(value); }
    friend bool operator==(const Style&, const Style&) = default;
};

// The named node fields a variable can drive; the numbers are stored in documents.
enum class NamedField : std::uint8_t {
    Fill = 0,
    StrokeColor = 1,
    ShadowColor = 2,
    CornerRadius = 3,
    StrokeWeight = 4,
    Width = 5,
    Height = 6,
    Gap = 7,
    PaddingTop = 8,
    PaddingRight = 9,
    PaddingBottom = 10,
    PaddingLeft = 11,
    FontSize = 12,
    TextContent = 13,
    FontFamily = 14,
    Visible = 15,
    Opacity = 16,
    LetterSpacing = 17,
    LineGap = 18,
};
inline constexpr int named_field_count = 19;

enum class PaintList : std::uint8_t { Fills = 0, Strokes = 1 };
enum class StopPart : std::uint8_t { Color = 0, Position = 1 };

// One stop of one gradient paint of a node.
struct GradientStop {
    PaintList list = PaintList::Fills;
    std::uint8_t paint = 0;
    std::uint8_t stop = 0;
    StopPart part = StopPart::Color;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// A node field that a variable can drive: a named field or a gradient-stop field. Ordered as stored:
// named fields by code, then gradient stops by list, paint, stop and part.
class Field {
public:
    constexpr Field(NamedField named) : key_(static_cast<std::uint32_t>(named)) {}  // NOLINT: implicit on purpose
    explicit constexpr Field(GradientStop stop)
        : key_(stop_base | static_cast<std::uint32_t>(stop.list) << 17 | std::uint32_t{stop.paint} << 9 |
               std::uint32_t{stop.stop} << 1 | static_cast<std::uint32_t>(stop.part)) {}

    // The field a name gives ("fill", "fills.0.stops.1.color"), or none.
    static std::optional<Field> parse(std::string_view text);

    bool is_gradient_stop() const { return key_ >= stop_base; }
    // Meaningful only for a named field.
    NamedField named() const { return static_cast<NamedField>(key_); }
    // Meaningful only for a gradient-stop field.
    GradientStop gradient_stop() const;

    std::string name() const;
    ValueType value_type() const;

    friend auto operator<=>(const Field&, const Field&) = default;

private:
    static constexpr std::uint32_t stop_base = std::uint32_t{1} << 24;
    std::uint32_t key_;
};

// A number no earlier call returned, from a process-wide counter (any thread): names one content
// state of a map or page, so that equal numbers mean equal contents.
std::uint64_t fresh_stamp();

// What drives the fields, slots and modes of one node. Stored only with at least one entry.
struct NodeBindings {
    std::map<Field, Id> fields;
    std::map<StyleSlot, Id> styles;
    // Collection id to the mode the node picks.
    std::map<Id, Id> modes;

    bool empty() const { return fields.empty() && styles.empty() && modes.empty(); }
    friend bool operator==(const NodeBindings&, const NodeBindings&) = default;
};

// The bindings of one page's nodes, in shared chunks of 64 consecutive node ids, so that binding one
// node in a copy of the store duplicates one small chunk, not the page.
class PageBindings {
public:
    using Chunk = CowMap<NodeId, NodeBindings>;

    static std::uint64_t chunk_key(NodeId node) { return node >> 6; }

    // The node's bindings, read in place; none when it has none.
    const NodeBindings* find(NodeId node) const;
    // Sets the node's bindings and returns the previous ones; empty bindings remove the entry.
    std::optional<NodeBindings> insert(NodeId node, NodeBindings bindings);
    // Removes the node's entry and returns it; a node without one copies nothing.
    std::optional<NodeBindings> remove(NodeId node);

    // Bound nodes, and those of them that pick modes.
    std::uint64_t nodes() const { return nodes_; }
    std::uint64_t moded() const { return moded_; }
    bool empty() const { return nodes_ == 0; }

    const std::map<std::uint64_t, Chunk>& chunks() const { return chunks_; }

    // Names this content: every change takes a fresh stamp and copies keep it, so two pages with the
    // same stamp hold the same bindings (0 is a page that never held any).
    std::uint64_t stamp() const { return stamp_; }

    // Calls fn(node id, bindings) in ascending node id.
    template <class Fn>
    void for_each(Fn&& fn) const {
        for (const auto& [key, chunk] : chunks_) {
            for (const auto& [node, bindings] : chunk.get()) fn(node, bindings);
        }
    }

    friend bool operator==(const PageBindings& a, const PageBindings& b) {
        return a.nodes_ == b.nodes_ && a.moded_ == b.moded_ && a.chunks_ == b.chunks_;
    }

private:
    std::map<std::uint64_t, Chunk> chunks_;
    std::uint64_t nodes_ = 0;
    std::uint64_t moded_ = 0;
    std::uint64_t stamp_ = 0;
};

}  // namespace vorlin_variables::model

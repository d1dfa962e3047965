// Writing and reading the variables chunk: little-endian records in four tables after a 16-byte header.
#include "vorlin_variables/codec.hpp"

#include <bit>
#include <map>
#include <optional>
#include <set>

#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_variables::codec {

using model::Alias;
using model::Collection;
using model::EffectStyle;
using model::Field;
using model::GradientStop;
using model::Id;
using model::LetterSpacing;
using model::LineHeight;
using model::Mode;
using model::ModeValue;
using model::NodeBindings;
using model::NodeId;
using model::PaintList;
using model::PaintStyle;
using model::Style;
using model::StyleKind;
using model::StyleShadow;
using model::StyleSlot;
using model::StyleValue;
using model::StopPart;
using model::TextStyle;
using model::Value;
using model::ValueType;
using model::Variable;

namespace {

constexpr std::uint8_t magic[4] = {'V', 'A', 'R', 'S'};
constexpr std::uint8_t stop_field_byte = 0xFF;

// Smallest records, so that a count the input cannot hold fails before anything is allocated.
constexpr std::uint64_t min_collection = 16;
constexpr std::uint64_t min_mode = 12;
constexpr std::uint64_t min_variable = 25;
constexpr std::uint64_t min_value = 10;
constexpr std::uint64_t min_style = 14;
constexpr std::uint64_t min_page = 12;
constexpr std::uint64_t min_node = 20;
constexpr std::uint64_t min_field_binding = 9;
constexpr std::uint64_t min_style_binding = 9;
constexpr std::uint64_t min_node_mode = 16;

// Version 1 readers know the named fields up to "visible" and no gradient stops.
std::uint32_t version_of(const Variables& store) {
    for (const auto& [page, bindings] : store.pages()) {
        for (const auto& [key, chunk] : bindings.chunks()) {
            for (const auto& [node, entry] : chunk.get()) {
                for (const auto& [field, variable] : entry.fields) {
                    if (field.is_gradient_stop() || static_cast<unsigned>(field.named()) > 15) return 2;
                }
            }
        }
    }
    return 1;
}

// The chunk's writer: the shared little-endian writer plus the chunk's text and count forms.
class Writer {
public:
    explicit Writer(std::uint64_t size) : out_(static_cast<std::size_t>(size)) {}

    void u8(std::uint8_t v) { out_.u8(v); }
    void u16(std::uint16_t v) { out_.u16(v); }
    void u32(std::uint32_t v) { out_.u32(v); }
    void u64(std::uint64_t v) { out_.u64(v); }
    void f32(float v) { out_.f32(v); }
    void f64(double v) { out_.f64(v); }
    void flag(bool v) { out_.flag(v); }
    void text(const std::string& s) {
        out_.u32(static_cast<std::uint32_t>(s.size()));
        out_.text(s);
    }
    void count(std::size_t n) { out_.u32(static_cast<std::uint32_t>(n)); }

    std::vector<std::uint8_t> take() { return std::move(out_).take(); }

private:
    vorlin_foundation::bytes::ByteWriter out_;
};

void write_value(Writer& out, const Value& value) {
    switch (value.kind()) {
        case ValueType::Color: out.u32(*value.if_color()); break;
        case ValueType::Number: out.f64(*value.if_number()); break;
        case ValueType::String: out.text(*value.if_string()); break;
        case ValueType::Boolean: out.flag(*value.if_boolean()); break;
    }
}

void write_style(Writer& out, const StyleValue& value) {
    out.u8(static_cast<std::uint8_t>(model::kind_of(value)));
    if (const auto* paint = std::get_if<PaintStyle>(&value)) {
        out.u32(paint->color);
        out.flag(paint->variable.has_value());
        if (paint->variable) out.u64(*paint->variable);
    } else if (const auto* text = std::get_if<TextStyle>(&value)) {
        out.text(text->font_family);
        out.u16(text->font_weight);
        out.f64(text->font_size);
        out.u8(static_cast<std::uint8_t>(text->line_height.kind));
        out.f64(text->line_height.is_auto() ? 0.0 : text->line_height.value);
        out.u8(static_cast<std::uint8_t>(text->letter_spacing.kind));
        out.f64(text->letter_spacing.value);
    } else {
        const auto& effect = std::get<EffectStyle>(value);
        out.flag(effect.shadow.has_value());
        if (effect.shadow) {
            out.f32(effect.shadow->x);
            out.f32(effect.shadow->y);
            out.f32(effect.shadow->blur);
            out.f32(effect.shadow->spread);
            out.u32(effect.shadow->color);
        }
        out.flag(effect.layer_blur.has_value());
        if (effect.layer_blur) out.f32(*effect.layer_blur);
    }
}

void write_field(Writer& out, Field field) {
    if (!field.is_gradient_stop()) {
        out.u8(static_cast<std::uint8_t>(field.named()));
        return;
    }
    GradientStop stop = field.gradient_stop();
    out.u8(stop_field_byte);
    out.u8(static_cast<std::uint8_t>(stop.list));
    out.u8(stop.paint);
    out.u8(stop.stop);
    out.u8(static_cast<std::uint8_t>(stop.part));
}

std::uint64_t text_size(const std::string& s) { return 4 + s.size(); }

std::uint64_t value_size(const Value& value) {
    switch (value.kind()) {
        case ValueType::Color: return 4;
        case ValueType::Number: return 8;
        case ValueType::String: return text_size(*value.if_string());
        case ValueType::Boolean: return 1;
    }
    return 0;
}

std::uint64_t style_size(const StyleValue& value) {
    if (const auto* paint = std::get_if<PaintStyle>(&value)) return 1 + 4 + 1 + (paint->variable ? 8 : 0);
    if (const auto* text = std::get_if<TextStyle>(&value)) return 1 + text_size(text->font_family) + 2 + 8 + 1 + 8 + 1 + 8;
    const auto& effect = std::get<EffectStyle>(value);
    return 1 + 1 + (effect.shadow ? 20 : 0) + 1 + (effect.layer_blur ? 4 : 0);
}

// A cursor over the input that never reads past its end: the shared little-endian reader, each
// field answered as present or not.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : in_(bytes) {}

    std::uint64_t left() const { return in_.remaining(); }
    bool room_for(std::uint64_t count, std::uint64_t record) const { return in_.has_records(count, record); }

    std::optional<std::uint8_t> u8() { return checked(in_.u8()); }
    std::optional<std::uint16_t> u16() { return checked(in_.u16()); }
    std::optional<std::uint32_t> u32() { return checked(in_.u32()); }
    std::optional<std::uint64_t> u64() { return checked(in_.u64()); }
    std::optional<float> f32() { return checked(in_.f32()); }
    std::optional<double> f64() { return checked(in_.f64()); }
    std::optional<bool> flag() {
        auto byte = u8();
        if (!byte || *byte > 1) return std::nullopt;
        return *byte == 1;
    }
    std::optional<std::string> text() {
        auto length = u32();
        if (!length || *length > left()) return std::nullopt;
        const std::string_view view = in_.take_text(*length);
        if (!vorlin_foundation::utf8::is_valid(view)) return std::nullopt;
        return std::string(view);
    }

private:
    template <class T>
    std::optional<T> checked(T value) const {
        if (!in_) return std::nullopt;
        return value;
    }

    vorlin_foundation::bytes::ByteReader in_;
};

// Reading stops at the first problem; everything is InvalidDocument unless said otherwise.
struct Invalid {};

template <class T>
T must(std::optional<T> v) {
    if (!v) throw Invalid{};
    return std::move(*v);
}

void require(bool condition) {
    if (!condition) throw Invalid{};
}

std::uint32_t counted(Reader& in, std::uint64_t record) {
    std::uint32_t count = must(in.u32());
    require(in.room_for(count, record));
    return count;
}

Value read_value(Reader& in, ValueType type) {
    switch (type) {
        case ValueType::Color: return Value::color(must(in.u32()));
        case ValueType::Number: return Value::number(must(in.f64()));
        case ValueType::String: return Value::string(must(in.text()));
        case ValueType::Boolean: {
            std::uint8_t byte = must(in.u8());
            require(byte <= 1);
            return Value::boolean(byte == 1);
        }
    }
    throw Invalid{};
}

StyleValue read_style(Reader& in) {
    std::uint8_t kind = must(in.u8());
    require(kind <= 2);
    if (kind == static_cast<std::uint8_t>(StyleKind::Paint)) {
        PaintStyle paint;
        paint.color = must(in.u32());
        if (must(in.flag())) paint.variable = must(in.u64());
        return paint;
    }
    if (kind == static_cast<std::uint8_t>(StyleKind::Text)) {
        TextStyle text;
        text.font_family = must(in.text());
        text.font_weight = must(in.u16());
        require(text.font_weight >= 1 && text.font_weight <= 1000);
        text.font_size = must(in.f64());
        std::uint8_t line_kind = must(in.u8());
        require(line_kind <= 2);
        double line_value = must(in.f64());
        text.line_height = LineHeight{static_cast<LineHeight::Kind>(line_kind), line_kind == 0 ? 0.0 : line_value};
        std::uint8_t unit = must(in.u8());
        require(unit <= 1);
        text.letter_spacing = LetterSpacing{static_cast<LetterSpacing::Kind>(unit), must(in.f64())};
        return text;
    }
    EffectStyle effect;
    if (must(in.flag())) {
        StyleShadow shadow;
        shadow.x = must(in.f32());
        shadow.y = must(in.f32());
        shadow.blur = must(in.f32());
        shadow.spread = must(in.f32());
        shadow.color = must(in.u32());
        effect.shadow = shadow;
    }
    if (must(in.flag())) effect.layer_blur = must(in.f32());
    return effect;
}

Field read_field(Reader& in) {
    std::uint8_t code = must(in.u8());
    if (code < model::named_field_count) return Field(static_cast<model::NamedField>(code));
    require(code == stop_field_byte);
    GradientStop stop;
    std::uint8_t list = must(in.u8());
    require(list <= 1);
    stop.list = static_cast<PaintList>(list);
    stop.paint = must(in.u8());
    stop.stop = must(in.u8());
    std::uint8_t part = must(in.u8());
    require(part <= 1);
    stop.part = static_cast<StopPart>(part);
    return Field(stop);
}

NodeBindings read_node(Reader& in) {
    NodeBindings node;
    for (std::uint32_t n = counted(in, min_field_binding); n > 0; --n) {
        Field field = read_field(in);
        require(node.fields.emplace(field, must(in.u64())).second);
    }
    for (std::uint32_t n = counted(in, min_style_binding); n > 0; --n) {
        std::uint8_t slot = must(in.u8());
        require(slot < model::style_slot_count);
        require(node.styles.emplace(static_cast<StyleSlot>(slot), must(in.u64())).second);
    }
    for (std::uint32_t n = counted(in, min_node_mode); n > 0; --n) {
        Id collection = must(in.u64());
        require(node.modes.emplace(collection, must(in.u64())).second);
    }
    return node;
}

struct Parts {
    store::CollectionMap collections;
    store::VariableMap variables;
    store::StyleMap styles;
    store::PageParts pages;
};

// The four tables. Exceptions stay inside this file: `decode` turns them into InvalidDocument.
Parts read_tables(Reader& in) {
    Parts parts;
    for (std::uint32_t n = counted(in, min_collection); n > 0; --n) {
        Id id = must(in.u64());
        Collection collection;
        collection.name = must(in.text());
        std::uint32_t modes = counted(in, min_mode);
        collection.modes.reserve(modes);
        for (; modes > 0; --modes) {
            Mode mode;
            mode.id = must(in.u64());
            mode.name = must(in.text());
            collection.modes.push_back(std::move(mode));
        }
        require(parts.collections.emplace(id, std::move(collection)).second);
    }
    for (std::uint32_t n = counted(in, min_variable); n > 0; --n) {
        Id id = must(in.u64());
        Variable variable;
        variable.collection = must(in.u64());
        variable.name = must(in.text());
        std::uint8_t type = must(in.u8());
        require(type <= 3);
        variable.type = static_cast<ValueType>(type);
        for (std::uint32_t values = counted(in, min_value); values > 0; --values) {
            Id mode = must(in.u64());
            std::uint8_t kind = must(in.u8());
            require(kind <= 1);
            ModeValue value = kind == 1 ? ModeValue(Alias{must(in.u64())}) : ModeValue(read_value(in, variable.type));
            require(variable.values.emplace(mode, std::move(value)).second);
        }
        require(parts.variables.emplace(id, std::move(variable)).second);
    }
    for (std::uint32_t n = counted(in, min_style); n > 0; --n) {
        Id id = must(in.u64());
        Style style;
        style.name = must(in.text());
        style.value = read_style(in);
        require(parts.styles.emplace(id, std::move(style)).second);
    }
    for (std::uint32_t n = counted(in, min_page); n > 0; --n) {
        Id page = must(in.u64());
        auto [entry, added] = parts.pages.try_emplace(page);
        require(added);
        for (std::uint32_t nodes = counted(in, min_node); nodes > 0; --nodes) {
            NodeId node = must(in.u64());
            require(entry->second.emplace(node, read_node(in)).second);
        }
    }
    require(in.left() == 0);
    return parts;
}

}  // namespace

std::uint64_t record_size(const Collection& collection) {
    std::uint64_t size = 8 + text_size(collection.name) + 4;
    for (const Mode& mode : collection.modes) size += 8 + text_size(mode.name);
    return size;
}

std::uint64_t record_size(const ModeValue& value) {
    if (const auto* literal = std::get_if<Value>(&value)) return 8 + 1 + value_size(*literal);
    return 8 + 1 + 8;
}

std::uint64_t record_size(const Variable& variable) {
    std::uint64_t size = 8 + 8 + text_size(variable.name) + 1 + 4;
    for (const auto& [mode, value] : variable.values) size += record_size(value);
    return size;
}

std::uint64_t record_size(const Style& style) { return 8 + text_size(style.name) + style_size(style.value); }

std::uint64_t record_size(const NodeBindings& entry) {
    std::uint64_t size = 8 + 4 + 4 + 4 + entry.styles.size() * 9 + entry.modes.size() * 16;
    for (const auto& [field, variable] : entry.fields) size += (field.is_gradient_stop() ? 5 : 1) + 8;
    return size;
}

std::uint64_t encoded_size(const Variables& store) {
    std::uint64_t size = 16 + 4 * 4;
    for (const auto& [id, collection] : store.collections()) size += record_size(collection);
    for (const auto& [id, variable] : store.variables()) size += record_size(variable);
    for (const auto& [id, style] : store.styles()) size += record_size(style);
    for (const auto& [page, bindings] : store.pages()) {
        if (bindings.empty()) continue;
        size += page_record_size;
        bindings.for_each([&](NodeId, const NodeBindings& entry) { size += record_size(entry); });
    }
    return size;
}

std::vector<std::uint8_t> encode(const Variables& store) {
    Writer out(encoded_size(store));
    for (std::uint8_t byte : magic) out.u8(byte);
    out.u32(version_of(store));
    out.u64(store.next_id());

    out.count(store.collections().size());
    for (const auto& [id, collection] : store.collections()) {
        out.u64(id);
        out.text(collection.name);
        out.count(collection.modes.size());
        for (const Mode& mode : collection.modes) {
            out.u64(mode.id);
            out.text(mode.name);
        }
    }

    out.count(store.variables().size());
    for (const auto& [id, variable] : store.variables()) {
        out.u64(id);
        out.u64(variable.collection);
        out.text(variable.name);
        out.u8(static_cast<std::uint8_t>(variable.type));
        out.count(variable.values.size());
        for (const auto& [mode, value] : variable.values) {
            out.u64(mode);
            if (const auto* literal = std::get_if<Value>(&value)) {
                out.u8(0);
                write_value(out, *literal);
            } else {
                out.u8(1);
                out.u64(std::get<Alias>(value).target);
            }
        }
    }

    out.count(store.styles().size());
    for (const auto& [id, style] : store.styles()) {
        out.u64(id);
        out.text(style.name);
        write_style(out, style.value);
    }

    std::size_t pages = 0;
    for (const auto& [page, bindings] : store.pages()) pages += bindings.empty() ? 0 : 1;
    out.count(pages);
    for (const auto& [page, bindings] : store.pages()) {
        if (bindings.empty()) continue;
        out.u64(page);
        out.count(bindings.nodes());
        bindings.for_each([&](NodeId node, const NodeBindings& entry) {
            out.u64(node);
            out.count(entry.fields.size());
            for (const auto& [field, variable] : entry.fields) {
                write_field(out, field);
                out.u64(variable);
            }
            out.count(entry.styles.size());
            for (const auto& [slot, style] : entry.styles) {
                out.u8(static_cast<std::uint8_t>(slot));
                out.u64(style);
            }
            out.count(entry.modes.size());
            for (const auto& [collection, mode] : entry.modes) {
                out.u64(collection);
                out.u64(mode);
            }
        });
    }
    return out.take();
}

std::string DecodeError::to_string() const {
    if (const auto* shared = this->shared()) return shared->to_string();
    return variable()->to_string();
}

std::expected<Variables, DecodeError> decode(std::span<const std::uint8_t> bytes) {
    auto invalid = [] { return std::unexpected<DecodeError>(vorlin_foundation::Error(ErrorKind::InvalidDocument)); };
    if (bytes.size() > max_chunk_bytes) return invalid();
    Reader in(bytes);
    for (std::uint8_t expected : magic) {
        auto byte = in.u8();
        if (!byte || *byte != expected) return invalid();
    }
    auto version = in.u32();
    if (!version) return invalid();
    if (*version != 1 && *version != 2) {
        return std::unexpected<DecodeError>(vorlin_foundation::Error(ErrorKind::UnsupportedVersion));
    }
    auto next_id = in.u64();
    if (!next_id) return invalid();
    Parts parts;
    try {
        parts = read_tables(in);
    } catch (const Invalid&) {
        return invalid();
    }
    auto store = Variables::from_parts(std::move(parts.collections), std::move(parts.variables),
                                       std::move(parts.styles), std::move(parts.pages), *next_id);
    if (!store) return std::unexpected<DecodeError>(std::move(store.error()));
    return std::move(*store);
}

}  // namespace vorlin_variables::codec

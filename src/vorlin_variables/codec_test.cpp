// The variables chunk: exact layout of small stores, versions, round trips, and refusal of bad bytes.
#include "vorlin_variables/codec.hpp"

#include <sys/mman.h>

#include <bit>
#include <cstring>
#include <functional>
#include <random>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_variables/detail/sample_stores.hpp"
#include "vorlin_variables/resolve.hpp"

namespace vorlin_variables::codec {
namespace {

using detail::SampleParts;
using model::Alias;
using model::Collection;
using model::EffectStyle;
using model::Field;
using model::GradientStop;
using model::Id;
using model::LetterSpacing;
using model::LineHeight;
using model::Mode;
using model::NamedField;
using model::NodeBindings;
using model::PaintList;
using model::PaintStyle;
using model::StopPart;
using model::Style;
using model::StyleShadow;
using model::StyleSlot;
using model::TextStyle;
using model::Value;
using model::ValueType;
using model::Variable;

// Little-endian bytes written by hand, to build chunks the writer would never make.
class Chunk {
public:
    Chunk& raw(std::string_view s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Chunk& u8(std::uint8_t v) { return put(v, 1); }
    Chunk& u16(std::uint16_t v) { return put(v, 2); }
    Chunk& u32(std::uint32_t v) { return put(v, 4); }
    Chunk& u64(std::uint64_t v) { return put(v, 8); }
    Chunk& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
    Chunk& f64(double v) { return u64(std::bit_cast<std::uint64_t>(v)); }
    Chunk& text(std::string_view s) { return u32(static_cast<std::uint32_t>(s.size())).raw(s); }

    std::vector<std::uint8_t> bytes;

private:
    Chunk& put(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
};

Chunk header(std::uint32_t version = 1) { return std::move(Chunk().raw("VARS").u32(version).u64(100)); }

// Collection 1 "C" with mode 2 "M".
Chunk& one_collection(Chunk& c) { return c.u32(1).u64(1).text("C").u32(1).u64(2).text("M"); }

// Variable 3 "v" in collection 1 of the type, with one mode-2 record whose kind byte and value the
// caller writes.
Chunk& variable_head(Chunk& c, std::uint8_t type) { return c.u32(1).u64(3).u64(1).text("v").u8(type).u32(1).u64(2); }

// One page 9 with one node 70, whose three tables the caller writes.
Chunk& node_head(Chunk& c) { return c.u32(1).u64(9).u32(1).u64(70); }

std::uint32_t version_of(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + 4, 4);
    return v;
}

TEST(Codec, EmptyStoreIsThirtyTwoBytes) {
    auto bytes = encode(Variables());
    const std::vector<std::uint8_t> expected = {'V', 'A', 'R', 'S', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                                0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(encoded_size(Variables()), 32u);
    auto decoded = decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, Variables());
}

TEST(Codec, SmallStoreHasTheExactLayout) {
    store::CollectionMap collections;
    collections[1] = Collection{"C", {Mode{2, "M"}}};
    store::VariableMap variables;
    variables[3] = Variable{"v", 1, ValueType::Number, {{2, Value::number(1.5)}}};
    store::StyleMap styles;
    styles[4] = Style{"s", PaintStyle{0x11223344u, std::nullopt}};
    styles[5] = Style{"t", TextStyle{"F", 700, 12, LineHeight::automatic(), LetterSpacing::percent(5)}};
    styles[6] = Style{"e", EffectStyle{std::nullopt, 2.0f}};
    NodeBindings node;
    node.fields[NamedField::Width] = 3;
    node.styles[StyleSlot::Fill] = 4;
    node.modes[1] = 2;
    auto store = Variables::from_parts(collections, variables, styles, {{9, {{70, node}}}}, 7);
    ASSERT_TRUE(store) << store.error().to_string();

    Chunk c;
    c.raw("VARS").u32(1).u64(7);
    c.u32(1).u64(1).text("C").u32(1).u64(2).text("M");
    c.u32(1).u64(3).u64(1).text("v").u8(1).u32(1).u64(2).u8(0).f64(1.5);
    c.u32(3);
    c.u64(4).text("s").u8(0).u32(0x11223344u).u8(0);
    c.u64(5).text("t").u8(1).text("F").u16(700).f64(12).u8(0).f64(0).u8(1).f64(5);
    c.u64(6).text("e").u8(2).u8(0).u8(1).f32(2.0f);
    c.u32(1).u64(9).u32(1).u64(70).u32(1).u8(5).u64(3).u32(1).u8(0).u64(4).u32(1).u64(1).u64(2);
    EXPECT_EQ(encode(*store), c.bytes);
    EXPECT_EQ(encoded_size(*store), c.bytes.size());
}

TEST(Codec, VersionTwoOnlyForFieldsOldReadersLack) {
    struct Case {
        const char* name;
        std::vector<Field> fields;
        std::uint32_t version;
    };
    const Case cases[] = {
        {"fill and width", {NamedField::Fill, NamedField::Width}, 1},
        {"visible", {NamedField::Visible}, 1},
        {"opacity", {NamedField::Width, NamedField::Opacity}, 2},
        {"letter spacing", {NamedField::LetterSpacing}, 2},
        {"line gap", {NamedField::LineGap}, 2},
        {"gradient stop", {NamedField::Fill, Field(GradientStop{PaintList::Fills, 0, 0, StopPart::Color})}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Variables store;
        store.collections_mut()[1] = Collection{"C", {Mode{2, "M"}}};
        store.variables_mut()[3] = Variable{"n", 1, ValueType::Number, {{2, Value::number(1)}}};
        store.variables_mut()[4] = Variable{"c", 1, ValueType::Color, {{2, Value::color(0)}}};
        store.variables_mut()[5] = Variable{"b", 1, ValueType::Boolean, {{2, Value::boolean(true)}}};
        store.set_next_id(6);
        NodeBindings node;
        for (Field field : c.fields) {
            node.fields[field] = field.value_type() == ValueType::Number    ? 3
                                 : field.value_type() == ValueType::Color ? 4
                                                                          : 5;
        }
        store.pages_mut()[1].insert(1, node);
        ASSERT_TRUE(store.validate());
        auto bytes = encode(store);
        EXPECT_EQ(version_of(bytes), c.version);
        auto decoded = decode(bytes);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, store);
    }
}

TEST(Codec, SampleStoresRoundTripInBothVersions) {
    for (bool newer : {false, true}) {
        SCOPED_TRACE(newer ? "version 2" : "version 1");
        const Variables store = detail::sample_store(newer);
        auto bytes = encode(store);
        EXPECT_EQ(version_of(bytes), newer ? 2u : 1u);
        EXPECT_EQ(bytes.size(), encoded_size(store));
        auto decoded = decode(bytes);
        ASSERT_TRUE(decoded) << decoded.error().to_string();
        EXPECT_EQ(*decoded, store);
        EXPECT_EQ(decoded->pages().at(1).nodes(), 3u);
        EXPECT_EQ(decoded->pages().at(1).moded(), 1u);
        EXPECT_EQ(encode(*decoded), bytes);
        // What resolves in the original resolves alike after reopening.
        const auto& node = *store.pages().at(1).find(200);
        EXPECT_EQ(resolve::resolve_entry(*decoded, node, {{1, 3}}), resolve::resolve_entry(store, node, {{1, 3}}));
    }
}

TEST(Codec, AutoLineHeightKeepsNoValue) {
    Variables store;
    store.styles_mut()[1] = Style{"t", TextStyle{"F", 400, 12, LineHeight{LineHeight::Kind::Auto, 33.0}, {}}};
    store.set_next_id(2);
    ASSERT_TRUE(store.validate());
    auto decoded = decode(encode(store));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, store);
    EXPECT_EQ(std::get<TextStyle>(decoded->styles().at(1).value).line_height.value, 0.0);
}

// A random store that validates: every kind of entry, aliases only to earlier variables of the same
// type (so no cycles), bindings only of matching types, and nodes spread over several chunks.
Variables random_store(std::mt19937& random) {
    auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    auto real = [&] { return static_cast<double>(static_cast<std::int32_t>(random()) / 8) / 1024.0; };
    Id next = 1;
    SampleParts p;
    std::vector<std::pair<Id, std::vector<Id>>> collections;
    for (std::uint32_t c = 0, count = 1 + pick(3); c < count; ++c) {
        Id id = next++;
        Collection collection{fmt::format("Collection {}", c), {}};
        std::vector<Id> modes;
        for (std::uint32_t m = 0, mode_count = 1 + pick(3); m < mode_count; ++m) {
            modes.push_back(next);
            collection.modes.push_back(Mode{next++, fmt::format("Mode {}", m)});
        }
        p.collections[id] = std::move(collection);
        collections.emplace_back(id, std::move(modes));
    }
    std::map<ValueType, std::vector<Id>> by_type;
    for (std::uint32_t v = 0, count = pick(25); v < count; ++v) {
        const auto& [collection, modes] = collections[pick(collections.size())];
        auto type = static_cast<ValueType>(pick(4));
        Variable variable{fmt::format("group {}/var {}", v % 3, v), collection, type, {}};
        for (Id mode : modes) {
            auto& earlier = by_type[type];
            if (!earlier.empty() && pick(3) == 0) {
                variable.values[mode] = Alias{earlier[pick(earlier.size())]};
                continue;
            }
            switch (type) {
                case ValueType::Color: variable.values[mode] = Value::color(random()); break;
                case ValueType::Number: variable.values[mode] = Value::number(real()); break;
                case ValueType::String: variable.values[mode] = Value::string(std::string(pick(6), 'a' + pick(26)) + "é"); break;
                case ValueType::Boolean: variable.values[mode] = Value::boolean(pick(2) == 1); break;
            }
        }
        Id id = next++;
        p.variables[id] = std::move(variable);
        by_type[type].push_back(id);
    }
    std::map<StyleSlot, std::vector<Id>> by_slot;
    for (std::uint32_t s = 0, count = pick(8); s < count; ++s) {
        Id id = next++;
        switch (pick(3)) {
            case 0: {
                const auto& colors = by_type[ValueType::Color];
                std::optional<Id> variable;
                if (!colors.empty() && pick(2) == 0) variable = colors[pick(colors.size())];
                p.styles[id] = Style{fmt::format("paint {}", s), PaintStyle{static_cast<model::Color>(random()), variable}};
                by_slot[StyleSlot::Fill].push_back(id);
                by_slot[StyleSlot::Stroke].push_back(id);
                break;
            }
            case 1: {
                LineHeight line = pick(3) == 0 ? LineHeight::automatic()
                                  : pick(2) == 0 ? LineHeight::pixels(real())
                                                 : LineHeight::percent(real());
                LetterSpacing spacing = pick(2) == 0 ? LetterSpacing::pixels(real()) : LetterSpacing::percent(real());
                p.styles[id] = Style{fmt::format("text/{}", s),
                                     TextStyle{"Family", static_cast<std::uint16_t>(1 + pick(1000)),
                                               1 + static_cast<double>(pick(9999)), line, spacing}};
                by_slot[StyleSlot::Text].push_back(id);
                break;
            }
            default: {
                EffectStyle effect;
                if (pick(2) == 0) {
                    effect.shadow = StyleShadow{static_cast<float>(real()), static_cast<float>(real()),
                                                static_cast<float>(pick(100)), static_cast<float>(real()),
                                                static_cast<model::Color>(random())};
                }
                if (pick(2) == 0) effect.layer_blur = static_cast<float>(pick(1000)) / 8.0f;
                p.styles[id] = Style{fmt::format("effect {}", s), effect};
                by_slot[StyleSlot::Effect].push_back(id);
            }
        }
    }
    for (std::uint32_t n = 0, count = pick(30); n < count; ++n) {
        NodeBindings node;
        for (std::uint32_t f = pick(4); f > 0; --f) {
            Field field = pick(4) == 0 ? Field(GradientStop{static_cast<PaintList>(pick(2)),
                                                           static_cast<std::uint8_t>(pick(256)),
                                                           static_cast<std::uint8_t>(pick(256)),
                                                           static_cast<model::StopPart>(pick(2))})
                                       : Field(static_cast<NamedField>(pick(model::named_field_count)));
            const auto& candidates = by_type[field.value_type()];
            if (!candidates.empty()) node.fields[field] = candidates[pick(candidates.size())];
        }
        for (std::uint32_t slot = 0; slot < 4; ++slot) {
            const auto& candidates = by_slot[static_cast<StyleSlot>(slot)];
            if (candidates.empty() || pick(3) != 0) continue;
            node.styles[static_cast<StyleSlot>(slot)] = candidates[pick(candidates.size())];
        }
        // Drop variables on fields that a bound style drives.
        if (node.styles.contains(StyleSlot::Fill)) node.fields.erase(NamedField::Fill);
        if (node.styles.contains(StyleSlot::Stroke)) node.fields.erase(NamedField::StrokeColor);
        if (node.styles.contains(StyleSlot::Effect)) node.fields.erase(NamedField::ShadowColor);
        if (node.styles.contains(StyleSlot::Text)) {
            for (NamedField f : {NamedField::FontSize, NamedField::FontFamily, NamedField::LetterSpacing}) node.fields.erase(f);
        }
        if (pick(3) == 0) {
            const auto& [collection, modes] = collections[pick(collections.size())];
            node.modes[collection] = modes[pick(modes.size())];
        }
        if (node.empty()) node.modes[collections[0].first] = collections[0].second[0];
        p.pages[1 + pick(3)][pick(300)] = std::move(node);
    }
    p.next_id = next + pick(3);
    auto store = Variables::from_parts(std::move(p.collections), std::move(p.variables), std::move(p.styles),
                                       std::move(p.pages), p.next_id);
    EXPECT_TRUE(store) << store.error().to_string();
    return store ? std::move(*store) : Variables();
}

TEST(Codec, RandomValidStoresRoundTrip) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({7051})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937 random(seed.value);
        std::uint32_t versions[3] = {0, 0, 0};
        for (int round = 0; round < 300; ++round) {
            SCOPED_TRACE(::testing::Message() << "round " << round);
            Variables store = random_store(random);
            auto bytes = encode(store);
            ASSERT_EQ(bytes.size(), encoded_size(store));
            versions[version_of(bytes)]++;
            auto decoded = decode(bytes);
            ASSERT_TRUE(decoded) << decoded.error().to_string();
            EXPECT_EQ(*decoded, store);
        }
        EXPECT_GT(versions[1], 10u);
        EXPECT_GT(versions[2], 10u);
    }
}

TEST(Codec, BadChunksAreRefused) {
    struct Case {
        const char* name;
        std::function<Chunk()> build;
        std::string error;  // a shared error's text, a variable error's message, or empty for success
    };
    constexpr const char* invalid = "VORLIN_InvalidDocument";
    constexpr const char* unsupported = "VORLIN_UnsupportedVersion";
    auto tail = [](Chunk& c, int tables) -> Chunk& {
        for (int i = 0; i < tables; ++i) c.u32(0);
        return c;
    };
    const Case cases[] = {
        {"empty input", [] { return Chunk(); }, invalid},
        {"three bytes", [] { return std::move(Chunk().raw("VAR")); }, invalid},
        {"wrong magic", [&] { return std::move(tail(Chunk().raw("VARZ").u32(1).u64(1), 4)); }, invalid},
        {"no version", [] { return std::move(Chunk().raw("VARS").u16(1)); }, invalid},
        {"version 0", [&] { auto c = header(0); return std::move(tail(c, 4)); }, unsupported},
        {"version 3", [&] { auto c = header(3); return std::move(tail(c, 4)); }, unsupported},
        {"version 3 without next id", [] { return std::move(Chunk().raw("VARS").u32(3)); }, unsupported},
        {"no next id", [] { return std::move(Chunk().raw("VARS").u32(1).u32(0)); }, invalid},
        {"header only", [] { return header(); }, invalid},
        {"one collection in 20 bytes", [] { return std::move(header().u32(1)); }, invalid},
        {"a million variables", [] { auto c = header(); c.u32(0).u32(1000000); for (int i = 0; i < 40; ++i) c.u8(0); return c; }, invalid},
        {"one trailing byte", [&] { auto c = header(); return std::move(tail(c, 4).u8(0)); }, invalid},
        {"text past the end", [] { return std::move(header().u32(1).u64(1).u32(200).raw("C").u32(0)); }, invalid},
        {"text not UTF-8", [&] { auto c = header(); c.u32(1).u64(1).text("\xC3").u32(1).u64(2).text("M"); return std::move(tail(c, 3)); }, invalid},
        {"value type 4", [&] { auto c = header(); one_collection(c); variable_head(c, 4).u8(0).u32(0); return std::move(tail(c, 2)); }, invalid},
        {"value kind 2", [&] { auto c = header(); one_collection(c); variable_head(c, 0).u8(2).u32(0); return std::move(tail(c, 2)); }, invalid},
        {"boolean byte 2", [&] { auto c = header(); one_collection(c); variable_head(c, 3).u8(0).u8(2); return std::move(tail(c, 2)); }, invalid},
        {"boolean byte 1", [&] { auto c = header(); one_collection(c); variable_head(c, 3).u8(0).u8(1); return std::move(tail(c, 2)); }, ""},
        {"mode twice in a variable", [&] {
             auto c = header(); one_collection(c);
             c.u32(1).u64(3).u64(1).text("v").u8(3).u32(2).u64(2).u8(0).u8(1).u64(2).u8(0).u8(0);
             return std::move(tail(c, 2)); }, invalid},
        {"collection twice", [&] {
             auto c = header(); c.u32(2);
             for (int i = 0; i < 2; ++i) c.u64(1).text("C").u32(1).u64(2).text("M");
             return std::move(tail(c, 3)); }, invalid},
        {"variable twice", [&] {
             auto c = header(); one_collection(c); c.u32(2);
             for (int i = 0; i < 2; ++i) c.u64(3).u64(1).text("v").u8(3).u32(1).u64(2).u8(0).u8(1);
             return std::move(tail(c, 2)); }, invalid},
        {"style kind 3", [&] { auto c = header(); c.u32(0).u32(0).u32(1).u64(4).text("s").u8(3).u32(0).u8(0); return std::move(tail(c, 1)); }, invalid},
        {"paint flag 2", [&] { auto c = header(); c.u32(0).u32(0).u32(1).u64(4).text("s").u8(0).u32(0).u8(2); return std::move(tail(c, 1)); }, invalid},
        {"style twice", [&] {
             auto c = header(); c.u32(0).u32(0).u32(2);
             for (int i = 0; i < 2; ++i) c.u64(4).text("s").u8(0).u32(0).u8(0);
             return std::move(tail(c, 1)); }, invalid},
        {"font weight 1000", [&] { auto c = header(); c.u32(0).u32(0).u32(1).u64(4).text("t").u8(1).text("F").u16(1000).f64(12).u8(0).f64(0).u8(0).f64(0); return std::move(tail(c, 1)); }, ""},
        {"font weight 1001", [&] { auto c = header(); c.u32(0).u32(0).u32(1).u64(4).text("t").u8(1).text("F").u16(1001).f64(12).u8(0).f64(0).u8(0).f64(0); return std::move(tail(c, 1)); }, invalid},
        {"font weight 0", [&] { auto c = header(); c.u32(0).u32(0).u32(1).u64(4).text("t").u8(1).text("F").u16(0).f64(12).u8(0).f64(0).u8(0).f64(0); return std::move(tail(c, 1)); }, invalid},
        {"line height kind 3", [&] { auto c = header(); c.u32(0).u32(0).u32(1).u64(4).text("t").u8(1).text("F").u16(400).f64(12).u8(3).f64(0).u8(0).f64(0); return std::move(tail(c, 1)); }, invalid},
        {"letter spacing unit 2", [&] { auto c = header(); c.u32(0).u32(0).u32(1).u64(4).text("t").u8(1).text("F").u16(400).f64(12).u8(0).f64(0).u8(2).f64(0); return std::move(tail(c, 1)); }, invalid},
        {"shadow flag 2", [&] { auto c = header(); c.u32(0).u32(0).u32(1).u64(4).text("e").u8(2).u8(2).u8(0); return std::move(tail(c, 1)); }, invalid},
        {"layer blur flag 2", [&] { auto c = header(); c.u32(0).u32(0).u32(1).u64(4).text("e").u8(2).u8(0).u8(2); return std::move(tail(c, 1)); }, invalid},
        {"empty node entry", [&] { auto c = header(); tail(c, 3); node_head(c).u32(0).u32(0).u32(0); return c; },
         "Invalid value: empty node entry"},
        {"page without nodes", [&] { auto c = header(); tail(c, 3); c.u32(1).u64(9).u32(0); return c; }, ""},
        {"page twice", [&] { auto c = header(); tail(c, 3); c.u32(2).u64(9).u32(0).u64(9).u32(0); return c; }, invalid},
        {"node twice", [&] {
             auto c = header(); one_collection(c); tail(c, 2);
             c.u32(1).u64(9).u32(2);
             for (int i = 0; i < 2; ++i) c.u64(70).u32(0).u32(0).u32(1).u64(1).u64(2);
             return c; }, invalid},
        {"field byte 19", [&] { auto c = header(); tail(c, 3); node_head(c).u32(1).u8(19).u64(3).u32(0).u32(0); return c; }, invalid},
        {"field byte 254", [&] { auto c = header(); tail(c, 3); node_head(c).u32(1).u8(254).u64(3).u32(0).u32(0); return c; }, invalid},
        {"stop list 2", [&] { auto c = header(); tail(c, 3); node_head(c).u32(1).u8(255).u8(2).u8(0).u8(0).u8(0).u64(3).u32(0).u32(0); return c; }, invalid},
        {"stop part 2", [&] { auto c = header(); tail(c, 3); node_head(c).u32(1).u8(255).u8(0).u8(0).u8(0).u8(2).u64(3).u32(0).u32(0); return c; }, invalid},
        {"field twice", [&] { auto c = header(); tail(c, 3); node_head(c).u32(2).u8(5).u64(3).u8(5).u64(3).u32(0).u32(0); return c; }, invalid},
        {"slot 4", [&] { auto c = header(); tail(c, 3); node_head(c).u32(0).u32(1).u8(4).u64(4).u32(0); return c; }, invalid},
        {"slot twice", [&] { auto c = header(); tail(c, 3); node_head(c).u32(0).u32(2).u8(0).u64(4).u8(0).u64(4).u32(0); return c; }, invalid},
        {"collection twice in a node", [&] { auto c = header(); tail(c, 3); node_head(c).u32(0).u32(0).u32(2).u64(1).u64(2).u64(1).u64(2); return c; }, invalid},
        {"version 1 with a letter spacing binding", [&] {
             auto c = header(1); one_collection(c);
             variable_head(c, 1).u8(0).f64(2);
             tail(c, 1);
             node_head(c).u32(1).u8(17).u64(3).u32(0).u32(0);
             return c; }, ""},
        {"a binding to a missing variable", [&] { auto c = header(); tail(c, 3); node_head(c).u32(1).u8(5).u64(3).u32(0).u32(0); return c; },
         "Unknown variable 3"},
        {"a variable of a missing collection", [&] { auto c = header(); c.u32(0); variable_head(c, 3).u8(0).u8(1); return std::move(tail(c, 2)); },
         "Unknown collection 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chunk chunk = c.build();
        auto decoded = decode(chunk.bytes);
        if (c.error.empty()) {
            ASSERT_TRUE(decoded) << decoded.error().to_string();
            EXPECT_EQ(*decoded, *decode(encode(*decoded)));
        } else {
            ASSERT_FALSE(decoded);
            EXPECT_EQ(decoded.error().to_string(), c.error);
        }
    }
}

TEST(Codec, PageWithoutNodesLeavesNoPage) {
    auto c = header();
    c.u32(0).u32(0).u32(0).u32(1).u64(9).u32(0);
    auto decoded = decode(c.bytes);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->pages().empty());
    EXPECT_EQ(decoded->next_id(), 100u);
}

TEST(Codec, SizeLimitIsCheckedBeforeReading) {
    // Untouched anonymous pages cost no memory: only the header is ever read.
    const std::size_t size = max_chunk_bytes + 1;
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* bytes = static_cast<std::uint8_t*>(memory);
    const std::uint8_t head[] = {'V', 'A', 'R', 'S', 3, 0, 0, 0};
    std::memcpy(bytes, head, sizeof head);
    // At the limit the chunk is read: its version is what fails.
    auto at_limit = decode(std::span<const std::uint8_t>(bytes, max_chunk_bytes));
    ASSERT_FALSE(at_limit);
    EXPECT_EQ(at_limit.error(), ErrorKind::UnsupportedVersion);
    auto over = decode(std::span<const std::uint8_t>(bytes, size));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), ErrorKind::InvalidDocument);
    munmap(memory, size);
}

// Flipped bits, truncations, insertions and clobbered counts of valid chunks: each either reads as a
// store that itself round-trips, or gives an error; never a crash.
TEST(Codec, MutatedChunksNeverCrash) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({99173})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937 random(seed.value);
        std::vector<std::vector<std::uint8_t>> valid = {encode(detail::sample_store(false)), encode(detail::sample_store(true))};
        for (int i = 0; i < 20; ++i) valid.push_back(encode(random_store(random)));
        int accepted = 0;
        for (int round = 0; round < 5000; ++round) {
            SCOPED_TRACE(::testing::Message() << "round " << round);
            std::vector<std::uint8_t> bytes = valid[random() % valid.size()];
            switch (random() % 5) {
                case 0:
                case 1:
                    for (unsigned flips = 1 + random() % 4; flips > 0; --flips) {
                        bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                    }
                    break;
                case 2: bytes.resize(random() % bytes.size()); break;
                case 3: bytes.insert(bytes.begin() + random() % (bytes.size() + 1), static_cast<std::uint8_t>(random())); break;
                default: {
                    if (bytes.size() < 4) break;
                    std::size_t at = random() % (bytes.size() - 3);
                    std::uint32_t count = random() % 2 ? static_cast<std::uint32_t>(random()) : random() % 8;
                    std::memcpy(bytes.data() + at, &count, 4);
                }
            }
            auto decoded = decode(bytes);
            if (!decoded) continue;
            ++accepted;
            auto again = decode(encode(*decoded));
            ASSERT_TRUE(again);
            EXPECT_EQ(*again, *decoded);
        }
        // Some mutations (flips inside colours or numbers) still read.
        EXPECT_GT(accepted, 0);
    }
}

}  // namespace
}  // namespace vorlin_variables::codec

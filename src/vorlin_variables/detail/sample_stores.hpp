// Small stores that the tests, benchmarks and the chunk fuzzer start from.
#pragma once

#include <cstdint>
#include <utility>

#include "vorlin_foundation/error.hpp"
#include "vorlin_variables/store.hpp"

namespace vorlin_variables::detail {

using model::Alias;
using model::Collection;
using model::EffectStyle;
using model::Field;
using model::GradientStop;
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
using store::Variables;

// The parts of a store that every kind of entry appears in: two collections (Theme: Light 2, Dark 3;
// Brand: Default 5), variables of the four types with an alias across collections, the three style
// kinds, and two pages whose nodes span several chunks. With `newer_fields`, bindings on "opacity" and
// a gradient stop as well, which need chunk version 2.
struct SampleParts {
    store::CollectionMap collections;
    store::VariableMap variables;
    store::StyleMap styles;
    store::PageParts pages;
    model::Id next_id = 17;
};

inline SampleParts sample_parts(bool newer_fields) {
    SampleParts p;
    p.collections[1] = Collection{"Theme", {Mode{2, "Light"}, Mode{3, "Dark"}}};
    p.collections[4] = Collection{"Brand", {Mode{5, "Default"}}};
    p.variables[6] = Variable{"colors/primary", 4, ValueType::Color, {{5, Value::color(0xFF0000FFu)}}};
    p.variables[7] = Variable{"bg", 1, ValueType::Color, {{2, Alias{6}}, {3, Value::color(0xFF202020u)}}};
    p.variables[8] = Variable{"spacing/md", 1, ValueType::Number, {{2, Value::number(8)}, {3, Value::number(12.5)}}};
    p.variables[9] = Variable{"label", 1, ValueType::String, {{2, Value::string("Hello")}, {3, Value::string("Grüß")}}};
    p.variables[10] = Variable{"shown", 1, ValueType::Boolean, {{2, Value::boolean(true)}, {3, Value::boolean(false)}}};
    p.variables[11] = Variable{"opacity", 4, ValueType::Number, {{5, Alias{16}}}};
    p.variables[16] = Variable{"alpha", 4, ValueType::Number, {{5, Value::number(0.5)}}};
    p.styles[12] = Style{"Primary fill", PaintStyle{0xFF00FF00u, 7}};
    p.styles[13] = Style{"Text/Body", TextStyle{"Inter", 400, 16, LineHeight::automatic(), LetterSpacing::pixels(0)}};
    p.styles[14] = Style{"Text/Heading", TextStyle{"Inter", 700, 32, LineHeight::percent(120), LetterSpacing::percent(-2)}};
    p.styles[15] = Style{"Card shadow", EffectStyle{StyleShadow{0, 4, 12, -2, 0x40000000u}, 8.0f}};

    NodeBindings first;
    first.fields[NamedField::Fill] = 7;
    first.fields[NamedField::Width] = 8;
    p.pages[1][10] = first;
    NodeBindings second;
    second.styles[StyleSlot::Fill] = 12;
    second.styles[StyleSlot::Text] = 13;
    second.styles[StyleSlot::Effect] = 15;
    second.modes[1] = 3;
    p.pages[1][70] = second;
    NodeBindings third;
    third.fields[NamedField::TextContent] = 9;
    third.fields[NamedField::Visible] = 10;
    if (newer_fields) {
        third.fields[NamedField::Opacity] = 11;
        third.fields[Field(GradientStop{PaintList::Strokes, 1, 2, StopPart::Position})] = 8;
        third.fields[Field(GradientStop{PaintList::Fills, 0, 0, StopPart::Color})] = 6;
    }
    p.pages[1][200] = third;
    NodeBindings moded;
    moded.modes[1] = 2;
    moded.modes[4] = 5;
    p.pages[9][5] = moded;
    return p;
}

inline Variables sample_store(bool newer_fields) {
    SampleParts p = sample_parts(newer_fields);
    auto store = Variables::from_parts(std::move(p.collections), std::move(p.variables), std::move(p.styles),
                                       std::move(p.pages), p.next_id);
    vorlin_foundation::check(store.has_value(), "the sample store is valid");
    return std::move(*store);
}

}  // namespace vorlin_variables::detail

// The full store the benchmarks measure: 1,000,000 entries, as the store's limit allows.
#pragma once

#include <fmt/core.h>

#include "vorlin_foundation/error.hpp"
#include "vorlin_variables/store.hpp"

namespace vorlin_variables::detail {

using model::Alias;
using model::Collection;
using model::Id;
using model::Mode;
using model::NamedField;
using model::NodeBindings;
using model::PaintStyle;
using model::Style;
using model::StyleSlot;
using model::Value;
using model::ValueType;
using model::Variable;
using store::Variables;

inline constexpr Id theme = 1;
inline constexpr Id light = 2;
inline constexpr Id dark = 3;
inline constexpr std::uint64_t literal_count = 100000;
inline constexpr std::uint64_t alias_count = 300000;
inline constexpr std::uint64_t style_count = 97;
inline constexpr std::uint64_t page_count = 10;
// 3 for the collection and its modes; the rest fills the store to exactly its capacity.
inline constexpr std::uint64_t node_count = store::capacity - 3 - literal_count - alias_count - style_count;

// One collection with two modes; 100,000 literal colours, 300,000 variables that alias in Light in
// chains of up to three hops; 97 paint styles; the remaining entries as bound nodes over ten pages,
// each with a field, some with a style slot or an explicit mode.
inline const Variables& full_store() {
    static const Variables store = [] {
        store::CollectionMap collections;
        collections[theme] = Collection{"Theme", {Mode{light, "Light"}, Mode{dark, "Dark"}}};
        store::VariableMap variables;
        const Id first = 4;
        for (std::uint64_t i = 0; i < literal_count + alias_count; ++i) {
            Id id = first + i;
            Variable variable{fmt::format("colors/c{}", i), theme, ValueType::Color, {}};
            const auto color = static_cast<model::Color>(0xFF000000u | i);
            if (i < literal_count) {
                variable.values[light] = Value::color(color);
            } else {
                variable.values[light] = Alias{id - literal_count};
            }
            variable.values[dark] = Value::color(color ^ 0x00FFFFFFu);
            variables.emplace_hint(variables.end(), id, std::move(variable));
        }
        const Id first_style = first + literal_count + alias_count;
        store::StyleMap styles;
        for (std::uint64_t s = 0; s < style_count; ++s) {
            styles[first_style + s] = Style{fmt::format("paint/p{}", s), PaintStyle{0xFF00FF00u, first + s * 3001}};
        }
        store::PageParts pages;
        for (std::uint64_t n = 0; n < node_count; ++n) {
            NodeBindings node;
            node.fields[NamedField::Fill] = first + (n * 7919) % (literal_count + alias_count);
            if (n % 3 == 0) node.styles[StyleSlot::Stroke] = first_style + n % style_count;
            if (n % 5 == 0) node.modes[theme] = n % 2 ? light : dark;
            pages[1 + n % page_count].emplace_hint(pages[1 + n % page_count].end(), 1 + n / page_count, std::move(node));
        }
        auto built = Variables::from_parts(std::move(collections), std::move(variables), std::move(styles),
                                           std::move(pages), first_style + style_count);
        vorlin_foundation::check(built.has_value() && built->size() == store::capacity, "the bench store is full and valid");
        return std::move(*built);
    }();
    return store;
}

}  // namespace vorlin_variables::detail

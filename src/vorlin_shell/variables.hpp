// What the model's variables operations answer beside the store itself: everything that drives one
// layer, the binding state of the selection for one field, the import report; the three name
// parsers the control protocol uses for style slots, value types and bindable fields; and the test
// of whether an operation changed the store at all.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_variables/import.hpp"
#include "vorlin_variables/model.hpp"
#include "vorlin_variables/store.hpp"

namespace vorlin_shell::model::variables {

using vorlin_variables::model::Field;
using vorlin_variables::model::Id;
using vorlin_variables::model::StyleSlot;
using vorlin_variables::model::Value;
using vorlin_variables::model::ValueType;

// One field binding of a layer. The path "{collection}/{variable}" and the value are absent when
// the variable or its collection is gone, or the value does not resolve.
struct BindingRow {
    std::optional<std::string> path;
    std::string name;  // empty when the variable is gone
    std::optional<Value> value;
    Id variable = 0;
    Field field = vorlin_variables::model::NamedField::Fill;
    friend bool operator==(const BindingRow&, const BindingRow&) = default;
};

// One applied style of a layer; the name is empty when the style is gone.
struct StyleRow {
    std::string name;
    Id style = 0;
    StyleSlot slot = StyleSlot::Fill;
    friend bool operator==(const StyleRow&, const StyleRow&) = default;
};

// The mode a layer sees one collection in: its own or inherited one when the collection has it,
// else the collection's first.
struct ModeRow {
    std::string collection;
    std::string mode;
    Id collection_id = 0;
    Id mode_id = 0;
    bool set_here = false;  // chosen on this layer itself
    friend bool operator==(const ModeRow&, const ModeRow&) = default;
};

// Everything that drives one layer: bindings in field order, styles in style id order, a mode row
// for every collection in collection id order.
struct NodeTokens {
    std::vector<BindingRow> bindings;
    std::vector<StyleRow> styles;
    std::vector<ModeRow> modes;
    std::uint64_t layer = 0;
    friend bool operator==(const NodeTokens&, const NodeTokens&) = default;
};

// The selection's binding of one field when the selection agrees: no variable when no selected
// layer binds the field, else the one variable every selected layer binds it to.
struct SelectionBinding {
    std::optional<Id> variable;
    friend bool operator==(const SelectionBinding&, const SelectionBinding&) = default;
};

// What an import met: skipped texts, then collections created, modes added, variables created,
// variables updated and styles.
using ImportReport = vorlin_variables::import::ImportSummary;

// Exactly "fill", "stroke", "text" or "effect".
std::expected<StyleSlot, std::string> parse_slot(std::string_view text);
// Exactly "color", "number", "string" or "boolean".
std::expected<ValueType, std::string> parse_type(std::string_view text);
// A plain field name or a gradient stop ("fills.0.stops.1.color"), exact and case-sensitive.
std::expected<Field, std::string> parse_field(std::string_view text);

// Whether two stores hold the same content, maps shared by both compared by identity alone. A
// store that gained and lost an entry differs: its id counter moved.
bool same_variables(const vorlin_variables::store::Variables& a, const vorlin_variables::store::Variables& b);

}  // namespace vorlin_shell::model::variables

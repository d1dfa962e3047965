// Resolution: the value of a variable in a node's modes through aliases, and all that a node's bindings drive.
#pragma once

#include <map>
#include <optional>

#include "vorlin_variables/model.hpp"
#include "vorlin_variables/store.hpp"

namespace vorlin_variables::resolve {

using model::EffectStyle;
using model::Field;
using model::Id;
using model::NodeBindings;
using model::TextStyle;
using model::Value;
using store::Variables;

// Collection id to the mode a node sees it in; a collection that is missing, or whose entry names a
// mode it does not have, is seen in its default (first) mode.
using Modes = std::map<Id, Id>;

// What one node's bindings amount to.
struct Resolution {
    // The text style in the node's text slot.
    std::optional<TextStyle> text;
    // The effect style in the node's effect slot.
    std::optional<EffectStyle> effect;
    // Every field that a paint style or a variable drives.
    std::map<Field, Value> fields;

    friend bool operator==(const Resolution&, const Resolution&) = default;
};

// The variable's value in the modes, following aliases; none when something on the way is missing or
// the chain is longer than the store has variables. Reads only; any thread holding a copy.
std::optional<Value> resolve_variable(const Variables& store, Id variable, const Modes& modes);

// Styles by slot, then variables by field (a variable's value replaces a paint style's colour);
// bindings that lead nowhere or to a value of the wrong kind contribute nothing.
Resolution resolve_entry(const Variables& store, const NodeBindings& bindings, const Modes& modes);

}  // namespace vorlin_variables::resolve

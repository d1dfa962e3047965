// State bindings: how a chart's views map to a component's variants, texts and nested instances,
// which layers and keys fire events, which events type text, and which transitions animate.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_behavior/error.hpp"
#include "vorlin_behavior/json.hpp"
#include "vorlin_behavior/transition.hpp"

namespace vorlin_behavior::binding {

using TextPairs = std::vector<std::pair<std::string, std::string>>;

struct ViewBinding {
    TextPairs variant;                                     // property, value
    TextPairs text;                                        // layer, text
    std::vector<std::pair<std::string, TextPairs>> instances;  // instance name, (property, value)
    std::optional<std::string> component;                  // shows this view instead of the binding's own

    friend bool operator==(const ViewBinding&, const ViewBinding&) = default;
};

struct Typing {
    std::string layer;
    std::string text;

    friend bool operator==(const Typing&, const Typing&) = default;
};

// A plain value owned by its feature.
struct StateBinding {
    std::string component;  // never empty
    std::string property = "State";
    std::vector<std::pair<std::string, ViewBinding>> views;
    TextPairs targets;  // event, layer the pointer acts on
    std::vector<std::pair<std::string, Typing>> typing;
    std::vector<std::pair<std::string, transition::Transition>> transitions;
    TextPairs keys;   // event, shortcut keys
    TextPairs parts;  // part key (a nested instance), name of the feature that plays it

    static Result<StateBinding> from_json(const json::Json& value);
    json::Json to_json() const;
    // The (property, value) pairs that show a view: its mapped variant, else (property, view).
    TextPairs variant(std::string_view view) const;

    friend bool operator==(const StateBinding&, const StateBinding&) = default;
};

}  // namespace vorlin_behavior::binding

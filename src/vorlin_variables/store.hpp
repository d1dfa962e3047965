// The variables store as a value, its assembly from plain maps, and the checks every store keeps.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "vorlin_variables/error.hpp"
#include "vorlin_variables/model.hpp"

namespace vorlin_variables::store {

using error::VariableError;
using error::VariableErrorKind;
using error::VariableResult;
using model::Collection;
using model::CowMap;
using model::Id;
using model::NodeBindings;
using model::NodeId;
using model::PageBindings;
using model::PageId;
using model::Style;
using model::StyleValue;
using model::Value;
using model::Variable;

using CollectionMap = std::map<Id, Collection>;
using VariableMap = std::map<Id, Variable>;
using StyleMap = std::map<Id, Style>;
using PageMap = std::map<PageId, PageBindings>;
// Node bindings as a chunk reader hands them over: page id to node id to bindings.
using PageParts = std::map<PageId, std::map<NodeId, NodeBindings>>;

// Collections plus modes plus variables plus styles plus bound nodes may not pass this.
inline constexpr std::uint64_t capacity = 1'000'000;

// A document's design tokens and styles, and which node fields, slots and modes they drive, page by
// page. A value: copying shares the three maps and every page chunk, and a write through either copy
// duplicates only what it changes. The model's thread owns a store; copies may move to other threads.
class Variables {
public:
    // The empty store: nothing in it, next id 1.
    Variables() = default;

    // Assembles a store from the maps a chunk reader builds and validates the whole of it.
    static VariableResult<Variables> from_parts(CollectionMap collections, VariableMap variables, StyleMap styles,
                                                PageParts pages, Id next_id);

    // Success, or the first broken rule in the fixed order of the checks.
    VariableResult<void> validate() const;

    const CollectionMap& collections() const { return collections_.get(); }
    const VariableMap& variables() const { return variables_.get(); }
    const StyleMap& styles() const { return styles_.get(); }
    // Only pages with bindings.
    const PageMap& pages() const { return pages_; }
    Id next_id() const { return next_id_; }

    // Collections, modes, variables, styles and bound nodes, counted together.
    std::uint64_t size() const;

    // Write access for the store's operations; a map another copy shares is duplicated first. A page
    // left without bindings must be taken out of the pages map.
    CollectionMap& collections_mut() { return collections_.write(); }
    VariableMap& variables_mut() { return variables_.write(); }
    StyleMap& styles_mut() { return styles_.write(); }
    PageMap& pages_mut() { return pages_; }
    void set_next_id(Id next) { next_id_ = next; }

    // Whether two copies still hold the same shared instances (cheap identity, no content compared).
    bool shares_collections(const Variables& other) const { return collections_.shares(other.collections_); }
    bool shares_variables(const Variables& other) const { return variables_.shares(other.variables_); }
    bool shares_styles(const Variables& other) const { return styles_.shares(other.styles_); }

    // Equal content; a page without bindings counts as no page.
    friend bool operator==(const Variables& a, const Variables& b);

private:
    CowMap<Id, Collection> collections_;
    CowMap<Id, Variable> variables_;
    CowMap<Id, Style> styles_;
    PageMap pages_;
    Id next_id_ = 1;
};

// The name to store: trimmed, 1 to 256 characters, no controls, periods or braces, no leading "$";
// "/" groups (each part trimmed) only when `groups` is set.
VariableResult<std::string> validate_name(std::string_view name, bool groups);

// The value to store: numbers finite and at most 1e9 in magnitude (negative zero becomes zero),
// strings UTF-8 of at most 10000 characters.
VariableResult<Value> validate_value(const Value& value);

// The style value to store, with its font family trimmed and effect lengths normalised.
VariableResult<StyleValue> validate_style_value(const StyleValue& value);

// The checks of one node's bindings against the store: references, kinds and value types.
VariableResult<void> validate_node_entry(const Variables& store, const NodeBindings& bindings);

}  // namespace vorlin_variables::store

// The variables store as a value, its assembly from plain maps, and the checks every store keeps.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_variables/detail/lineage.hpp"
#include "vorlin_variables/error.hpp"
#include "vorlin_variables/model.hpp"

namespace vorlin_variables::delta {
class VariablesDelta;
}

namespace vorlin_variables::import {
class Importer;
}

namespace vorlin_variables::store {

using error::VariableError;
using error::VariableErrorKind;
using error::VariableResult;
using model::Collection;
using model::CowMap;
using model::Field;
using model::Id;
using model::ModeValue;
using model::NodeBindings;
using model::NodeId;
using model::PageBindings;
using model::PageId;
using model::Style;
using model::StyleSlot;
using model::StyleValue;
using model::Value;
using model::ValueType;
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

    // Raw write access; a map another copy shares is duplicated first. A page left without bindings
    // must be taken out of the pages map. The operations below keep the store's rules; these do not.
    CollectionMap& collections_mut() {
        collections_lineage_.forget();
        chunk_bytes_.reset();
        return collections_.write();
    }
    VariableMap& variables_mut() {
        variables_lineage_.forget();
        chunk_bytes_.reset();
        return variables_.write();
    }
    StyleMap& styles_mut() {
        styles_lineage_.forget();
        chunk_bytes_.reset();
        return styles_.write();
    }
    PageMap& pages_mut() {
        chunk_bytes_.reset();
        return pages_;
    }
    void set_next_id(Id next) { next_id_ = next; }

    // Collections and modes. Every operation below succeeds whole or fails with the store unchanged.

    // The collection, or none.
    const Collection* collection(Id id) const;
    // The first collection, in ascending id, with exactly this name (not trimmed).
    std::optional<Id> collection_named(std::string_view name) const;
    // The new collection's id and its one mode "Mode 1", whose id follows.
    VariableResult<std::pair<Id, Id>> create_collection(std::string_view name);
    VariableResult<void> rename_collection(Id collection, std::string_view name);
    // With its variables (settled as `delete_variables` does) and every node's mode choice for it.
    VariableResult<void> delete_collection(Id collection);
    // Appended; without a name, the first free "Mode {n}" from n = modes + 1. Every variable of the
    // collection takes its first mode's value (an alias stays an alias).
    VariableResult<Id> add_mode(Id collection, std::optional<std::string_view> name);
    VariableResult<void> rename_mode(Id collection, Id mode, std::string_view name);
    // Not the last one; values and node choices of the mode go with it.
    VariableResult<void> delete_mode(Id collection, Id mode);
    // Removes these variables (all in the store). Aliases to them take their default-mode value,
    // paint styles keep it as their colour, and field bindings to them go; empty pages stay for the
    // caller to drop.
    void delete_variables(std::vector<Id> ids);

    // Lookups by id and path; they change nothing.

    const Variable* variable(Id id) const;
    // The collection's variables by name (bytes, no folding), equal names by id.
    std::vector<std::pair<Id, const Variable*>> variables_in(Id collection) const;
    // "{collection}/{name}", or none when the variable or its collection is missing.
    std::optional<std::string> variable_path(Id variable) const;
    // The variable a path names: the collection up to the first "/" and the name after it, else the
    // first variable anywhere named the whole (trimmed) path.
    std::optional<Id> variable_by_path(std::string_view path) const;

    // Variables and their values.

    // A value in every mode: the given one, or the type's default (opaque black, 0, "", true).
    VariableResult<Id> create_variable(Id collection, std::string_view name, ValueType type, std::optional<Value> value);
    VariableResult<void> rename_variable(Id variable, std::string_view name);
    VariableResult<void> delete_variable(Id variable);
    // Replaces the value of a mode the variable has; an alias may not lead back to the variable.
    VariableResult<void> set_value(Id variable, Id mode, ModeValue value);

    // Node bindings. Page and node ids are the scene's and are taken as they come.

    // The node's bindings on the page, read in place.
    const NodeBindings* node(PageId page, NodeId node) const;
    // On the page, else on the first other page in ascending id that binds the node id.
    const NodeBindings* node_anywhere(PageId page, NodeId node) const;
    // Also detaches the style of the slot that drives the field.
    VariableResult<void> bind(PageId page, NodeId node, Field field, Id variable);
    // Whether a binding was removed.
    bool unbind(PageId page, NodeId node, Field field);
    // A mode sets the node's choice for the collection; none clears it.
    VariableResult<void> set_node_mode(PageId page, NodeId node, Id collection, std::optional<Id> mode);
    // The source's whole bindings replace the target's; a source without bindings changes nothing.
    VariableResult<void> copy_node(PageId page, NodeId from, NodeId to);
    VariableResult<void> copy_node_between(PageId from, PageId to, NodeId node);
    VariableResult<void> copy_node_across(PageId from_page, PageId to_page, NodeId from_node, NodeId to_node);
    // Nodes with a field bound to the variable or a paint style that follows it, each counted once.
    std::uint64_t users_of_variable(Id variable) const;

    // Styles.

    const Style* style(Id id) const;
    // The first style in ascending id named the trimmed name exactly.
    std::optional<Id> style_named(std::string_view name) const;
    VariableResult<Id> create_style(std::string_view name, StyleValue value);
    VariableResult<void> rename_style(Id style, std::string_view name);
    // Of the same kind only; every bound node follows.
    VariableResult<void> update_style(Id style, StyleValue value);
    // Also from every slot that holds it.
    VariableResult<void> delete_style(Id style);
    // Also removes the variable bindings of the fields the slot drives.
    VariableResult<void> apply_style(PageId page, NodeId node, StyleSlot slot, Id style);
    // Whether a style binding was removed; removed variable bindings do not come back.
    bool detach_style(PageId page, NodeId node, StyleSlot slot);
    // Nodes with a slot holding the style, each counted once.
    std::uint64_t users_of_style(Id style) const;

    // Drops or replaces whatever refers to something missing or of the wrong kind, so that a restored
    // state whose parts no longer fit together can pass validation again. Reports nothing; what it
    // cannot mend (names, ranges, size) is left to the validation that follows.
    void repair();

    // Keys of the collections, variables or styles maps whose entries can differ between two stores,
    // when the stores descend from a common state through the operations above; none otherwise.
    friend std::optional<std::vector<Id>> differing_collections(const Variables& a, const Variables& b) {
        return differing_keys(a.collections_lineage_, b.collections_lineage_);
    }
    friend std::optional<std::vector<Id>> differing_variables(const Variables& a, const Variables& b) {
        return differing_keys(a.variables_lineage_, b.variables_lineage_);
    }
    friend std::optional<std::vector<Id>> differing_styles(const Variables& a, const Variables& b) {
        return differing_keys(a.styles_lineage_, b.styles_lineage_);
    }

    // The size of the store's chunk as the operations above keep count of it; none until an operation
    // that adds bytes has measured it, and again after a raw write.
    std::optional<std::uint64_t> known_chunk_bytes() const { return chunk_bytes_; }

    // Whether two copies still hold the same shared instances (cheap identity, no content compared).
    bool shares_collections(const Variables& other) const { return collections_.shares(other.collections_); }
    bool shares_variables(const Variables& other) const { return variables_.shares(other.variables_); }
    bool shares_styles(const Variables& other) const { return styles_.shares(other.styles_); }

    // Equal content; a page without bindings counts as no page.
    friend bool operator==(const Variables& a, const Variables& b);

private:
    // Restores entries and bindings through the private writers, so that what it restores keeps the
    // lineages and the count of the chunk's size.
    friend class delta::VariablesDelta;
    // Token import checks names and aliases against indexes of its own, so that a large file costs
    // linear time, and writes through the steps below.
    friend class import::Importer;

    // Private writers for the operations: they keep the lineages (and so the delta's shortcuts).
    Collection& collection_mut(Id id);
    Variable& variable_mut(Id id);
    Style& style_mut(Id id);
    void erase_variable(Id id);
    // A fresh id, or `Full` when the store holds `capacity - 1 + count` entries or more (`count` is how
    // many entries the operation adds in all) or the counter is spent.
    VariableResult<Id> take_id(std::uint64_t count = 1);
    // `create_variable` after its name and value checks: `name` is normalised and free in the collection.
    VariableResult<Id> add_variable(Id collection, std::string name, ValueType type, Value value);
    // Replaces a mode's value of a variable without the checks of `set_value`, keeping count of bytes.
    VariableResult<void> put_value(Id variable, Id mode, ModeValue value);
    // `Full` when the chunk would pass the size a reader accepts after `added` more bytes.
    VariableResult<void> check_room(std::int64_t added);
    void note_bytes(std::int64_t added);
    // Changes one node's bindings: a copy of them (or empty ones) goes through `change`, and the result
    // is stored unless it equals what the node had; pages left empty are dropped.
    template <class Change>
    VariableResult<void> rebind(PageId page, NodeId node, Change&& change);
    // Sets one node's bindings (empty ones remove it) and drops the page if it is left empty; `Full`
    // when the chunk would grow past what a reader accepts.
    VariableResult<void> store_node(PageId page, NodeId node, NodeBindings bindings);
    std::uint64_t chunk_bytes();
    void drop_empty_pages();

    CowMap<Id, Collection> collections_;
    CowMap<Id, Variable> variables_;
    CowMap<Id, Style> styles_;
    PageMap pages_;
    Id next_id_ = 1;
    detail::Lineage collections_lineage_;
    detail::Lineage variables_lineage_;
    detail::Lineage styles_lineage_;
    // The chunk's size in bytes while the operations keep count of it.
    std::optional<std::uint64_t> chunk_bytes_;
};

// The value a new variable of the type holds when none is given: opaque black, 0, "", true.
Value default_value(ValueType type);

// The node fields that a style in the slot drives.
std::span<const Field> fields_driven_by(StyleSlot slot);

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
